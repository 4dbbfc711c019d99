#pragma once
#include <WinTypes.h>
#include <cstdarg>
#include <string>

// CString: a multibyte text (code page 936 at run time) with MFC's members.
// Positions and lengths count bytes, as MFC's multibyte CString does; searches
// for a single character never stop on the trail byte of a double-byte one.
class CString
{
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(LPCSTR text);
    CString(LPCSTR text, int length);
    CString(char ch, int repeat = 1);

    CString& operator=(const CString& other) = default;
    CString& operator=(LPCSTR text);
    CString& operator=(char ch);
    CString& operator+=(const CString& other);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    operator LPCSTR() const { return m_text.c_str(); }
    char GetAt(int index) const;
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch);

    // The buffer has room for at least minLength bytes and a terminator; the
    // caller ends its writes with ReleaseBuffer.
    LPSTR GetBuffer(int minLength = 0);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    void Format(LPCSTR format, ...);
    void FormatV(LPCSTR format, va_list args);
    void AppendFormat(LPCSTR format, ...);

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;

    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    CString& MakeUpper();
    CString& MakeLower();
    int Replace(LPCSTR oldText, LPCSTR newText);

    // Lead byte of a double-byte character in code page 936.
    static bool IsLeadByte(char ch);

private:
    std::string m_text;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, LPCSTR right);
CString operator+(LPCSTR left, const CString& right);
bool operator==(const CString& left, LPCSTR right);
bool operator==(LPCSTR left, const CString& right);
bool operator==(const CString& left, const CString& right);
bool operator!=(const CString& left, LPCSTR right);
bool operator!=(const CString& left, const CString& right);
bool operator<(const CString& left, const CString& right);
