#pragma once
#include "Wnd.h"

#include <richedit.h>
#include <richole.h>

// Loads the Rich Edit 1.0 library (RICHED32.DLL) once per process and keeps
// it until the process ends; FALSE when it cannot be loaded.
BOOL AfxInitRichEdit();

// CRichEditCtrl: a rich-edit control with MFC's members. Character positions
// count characters (a double-byte character is one); the control's window
// class is chosen by whoever creates it (the library must be loaded first).
class CRichEditCtrl : public CWnd
{
public:
    long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
    // EM_GETTEXTLENGTHEX; uCodePage -1 means the program's code page.
    long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = static_cast<UINT>(-1)) const;
    // The most characters the control holds (EM_EXLIMITTEXT); 0 is the default of 64K.
    void LimitText(long nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
    long GetLimitText() const { return static_cast<long>(SendMessage(EM_GETLIMITTEXT)); }

    void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void SetSel(long nStartChar, long nEndChar);
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    CString GetSelText() const;
    void HideSelection(BOOL bHide, BOOL bPerm) { SendMessage(EM_HIDESELECTION, bHide, bPerm); }
    void Clear() { SendMessage(WM_CLEAR); }

    // The Get forms fill cbSize themselves and return the mask of the members
    // that are the same over the whole selection.
    DWORD GetDefaultCharFormat(CHARFORMATA& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT2A& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMATA& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT2A& cf) const;
    BOOL SetDefaultCharFormat(CHARFORMATA& cf);
    BOOL SetDefaultCharFormat(CHARFORMAT2A& cf);
    BOOL SetSelectionCharFormat(CHARFORMATA& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT2A& cf);

    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    int LineIndex(int nLine = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine))); }
    long LineFromChar(long nIndex) const { return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex)); }
    BOOL LineScroll(int nLines, int nChars = 0)
    {
        return static_cast<BOOL>(SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines));
    }

    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
    DWORD GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
    DWORD SetEventMask(DWORD dwEventMask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, dwEventMask)); }

    // The control's OLE interface with a reference the caller releases; null
    // when the control has none.
    IRichEditOle* GetIRichEditOle() const;
};
