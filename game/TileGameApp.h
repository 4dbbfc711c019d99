#pragma once
#include <afxwin.h>

#include "GameApp.h"
#include "GameMessages.h"
#include "SoundManager.h"
#include "TileGameConnection.h"
#include "TileGameHandler.h"
#include "TileSkinManager.h"

// The piece style of the settings dialog (0..3), read at start-up.
extern int g_nChessIndex;

// CTileGameApp: the game program's application object. It gives the
// framework the game's skin manager, connection, notification handler and
// table snapshot, orders start-up and exit, keeps the GAMESET settings of
// the game's ini, and offers the sound gate and the mapping between seats
// and board positions on screen. UI thread only.
class CTileGameApp : public CGameApp
{
    DECLARE_DYNAMIC(CTileGameApp)

public:
    CTileGameApp();
    ~CTileGameApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    CGameNotifyHandler* GetNotifyHandler() override;
    CSkinManager* GetSkinManager() override;
    CGameConnection* GetConnection() override;
    void* GetExtraObject() override;
    BYTE* GetTableData() override;
    int GetTableDataSize() override;

    // GAMESET of the game's ini; absent keys give the defaults.
    void LoadSettings();
    // TableColor, Sound and BgSound, in that order.
    void SaveSettings();
    // Sample index of the sound manager once, when sound effects are on.
    void PlayGameSound(int index);
    // -1 for a seat or view outside 0..2 and before the main frame has its
    // table pane.
    int SeatToViewIndex(int seat);
    int ViewIndexToSeat(int viewIndex);
    CString GetViewUserName(int viewIndex);
    CString GetViewLevelText(int viewIndex);
    // The document template and the main window, shown maximised.
    BOOL CreateMainWindow();

    int GetTableColor() const { return m_nTableColor; }
    int GetSound() const { return m_nSound; }
    int GetBgSound() const { return m_nBgSound; }
    void SetTableColor(int value) { m_nTableColor = value; }
    void SetSound(int value) { m_nSound = value; }
    void SetBgSound(int value) { m_nBgSound = value; }
    CSoundManager& GetSoundManager() { return m_soundManager; }
    CTileGameConnection& GetTileConnection() { return m_connection; }
    CTileGameHandler& GetTileHandler() { return m_handler; }
    const TableSnapshot& GetTableSnapshot() const;

protected:
    // The framework's start-up (a seam for tests).
    virtual BOOL InitFramework();
    // Whether the main window is the framework's frame with its table pane.
    virtual BOOL HasTablePane();
    // The frame class of the document template.
    virtual CRuntimeClass* GetMainFrameClass();

private:
    CTileSkinManager m_skinManager;
    CTileGameConnection m_connection;
    CTileGameHandler m_handler;
    int m_nTableColor = 0;
    int m_nSound = 0;
    int m_nBgSound = 0;
    BYTE m_tableSnapshot[sizeof(TableSnapshot)];
    CSoundManager m_soundManager;
};

// The application object as the game's, or null.
CTileGameApp* GetTileGameApp();
