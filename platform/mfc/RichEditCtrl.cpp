/*
 * Wraps rich edit messages in typed calls and loads the library that the control comes from.
 * AfxInitRichEdit has to succeed before a control of that library's window class can be created.
 * The character format calls all pass through two templates, which serve both the short and the
 * extended structure.
 */
#include "RichEditCtrl.h"

#include <vector>

namespace
{
// Lives for the whole process, so that the library outlasts every control.
class CRichEdit10Library
{
public:
    ~CRichEdit10Library()
    {
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    BOOL Load()
    {
        // A failed load leaves the handle null, so the next call tries again; after a success the
        // library is not loaded a second time.
        if (!m_hModule)
            m_hModule = ::LoadLibraryA("RICHED32.DLL");
        return m_hModule != nullptr;
    }

private:
    HMODULE m_hModule = nullptr;
};

CRichEdit10Library g_richEdit10;

template <typename Format>
DWORD GetCharFormat(const CRichEditCtrl& control, WPARAM range, Format& cf)
{
    // The control tells the two structure versions apart by cbSize, so it is set here from the
    // template type and callers need not fill it in.
    cf.cbSize = sizeof(Format);
    return static_cast<DWORD>(control.SendMessage(EM_GETCHARFORMAT, range, reinterpret_cast<LPARAM>(&cf)));
}

template <typename Format>
BOOL SetCharFormat(CRichEditCtrl& control, WPARAM range, Format& cf)
{
    cf.cbSize = sizeof(Format);
    return static_cast<BOOL>(control.SendMessage(EM_SETCHARFORMAT, range, reinterpret_cast<LPARAM>(&cf)));
}
}

BOOL AfxInitRichEdit()
{
    return g_richEdit10.Load();
}

long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT uCodePage) const
{
    GETTEXTLENGTHEX length = {};
    length.flags = dwFlags;
    // A code page of -1 stands for the default and becomes CP_ACP.
    length.codepage = uCodePage == static_cast<UINT>(-1) ? CP_ACP : uCodePage;
    return static_cast<long>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length)));
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    CHARRANGE range = {};
    GetSel(range);
    nStartChar = range.cpMin;
    nEndChar = range.cpMax;
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE range = {nStartChar, nEndChar};
    SetSel(range);
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE range = {};
    GetSel(range);
    // An empty selection gives 0 characters and a buffer of one byte; 5 characters give 11 bytes,
    // which is 5 * 2 and the terminator.
    long characters = range.cpMax > range.cpMin ? range.cpMax - range.cpMin : 0;
    // A character takes up to two bytes in a double-byte code page.
    std::vector<char> text(static_cast<size_t>(characters) * 2 + 1, '\0');
    long copied = static_cast<long>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data())));
    // A count that cannot fit the buffer with its terminator is taken as a failure, and the result
    // is an empty string.
    if (copied < 0 || copied >= static_cast<long>(text.size()))
        copied = 0;
    return CString(text.data(), static_cast<int>(copied));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMATA& cf) const
{
    return GetCharFormat(*this, SCF_DEFAULT, cf);
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2A& cf) const
{
    return GetCharFormat(*this, SCF_DEFAULT, cf);
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATA& cf) const
{
    return GetCharFormat(*this, SCF_SELECTION, cf);
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2A& cf) const
{
    return GetCharFormat(*this, SCF_SELECTION, cf);
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMATA& cf)
{
    return SetCharFormat(*this, SCF_DEFAULT, cf);
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2A& cf)
{
    return SetCharFormat(*this, SCF_DEFAULT, cf);
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMATA& cf)
{
    return SetCharFormat(*this, SCF_SELECTION, cf);
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2A& cf)
{
    return SetCharFormat(*this, SCF_SELECTION, cf);
}

IRichEditOle* CRichEditCtrl::GetIRichEditOle() const
{
    IRichEditOle* ole = nullptr;
    SendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
    // The control adds a reference for the caller, who must release it. The pointer stays null if
    // the message is not answered.
    return ole;
}
