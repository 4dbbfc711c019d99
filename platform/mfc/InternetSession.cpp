/*
 * Wraps WinINet for reading URLs: the constructor opens a session, OpenURL hands out a file object
 * and the caller reads from it. Failures to open or read are thrown as CInternetException
 * pointers, while a missing status code is reported as 0. Session and file both null their handle
 * in Close, so closing twice or destroying after Close does nothing more.
 */
#include "InternetSession.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CInternetFile, CStdioFile)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
    // A zero code means the last system error. It is read before the allocation below, which could
    // overwrite it.
    if (dwError == 0)
        dwError = ::GetLastError();
    CInternetException* exception = new CInternetException(dwError);
    exception->m_dwContext = dwContext;
    throw exception;
}

CInternetFile::CInternetFile(HINTERNET hFile, LPCSTR lpszUrl, DWORD_PTR dwContext)
    : m_hFile(hFile), m_strUrl(lpszUrl), m_dwContext(dwContext)
{
}

CInternetFile::~CInternetFile()
{
    if (m_hFile)
        ::InternetCloseHandle(m_hFile);
}

UINT CInternetFile::Read(void* lpBuf, UINT nCount)
{
    DWORD read = 0;
    // An empty read succeeds even on a closed file. For other counts, a result of 0 marks the end
    // of the data.
    if (nCount == 0)
        return 0;
    if (!m_hFile || !::InternetReadFile(m_hFile, lpBuf, nCount, &read))
        AfxThrowInternetException(m_dwContext);
    return read;
}

void CInternetFile::Close()
{
    if (m_hFile)
    {
        ::InternetCloseHandle(m_hFile);
        m_hFile = nullptr;
    }
}

DWORD CInternetFile::GetStatusCode() const
{
    DWORD status = 0;
    // HTTP_QUERY_FLAG_NUMBER makes WinINet write a DWORD instead of text, hence this size.
    DWORD size = sizeof(status);
    if (!m_hFile ||
        !::HttpQueryInfoA(m_hFile, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0;
    return status;
}

CInternetSession::CInternetSession(LPCSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCSTR pstrProxyName,
                                   LPCSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext)
{
    // Lives outside the block below because pstrAgent may point to it until InternetOpenA returns.
    char agent[MAX_PATH] = "";
    if (!pstrAgent)
    {
        // MFC names the session after the program when no agent is given.
        char path[MAX_PATH] = "";
        DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        // Moves past each separator, so C:\App\tool.exe leaves tool.exe.
        const char* name = path;
        for (DWORD i = 0; i < length && i < MAX_PATH; ++i)
        {
            if (path[i] == '\\' || path[i] == '/')
                name = path + i + 1;
        }
        lstrcpynA(agent, name, MAX_PATH);
        pstrAgent = agent;
    }
    m_hSession = ::InternetOpenA(pstrAgent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
    if (!m_hSession)
        AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession()
{
    Close();
}

void CInternetSession::Close()
{
    if (m_hSession)
    {
        ::InternetCloseHandle(m_hSession);
        m_hSession = nullptr;
    }
}

CStdioFile* CInternetSession::OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCSTR pstrHeaders,
                                      DWORD dwHeadersLength)
{
    // No system call has failed here, so the error code is given explicitly.
    if (!m_hSession)
        AfxThrowInternetException(dwContext, ERROR_INVALID_HANDLE);
    // A length of -1 tells WinINet to measure null-terminated headers itself.
    if (pstrHeaders && dwHeadersLength == 0)
        dwHeadersLength = static_cast<DWORD>(-1);
    // Added to the caller's flags, these fetch the data from the server and keep it out of the
    // cache.
    DWORD flags = dwFlags | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    HINTERNET file = ::InternetOpenUrlA(m_hSession, pstrURL, pstrHeaders, dwHeadersLength, flags, dwContext);
    if (!file)
        AfxThrowInternetException(dwContext);
    // The caller owns the file object and must delete it.
    return new CInternetFile(file, pstrURL, dwContext);
}
