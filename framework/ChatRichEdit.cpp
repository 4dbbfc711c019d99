#include "ChatRichEdit.h"

#include "NepLog.h"
#include "NepPath.h"
#include "NepSystem.h"
#include "RichEditBitmap.h"
#include "RichEditLoader.h"
#include "TextHelpers.h"

#include <vector>

namespace
{
// What every piece sets: bold, italic, underline, link, size, colour, face
// and character set; the effects it does not switch on are off.
const DWORD PIECE_FORMAT_MASK = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK | CFM_SIZE | CFM_COLOR | CFM_FACE |
                                CFM_CHARSET;
const DWORD PIECE_EFFECTS_OFF = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR;

// Below this flag word the system is of the Windows 95 family.
const DWORD FIRST_NT_FLAGS = 0x10;
const WCHAR PARAGRAPH_END = L'\r';

DWORD ToCharEffects(DWORD tagEffects)
{
    DWORD effects = 0;
    if (tagEffects & CHAT_EFFECT_BOLD)
        effects |= CFE_BOLD;
    if (tagEffects & CHAT_EFFECT_ITALIC)
        effects |= CFE_ITALIC;
    if (tagEffects & CHAT_EFFECT_UNDERLINE)
        effects |= CFE_UNDERLINE;
    if (tagEffects & CHAT_EFFECT_LINK)
        effects |= CFE_LINK;
    return effects;
}

ChatBitmapInserterFn g_insertBitmap = InsertRichEditBitmap;

bool IsOldWindowsFamily()
{
    DWORD flags = 0;
    GetOsFlags(flags);
    return flags < FIRST_NT_FLAGS;
}
}

void ChatSetBitmapInserter(ChatBitmapInserterFn inserter)
{
    g_insertBitmap = inserter ? inserter : InsertRichEditBitmap;
}

void CChatRichEdit::EnableAutoUrl(BOOL bEnable)
{
    SendMessage(EM_AUTOURLDETECT, bEnable);
}

BOOL CChatRichEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!LoadRichEdit())
        return FALSE;
    if (!CWnd::Create("RichEdit20A", nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // The control was taken over before it had made its editor, which then
    // started with the default limit.
    LimitText(TEXT_LIMIT);
    return TRUE;
}

void CChatRichEdit::PreSubclassWindow()
{
    CRichEditCtrl::PreSubclassWindow();
    LimitText(TEXT_LIMIT);
}

void CChatRichEdit::SetKeptLength(long nCharacters)
{
    m_nKeptLength = nCharacters < 1 ? 1 : (nCharacters > TEXT_LIMIT / 2 ? TEXT_LIMIT / 2 : nCharacters);
}

void CChatRichEdit::AppendMarkup(LPCSTR text)
{
    if (!m_hWnd || !text)
        return;
    TrimOldestLines();
    int linesBefore = GetLineCount();
    CChatTagParser parser(text);
    ChatPiece piece = {};
    while (parser.NextPiece(piece))
        AppendPiece(piece);
    ScrollToEnd(GetLineCount() - linesBefore);
}

void CChatRichEdit::AppendPiece(const ChatPiece& piece)
{
    CHARFORMATA cf = BaseFormat();
    if (piece.nTagLength > 0)
        ApplyTag(piece.pszTag, piece.nTagLength, cf);
    long start = TextEnd();
    SetSel(start, start);
    ReplaceSel(CString(piece.pszText, piece.nTextLength), FALSE);
    long end = TextEnd();
    SetSel(start, end);
    SetSelectionCharFormat(cf);
    HideSelection(TRUE, FALSE);
}

void CChatRichEdit::ApplyTag(LPCSTR tag, int tagLength, CHARFORMATA& cf)
{
    ChatTagFormat format = {};
    CChatTagParser::ReadTag(tag, tagLength, m_nMaxSize, m_bLinksAllowed, format);
    cf.yHeight = format.nSize;
    cf.crTextColor = format.crColour;
    CopyTextCut(cf.szFaceName, format.szFace, sizeof(cf.szFaceName));
    cf.dwEffects |= ToCharEffects(format.dwEffects);
    if (format.bPicture)
        InsertFace(format.nPicture);
}

void CChatRichEdit::InsertFace(int nFace)
{
    CString path;
    path.Format("%s%d.bmp", static_cast<LPCSTR>(m_strFaceFolder), nFace);
    if (!PathExists(path, FALSE))
        return;
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap)
        return;
    // At the end of the text: inserted at the selection, which is the piece
    // just appended, a face would take the place of what another player typed
    // before it ("hi<z=3>").
    const long end = TextEnd();
    SetSel(end, end);
    IRichEditOle* richEditOle = GetIRichEditOle();
    HRESULT result = g_insertBitmap(richEditOle, bitmap);
    if (richEditOle)
        richEditOle->Release();
    if (FAILED(result))
        NepLog("chat face %d not shown: OLE error 0x%08lx", nFace, static_cast<unsigned long>(result));
}

void CChatRichEdit::SetChatFont()
{
    LOGFONTA font = {};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH;
    CopyTextCut(font.lfFaceName, CHAT_DEFAULT_FACE, sizeof(font.lfFaceName));
    m_font.DeleteObject();
    if (!m_font.CreateFontIndirect(&font))
    {
        NepLog("chat font not created");
        return;
    }
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
}

// The control's default look, with every effect a piece may set switched off
// and the Chinese character set, so that nothing carries over between pieces.
CHARFORMATA CChatRichEdit::BaseFormat() const
{
    CHARFORMATA cf = {};
    GetDefaultCharFormat(cf);
    cf.dwMask = PIECE_FORMAT_MASK;
    cf.dwEffects &= ~PIECE_EFFECTS_OFF;
    cf.bCharSet = GB2312_CHARSET;
    return cf;
}

// Characters up to the end of the text, each paragraph end counting one: the
// positions that selections use.
long CChatRichEdit::TextEnd() const
{
    return GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200);
}

void CChatRichEdit::TrimOldestLines()
{
    long length = TextEnd();
    if (length <= m_nKeptLength)
        return;
    long cut = FirstParagraphStartFrom(length - m_nKeptLength * 3 / 4);
    CHARRANGE selection = {};
    GetSel(selection);
    SetSel(0, cut);
    ReplaceSel("", FALSE);
    // The last piece's text stays selected: a face tag that follows goes there.
    selection.cpMin = selection.cpMin > cut ? selection.cpMin - cut : 0;
    selection.cpMax = selection.cpMax > cut ? selection.cpMax - cut : 0;
    SetSel(selection);
    HideSelection(TRUE, FALSE);
}

// The start of the first paragraph that begins at or after position; the
// position itself when no paragraph follows it.
long CChatRichEdit::FirstParagraphStartFrom(long position) const
{
    long length = TextEnd();
    std::vector<WCHAR> text(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX request = {};
    request.cb = static_cast<DWORD>(text.size() * sizeof(WCHAR));
    request.flags = GT_DEFAULT;
    request.codepage = 1200;
    long read = static_cast<long>(
        SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(text.data())));
    if (read > length)
        read = length;
    if (position <= 0)
        return 0;
    for (long at = position - 1; at < read; ++at)
        if (text[static_cast<size_t>(at)] == PARAGRAPH_END)
            return at + 1;
    return position;
}

void CChatRichEdit::ScrollToEnd(int nAddedLines)
{
    if (IsOldWindowsFamily())
        LineScroll(nAddedLines);
    else
        SendMessage(WM_VSCROLL, SB_BOTTOM);
}
