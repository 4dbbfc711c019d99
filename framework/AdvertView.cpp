/*
 * Carries page addresses to the advert pane as heap copies inside posted WM_GAME_REFRESH messages
 * and opens them in an embedded browser. PostAdvertUrl enters each copy in a pending set before
 * posting, and OnGameRefresh takes it out before reading and freeing it. The browser window is
 * created in OnInitialUpdate, so sizing and refreshing check for it first.
 */
#include "AdvertView.h"

#include <memory>
#include <new>
#include <set>

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "TextHelpers.h"

IMPLEMENT_DYNCREATE(CAdvertView, CGameFormView)

BEGIN_MESSAGE_MAP(CAdvertView, CGameFormView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
END_MESSAGE_MAP()

namespace
{
const int ADVERT_URL_SIZE = 260;

// The copies PostAdvertUrl made: a refresh is taken only with one of them,
// so a pointer from anywhere else is never read or freed. UI thread only.
std::set<const char*>& PendingUrls()
{
    static std::set<const char*> pending;
    return pending;
}
}

CAdvertView::CAdvertView() : CGameFormView(IDD_ADVERT_FORM)
{
}

BOOL CAdvertView::PostAdvertUrl(HWND pane, LPCSTR url)
{
    std::unique_ptr<char[]> copy(new (std::nothrow) char[ADVERT_URL_SIZE]);
    if (!copy || !url)
        return FALSE;
    CopyTextCut(copy.get(), url, ADVERT_URL_SIZE);
    PendingUrls().insert(copy.get());
    if (!::PostMessageA(pane, WM_GAME_REFRESH, reinterpret_cast<WPARAM>(copy.get()), 0))
    {
        // No message will bring this copy back, so its entry goes here and the unique_ptr frees
        // the buffer.
        PendingUrls().erase(copy.get());
        return FALSE;
    }
    // From here the queued message owns the copy.
    copy.release();
    return TRUE;
}

int CAdvertView::GetPendingUrlCount()
{
    return static_cast<int>(PendingUrls().size());
}

int CAdvertView::OnCreate(LPCREATESTRUCT lpcs)
{
    return CFormView::OnCreate(lpcs) == -1 ? -1 : 0;
}

void CAdvertView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    m_wndBrowser.CreateFromStatic(IDC_ADVERT_BROWSER, this);
}

void CAdvertView::OnSize(UINT, int cx, int cy)
{
    if (m_wndBrowser.m_hWnd)
        m_wndBrowser.MoveWindow(0, 0, cx, cy);
}

LRESULT CAdvertView::OnGameRefresh(WPARAM wParam, LPARAM)
{
    const char* posted = reinterpret_cast<const char*>(wParam);
    // The lookup compares the address alone, so null or an already taken copy returns here unread.
    if (!PendingUrls().erase(posted))
        return 0;
    CString url = posted;
    delete[] posted;
    if (m_wndBrowser.m_hWnd)
        m_wndBrowser.NavigateUrl(url);
    return 0;
}
