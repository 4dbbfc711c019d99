// Speed of the board engine over the real graphics library: loading the
// board's files, rebuilding the own board's sprites and a full repaint of
// the board window beside one BitBlt of it.
#include "TileGameEngine.h"
#include "TileEngineHost.h"

#include <BenchTiming.h>

#include <chrono>
#include <cstdio>

namespace
{
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// CPU time of the calling thread so far, in seconds.
double ThreadCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

void Report(const char* what, double seconds, double target)
{
    std::printf("%-40s %10.3f ms   target %8.3f ms   ratio %.2f\n", what, seconds * 1000, target * 1000,
                seconds / target);
}
}

int main()
{
    CTileEngineHost host;
    HWND pane = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 750, nullptr, nullptr, nullptr,
                                nullptr);
    wisp_ui::IWispUI* ui = GetWispUI();
    if (!pane || !ui)
        return 1;

    // A fresh window and engine for each load: the engine loads once per window.
    double load = 1e9;
    for (int run = 0; run < 3; ++run)
    {
        CTileGameEngine* engine = new CTileGameEngine(&host);
        const auto start = std::chrono::steady_clock::now();
        engine->CreateBoardWindow(pane);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        load = seconds < load ? seconds : load;
        DestroyWindow(engine->GetBoardWindow());
        delete engine;
        ui->ReleaseAll();
        Pump();
    }
    Report("CreateBoardWindow with LoadResources", load, 1.5);

    CTileGameEngine engine(&host);
    engine.CreateBoardWindow(pane);
    CTileBoard& own = engine.GetBoard(2);
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            own.SetCell(c, r, (c + r) % 4);
    engine.GetOwnBoardAnimation()->Fade(TRUE, 0);
    Report("RebuildOwnSprites (210 tiles)", SecondsPerCall([&] { engine.RebuildOwnSprites(); }), 0.020);

    const HWND board = engine.GetBoardWindow();
    Pump();
    const auto repaintOnce = [&] { RedrawWindow(board, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    const double repaint = SecondsPerCall(repaintOnce);
    // The CPU time beside the clock's: on a busy machine the clock also
    // counts the time that other processes had the core.
    const int cpuCalls = 100;
    const double cpuBefore = ThreadCpuSeconds();
    for (int i = 0; i < cpuCalls; ++i)
        repaintOnce();
    const double repaintCpu = (ThreadCpuSeconds() - cpuBefore) / cpuCalls;
    HDC dc = GetDC(board);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, BOARD_WND_WIDTH, BOARD_WND_HEIGHT);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const double blit =
        SecondsPerCall([&] { BitBlt(dc, 0, 0, BOARD_WND_WIDTH, BOARD_WND_HEIGHT, memory, 0, 0, SRCCOPY); GdiFlush(); });
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(board, dc);
    Report("full repaint of the board window", repaint, 0.005);
    Report("CPU time of that repaint", repaintCpu, 0.005);
    std::printf("%-40s %10.3f ms   repaint / BitBlt %.1f\n", "one BitBlt of the board window", blit * 1000,
                repaint / blit);
    return 0;
}
