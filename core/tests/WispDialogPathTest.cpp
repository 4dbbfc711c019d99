// The game's dialogs through the DLL, end to end: a popup dialog whose look
// is a per-pixel window effect with a background image, and whose button is
// a mark-up sprite of one image strip (normal, hover and pressed thirds)
// drawn in the dialog's WM_PAINT between BeginPaint and EndPaint. The mouse
// comes as messages; the pixels are read back from the surface that the
// effect shows with UpdateLayeredWindow.
#include "WispDllTestHelpers.h"

#include <WispUI.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispString;
using wisp_ui::IWispWndEffect;

const UINT WM_UI_EVENT = 0x8400;
const int BACK_WIDTH = 249;
const int BACK_HEIGHT = 198;
const POINT kButton = {78, 124};
const int BUTTON = 30;              // each third of the strip is 30 x 30
const POINT kOnButton = {kButton.x + 15, kButton.y + 15};
const DWORD kBack = 0xFF3060A0;
const DWORD kLooks[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};    // normal, hover, pressed

struct CClickLog
{
    int clicks = 0;
    int OnClick(IWispBase*, int)
    {
        ++clicks;
        return 1;
    }
};

// What the dialog procedure works with, as the game's keeps it.
struct DialogState
{
    IWispString* button = nullptr;
    IWispString* name = nullptr;     // a result row's name, centred on its x
    IWispString* points = nullptr;
    IWispImage* background = nullptr;
    IWispWndEffect* effect = nullptr;
    HDC paintedInto = nullptr;      // the DC of the last WM_PAINT
    int paints = 0;
};
DialogState g_dialog;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
        g_dialog.effect = GetWispUI()->CreateWndEffect();
        g_dialog.effect->Attach(dialog, 1);
        g_dialog.effect->SetBackgroundImage(g_dialog.background, static_cast<COLORREF>(-1));
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(dialog, &paint);
        g_dialog.button->Draw(dc, kButton.x, kButton.y, dialog, nullptr);
        if (g_dialog.name)
            g_dialog.name->Draw(dc, 164 - g_dialog.name->GetWidth() / 2, 22, dialog, nullptr);
        if (g_dialog.points)
            g_dialog.points->Draw(dc, 215, 22, dialog, nullptr);
        EndPaint(dialog, &paint);
        g_dialog.paintedInto = dc;
        ++g_dialog.paints;
        return 1;
    }
    case WM_NCCALCSIZE:
        return 1;
    default:
        return 0;
    }
}

// A template of 187 x 94 dialog units without controls, caption or font.
struct DialogTemplate
{
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
};

class WispDialogPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
        m_hHidden = FindOurHiddenWindow();
        g_dialog = DialogState();
        // Premultiplied, as a PNG with transparency loads: its corner is see-through.
        g_dialog.background = m_factory->CreateImage();
        ASSERT_EQ(1, g_dialog.background->Create(BACK_WIDTH, BACK_HEIGHT, kBack, 1));
        for (int row = BACK_HEIGHT - 10; row < BACK_HEIGHT; ++row)
            for (int x = 0; x < 10; ++x)
                g_dialog.background->SetPixel(x, row, 0);
        IWispImage* strip = m_factory->CreateImage();
        ASSERT_EQ(1, strip->Create(3 * BUTTON, BUTTON, 0, 1));
        for (int row = 0; row < BUTTON; ++row)
            for (int x = 0; x < 3 * BUTTON; ++x)
                strip->SetPixel(x, row, kLooks[x / BUTTON]);
        g_dialog.button = m_factory->CreateString();
        const int id = strip->GetId();
        ASSERT_EQ(1, g_dialog.button->SetText("/a, p=%d, ph=%d, pc=%d/", id, id, id));
        wisp_ui::WispSetDelegate(g_dialog.button, wisp_ui::EVENT_CLICK, 0, &m_clicks, &CClickLog::OnClick);

        DialogTemplate dialogTemplate = {};
        dialogTemplate.header.style = WS_POPUP;
        dialogTemplate.header.cx = 187;
        dialogTemplate.header.cy = 94;
        m_hDialog = CreateDialogIndirectParamA(nullptr, &dialogTemplate.header, nullptr, DialogProc, 0);
        ASSERT_NE(nullptr, m_hDialog);
        // As the game does: the background image goes once the effect holds a copy.
        m_factory->ReleaseObject(g_dialog.background);
        g_dialog.background = nullptr;
        MoveWindow(m_hDialog, 300, 200, BACK_WIDTH, BACK_HEIGHT, FALSE);
        ShowWindow(m_hDialog, SW_SHOWNA);
        PaintDialog();
    }
    void TearDown() override
    {
        DestroyWindow(m_hDialog);
        m_factory->ReleaseAll();
        g_dialog = DialogState();
    }
    // The dialog's pending paints, and nothing else of its queue: the mouse
    // tracking's posted messages would ask the system where the shared
    // cursor is.
    void PaintDialog()
    {
        MSG message;
        while (PeekMessageA(&message, m_hDialog, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&message);
    }
    void PumpEvents()
    {
        MSG message;
        while (PeekMessageA(&message, m_hHidden, WM_UI_EVENT, WM_UI_EVENT, PM_REMOVE))
            DispatchMessageA(&message);
    }
    void Mouse(UINT message, POINT point, WPARAM keys = 0)
    {
        SendMessageA(m_hDialog, message, keys, MAKELPARAM(point.x, point.y));
        PaintDialog();
    }
    // A pixel of the effect's surface, the picture that the window shows;
    // (x, y) from its top-left corner.
    DWORD Shown(int x, int y) const
    {
        HGDIOBJ bitmap = g_dialog.paintedInto ? GetCurrentObject(g_dialog.paintedInto, OBJ_BITMAP) : nullptr;
        DIBSECTION section = {};
        if (!bitmap || GetObjectA(bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
            return 0xDEADBEEF;
        GdiFlush();
        const int height = section.dsBm.bmHeight;
        const DWORD* bits = static_cast<const DWORD*>(section.dsBm.bmBits);
        const int row = section.dsBmih.biHeight > 0 ? height - 1 - y : y;
        return bits[row * section.dsBm.bmWidth + x];
    }

    wisp_ui::IWispUI* m_factory = nullptr;
    HWND m_hHidden = nullptr;
    HWND m_hDialog = nullptr;
    CClickLog m_clicks;
};

TEST_F(WispDialogPathTest, TheDialogShowsItsBackgroundAndItsButtonThroughItsSurface)
{
    ASSERT_GT(g_dialog.paints, 0);
    ASSERT_NE(0xDEADBEEFu, Shown(0, 0)) << "painted into the effect's surface";
    EXPECT_EQ(0u, Shown(5, 5)) << "the see-through corner";
    EXPECT_EQ(kBack, Shown(100, 50));
    EXPECT_EQ(kBack, Shown(BACK_WIDTH - 1, BACK_HEIGHT - 1));
    EXPECT_EQ(kLooks[0], Shown(kButton.x, kButton.y));
    EXPECT_EQ(kLooks[0], Shown(kButton.x + BUTTON - 1, kButton.y + BUTTON - 1));
    EXPECT_EQ(kBack, Shown(kButton.x + BUTTON, kButton.y)) << "one third of the strip";
    RECT placed = {};
    GetWindowRect(m_hDialog, &placed);
    const RECT expected = {300, 200, 300 + BACK_WIDTH, 200 + BACK_HEIGHT};
    EXPECT_TRUE(EqualRect(&expected, &placed)) << "the effect's rectangle";
}

TEST_F(WispDialogPathTest, TheButtonLightsUpWhenHoveredDarkensWhenPressedAndClicksOnRelease)
{
    Mouse(WM_MOUSEMOVE, POINT{10, 10});
    EXPECT_EQ(kLooks[0], Shown(kOnButton.x, kOnButton.y)) << "away from the button";
    const int before = g_dialog.paints;
    Mouse(WM_MOUSEMOVE, kOnButton);
    EXPECT_GT(g_dialog.paints, before) << "the hover redraws the dialog";
    EXPECT_EQ(kLooks[1], Shown(kOnButton.x, kOnButton.y)) << "hovered";
    EXPECT_EQ(kLooks[1], Shown(kButton.x, kButton.y));
    EXPECT_EQ(kBack, Shown(100, 50)) << "the background stays";

    Mouse(WM_LBUTTONDOWN, kOnButton, MK_LBUTTON);
    EXPECT_EQ(kLooks[2], Shown(kOnButton.x, kOnButton.y)) << "pressed";
    PumpEvents();
    EXPECT_EQ(0, m_clicks.clicks) << "a push button clicks on release";
    Mouse(WM_LBUTTONUP, kOnButton);
    PumpEvents();
    EXPECT_EQ(1, m_clicks.clicks);
    EXPECT_EQ(kLooks[1], Shown(kOnButton.x, kOnButton.y)) << "hovered again";

    Mouse(WM_MOUSEMOVE, POINT{200, 30});
    EXPECT_EQ(kLooks[0], Shown(kOnButton.x, kOnButton.y)) << "left";
    EXPECT_EQ(0u, Shown(5, 5)) << "still see-through";
}

// The result dialog's rows: texts of 16 pixels drawn in WM_PAINT onto the
// per-pixel surface come out opaque, inside their places, over a background
// that stays as it was.
TEST_F(WispDialogPathTest, TextsDrawnInThePaintAreOpaqueOnTheSurface)
{
    g_dialog.name = m_factory->CreateString();
    ASSERT_EQ(1, g_dialog.name->SetText("/font,font_height=16/%s", "第一名Player"));
    g_dialog.points = m_factory->CreateString();
    ASSERT_EQ(1, g_dialog.points->SetText("/font,font_height=16,font_bold=1/%d", 1200));
    InvalidateRect(m_hDialog, nullptr, TRUE);
    PaintDialog();
    for (IWispString* text : {g_dialog.name, g_dialog.points})
    {
        const RECT placed = *text->GetRect();
        int ink = 0;
        for (int y = placed.top - 2; y < placed.bottom + 2; ++y)
        {
            for (int x = placed.left - 2; x < placed.right + 2; ++x)
            {
                const DWORD pixel = Shown(x, y);
                const BOOL inside = x >= placed.left && x < placed.right && y >= placed.top && y < placed.bottom;
                if (pixel == kBack)
                    continue;
                EXPECT_TRUE(inside) << "at " << x << "," << y;
                // Black, or smoothed towards the background: always opaque.
                EXPECT_EQ(0xFFu, pixel >> 24) << std::hex << pixel << std::dec << " at " << x << "," << y;
                ink += pixel == 0xFF000000;
            }
        }
        EXPECT_GT(ink, 20) << text->GetText();
    }
}
}
