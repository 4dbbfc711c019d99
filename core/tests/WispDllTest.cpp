// WispUI.dll as a program sees it: one export, the factory behind it, and the
// program's own paint imports taken over.
#include "WispDllTestHelpers.h"

#include <WispUI.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

// Written by PaintingWindowProc and read by the paint test. Nothing sets it back to 0, so the
// expected count of 1 holds for a single window painted a single time in this process.
int g_nPaints = 0;
// Starts as -1, which is neither TRUE nor FALSE, so a window procedure that never reached EndPaint
// cannot pass the check for TRUE.
BOOL g_endResult = -1;

// Calls BeginPaint and EndPaint as ordinary program code does, through the import table, so the
// calls take whatever route the library has put there. The results go to the two globals because a
// window procedure has no other way back to the test.
LRESULT CALLBACK PaintingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    g_endResult = EndPaint(window, &paint);
    ++g_nPaints;
    return 0;
}

// The volatile local makes the compiler load the function's address at run time and keep that
// value, instead of settling the comparison while compiling. A name other than "BeginPaint" gives
// the entry for EndPaint.
__attribute__((noinline)) const void* ImportedFunction(const char* name)
{
    // What the program's import table holds now.
    if (lstrcmpA(name, "BeginPaint") == 0)
    {
        HDC(WINAPI * volatile entry)(HWND, PAINTSTRUCT*) = &BeginPaint;
        return reinterpret_cast<const void*>(entry);
    }
    BOOL(WINAPI * volatile entry)(HWND, const PAINTSTRUCT*) = &EndPaint;
    return reinterpret_cast<const void*>(entry);
}

// Asks user32 itself by name, past the program's import entry. Once that entry has been
// redirected, this address and the one from ImportedFunction differ, and the paint test relies on
// that.
const void* SystemFunction(const char* name)
{
    return reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name));
}

TEST(WispDll, ExportsTheFactoryByItsPlainName)
{
    // GetModuleHandle loads nothing; it finds the DLL only because the program's own imports
    // brought it in at start.
    HMODULE library = GetModuleHandleA("WispUI.dll");
    ASSERT_NE(nullptr, library) << "loaded with the program";
    typedef wisp_ui::IWispUI* (*GetWispUIFn)();
    GetWispUIFn exported = reinterpret_cast<GetWispUIFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetWispUI")));
    ASSERT_NE(nullptr, exported);
    // This must come before the first factory call in the process: that call sets up the hidden
    // window, which is found a few lines further down.
    EXPECT_EQ(nullptr, FindOurHiddenWindow()) << "loading sets nothing up";
    wisp_ui::IWispUI* factory = exported();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(factory, GetWispUI());
    EXPECT_NE(nullptr, FindOurHiddenWindow());
}

TEST(WispDll, ObjectsLiveFromCreationToRelease)
{
    wisp_ui::IWispUI* factory = GetWispUI();
    ASSERT_NE(nullptr, factory);
    IWispImage* image = factory->CreateImage();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(wisp_ui::OBJTYPE_IMAGE, image->GetType());
    EXPECT_EQ(wisp_ui::OBJTYPE_IMAGE, *factory->GetTypePtr(image));
    // An object's id is the address of its IWispBase part taken as a number, hence the cast to
    // that base before the conversion.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(static_cast<IWispBase*>(image)), image->GetId());
    EXPECT_EQ(1, factory->IsValidObject(image));
    EXPECT_NE(0, factory->ReleaseObject(image));
    EXPECT_EQ(0, factory->IsValidObject(image));
    // A second release of the same pointer answers 0, because the factory no longer knows the
    // object.
    EXPECT_EQ(0, factory->ReleaseObject(image));

    IWispImage* kept = factory->CreateImage();
    EXPECT_NE(0, factory->ReleaseAll());
    EXPECT_EQ(0, factory->IsValidObject(kept));
}

TEST(WispDll, FormatTextKeepsItsResultUntilTheNextCall)
{
    wisp_ui::IWispUI* factory = GetWispUI();
    ASSERT_NE(nullptr, factory);
    // The result is compared before the next call replaces it. With 4 the web address is wrapped
    // in link mark-up; with 1 the slash, which starts mark-up, is doubled, so a/b becomes a//b.
    LPCSTR first = factory->FormatText("go www.a.cn", 4, nullptr);
    EXPECT_STREQ("go /a='www.a.cn'/www.a.cn/def/", first);
    EXPECT_STREQ("a//b", factory->FormatText("a/b", 1, nullptr));
}

TEST(WispDll, TheProgramsPaintsGoThroughTheLibrary)
{
    ASSERT_NE(nullptr, GetWispUI());
    EXPECT_NE(SystemFunction("BeginPaint"), ImportedFunction("BeginPaint"));
    EXPECT_NE(SystemFunction("EndPaint"), ImportedFunction("EndPaint"));

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PaintingWindowProc;
    windowClass.lpszClassName = "WispDllTestWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "WispDllTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 770, 708, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // RDW_UPDATENOW has WM_PAINT delivered before the call returns, so no message loop is needed
    // and the counter can be read at once.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(1, g_nPaints);
    EXPECT_EQ(TRUE, g_endResult) << "a window without objects ends its paint as the system does";
    RECT update;
    // FALSE means that nothing is left to repaint: the redirected pair still validated the window.
    // Otherwise WM_PAINT would keep coming.
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    DestroyWindow(window);
}
}

namespace
{
// The class tree of the object model: a ticker is a control of the paint
// hook, as an animation is.
TEST(WispDll, TheTickerIsAControlLikeTheAnimation)
{
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_TRUE((std::is_base_of<wisp_ui::IWispBaseCtrl, wisp_ui::IWispTextScrollBar>::value));
    EXPECT_TRUE((std::is_base_of<wisp_ui::IWispBaseCtrl, wisp_ui::IWispAnimation>::value));
    wisp_ui::IWispUI* factory = GetWispUI();
    ASSERT_NE(nullptr, factory);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "WispDllTestTickerHost";
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                nullptr, nullptr);
    wisp_ui::IWispTextScrollBar* ticker = factory->CreateTextScrollBar();
    wisp_ui::IWispBaseCtrl* control = dynamic_cast<wisp_ui::IWispBaseCtrl*>(ticker);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(nullptr, control->GetRect()) << "not created";
    // Position 5,6 and size 40 x 10 give the rectangle 5,6 to 45,16 that is expected below.
    ASSERT_EQ(1, ticker->Create(host, 5, 6, 40, 10, 0, 30, 0));
    const RECT box = {5, 6, 45, 16};
    ASSERT_NE(nullptr, control->GetRect());
    EXPECT_TRUE(EqualRect(&box, control->GetRect()));
    EXPECT_EQ(1, control->GetValue());
    factory->ReleaseAll();
    DestroyWindow(host);
}
}
