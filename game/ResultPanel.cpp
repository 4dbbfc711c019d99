/*
 * Turns the stored result records into text and medal sprites and draws them at fixed places in
 * the dialog. SetRecords comes first, then BuildTexts, then Paint as often as the dialog needs it.
 * A row without a name sprite counts as hidden, which both Paint and HasTexts rely on.
 * ReleaseTexts empties the rows but leaves the window, the medal image and the buttons as they
 * are.
 */
#include "ResultPanel.h"

#include <WispUI.h>

#include "RoundRules.h"

#include <cstring>

using namespace wisp_ui;

namespace
{
// Row positions of the result dialog: name and value centred on their x.
const POINT NAME_CENTRES[GAME_SEATS] = {{164, 122}, {164, 173}, {164, 214}};
// The y values repeat those of the names, so a row's name, value and points stand on one line.
const POINT VALUE_CENTRES[GAME_SEATS] = {{306, 122}, {306, 173}, {306, 214}};
const POINT POINTS_AT[GAME_SEATS] = {{385, 122}, {385, 173}, {385, 214}};
const POINT MEDALS_AT[GAME_SEATS] = {{30, 107}, {30, 158}, {30, 203}};
const POINT CONTINUE_AT = {59, 257};
const POINT EXIT_AT = {245, 257};
// Size of one medal in the medal image, which holds them side by side in order of place.
const int MEDAL_WIDTH = 48;
const int MEDAL_HEIGHT = 31;

// Takes the pointer by reference so that the caller's member ends null, whether or not there was a
// factory.
void ReleaseString(IWispUI* factory, IWispString*& sprite)
{
    if (sprite && factory)
        factory->ReleaseObject(sprite);
    sprite = nullptr;
}
}

CResultPanel& CResultPanel::Instance()
{
    // Zero-filled storage: every pointer null and the background index 0
    // before the first round ends.
    static CResultPanel s_panel;
    static bool s_cleared = false;
    if (!s_cleared)
    {
        s_panel.Forget();
        s_cleared = true;
    }
    return s_panel;
}

void CResultPanel::Forget()
{
    // Overwrites the whole object, which works only while its members are plain pointers, numbers
    // and records. A virtual method or a member with its own constructor, such as a CString, would
    // be destroyed by it.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void CResultPanel::SetRecords(const ResultRecord records[GAME_SEATS])
{
    // The caller must pass GAME_SEATS records. Texts already built stay unchanged until BuildTexts
    // runs.
    std::memcpy(m_records, records, sizeof(m_records));
}

void CResultPanel::BuildTexts(IWispUI* factory, const char* (*seatName)(int seat, void* context), void* context)
{
    if (!factory)
        return;
    // Sprites of an earlier round go first, as the loop below overwrites their pointers.
    ReleaseTexts(factory);
    // Sorts the stored records themselves, so GetRecord(row) afterwards matches the row on screen.
    SortResultsByPlace(m_records);
    for (int row = 0; row < GAME_SEATS; ++row)
    {
        const ResultRecord& record = m_records[row];
        // A record whose seat or place lies outside the table shows no row.
        if (!IsShownResult(record))
            continue;
        m_pNames[row] = factory->CreateString();
        if (m_pNames[row])
        {
            // Both a missing callback and a null name end as an empty text, so the row still gets
            // its name sprite and is drawn.
            const char* name = seatName ? seatName(record.seat, context) : "";
            // The name is shown as it is, not read as mark-up.
            m_pNames[row]->SetText("/font,font_height=16/%s", factory->FormatText(name ? name : "", 1, nullptr));
        }
        m_pValues[row] = factory->CreateString();
        if (m_pValues[row])
            m_pValues[row]->SetText("/font,font_height=16/%d", record.value);
        m_pPoints[row] = factory->CreateString();
        if (m_pPoints[row])
            m_pPoints[row]->SetText("/font,font_height=16,font_bold=1/%d", record.points);
        // Without the medal image the medal stays null and Paint draws the row without one.
        if (m_pMedalImage)
        {
            m_pMedals[row] = factory->CreateString();
            // Cuts one medal out of the image by left, top, right and bottom: place 1 gives 48, 0,
            // 96, 31. IsShownResult has already limited the place to 0..2, so the cut ends at 144
            // at most.
            if (m_pMedals[row])
                m_pMedals[row]->SetText("/p=%d,pClip=%d|%d|%d|%d/", m_pMedalImage->GetId(), MEDAL_WIDTH * record.place, 0,
                                        MEDAL_WIDTH * record.place + MEDAL_WIDTH, MEDAL_HEIGHT);
        }
    }
}

void CResultPanel::ReleaseTexts(IWispUI* factory)
{
    for (int row = 0; row < GAME_SEATS; ++row)
    {
        ReleaseString(factory, m_pNames[row]);
        ReleaseString(factory, m_pValues[row]);
        ReleaseString(factory, m_pPoints[row]);
        ReleaseString(factory, m_pMedals[row]);
    }
}

BOOL CResultPanel::HasTexts() const
{
    for (IWispString* name : m_pNames)
        if (name)
            return TRUE;
    return FALSE;
}

void CResultPanel::Paint(HDC dc, HWND dialog)
{
    for (int row = 0; row < GAME_SEATS; ++row)
    {
        // A null name hides the whole row, even if other sprites of it exist.
        if (!m_pNames[row])
            continue;
        // Half the text's width is taken off to centre it: a name 60 wide around x = 164 starts at
        // 134.
        m_pNames[row]->Draw(dc, NAME_CENTRES[row].x - m_pNames[row]->GetWidth() / 2, NAME_CENTRES[row].y, dialog, nullptr);
        if (m_pValues[row])
            m_pValues[row]->Draw(dc, VALUE_CENTRES[row].x - m_pValues[row]->GetWidth() / 2, VALUE_CENTRES[row].y, dialog,
                                 nullptr);
        if (m_pPoints[row])
            m_pPoints[row]->Draw(dc, POINTS_AT[row].x, POINTS_AT[row].y, dialog, nullptr);
        if (m_pMedals[row])
            m_pMedals[row]->Draw(dc, MEDALS_AT[row].x, MEDALS_AT[row].y, dialog, nullptr);
    }
    // The buttons are drawn independently of the rows, each only if it exists.
    if (m_pContinue)
        m_pContinue->Draw(dc, CONTINUE_AT.x, CONTINUE_AT.y, dialog, nullptr);
    if (m_pExit)
        m_pExit->Draw(dc, EXIT_AT.x, EXIT_AT.y, dialog, nullptr);
}
