// The communication thread of CGameApp with its status texts, the timed
// message dialog, and opening pages.
#include "GameApp.h"

#include "FrameworkMessages.h"
#include "GameCommThread.h"
#include "GameMessageDlg.h"
#include "NepLog.h"
#include "TextHelpers.h"
#include "UrlLauncher.h"

#include <cstring>
#include <new>

namespace
{
const char COMM_THREAD_FAILED[] = "通讯线程创建失败。";
const char OPENING_PAGE[] = "正在打开%s...";
// How much of an address the status text shows, and for how long.
const int SHOWN_URL_SIZE = 33;
const int OPENING_SECONDS = 20;
const DWORD STOP_WAIT_MS = 1000;
// How long start-up waits for the thread's windows before it goes on.
const DWORD READY_WAIT_MS = 10000;

// A new[] copy of text for the communication thread, which frees it.
char* CopyForThread(LPCSTR text)
{
    if (!text)
        text = "";
    size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// Waits for a thread that is ending, answering the messages other threads
// send this one meanwhile, so that an ending that sends to a window of ours
// cannot wait for us while we wait for it.
void WaitForThreadEnd(HANDLE thread)
{
    while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
    {
        MSG message;
        ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

BOOL PostText(DWORD threadId, LPCSTR text, int seconds)
{
    char* copy = CopyForThread(text);
    if (!copy)
        return FALSE;
    if (::PostThreadMessageA(threadId, WM_COMM_STATUS, reinterpret_cast<WPARAM>(copy), seconds))
        return TRUE;
    delete[] copy;
    return FALSE;
}
}

BOOL CGameApp::StartCommThread()
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CGameCommThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    HANDLE own = nullptr;
    if (thread && !::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &own, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS))
    {
        // A thread we could not wait for is not started.
        ::TerminateThread(thread->m_hThread, 0);
        thread = nullptr;
    }
    if (!thread)
    {
        AfxMessageBox(COMM_THREAD_FAILED, MB_ICONSTOP);
        return FALSE;
    }
    // The application deletes the object once the thread has ended.
    thread->m_bAutoDelete = FALSE;
    m_pCommThread = static_cast<CGameCommThread*>(thread);
    m_hCommThread = own;
    thread->ResumeThread();
    // Making a thread's first windows can take a while; until they exist the
    // thread could not answer a quit within its second.
    HANDLE started[] = {m_pCommThread->GetReadyEvent(), own};
    if (::WaitForMultipleObjects(2, started, FALSE, READY_WAIT_MS) == WAIT_TIMEOUT)
        NepLog("the communication thread is slow to start");
    return TRUE;
}

void CGameApp::StopCommThread()
{
    if (!m_pCommThread)
        return;
    CGameCommThread* thread = m_pCommThread;
    HANDLE handle = m_hCommThread;
    m_pCommThread = nullptr;
    m_hCommThread = nullptr;
    ::PostThreadMessageA(thread->m_nThreadID, WM_COMM_QUIT, 0, 0);
    if (::WaitForSingleObject(handle, STOP_WAIT_MS) == WAIT_OBJECT_0)
    {
        delete thread;
    }
    else if (thread->GiveUp())
    {
        // It had not begun to end, and now never will. Whatever a killed
        // thread held stays as it was: its object is not touched.
        ::TerminateThread(handle, 0);
        NepLog("the communication thread did not end and was terminated");
    }
    else
    {
        // It is ending: killed now it could leave a lock held (the loader's,
        // the heap's) that the process's own exit would then wait for.
        NepLog("the communication thread is slow to end; waiting for it");
        WaitForThreadEnd(handle);
        delete thread;
    }
    ::CloseHandle(handle);
}

DWORD CGameApp::GetCommThreadId() const
{
    return m_pCommThread ? m_pCommThread->m_nThreadID : 0;
}

void CGameApp::ShowStatusText(LPCSTR text, BOOL show)
{
    DWORD threadId = GetCommThreadId();
    if (!threadId)
        return;
    if (show)
        PostText(threadId, text, 0);
    else
        ::PostThreadMessageA(threadId, WM_COMM_STATUS, 0, 0);
}

BOOL CGameApp::ShowStatusTextFor(LPCSTR text, int seconds)
{
    DWORD threadId = GetCommThreadId();
    return threadId && PostText(threadId, text, seconds);
}

int CGameApp::ShowMessageDlg(LPCSTR text, LPCSTR okCaption, LPCSTR cancelCaption, int* seconds, int style,
                             int extraHeight, int extraWidth, BOOL singleButton, BOOL focusOk)
{
    CGameMessageDlg dialog(m_pMainWnd);
    dialog.m_strText = text;
    dialog.m_strOkCaption = okCaption;
    dialog.m_strCancelCaption = cancelCaption;
    if (seconds)
        dialog.m_nSeconds = *seconds;
    dialog.m_nStyle = style;
    dialog.m_nExtraHeight = extraHeight;
    dialog.m_nExtraWidth = extraWidth;
    dialog.m_bSingleButton = singleButton;
    dialog.m_bFocusOk = focusOk;
    dialog.m_crText = RGB(0, 0, 0);
    int result = static_cast<int>(dialog.DoModal());
    if (seconds)
        *seconds = dialog.m_nSeconds;
    return result;
}

void CGameApp::OpenUrl(LPCSTR url)
{
    CWaitCursor wait;
    if (!IsOpenableUrl(url))
    {
        LaunchBrowser(url);     // refuses it, and says so in the log
        return;
    }
    char shown[SHOWN_URL_SIZE];
    CopyTextCut(shown, url, SHOWN_URL_SIZE);
    CString text;
    text.Format(OPENING_PAGE, shown);
    ShowStatusTextFor(text, OPENING_SECONDS);
    if (!LaunchBrowser(url, m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, WM_BROWSER_DONE))
        ShowStatusText(nullptr, FALSE);
}
