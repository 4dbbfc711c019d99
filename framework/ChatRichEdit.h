#pragma once
#include <afxcmn.h>

#include "ChatTagParser.h"

// Test seam: what puts a face's bitmap into the control, taking the bitmap
// over (InsertRichEditBitmap unless replaced; null restores it).
typedef HRESULT (*ChatBitmapInserterFn)(IRichEditOle* richEditOle, HBITMAP bitmap);
void ChatSetBitmapInserter(ChatBitmapInserterFn inserter);

// The chat pane's output: a read-only Rich Edit 2.0 control that appends text
// written in the chat tag language (ChatTagParser.h) and shows picture faces
// from the lobby's face folder. Other players' lines come as they were typed,
// so nothing here trusts the text. UI thread only.
class CChatRichEdit : public CRichEditCtrl
{
public:
    CChatRichEdit() = default;

    // Automatic URL detection (EM_AUTOURLDETECT).
    virtual void EnableAutoUrl(BOOL bEnable);
    // Loads the rich-edit library and creates a "RichEdit20A" window. The
    // chat pane subclasses its form's control instead.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Appends a whole text in the tag language and scrolls to its end. The
    // oldest lines make way when the kept length is reached.
    void AppendMarkup(LPCSTR text);
    // The steps of AppendMarkup: one piece; the piece's tag into its format
    // (a picture face is put in at once); a picture face at the selection.
    void AppendPiece(const ChatPiece& piece);
    void ApplyTag(LPCSTR tag, int tagLength, CHARFORMATA& cf);
    // Nothing is inserted when the face's bitmap is missing or unreadable,
    // or when OLE refuses the picture.
    void InsertFace(int nFace);

    // Creates the SimSun output font and sets it on the control (a font made
    // before is deleted).
    void SetChatFont();
    CFont* GetChatFont() { return &m_font; }
    // The cap of a tag's size, in twips.
    void SetMaxSize(int nTwips) { m_nMaxSize = nTwips; }
    int GetMaxSize() const { return m_nMaxSize; }
    // The folder of the face bitmaps, ending with a backslash.
    void SetFaceFolder(LPCSTR folder) { m_strFaceFolder = folder ? folder : ""; }
    const CString& GetFaceFolder() const { return m_strFaceFolder; }
    // Whether the tag letter l marks text as a link.
    void SetLinksAllowed(BOOL bAllowed) { m_bLinksAllowed = bAllowed; }
    BOOL AreLinksAllowed() const { return m_bLinksAllowed; }

    // How many characters the output keeps: when it holds more, the oldest
    // whole lines are removed until three quarters of it remain.
    void SetKeptLength(long nCharacters);
    long GetKeptLength() const { return m_nKeptLength; }

    // The most characters the control is allowed (EM_EXLIMITTEXT), and the
    // default kept length, well below it so that a new line always fits.
    static constexpr long TEXT_LIMIT = 4 * 1024 * 1024;
    static constexpr long DEFAULT_KEPT_LENGTH = 256 * 1024;

protected:
    // Raises the control's text limit, also for a subclassed form control.
    void PreSubclassWindow() override;

private:
    CHARFORMATA BaseFormat() const;
    long TextEnd() const;
    void TrimOldestLines();
    long FirstParagraphStartFrom(long position) const;
    void ScrollToEnd(int nAddedLines);

    int m_nMaxSize = 2000;
    CFont m_font;
    CString m_strFaceFolder;
    BOOL m_bLinksAllowed = TRUE;
    long m_nKeptLength = DEFAULT_KEPT_LENGTH;
};
