/*
 * Paints the operate strip, places its buttons and passes their clicks on to the main window.
 * ApplySkin only stores the bitmaps and the button size; the buttons take that size when OnSize
 * next lays them out. OnSize in turn waits until data exchange has bound the button controls.
 */
#include "OperateView.h"

#include "DrawHelpers.h"
#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameResource.h"
#include "GameTableView.h"
#include "MainFrame.h"
#include "PaneLayout.h"
#include "SkinManager.h"

#include <Sheen.h>

IMPLEMENT_DYNCREATE(COperateView, CGameFormView)

BEGIN_MESSAGE_MAP(COperateView, CGameFormView)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
    ON_BN_CLICKED(IDC_OPERATE_RULES, OnRules)
    ON_BN_CLICKED(IDC_OPERATE_SETTINGS, OnSettings)
    ON_BN_CLICKED(IDC_OPERATE_SPARE, OnSpare)
    ON_BN_CLICKED(IDC_OPERATE_QUIT, OnQuit)
END_MESSAGE_MAP()

namespace
{
// The order matches m_buttons, and PLACED_BUTTONS holds indexes into it.
const UINT BUTTON_IDS[4] = {IDC_OPERATE_RULES, IDC_OPERATE_SETTINGS, IDC_OPERATE_SPARE, IDC_OPERATE_QUIT};
// The buttons that the layout places, in order; the spare one keeps its place.
const int PLACED_BUTTONS[3] = {0, 1, 3};

// Gives null when there is no application or its main window is not a CMainFrame, and the click
// handlers then do nothing.
CMainFrame* MainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}
}

COperateView::COperateView() : CGameFormView(IDD_OPERATE_FORM)
{
}

void COperateView::DoDataExchange(CDataExchange* pDX)
{
    CGameFormView::DoDataExchange(pDX);
    for (int i = 0; i < 4; ++i)
        DDX_Control(pDX, BUTTON_IDS[i], m_buttons[i]);
}

void COperateView::OnInitialUpdate()
{
    // CFormView's initial update runs the data exchange that binds m_buttons; size messages before
    // it find no button window and skip the layout.
    CFormView::OnInitialUpdate();
}

void COperateView::ApplySkin()
{
    m_hBackground = skinppGetBitmapRes("OperateBK");
    m_hCorner = skinppGetBitmapRes("CornerRightTop");
    CGameApp* app = GetGameApp();
    CSkinManager* skin = app ? app->GetSkinManager() : nullptr;
    // Without a skin manager the size is zero, and a layout would then shrink the buttons to
    // nothing.
    m_nButtonWidth = skin ? skin->GetButtonWidth() : 0;
    m_nButtonHeight = skin ? skin->GetButtonHeight() : 0;
}

COLORREF COperateView::TableColor() const
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    return table ? table->GetBackgroundColor() : 0;
}

void COperateView::DrawCorner(CDC* pDC, const CRect& client)
{
    BITMAP info = {};
    // A missing bitmap, or one whose size cannot be read, leaves the strip without its corner
    // picture.
    if (!m_hCorner || !::GetObject(m_hCorner, sizeof(info), &info) || info.bmWidth <= 0)
        return;
    HDC source = ::CreateCompatibleDC(pDC->GetSafeHdc());
    if (!source)
        return;
    // The previous bitmap is kept so that it can be selected back before the device context is
    // deleted, which frees m_hCorner for the next paint.
    HGDIOBJ old = ::SelectObject(source, m_hCorner);
    // The picture hangs from the right edge: in a client area 230 wide, a 60-pixel picture starts
    // at 230 - 5 - 60 = 165. Pixels in the key colour let the background through.
    DrawTransparentBitmap(pDC->GetSafeHdc(), client.right - CORNER_RIGHT_INSET - info.bmWidth, client.top,
                          info.bmWidth, info.bmHeight, source, 0, 0, CORNER_KEY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

BOOL COperateView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    TileBitmap(pDC, &client, m_hBackground, TableColor());
    DrawCorner(pDC, client);
    // TRUE tells Windows that the background is done, so it does not erase again.
    return TRUE;
}

void COperateView::LayoutButtons(int cx, int cy)
{
    const OperateButtonPlaces places = LayoutOperateButtons(cx, cy, m_nButtonWidth, m_nButtonHeight);
    for (int i = 0; i < 3; ++i)
    {
        // The third place goes to button 3, quit, because the spare button 2 is skipped.
        CButton& button = m_buttons[PLACED_BUTTONS[i]];
        if (button.m_hWnd)
            button.MoveWindow(places.x[i], places.y, m_nButtonWidth, m_nButtonHeight, TRUE);
    }
}

void COperateView::OnSize(UINT, int cx, int cy)
{
    // The whole area is repainted, since the corner picture moves with the right edge.
    CRect area(0, 0, cx, cy);
    ::InvalidateRect(m_hWnd, &area, TRUE);
    if (m_buttons[0].m_hWnd)
        LayoutButtons(cx, cy);
}

LRESULT COperateView::OnGameRefresh(WPARAM, LPARAM)
{
    return 0;
}

void COperateView::OnRules()
{
    if (CMainFrame* frame = MainFrame())
        frame->ShowRulesPage();
}

void COperateView::OnSettings()
{
    if (CMainFrame* frame = MainFrame())
        frame->ShowSettings();
}

void COperateView::OnSpare()
{
}

void COperateView::OnQuit()
{
    CWinApp* app = AfxGetApp();
    // Needs just a main window of whatever class, unlike the rules and settings handlers.
    if (app && app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
        app->m_pMainWnd->SendMessage(WM_CLOSE);
}
