// What the library's paint hook adds to a full paint of a 770 x 708 window
// that has nothing to compose: the same paints timed before the library is
// set up, and after it, with the window carrying an object (a mark-up string
// stand-in, which is not composed) and without.
#include "WispFactory.h"
#include "WispHostClient.h"

#include <BenchTiming.h>

#include <cstdio>

namespace
{
const int WIDTH = 770;
const int HEIGHT = 708;

LRESULT CALLBACK PaintingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EndPaint(window, &paint);
    return 0;
}

class CQuietObject : public wisp_ui::IWispBase, public IWispHostClient
{
public:
    CQuietObject() { m_nType = wisp_ui::OBJTYPE_STRING; }
    int GetId() override { return 0; }
    int IsCreated() override { return 1; }
    void Destroy() override { CWispUI::Instance().DetachFromWindow(this); }
    int GetType() override { return m_nType; }
    void SetDelegate(int, int, ...) override {}
    HWND GetHwnd() override { return m_hHost; }
    int OnHostMessage(HWND, UINT, WPARAM, LPARAM) override { return 1; }
    HWND m_hHost = nullptr;
};

double MillisecondsPerPaint(HWND window)
{
    return 1000 * SecondsPerCall([&] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
}
}

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PaintingWindowProc;
    windowClass.lpszClassName = "WispPaintBench";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "WispPaintBench", "", WS_POPUP | WS_VISIBLE, 0, 0, WIDTH, HEIGHT, nullptr,
                                  nullptr, nullptr, nullptr);
    const double plain = MillisecondsPerPaint(window);
    if (!GetWispUI())
    {
        std::printf("paint hook: the library did not set up\n");
        return 1;
    }
    const double hooked = MillisecondsPerPaint(window);
    CQuietObject* object = CWispUI::Instance().Adopt(new CQuietObject);
    object->m_hHost = window;
    CWispUI::Instance().AttachToWindow(window, object);
    const double host = MillisecondsPerPaint(window);
    std::printf("paint of a %dx%d window  %.3f ms without the library, %.3f ms hooked (+%.3f), "
                "%.3f ms carrying an object (+%.3f)  (target: adds < 1 ms)\n",
                WIDTH, HEIGHT, plain, hooked, hooked - plain, host, host - plain);
    CWispUI::Instance().ReleaseAll();
    DestroyWindow(window);
    return 0;
}
