#pragma once
// Stand-in objects of each kind for the library's inner workings: they take
// part in host windows and paints like the real ones and record what they see.
#include "WispBaseData.h"
#include "WispFactory.h"
#include "WispHostClient.h"

#include <cstdarg>
#include <vector>

class CTestObject : public wisp_ui::IWispBase, public IWispBaseData, public IWispHostClient
{
public:
    explicit CTestObject(int type) { m_nType = type; }

    // The id comes from the address of the IWispBase part, because with several bases the parts of
    // one object lie at different addresses. In a 64-bit build the cast to int keeps the low 32
    // bits.
    int GetId() override { return static_cast<int>(reinterpret_cast<INT_PTR>(static_cast<wisp_ui::IWispBase*>(this))); }
    int IsCreated() override { return 1; }
    // Releases the children before this object is detached, then empties the list so that a second
    // Destroy does not release them again.
    void Destroy() override
    {
        ++m_nDestroyed;
        for (wisp_ui::IWispBase* child : m_children)
            CWispUI::Instance().ReleaseObject(child);
        m_children.clear();
        CWispUI::Instance().DetachFromWindow(this);
        Reset();
    }
    int GetType() override { return m_nType; }
    void SetDelegate(int event, int parameter, ...) override
    {
        va_list args;
        va_start(args, parameter);
        SetDelegateFromArgs(event, parameter, args);
        va_end(args);
    }
    HWND GetHwnd() override { return GetHostWindow(); }

    int OnHostMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        m_messages.push_back(message);
        if (m_pReleaseOnMessage)
        {
            // Works once: the pointer is cleared after the release, so later messages release
            // nothing.
            CWispUI::Instance().ReleaseObject(m_pReleaseOnMessage);
            m_pReleaseOnMessage = nullptr;
        }
        return m_nPassOn;
    }
    const RECT* GetHostRect() override { return &m_rect; }
    const RECT* GetLayeredWindowRect() override { return m_bLayered ? &m_layeredRect : nullptr; }
    void DrawDecorations(HDC) override { ++m_nDecorations; }

    int AttachTo(HWND window)
    {
        SetHostWindow(window);
        return CWispUI::Instance().AttachToWindow(window, this);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (UINT each : m_messages)
            n += each == message;
        return n;
    }

    std::vector<UINT> m_messages;
    std::vector<wisp_ui::IWispBase*> m_children;    // released with this object
    wisp_ui::IWispBase* m_pReleaseOnMessage = nullptr;
    int m_nPassOn = 1;
    int m_nDestroyed = 0;
    int m_nDecorations = 0;
    RECT m_rect = {};
    BOOL m_bLayered = FALSE;
    RECT m_layeredRect = {};
};

// An animation or a ticker: drawn by the paint hook, a filled rectangle.
class CTestControl : public CTestObject, public wisp_ui::IWispBaseCtrl
{
public:
    CTestControl(int type, const RECT& rect, COLORREF color) : CTestObject(type), m_color(color)
    {
        m_rect = rect;
        m_nValue = 1;
    }
    int Draw(HDC dc) override
    {
        ++m_nDraws;
        // Kept before the value drops to 0 below, so a test can still see which value the paint
        // found.
        m_nValueAtDraw = m_nValue;
        HBRUSH brush = CreateSolidBrush(m_color);
        FillRect(dc, &m_rect, brush);
        DeleteObject(brush);
        m_nValue = 0;
        return 1;
    }
    const RECT* GetRect() override { return &m_rect; }
    void SetValue(int value) override { m_nValue = value; }
    int GetValue() override { return m_nValue; }

    COLORREF m_color;
    int m_nDraws = 0;
    int m_nValueAtDraw = -1;
};

template <class OBJECT, class... ARGS>
OBJECT* NewTestObject(ARGS... args)
{
    return CWispUI::Instance().Adopt(new OBJECT(args...));
}
