#pragma once
#include "GameApp.h"
#include "ScriptedConnection.h"
#include "SkinManager.h"

#include <memory>

// A program built on the application base, as a game builds on it, for the
// tests that start it from the test lobby. Its connection follows the
// script in RUVO_APPCLIENT_SCRIPT (none without one; the script "real" gives
// it the framework's own connection) and everything it does
// goes to its journal.
class CAppClientApp : public CGameApp
{
public:
    CAppClientApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    CSkinManager* GetSkinManager() override { return &m_skins; }
    CGameConnection* GetConnection() override;

protected:
    void PauseBeforeGivingUp(DWORD milliseconds) override;

private:
    BOOL CreateMainWindow();

    CSkinManager m_skins;
    std::unique_ptr<CScriptedConnection> m_pConnection;
    // With the script "real": the framework's own connection to a server.
    std::unique_ptr<CGameConnection> m_pRealConnection;
};
