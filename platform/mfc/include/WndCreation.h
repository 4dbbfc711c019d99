#pragma once
class CWnd;

// Between these two calls the next window made on the thread is taken by the
// object from its first message (CreateEx and dialogs use it).
void AfxHookWindowCreate(CWnd* window);
void AfxUnhookWindowCreate();

// Whether the window object's window was destroyed while CreateEx was making
// it (a WM_CREATE that failed): an object that deletes itself with its window
// is then gone. Compares the pointer only.
bool AfxWindowWentDuringCreate(const CWnd* window);
