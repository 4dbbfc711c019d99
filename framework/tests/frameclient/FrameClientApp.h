#pragma once
#include "FrameClientConnection.h"
#include "FrameClientNotifyHandler.h"
#include "GameApp.h"
#include "SkinManager.h"

// A program on the application base whose main frame is the framework's
// frame with the real panes, for the tests that start it from the test
// lobby with the framework's own connection to the table server. What it
// sees goes to its journal (RUVO_APPCLIENT_JOURNAL).
class CFrameClientApp : public CGameApp
{
public:
    CFrameClientApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    CSkinManager* GetSkinManager() override { return &m_skins; }
    CGameConnection* GetConnection() override { return &m_connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &m_handler; }

    CFrameClientConnection& GetClientConnection() { return m_connection; }

private:
    CSkinManager m_skins;
    CFrameClientConnection m_connection;
    CFrameClientNotifyHandler m_handler;
};
