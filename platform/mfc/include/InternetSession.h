#pragma once
#include <afx.h>
#include <wininet.h>

#include "Exception.h"

// CInternetException: a WinINet call failed; m_dwError is GetLastError's code
// and m_dwContext the context of the session or file.
class CInternetException : public CException
{
    DECLARE_DYNAMIC(CInternetException)

public:
    explicit CInternetException(DWORD dwError) : m_dwError(dwError) {}

    DWORD m_dwError;
    DWORD_PTR m_dwContext = 0;
};

// Throws a new CInternetException with the code (GetLastError when 0).
[[noreturn]] void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

// CFile: a file that can be read, written and closed; the layer has only the
// members that its derived files need.
class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)

public:
    ~CFile() override = default;
    virtual UINT Read(void* lpBuf, UINT nCount) = 0;
    virtual void Close() = 0;
};

// CStdioFile: a file read as a stream of bytes or text lines.
class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
};

// CInternetFile: a file opened by an internet session over WinINet. Read
// blocks until bytes came or the transfer ended (0); a failed read throws a
// CInternetException. The destructor closes a file still open.
class CInternetFile : public CStdioFile
{
    DECLARE_DYNAMIC(CInternetFile)

public:
    CInternetFile(HINTERNET hFile, LPCSTR lpszUrl, DWORD_PTR dwContext);
    ~CInternetFile() override;
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    UINT Read(void* lpBuf, UINT nCount) override;
    void Close() override;
    // The status code of an HTTP reply (200, 404 ...), 0 when there is none.
    DWORD GetStatusCode() const;
    operator HINTERNET() const { return m_hFile; }

private:
    HINTERNET m_hFile;
    CString m_strUrl;
    DWORD_PTR m_dwContext;
};

// CInternetSession: a WinINet session. OpenURL opens an http, https or ftp
// address and returns a new file that the caller deletes; an error page of a
// server is a file like any other (its status code says so). Failures throw
// a CInternetException. The destructor closes the session.
class CInternetSession : public CObject
{
    DECLARE_DYNAMIC(CInternetSession)

public:
    // A null agent name uses the program's name. dwAccessType is one of the
    // INTERNET_OPEN_TYPE_ values (PRECONFIG: the system's settings).
    explicit CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                              DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCSTR pstrProxyName = nullptr,
                              LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
    ~CInternetSession() override;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // dwFlags: INTERNET_FLAG_TRANSFER_BINARY, INTERNET_FLAG_RELOAD ... The
    // layer always reads what the server sends, without the cache.
    CStdioFile* OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                        LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLength = 0);
    virtual void Close();
    operator HINTERNET() const { return m_hSession; }

private:
    HINTERNET m_hSession = nullptr;
    DWORD_PTR m_dwContext;
};
