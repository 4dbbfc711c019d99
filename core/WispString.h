#pragma once
#include "MarkupSettings.h"
#include "WispObject.h"
#include "WispHostClient.h"

#include <WispUI.h>

#include <string>
#include <vector>

// The library's text object: one line of mark-up, laid out into lines and
// drawn into a host window through two paints it owns: a frame paint without
// pixels (place, visibility, paint event) and a text layer with a 32-bit
// surface that carries the rendered text. Images are drawn straight onto the
// target, under the text. Link segments make the whole string a small button
// with one mouse state; timers run its effects. UI thread only.
class CWispString : public TWispObject<wisp_ui::IWispString>, public IWispHostClient
{
public:
    // The effects' timer bits, run in this order.
    enum EffectTimer
    {
        TIMER_CROSSFADE = 0x01,
        TIMER_GIF = 0x02,
        TIMER_SPARKLE = 0x04,
        TIMER_FADE = 0x08,
        TIMER_NUMBER = 0x10,
    };
    enum MouseState
    {
        STATE_NORMAL = 0,
        STATE_HOVER = 1,
        STATE_PRESSED = 2,
    };
    // What SetText formats into: longer text is cut to one byte less.
    static const int TEXT_LIMIT = 1024;

    CWispString();
    ~CWispString() override;

    // IWispBase
    int IsCreated() override;
    void Destroy() override;

    // IWispString
    int SetText(LPCSTR format, ...) override;
    int Draw(HDC dc, int x, int y, HWND host, const RECT* clip) override;
    int GetHeight() override;
    int GetWidth() override;
    int AnimateGifs(int on) override;
    int Sparkle(int on) override;
    int Detach() override;
    LPCSTR GetText() override;
    int SetVisible(int show, int redraw) override;
    int IsVisible() override;
    int Redraw() override;
    int Fadeout(int on) override;
    int AnimateNumber(int on) override;
    RECT* GetRect() override;

    // IWispHostClient: every message of the host window; 0 swallows it.
    int OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    const RECT* GetHostRect() override;

    // Runs the step of every effect whose bit is in mask.
    void OnTimer(UINT mask) override;

    // The mouse state machine of the links; 0 when the message is swallowed.
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SetStatus(int state);

    // The EVENT_CLICK delegate that a link with an address registers.
    int OpenLink(wisp_ui::IWispBase* sender, int parameter);
    // Only http:// and https:// addresses that stay one argument.
    static BOOL IsOpenableUrl(const char* url);
    // What opens an address, given as one quoted argument: the shell unless
    // replaced (tests); NULL restores the shell.
    typedef void (*LinkOpenerFn)(const char* quotedUrl);
    static void SetLinkOpener(LinkOpenerFn opener);
    // The live image that a mark-up id names, else NULL.
    static wisp_ui::IWispImage* LiveImage(int id);

    // State for the library's own checks.
    const MarkupDocument& GetDocument() const { return m_doc; }
    int GetMouseState() const { return m_nState; }
    int IsToggled() const { return m_bToggled; }
    int GetCrossfadeAlpha() const { return m_nCrossfadeAlpha; }

private:
    struct LayoutState;

    // Life cycle and paints (WispString.cpp).
    int ParseMarkup();
    BOOL LayoutWithDefaultFont();
    // Whether the text layer ever shows anything: a string of images only
    // leaves it transparent.
    BOOL HasTextSegments() const;
    void CreateFramePaint();
    void CreateTextLayer();
    void AttachHost(HWND window);
    void ClearState();
    wisp_ui::IWispPaint* FramePaint() const;
    wisp_ui::IWispPaint* TextLayer() const;
    static void ReleasePaint(wisp_ui::IWispPaint*& paint);

    // Layout and drawing (WispString_Layout.cpp).
    BOOL Layout(HDC dc);
    BOOL PlaceText(HDC dc, size_t index, LayoutState& state);
    int PlaceImage(size_t index, LayoutState& state);
    void AlignSegments(const std::vector<int>& lineHeights);
    int OnPaintImages(wisp_ui::IWispBase* sender, int parameter);
    int RenderText(wisp_ui::IWispBase* sender, int parameter);
    void RenderImages(HDC dc, int x, int y);
    void DrawImageSegment(HDC dc, int x, int y, const MarkupSegment& segment, int state, int alpha);
    void DrawTextSegment(HDC dc, int x, int y, const MarkupSegment& segment);
    void DrawLinkUnderline(HDC dc, int x, int y, const MarkupSegment& segment);
    COLORREF SegmentColor(const MarkupSegment& segment) const;
    BOOL IsUnderlined() const;
    int DrawAlpha() const;

    // Mouse, links and effects (WispString_Input.cpp).
    BOOL HitTestRect(POINT point);
    BOOL HitTest(POINT point);
    int Handled() const;
    int OnMouseMove(POINT point);
    int OnLeftButtonDown(POINT point);
    int OnLeftButtonUp(POINT point);
    int OnMouseLeave();
    BOOL IsLeaving() const;
    void StepCrossfade();
    void StepGifFrames();
    void StepSparkle();
    void StepFade();
    void StepNumber();
    void ShowNumber(const std::string& text);

    std::string m_strSource;
    // Segments, plain text, default style and the string-wide settings
    // (tooltip text, link settings, effect settings) as the mark-up gave them.
    MarkupDocument m_doc;
    int m_bToggled = 0;
    int m_nCrossfadeAlpha = -1;
    int m_nSparkleIndex = 0;
    int m_nSparkleElapsed = 0;
    int m_bSparkleActive = 0;
    int m_bFadeIn = 0;
    int m_nNumberFrame = 0;
    int m_nAnimatedImages = 0;
    int m_nState = STATE_NORMAL;
    int m_nPreviousState = STATE_NORMAL;
    RECT m_rect = {};
    wisp_ui::IWispPaint* m_pFramePaint = nullptr;
    wisp_ui::IWispPaint* m_pTextLayer = nullptr;
};
