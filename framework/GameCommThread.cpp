/*
 * Relays server messages and paints status text on a thread of its own, driven by thread messages.
 * InitInstance makes the windows and signals the ready event. After that OnSetTarget picks the
 * window that OnServerMessage forwards to, and OnStatus shows or hides the wait text. One
 * interlocked word, m_nEnd, decides between the thread ending by itself and the application giving
 * up on it, so OnQuit and ExitInstance both ask BeginEnding before they go further.
 */
#include "GameCommThread.h"

#include "FrameworkMessages.h"
#include "NepConnection.h"
#include "NepDeliveries.h"
#include "NepLog.h"
#include "NepMessage.h"

IMPLEMENT_DYNCREATE(CGameCommThread, CWinThread)

BEGIN_MESSAGE_MAP(CGameCommThread, CWinThread)
    ON_THREAD_MESSAGE(WM_COMM_SET_TARGET, OnSetTarget)
    ON_THREAD_MESSAGE(WM_COMM_QUIT, OnQuit)
    ON_THREAD_MESSAGE(WM_SERVER_MESSAGE, OnServerMessage)
    ON_THREAD_MESSAGE(WM_COMM_STATUS, OnStatus)
END_MESSAGE_MAP()

namespace
{
CGameCommThread::EndingObserver g_pfnEndingObserver = nullptr;

// The payload goes first, because its pointer is lost once the message record is deleted. Either
// argument may be null.
void FreeServerMessage(NepMessageInfo* info, NepMessage* message)
{
    if (message)
        NepFreeMessageData(message);
    delete message;
    delete info;
}
}

// Manual reset, so the event stays signalled for a thread that starts waiting late.
CGameCommThread::CGameCommThread() : m_hReady(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CGameCommThread::~CGameCommThread()
{
    if (m_hReady)
        ::CloseHandle(m_hReady);
}

BOOL CGameCommThread::InitInstance()
{
    BOOL made = m_wndHidden.CreateEx(0, AfxRegisterWndClass(0), nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr);
    if (made)
    {
        m_pMainWnd = &m_wndHidden;
        if (!m_dlgWait.Create(&m_wndHidden))
            NepLog("the wait dialog could not be made");
    }
    else
    {
        NepLog("the communication thread's window could not be made");
    }
    // Signalled after a failure too, so that a waiter is not left blocked; the event alone does
    // not prove that the windows exist.
    if (m_hReady)
        ::SetEvent(m_hReady);
    return made;
}

void CGameCommThread::OnSetTarget(WPARAM wParam, LPARAM)
{
    m_hTarget = reinterpret_cast<HWND>(wParam);
}

void CGameCommThread::OnQuit(WPARAM, LPARAM)
{
    if (!BeginEnding())
        WaitToBeTerminated();
    // The dialog goes before the hidden window it was created under, and on the thread that made
    // both.
    if (m_dlgWait.m_hWnd)
        m_dlgWait.DestroyWindow();
    if (m_wndHidden.m_hWnd)
        m_wndHidden.DestroyWindow();
    ::PostQuitMessage(0);
}

int CGameCommThread::ExitInstance()
{
    // After OnQuit this is the second call: it finds END_BEGUN and passes. It settles the end for
    // a thread that leaves without a quit message.
    if (!BeginEnding())
        WaitToBeTerminated();
    if (g_pfnEndingObserver)
        g_pfnEndingObserver();
    return CWinThread::ExitInstance();
}

BOOL CGameCommThread::BeginEnding()
{
    // The swap happens only from END_OPEN, and the old value tells who was first: END_OPEN or
    // END_BEGUN gives TRUE, END_GIVEN_UP gives FALSE and stays.
    LONG was = ::InterlockedCompareExchange(&m_nEnd, END_BEGUN, END_OPEN);
    return was != END_GIVEN_UP;
}

BOOL CGameCommThread::GiveUp()
{
    return ::InterlockedCompareExchange(&m_nEnd, END_GIVEN_UP, END_OPEN) == END_OPEN;
}

void CGameCommThread::WaitToBeTerminated()
{
    for (;;)
        ::Sleep(INFINITE);
}

void CGameCommThread::SetEndingObserver(EndingObserver observer)
{
    g_pfnEndingObserver = observer;
}


void CGameCommThread::OnServerMessage(WPARAM wParam, LPARAM lParam)
{
    NepMessageInfo* info = reinterpret_cast<NepMessageInfo*>(wParam);
    NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
    // Posted on, the records belong to the target; otherwise they end here.
    if (::IsWindow(m_hTarget) && ::PostMessageA(m_hTarget, WM_SERVER_MESSAGE, wParam, lParam))
        return;
    // Only what the transport posted is freed; anything else is not ours.
    if (NepTakeDelivery(info, message))
        FreeServerMessage(info, message);
}

void CGameCommThread::OnStatus(WPARAM wParam, LPARAM lParam)
{
    char* text = reinterpret_cast<char*>(wParam);
    if (!text)
    {
        if (m_dlgWait.m_hWnd)
            m_dlgWait.HideText();
        return;
    }
    if (m_dlgWait.m_hWnd)
        m_dlgWait.ShowText(text, static_cast<int>(lParam));
    // The text comes with the message and must be a new[] array; ShowText has to be finished with
    // it by now.
    delete[] text;
}
