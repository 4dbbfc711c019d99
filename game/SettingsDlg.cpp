/*
 * Shows the sound and music check boxes, and on OK takes their states back into the members, saves
 * them in the GAMESET section and starts or stops the music. OnInitDialog copies members to boxes
 * and OnOK copies boxes to members, so a cancel leaves the caller's numbers as they were.
 */
#include "SettingsDlg.h"

#include "GameResource.h"
#include "TileGameApp.h"
#include "TileGameEngine.h"

namespace
{
const char SECTION_GAMESET[] = "GAMESET";

void WriteNumber(LPCSTR key, int value, LPCSTR ini)
{
    char text[16];
    wsprintfA(text, "%d", value);
    ::WritePrivateProfileStringA(SECTION_GAMESET, key, text, ini);
}
}

CSettingsDlg::CSettingsDlg(CWnd* pParent) : CDialog(IDD_SETTINGS, pParent)
{
}

BOOL CSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_nSound)
        ::SendDlgItemMessageA(m_hWnd, IDC_SETTINGS_SOUND, BM_SETCHECK, BST_CHECKED, 0);
    if (m_nBgSound)
        ::SendDlgItemMessageA(m_hWnd, IDC_SETTINGS_BG_SOUND, BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
}

void CSettingsDlg::WriteSettings()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    CString ini = app->GetGameIniPath();
    WriteNumber("Sound", m_nSound, ini);
    WriteNumber("BgSound", m_nBgSound, ini);
    WriteNumber("ChessIndex", g_nChessIndex, ini);
}

// Acts only on a switch between off and on: 0 to 1 plays, 1 to 0 stops, and an unchanged state
// leaves running music alone.
void CSettingsDlg::FollowMusicChange(int previousBgSound)
{
    CTileGameEngine* engine = CTileGameEngine::Instance();
    if (!engine)
        return;
    if (!previousBgSound && m_nBgSound)
        engine->PlayBackgroundMusic(m_nBgSound);
    else if (previousBgSound && !m_nBgSound)
        engine->StopBackgroundMusic();
}

void CSettingsDlg::OnOK()
{
    // Taken before the box overwrites m_nBgSound, since FollowMusicChange compares the two.
    const int previousBgSound = m_nBgSound;
    m_nSound = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_SETTINGS_SOUND, BM_GETCHECK, 0, 0));
    m_nBgSound = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_SETTINGS_BG_SOUND, BM_GETCHECK, 0, 0));
    WriteSettings();
    EndDialog(IDOK);
    FollowMusicChange(previousBgSound);
}
