#pragma once
#include <afxwin.h>

// CSettingsDlg: the modal box for sound effects and background music. The
// caller sets the three values before DoModal and reads them after IDOK; OK
// also writes them to the game's settings and starts or stops the music.
class CSettingsDlg : public CDialog
{
public:
    explicit CSettingsDlg(CWnd* pParent = nullptr);

    int m_nTableColor = 0;
    int m_nSound = 0;
    int m_nBgSound = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void WriteSettings();
    void FollowMusicChange(int previousBgSound);
};
