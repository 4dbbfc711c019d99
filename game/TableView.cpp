/*
 * Paints the table into an off-screen buffer, copies it to the pane, and turns window messages
 * into calls on the board engine. m_engine is built with the address of m_host, so m_host has to
 * stay declared before it. ApplySkin takes the colour and bitmaps from the skin, and
 * WM_GAME_REFRESH creates the board window before the names and any snapshot go into it.
 */
#include "TableView.h"

#include "FrameworkMessages.h"
#include "GameResource.h"
#include "SkinManager.h"
#include "TileGameApp.h"

#include <Sheen.h>

IMPLEMENT_DYNCREATE(CTableView, CGameTableView)

BEGIN_MESSAGE_MAP(CTableView, CGameTableView)
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTableView::CTableView() : CGameTableView(IDD_TABLE_FORM), m_host(GetTileGameApp()), m_engine(&m_host)
{
    m_clrBackground = DEFAULT_TABLE_COLOR;
}

CTableView::~CTableView()
{
    // The cloth belongs to the skin library, not to the base that would delete it.
    m_hBackground = nullptr;
}

BOOL CTableView::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CTableView::OnInitialUpdate()
{
    CGameTableView::OnInitialUpdate();
    m_hPaneCursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(IDC_BOARD_CURSOR));
    if (m_hPaneCursor)
        ::SetCursor(m_hPaneCursor);
}

void CTableView::PrepareBuffer(CDC* pDC, int width, int height)
{
    // A new buffer only for a new size: every paint of an unchanged pane
    // reuses the one it has.
    if (m_dcMemory.GetSafeHdc() && m_bmpMemory.GetSafeHandle() && width == m_nBufferWidth &&
        height == m_nBufferHeight)
        return;
    // The DC goes before the bitmap, because GDI does not delete a bitmap that is still selected
    // into a DC.
    if (m_dcMemory.GetSafeHdc())
        m_dcMemory.DeleteDC();
    if (m_bmpMemory.GetSafeHandle())
        m_bmpMemory.DeleteObject();
    m_dcMemory.CreateCompatibleDC(pDC);
    // Made from pDC, since a new memory DC holds a monochrome bitmap and one compatible with it
    // would have no colours.
    m_bmpMemory.CreateCompatibleBitmap(pDC, width, height);
    m_dcMemory.SelectObject(&m_bmpMemory);
    m_nBufferWidth = width;
    m_nBufferHeight = height;
    ++m_nBufferCreations;
}

void CTableView::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    // An empty pane, as when minimised, keeps the buffer it had.
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    PrepareBuffer(pDC, m_nWidth, m_nHeight);
    DrawBackground(&m_dcMemory, &client);
    pDC->BitBlt(0, 0, m_nWidth, m_nHeight, &m_dcMemory, 0, 0, SRCCOPY);
    // Repeated at each paint, as PrepareBuffer may have replaced the DC that the library was given
    // before.
    skinppSetBackgroundDC(m_hWnd, m_dcMemory.GetSafeHdc());
}

void CTableView::OnGameStop()
{
}

void CTableView::DrawBackground(CDC* pDC, const RECT* rect)
{
    CGameTableView::DrawBackground(pDC, rect);
}

void CTableView::ApplySkin()
{
    CGameApp* app = GetGameApp();
    CSkinManager* skin = app ? app->GetSkinManager() : nullptr;
    m_clrBackground = skin ? skin->ReadColor("CommColors", "TableColor", DEFAULT_TABLE_COLOR) : DEFAULT_TABLE_COLOR;
    m_hBackground = skinppGetBitmapRes("TableCloth");
    m_hPlayerBackground = skinppGetBitmapRes("PlayerBK");
    m_hCornerLeftTop = skinppGetBitmapRes("CornerLeftTop");
    m_hCornerLeftBottom = skinppGetBitmapRes("CornerLeftBottom");
    m_hSeatPanels[0] = skinppGetBitmapRes("pan0");
    m_hSeatPanels[1] = skinppGetBitmapRes("pan1");
    m_hSeatPanels[2] = skinppGetBitmapRes("pan2");
}

LRESULT CTableView::OnGameRefresh(WPARAM, LPARAM)
{
    m_engine.CreateBoardWindow(m_hWnd);
    m_engine.ShowPlayerNames();
    CGameApp* app = GetGameApp();
    if (app && (app->IsResumeGame() || app->IsSpectator()))
        m_engine.RestoreSnapshot();
    return 0;
}

void CTableView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_KEEPALIVE)
        m_host.SendKeepAlive();
}

// Default hands the click to the default window procedure with its original parameters, passing
// over the base class's handler. A spectator's click ends here.
void CTableView::OnLButtonDown(UINT, CPoint)
{
    CGameApp* app = GetGameApp();
    if (app && app->IsSpectator())
        return;
    Default();
}

void CTableView::OnSize(UINT nType, int cx, int cy)
{
    // When HandleSize returns FALSE, the board and the popups stay where they are.
    if (!HandleSize(nType, cx, cy))
        return;
    m_engine.PlaceBoardWindow(cx, cy, FALSE);
    m_engine.LayoutPopups();
}

// TRUE ends the cursor handling; otherwise the default processing could put the class cursor back.
// With no cursor loaded, the current one stays.
BOOL CTableView::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_hPaneCursor)
        ::SetCursor(m_hPaneCursor);
    return TRUE;
}

void CTableView::OnDestroy()
{
    CGameTableView::OnDestroy();
}
