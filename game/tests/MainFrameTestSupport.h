#pragma once
// What the main window's tests share: the game's application with its
// settings in a test folder and the installed skin, a lobby window of the
// test, and the main frame made as the document template makes it.
#include <afxwin.h>

#include "AppTestSupport.h"
#include "MainFrame.h"
#include "TileGameApp.h"

#include <functional>
#include <string>
#include <vector>

class CSettingsDlg;

// The main frame with its test seams: a chat pane class of the test's choice
// and the messages that reach the default window procedure.
class CTestMainFrame : public CMainFrame
{
public:
    CRuntimeClass* m_pChatClass = nullptr;
    std::vector<UINT> m_defaultSysCommands;

protected:
    CRuntimeClass* GetChatViewClass() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A chat pane that cannot be created.
class CFailingChatView : public CWnd
{
    DECLARE_DYNCREATE(CFailingChatView)

public:
    BOOL Create(LPCSTR, LPCSTR, DWORD, const RECT&, CWnd*, UINT, void*) override { return FALSE; }
};

class MainFrameFixture
{
public:
    MainFrameFixture();
    ~MainFrameFixture();

    // Seated at seat (or watching it), the three seats taken.
    void SitDown(int seat, BOOL spectator = FALSE);
    // The frame, maximised on the test's desktop; FALSE when it could not be made.
    BOOL MakeFrame(CRuntimeClass* chatClass = nullptr);
    void DestroyFrame();
    // The installed skin of that folder name, loaded through the skin library.
    void UseInstalledSkin(const char* skin);
    std::string InstalledSkinIni(const char* skin) const;

    CTestFolder m_folder;
    CTileGameApp m_app;
    CRecordingWindow m_lobby;
    CTestMainFrame* m_pFrame = nullptr;
};

// Runs this thread's messages until done() or the time is up.
bool PumpFor(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Every message pending now.
void PumpWaiting();

// Runs action once the modal dialog of that caption, made by this thread, is up.
class CModalDriver
{
public:
    CModalDriver(const char* caption, std::function<void(HWND)> action);
    ~CModalDriver();
    bool Ran() const { return m_bRan; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    std::string m_caption;
    std::function<void(HWND)> m_action;
    UINT_PTR m_nTimer;
    bool m_bRan = false;
};
