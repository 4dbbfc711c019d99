// The board engine over the real graphics library in a window that plays the
// game pane's part: clicks go to the board window as messages, the library's
// own timer runs the animations, and the window's pixels are read back.
#include "TileGameEngine.h"

#include "EngineTestHost.h"
#include "GameClock.h"
#include "ThreadWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace wisp_ui;

namespace
{
const int TEST_TOP = START_OFFSET - 3 * CELL_SIZE;

// The round's clock stands still: a bar that fills while a test waits stays in the
// round's first five seconds and raises no row.
DWORD StillTick()
{
    return 1000;
}

int Kind(int c, int r)
{
    return (c + r) % 4;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class TileGameEngineDllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAME_STATE = 0;
        SetGameTickSource(&StillTick);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PaneProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "EngineTestPane";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        RegisterClassA(&wc);
        m_pane = CreateWindowExA(0, "EngineTestPane", "board", WS_POPUP | WS_VISIBLE, 0, 0, 900, 750, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_pane);
        m_engine = new CTileGameEngine(&m_host);
        ASSERT_TRUE(m_engine->CreateBoardWindow(m_pane));
        unsigned char start[20] = {};
        m_engine->StartRound(start, sizeof(start));
        CTileBoard& own = m_engine->GetBoard(2);
        int32_t cells[BOARD_COLS][BOARD_ROWS];
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                cells[c][r] = Kind(c, r);
        cells[3][2] = TILE_REVERSE;
        cells[6][5] = TILE_CYCLONE;
        own.LoadCells(cells);
        m_engine->GetOwnBoardAnimation()->MoveTo(BOARD_LEFT, TEST_TOP, 0, 0);
        int32_t window[BOARD_COLS][WINDOW_ROWS];
        own.ComputeWindow(TEST_TOP, window);
        own.LoadWindow(window);
        m_engine->RebuildOwnSprites();
        m_engine->GetOwnBoardAnimation()->Fade(TRUE, 0);
        // The first paint places the sprites and attaches them to the window, so
        // that they hear the clicks; it also ends the board's jump, whose end
        // event sends the board (nothing changed): not what the tests look for.
        RedrawWindow(m_engine->GetBoardWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        DeliverPosted();
        m_host.updates.clear();
    }
    void TearDown() override
    {
        delete m_engine;
        if (IWispUI* ui = GetWispUI())
            ui->ReleaseAll();
        DestroyWindow(m_pane);
        SetGameTickSource(nullptr);
        GAME_STATE = 0;
    }

    // One message of the thread, or a short wait for one. A loaded machine
    // never runs dry of the library's ticks and repaints, so the loops below
    // look at the clock and at what they wait for after every message.
    static void DispatchOne()
    {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Runs the message loop until done holds, at most timeout ms.
    template <class F>
    bool PumpUntil(F done, DWORD timeout)
    {
        const DWORD end = GetTickCount() + timeout;
        while (!done())
        {
            if (static_cast<int>(end - GetTickCount()) <= 0)
                return false;
            DispatchOne();
        }
        return true;
    }
    // Handles what has been posted so far (the library posts a click's event)
    // and nothing that comes due later: posted messages come out in their
    // order and before paints and timers, so the loop ends at a marker posted
    // behind them, however slow the machine is.
    void DeliverPosted()
    {
        const UINT MARKER = WM_APP + 17;
        PostMessageA(m_pane, MARKER, 0, 0);
        const DWORD end = GetTickCount() + 20000;
        MSG msg;
        while (static_cast<int>(end - GetTickCount()) > 0)
        {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            if (msg.hwnd == m_pane && msg.message == MARKER)
                return;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        ADD_FAILURE() << "the posted messages were not all handled in 20 s";
    }
    void Click(int c, int r)
    {
        const HWND board = m_engine->GetBoardWindow();
        const LPARAM at = MAKELPARAM(BOARD_LEFT + 58 * c + 29, TEST_TOP + 58 * r + 29);
        SendMessageA(board, WM_MOUSEMOVE, 0, at);
        SendMessageA(board, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(board, WM_LBUTTONUP, 0, at);
        // The state right after the click, before any of its timers can run.
        DeliverPosted();
    }
    std::string Text(int c, int r)
    {
        IWispString* sprite = m_engine->FindSprite(c, r);
        return sprite && sprite->GetText() ? sprite->GetText() : std::string();
    }
    bool IsFace(int c, int r) { return Text(c, r).find("pClip") != std::string::npos; }
    bool IsBack(int c, int r) { return Text(c, r).find("/a,p=") == 0 && Text(c, r).find("key") == std::string::npos; }
    // Centre pixel of a cell, read back from the window.
    COLORREF CellPixel(int c, int r)
    {
        RedrawWindow(m_engine->GetBoardWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(m_engine->GetBoardWindow());
        const COLORREF pixel = GetPixel(dc, BOARD_LEFT + 58 * c + 29, TEST_TOP + 58 * r + 29);
        ReleaseDC(m_engine->GetBoardWindow(), dc);
        return pixel;
    }
    void Screenshot(const char* name)
    {
        const HWND board = m_engine->GetBoardWindow();
        RedrawWindow(board, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(board);
        HDC memory = CreateCompatibleDC(dc);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = BOARD_WND_WIDTH;
        info.bmiHeader.biHeight = BOARD_WND_HEIGHT;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, BOARD_WND_WIDTH, BOARD_WND_HEIGHT, dc, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        const DWORD stride = (BOARD_WND_WIDTH * 3 + 3) & ~3u;
        const DWORD size = stride * BOARD_WND_HEIGHT;
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
        file.bfSize = file.bfOffBits + size;
        const std::string path = std::string("engine_") + name + ".bmp";
        if (FILE* out = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(&file, sizeof(file), 1, out);
            std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out);
            std::fwrite(bits, size, 1, out);
            std::fclose(out);
        }
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(board, dc);
    }

    HWND m_pane = nullptr;
    CRecordingHost m_host;
    CTileGameEngine* m_engine = nullptr;
};

TEST_F(TileGameEngineDllTest, EqualPairClearsAndTilesFall)
{
    Screenshot("0_start");
    const COLORREF before = CellPixel(1, 0);
    Click(1, 5);
    ASSERT_TRUE(PumpUntil([&] { return IsFace(1, 5); }, 20000)) << Text(1, 5);
    Click(2, 4);
    ASSERT_TRUE(PumpUntil([&] { return IsFace(2, 4); }, 20000));
    Screenshot("1_pair_up");
    ASSERT_TRUE(PumpUntil([&] { return m_engine->GetProgress() == 60; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return !m_host.updates.empty(); }, 20000)) << m_engine->GetFallingCount();
    Screenshot("2_pair_cleared");
    EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(2).GetCell(1, 0));
    EXPECT_EQ(Kind(1, 4), m_engine->GetBoard(2).GetCell(1, 5));
    EXPECT_TRUE(IsBack(1, 5));
    EXPECT_NE(before, CellPixel(1, 0)) << "the emptied cell shows the well, not a tile";
    EXPECT_EQ(CellPixel(0, 1), CellPixel(1, 1)) << "a landed tile looks like any face-down tile";
}

TEST_F(TileGameEngineDllTest, UnequalPairTurnsBack)
{
    const COLORREF back = CellPixel(0, 3);
    Click(0, 3);
    ASSERT_TRUE(PumpUntil([&] { return IsFace(0, 3); }, 20000));
    Click(0, 4);
    ASSERT_TRUE(PumpUntil([&] { return IsFace(0, 4); }, 20000));
    Screenshot("3_unequal_up");
    EXPECT_NE(back, CellPixel(0, 4));
    ASSERT_TRUE(PumpUntil([&] { return IsBack(0, 3) && IsBack(0, 4); }, 20000)) << Text(0, 3);
    Screenshot("4_unequal_back");
    EXPECT_EQ(back, CellPixel(0, 4));
    EXPECT_EQ(SOUND_TURNBACK, m_host.sounds.back());
}

TEST_F(TileGameEngineDllTest, ReverseRevealsAndTurnsBack)
{
    Click(3, 2);
    ASSERT_TRUE(m_engine->IsRevealActive());
    ASSERT_TRUE(PumpUntil([&] { return IsFace(0, 0) && IsFace(5, 6); }, 20000));
    Screenshot("5_reverse_revealed");
    ASSERT_TRUE(PumpUntil([&] { return !m_engine->IsRevealActive(); }, 32000));
    Screenshot("6_reverse_over");
    EXPECT_TRUE(IsBack(0, 0));
    EXPECT_EQ(1u, m_host.updates.size());
}

TEST_F(TileGameEngineDllTest, CycloneDestroysItsRowAndColumn)
{
    Click(6, 5);
    ASSERT_TRUE(m_engine->IsCyclonePending());
    const size_t hits = m_engine->GetCycloneHits().size();
    std::string where;
    for (const CellPos& cell : m_engine->GetCycloneHits())
        where += std::to_string(cell.col) + "," + std::to_string(cell.row) + " ";
    EXPECT_EQ(7u + 6u, hits) << "top " << m_engine->GetOwnTop() << ": " << where;
    ASSERT_TRUE(PumpUntil([&] { return m_engine->GetCycloneHits().size() < hits / 2; }, 20000));
    Screenshot("7_cyclone_running");
    ASSERT_TRUE(PumpUntil([&] { return !m_engine->IsCyclonePending(); }, 32000));
    Screenshot("8_cyclone_done");
    EXPECT_EQ(130, m_engine->GetProgress());
    EXPECT_EQ(Kind(0, 4), m_engine->GetBoard(2).GetCell(0, 5));
    EXPECT_EQ(1u, m_host.updates.size());
}
}

namespace
{
// A board waiting at the table, before any round: once the library has
// ticked its opening animations to their ends, nothing is left to wake the
// program (KillTimer answers whether the library's tick timer existed).
TEST(TileGameEngineWaiting, NoTimerRunsOnceTheOpeningAnimationsEnd)
{
    GAME_STATE = 0;
    SetGameTickSource(&StillTick);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaneProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EngineWaitingPane";
    RegisterClassA(&wc);
    HWND pane = CreateWindowExA(0, "EngineWaitingPane", "board", WS_POPUP | WS_VISIBLE, 0, 0, 900, 750, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, pane);
    CRecordingHost host;
    CTileGameEngine* engine = new CTileGameEngine(&host);
    ASSERT_TRUE(engine->CreateBoardWindow(pane));
    const HWND library = OwnWindowOfClass("WispWnd");
    ASSERT_NE(nullptr, library) << "the library's hidden window";
    // A minute of the library's time, tick by tick, with what each tick posts
    // handled before the next; paints come when the thread runs dry.
    for (int tick = 0; tick < 6000; ++tick)
    {
        SendMessageA(library, WM_TIMER, 4627, 0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_TIMER && msg.hwnd == library)
                continue;   // the real tick: this loop drives the library's time
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EXPECT_FALSE(KillTimer(library, 4627)) << "the library's 5 ms tick still runs at the table";
    for (UINT id = TIMER_UNUSED; id <= TIMER_ADDROW_HINT; ++id)
        EXPECT_FALSE(engine->IsTimerRunning(id)) << "board timer " << id << " runs at the table";
    delete engine;
    if (IWispUI* ui = GetWispUI())
        ui->ReleaseAll();
    DestroyWindow(pane);
    SetGameTickSource(nullptr);
}
}
