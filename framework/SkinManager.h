#pragma once
#include <afxwin.h>
#include <afxtempl.h>

#include "IconMenu.h"

class CAppPaths;

// Commands of the skin menu: the skin download page, and skin i as
// SKIN_CMD_FIRST + i.
const UINT SKIN_CMD_MORE = 20000;
const UINT SKIN_CMD_FIRST = 20001;

// The frame colours of GetFrameColors, in this order.
enum FrameColourIndex
{
    FRAME_LEFT_IN,
    FRAME_LEFT_OUT,
    FRAME_RIGHT_IN,
    FRAME_RIGHT_OUT,
    FRAME_COLOUR_COUNT
};

// CSkinManager: the skins under the program folder's "skins" (each a folder
// with a skin.ini, its bitmaps and skin.ico), the current one (remembered as
// [SKIN] Path of the program's settings and loaded through the skin
// library), the skin menu, and the settings the framework and the game draw
// with. Without a current skin every getter gives its default. UI thread only.
class CSkinManager
{
public:
    // paths gives the program folder and settings file; it outlives this object.
    explicit CSkinManager(const CAppPaths& paths);
    CSkinManager(const CSkinManager&) = delete;
    CSkinManager& operator=(const CSkinManager&) = delete;
    // Frees the list and the menu; the skin library is not called.
    virtual ~CSkinManager();

    // Takes the stored skin, or skins\skin1 when that is gone (written back),
    // lists the skins and loads the current one; the library's answer, 0
    // when there is no skin.
    virtual int LoadCurrentSkin();
    // Removes the loaded skin; afterwards there is none.
    virtual void UnloadSkin();
    // Lists every folder of the skins folder that holds a skin.ini, by folder
    // name (ignoring case), as skins 0, 1, ...
    virtual void EnumerateSkins();
    // Makes path (a skin.ini) current and stores it in the settings.
    virtual void SetSkinPath(LPCSTR path);
    virtual BOOL HasSkin() const;
    // Whether path is the current skin, ignoring case.
    virtual BOOL IsCurrentSkin(LPCSTR path) const;
    // The listed index of the current skin, -1 when it is not listed.
    virtual int GetCurrentSkinIndex() const;
    // Shows the skin menu at (x, y), its right edge there, for owner and
    // returns the chosen command (0 when none).
    virtual UINT TrackSkinMenu(int x, int y, CWnd* owner);
    // The current skin.ini, empty when none.
    virtual CString GetSkinIni() const;
    // The current skin's folder with a trailing backslash, empty when none.
    virtual CString GetSkinFolder() const;
    // The skin folder and the file that [JPGResource] or [BitmapResource]
    // names for key (the folder alone when it names none).
    virtual CString GetJpgPath(LPCSTR key) const;
    virtual CString GetBitmapPath(LPCSTR key) const;
    // [SKIN] Name of that skin.ini, "方案" when it has none.
    virtual CString GetSkinName(LPCSTR skinIni) const;
    // skin.ico beside that skin.ini, or null; the caller destroys it.
    virtual HICON LoadSkinIcon(LPCSTR skinIni) const;
    // An "R G B" value of the current skin, defaultColour when it has none.
    virtual COLORREF ReadColor(LPCSTR section, LPCSTR key, COLORREF defaultColour) const;
    virtual int GetDlgBarBkLeftWidth() const;
    virtual int GetAdvertLeft() const;
    virtual int GetAdvertTop() const;
    virtual int GetButtonWidth() const;
    virtual int GetButtonHeight() const;
    virtual int GetSplitterVerWidth() const;
    virtual int GetSplitterHorHeight() const;
    // colours[FRAME_LEFT_IN] ... colours[FRAME_RIGHT_OUT] of [FRAMECOLOR].
    virtual void GetFrameColors(COLORREF colours[FRAME_COLOUR_COUNT]) const;

    // Builds the skin menu that TrackSkinMenu shows and returns its popup
    // (owned by this object until the next build or tracking), or null when
    // the menu resource cannot be loaded.
    CIconMenu* BuildSkinMenu();

    int GetSkinCount() const { return m_mapSkins.GetCount(); }
    // The skin.ini of the listed skin; FALSE when there is none of that index.
    BOOL LookupSkin(UINT index, CString& skinIni) const { return m_mapSkins.Lookup(index, skinIni); }

    // The skin the frame is about to switch to.
    void SetPendingSkin(LPCSTR path) { m_strPendingSkin = path; }
    CString GetPendingSkin() const { return m_strPendingSkin; }

private:
    CString GetSkinsFolder() const;
    CString GetDefaultSkinIni() const;
    // A text of the current skin, blanks trimmed; empty without a skin.
    CString ReadSkinText(LPCSTR section, LPCSTR key) const;
    int ReadSkinInt(LPCSTR section, LPCSTR key, int defaultValue) const;
    void AddSkinItems(CIconMenu& popup);

    const CAppPaths& m_paths;
    CIconMenu m_menuSkin;
    CString m_strCurrentSkin;
    CString m_strPendingSkin;
    CMap<UINT, UINT, CString, LPCSTR> m_mapSkins;
};
