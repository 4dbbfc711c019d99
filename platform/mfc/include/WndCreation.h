#pragma once
class CWnd;

// Between these two calls the next window made on the thread is taken by the
// object from its first message (CreateEx and dialogs use it).
void AfxHookWindowCreate(CWnd* window);
void AfxUnhookWindowCreate();
