/*
 * Shows one user's record with a portrait. SetUser copies the record, loads the picture and fills
 * the controls, so the dialog window must exist before it is called. Closing only hides the
 * window, which keeps its last record; the object deletes itself when the window is destroyed.
 * Refresh does not change the display itself but posts a request to the lobby window.
 */
#include "UserInfoDlg.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameApp.h"
#include "GameResource.h"
#include "ResourceSound.h"
#include "TextHelpers.h"
#include "UserInfoText.h"

#include <Sheen.h>

#include <cstring>

BEGIN_MESSAGE_MAP(CUserInfoDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_USER_CLOSE, OnCloseLink)
    ON_BN_CLICKED(IDC_USER_REFRESH, OnRefreshLink)
END_MESSAGE_MAP()

namespace
{
// Shown in place of a rate when no games were played, where a division would have no meaning.
const char NO_GAMES_DISCONNECT_RATE[] = "0.00%";
const char NO_GAMES_WIN_RATE[] = "100%";
const char YES[] = "是";
const UINT PORTRAIT_LIST_FLAGS = 0xFF;

CString Number(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

// N comes from the field's array type, so each field brings its own length. The extra byte leaves
// room for a terminator when the text fills the whole field.
template <size_t N>
CString RecordText(const char (&field)[N])
{
    char text[N + 1];
    CopyRecordText(field, N, text, sizeof(text));
    return CString(text);
}
}

CUserInfoDlg::CUserInfoDlg(CWnd* pParent) : CDialog(IDD_USER_INFO, pParent)
{
    // Until SetUser is called the record is all zeros, so a refresh would ask for user id 0.
    std::memset(&m_user, 0, sizeof(m_user));
}

void CUserInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_USER_REFRESH, m_refreshLink);
    DDX_Control(pDX, IDC_USER_CLOSE, m_closeLink);
}

BOOL CUserInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    skinppSetDialogEraseBkgnd(m_hWnd, TRUE);
    // Has to be created before SetUser, because LoadPortrait adds its picture to this list.
    m_ilPortrait.Create(PORTRAIT_SIZE, PORTRAIT_SIZE, PORTRAIT_LIST_FLAGS, 1, 1);
    return TRUE;
}

// Leaves at most one picture in the list, at index 0, where OnEraseBkgnd draws it. The bitmap file
// is tried first; any failure along the way falls through to the icon.
void CUserInfoDlg::LoadPortrait(int number)
{
    // Removing index 0 moves the others down, so the loop empties the list.
    while (m_ilPortrait.GetImageCount() > 0)
        m_ilPortrait.Remove(0);
    m_bPortraitFile = FALSE;
    CGameApp* app = GetGameApp();
    char path[MAX_PATH];
    // A folder and number too long for a path take the icon, never a cut name.
    if (app && FormatPortraitPath(app->GetPortraitFolder(), number, path, sizeof(path)))
    {
        const DWORD attributes = ::GetFileAttributesA(path);
        // A folder with the portrait's name does not count as a file.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            HBITMAP loaded = static_cast<HBITMAP>(::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
            if (loaded)
            {
                CBitmap bitmap;
                // The CBitmap owns the handle from here and frees it at the end of the block; the
                // image list keeps its own copy of the pixels.
                bitmap.Attach(loaded);
                // Add returns -1 on failure, which leaves the flag false and brings in the icon.
                m_bPortraitFile = m_ilPortrait.Add(&bitmap, PORTRAIT_MASK) >= 0;
            }
        }
    }
    if (!m_bPortraitFile)
    {
        // LoadIcon returns a shared icon, so it must not be destroyed here.
        HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_NO_PORTRAIT));
        if (icon)
            m_ilPortrait.Add(icon);
    }
}

// The record is copied, so the caller need not keep it. A null leaves the dialog as it was.
void CUserInfoDlg::SetUser(const UserRecord* record)
{
    if (!record)
        return;
    std::memcpy(&m_user, record, sizeof(m_user));
    LoadPortrait(m_user.portrait);
    FillControls();
}

void CUserInfoDlg::FillControls()
{
    // The games played are the base of both rates below.
    const int games = GamesPlayed(m_user.won, m_user.lost, m_user.drawn);
    char wealth[64] = "";
    GetWealthTitle(m_user.silver, wealth);
    CString silver;
    // The cast matches %d, which reads an int from the variable arguments.
    silver.Format("%d两", static_cast<int>(m_user.silver));
    char disconnectRate[32];
    FormatRate(m_user.disconnections, games, NO_GAMES_DISCONNECT_RATE, disconnectRate, sizeof(disconnectRate));
    char winRate[32];
    FormatRate(m_user.won, games, NO_GAMES_WIN_RATE, winRate, sizeof(winRate));

    SetDlgItemText(IDC_USER_NAME, RecordText(m_user.userName));
    SetDlgItemText(IDC_USER_NICKNAME, RecordText(m_user.nickname));
    SetDlgItemText(IDC_USER_WEALTH, wealth);
    SetDlgItemText(IDC_USER_SILVER, silver);
    SetDlgItemText(IDC_USER_LEVEL, RecordText(m_user.levelText));
    SetDlgItemText(IDC_USER_SCORE, Number(m_user.score));
    SetDlgItemText(IDC_USER_EXPERIENCE, Number(m_user.experience));
    SetDlgItemText(IDC_USER_DISCONNECT_RATE, disconnectRate);
    SetDlgItemText(IDC_USER_SPEED, Number(m_user.networkSpeed));
    SetDlgItemText(IDC_USER_WON, Number(m_user.won));
    SetDlgItemText(IDC_USER_LOST, Number(m_user.lost));
    SetDlgItemText(IDC_USER_DRAWN, Number(m_user.drawn));
    SetDlgItemText(IDC_USER_WIN_RATE, winRate);
    // The empty text matters when the dialog is reused: it wipes a mark left by the previous user.
    SetDlgItemText(IDC_USER_FRIEND, m_user.friendFlag ? YES : "");
    SetDlgItemText(IDC_USER_UNWELCOME, m_user.unwelcomeFlag ? YES : "");
    SetDlgItemText(IDC_USER_WATCHING, RecordText(m_user.watchingText));
}

// Does not call the base, whose EndDialog is meant for modal dialogs; the window is only hidden
// and can be shown again.
void CUserInfoDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

// The last call the window makes on this object. It must have been created with new, and nothing
// may use it afterwards.
void CUserInfoDlg::PostNcDestroy()
{
    delete this;
}

// Paints the portrait as part of the background, over a white fill. Returning TRUE tells Windows
// that the erasing is done.
BOOL CUserInfoDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(pDC->GetSafeHdc(), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (m_ilPortrait.GetImageCount() > 0)
        ImageList_DrawEx(m_ilPortrait.GetSafeHandle(), 0, pDC->GetSafeHdc(), PORTRAIT_X, PORTRAIT_Y, PORTRAIT_SIZE,
                         PORTRAIT_SIZE, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
    return TRUE;
}

HBRUSH CUserInfoDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Static controls get transparent text and an empty brush, so the white background shows
    // through; other controls keep the base class's brush.
    if (nCtlColor == CTLCOLOR_STATIC)
    {
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return brush;
}

// Gives up the mouse capture before hiding, so that a hidden window does not go on receiving the
// mouse.
void CUserInfoDlg::OnCloseLink()
{
    ::ReleaseCapture();
    PlaySoundResource(IDR_SOUND_LINK);
    ShowWindow(SW_HIDE);
}

void CUserInfoDlg::OnRefreshLink()
{
    ::ReleaseCapture();
    PlaySoundResource(IDR_SOUND_LINK);
    CGameApp* app = GetGameApp();
    HWND lobby = app ? app->GetLobbyWindow() : nullptr;
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    // Posted, so the dialog does not wait for the lobby. The message carries the main window's
    // handle, or null without one, and the id of the user shown.
    if (lobby && ::IsWindow(lobby))
        ::PostMessageA(lobby, WM_LOBBY_SHOW_USER, reinterpret_cast<WPARAM>(main ? main->GetSafeHwnd() : nullptr),
                       static_cast<LPARAM>(m_user.userId));
}
