#pragma once
#include <windows.h>

#include "GameMessages.h"

namespace wisp_ui
{
class IWispImage;
class IWispString;
class IWispUI;
class IWispWndEffect;
}

// CResultPanel: the result dialog of the last round's end, one per process.
// It keeps the three result records, the texts and medals of its rows
// (null while hidden), the dialog window with its window effect, the medal
// image and the continue and exit buttons. Zero-filled at start-up; the
// graphics library releases what it holds when the application releases
// every object at exit. UI thread only.
class CResultPanel
{
public:
    static CResultPanel& Instance();

    // The records of a round end as they came; rows follow their places.
    void SetRecords(const ResultRecord records[GAME_SEATS]);
    const ResultRecord& GetRecord(int row) const { return m_records[row >= 0 && row < GAME_SEATS ? row : 0]; }
    // Orders the records by place and makes the texts of their rows.
    void BuildTexts(wisp_ui::IWispUI* factory, const char* (*seatName)(int seat, void* context), void* context);
    // Releases the row texts and medals and sets them null.
    void ReleaseTexts(wisp_ui::IWispUI* factory);
    BOOL HasTexts() const;
    // Forgets everything (its window is gone and the library released or
    // will release its objects).
    void Forget();
    // Draws the rows and the buttons into the dialog's paint.
    void Paint(HDC dc, HWND dialog);

    wisp_ui::IWispString* m_pNames[GAME_SEATS];
    wisp_ui::IWispString* m_pValues[GAME_SEATS];
    wisp_ui::IWispString* m_pPoints[GAME_SEATS];
    wisp_ui::IWispString* m_pMedals[GAME_SEATS];
    HWND m_hDialog;
    wisp_ui::IWispWndEffect* m_pEffect;
    wisp_ui::IWispImage* m_pMedalImage;
    wisp_ui::IWispString* m_pContinue;
    wisp_ui::IWispString* m_pExit;
    int m_nBackground;          // index of the background the effect shows

private:
    CResultPanel() = default;

    ResultRecord m_records[GAME_SEATS];
};
