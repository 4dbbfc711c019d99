#pragma once
#include "DibSurface.h"
#include "WispObject.h"
#include "WispHostClient.h"

#include <WispUI.h>
#include <mmsystem.h>

#include <vector>

// Posted to the host window by the smooth move's timer thread: one step, on
// the user-interface thread. wParam: the tag of the move it belongs to.
const UINT WM_UI_MOVESTEP = 0x8406;

// Kinds of the effect's help windows (window property "EHTProp").
enum EffectHelpKind
{
    EHT_PLAIN = 1,
    EHT_SNAPSHOT = 2,
    EHT_OUTLINE = 3,
    EHT_REVEAL = 4,
};

// Layered-window attributes through USER32, looked up by name at each call.
class CLayeredWindowHelperST
{
public:
    CLayeredWindowHelperST();
    ~CLayeredWindowHelperST();
    CLayeredWindowHelperST(const CLayeredWindowHelperST&) = delete;
    CLayeredWindowHelperST& operator=(const CLayeredWindowHelperST&) = delete;

    static void MakeLayered(HWND window);
    // The system's result; 1 without the module, 0 without the function.
    BOOL SetAttributes(HWND window, COLORREF colorKey, BYTE alpha, DWORD flags) const;
    BOOL SetOpacityPercent(HWND window, int percent) const;

private:
    HMODULE m_hUser32;
};

// The window effect: a top-level host window made layered, per pixel (the
// window paints into the effect's 32-bit surface, shown with
// UpdateLayeredWindow) or with one alpha. Fades, smooth moves, popups that
// follow the window, decorations over its paint and snapshot transitions in
// help windows of the class "EffectHelpWnd". One thread; the smooth move's
// timer thread only posts WM_UI_MOVESTEP.
class CWispWndEffect : public TWispObject<wisp_ui::IWispWndEffect>, public IWispHostClient
{
public:
    CWispWndEffect();
    ~CWispWndEffect() override;

    // The class of the help windows; at the library's set-up.
    static BOOL RegisterHelpClass();
    static const char HELP_CLASS[];

    // IWispBase
    int IsCreated() override;
    void Destroy() override;

    // IWispWndEffect
    int Attach(HWND window, int perPixel) override;
    int FadeShow(int show, int activate, int speed) override;
    int SetBackgroundImage(wisp_ui::IWispImage* image, COLORREF colorKey) override;
    int MoveSmooth(int x, int y, int linear) override;
    int SetLayeredAttributes(COLORREF colorKey, int alpha, int flags) override;
    int DragByClient(int on) override;
    int OutlineDrag(int on) override;
    int Grayscale(int on) override;
    HWND CreateChildWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                           int effectMode) override;
    int AdoptChildWindow(HWND child, int effectMode) override;
    int EdgeDecoration(int on, BYTE sides, BYTE mode, int value, int speed, wisp_ui::IWispImage* edge,
                       wisp_ui::IWispImage* corner) override;
    int HslTint(int on, int hue, int saturation, int lightness) override;
    int SetBackgroundColor(int color) override;
    int SlideShow(int away, int rotation, RECT* rect, int steps) override;
    int AnimateToRect(int rotation, RECT* rect, int steps) override;
    int Reveal(int show, int fromX, int fromY, int toX, int toY, int steps, int activate) override;
    wisp_ui::IWispImage* CaptureWindowImage() override;
    int HoverPolling(int on) override;
    DWORD GetFlags() override;

    // IWispHostClient
    int OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL HasDecorations() override;
    void DrawDecorations(HDC dc) override;
    const RECT* GetLayeredWindowRect() override;

    // CWispTimerSet: 1 fade, 2 move (without a system timer), 8 edge fade,
    // 0x10 transition, 0x20 reveal, 0x40 hover poll.
    void OnTimer(UINT mask) override;

    // 1 pass the host's message on, 0 swallow it.
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FadeStep();
    void MoveStep();
    void EdgeFadeStep();
    void TransitionStep();
    void RevealStep();
    void HoverPollStep();
    // The surface shown at (x, y) with that size, from (srcX, srcY) of the surface.
    BOOL UpdateLayered(int x, int y, int width, int height, int srcX, int srcY, BOOL render);
    BOOL UpdateAtWindowRect(BOOL render);

    // What the effect holds, for its users inside the library.
    BOOL HasSurface() const { return m_surface.IsCreated(); }
    const CDibSurface& GetSurface() const { return m_surface; }
    const RECT& GetMoveEntry(int index) const { return m_moveTable[index]; }
    UINT GetMoveTimer() const { return m_uMoveTimer; }
    int GetMoveIndex() const { return m_nMoveIndex; }
    UINT GetMoveTag() const { return m_moveTicket.tag; }

    // The multimedia timer's two functions: the system's unless a test gives
    // its own (NULL puts the system's back).
    typedef UINT(WINAPI* SetEventFn)(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                                     UINT flags);
    typedef UINT(WINAPI* KillEventFn)(UINT id);
    static void SetMoveTimerFunctions(SetEventFn setEvent, KillEventFn killEvent);
    // What hover polling asks for the window under the cursor: the system
    // unless a test gives its own (NULL puts the system's back).
    typedef HWND (*WindowUnderCursorFn)();
    static void SetWindowUnderCursorFunction(WindowUnderCursorFn function);
    int GetEdgeAlpha() const { return m_nEdgeAlpha; }
    BOOL HasWorkImage() const { return m_pWorkImage != nullptr; }
    HWND GetTransitionWindow() const { return m_transition.helpWindow; }
    HWND GetOutlineWindow() const { return m_hOutlineWindow; }
    HWND GetRevealWindow() const { return m_reveal.window; }
    const std::vector<HWND>& GetChildren() const { return m_children; }

    static const int MOVE_STEPS = 28;
    enum TimerMask
    {
        TIMER_FADE = 0x01,
        TIMER_MOVE = 0x02,
        TIMER_EDGE_FADE = 0x08,
        TIMER_TRANSITION = 0x10,
        TIMER_REVEAL = 0x20,
        TIMER_HOVER_POLL = 0x40,
    };

private:
    struct TransitionState
    {
        int step = 0;
        int steps = 0;
        int rotation = 0;
        RECT target = {};
        RECT start = {};
        HWND helpWindow = nullptr;
        wisp_ui::IWispImage* snapshot = nullptr;
        wisp_ui::IWispImage* working = nullptr;
        int direction = 0;      // 0 away from the window, 1 back to it
        BOOL moveToRect = FALSE;
    };
    struct RevealState
    {
        int counter = 0;
        int steps = 0;
        int fromX = 0;
        int fromY = 0;
        int toX = 0;
        int toY = 0;
        int showCommand = 0;    // 0 when hiding
        HWND window = nullptr;
    };
    enum EdgeImage
    {
        EDGE_IMAGE_LEFT,
        EDGE_IMAGE_TOP,
        EDGE_IMAGE_RIGHT,
        EDGE_IMAGE_BOTTOM,
        EDGE_IMAGES,
    };

    BOOL IsAttached() const { return GetHostWindow() != nullptr; }
    RECT RealWindowRect() const;
    void ClearState();
    static void ReleaseImage(wisp_ui::IWispImage*& image);

    // WispWndEffect.cpp: the layered window.
    void ResizeSurface(int width, int height);
    void RenderSurface();
    void Repaint();
    BOOL CallUpdateLayered(const POINT& at, const SIZE& size, const POINT& from, COLORREF key, BYTE alpha,
                           DWORD flags);
    BYTE CurrentAlpha() const;
    void ApplyAlpha();
    int OnEraseBackground(HDC dc);
    int OnPaint(WPARAM wParam);
    void OnPosChanging(WPARAM wParam, WINDOWPOS* position);
    void OnPosChanged(const WINDOWPOS* position);
    void DragClient(LPARAM lParam);
    void FadeEnd();
    void BuildMoveTable(int x, int y, BOOL linear);
    BOOL StartMoveTimer();
    void StopMove();
    static void CALLBACK MoveTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    // WispWndEffect_Children.cpp
    void SubclassChild(HWND child);
    void AttachChildEffect(HWND child, int effectMode);
    void DestroyChildren();
    void ForgetChild(HWND child);
    void MoveChildren(const WINDOWPOS& position);
    void ShowChildren(UINT showFlags);
    static LRESULT CALLBACK ChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // WispWndEffect_Decorations.cpp
    wisp_ui::IWispImage* NewImageCopy(wisp_ui::IWispImage* source);
    void ReleaseWorkImageIfUnused();
    void ReleaseEdgeImages();
    void TileEdgeImages(int width, int height);
    void DrawAdjusted(HDC dc, const RECT& area, BOOL tint);
    void DrawEdges(HDC dc);
    void SetEdgeFade(BOOL in);
    void OnActivateApp(BOOL active);
    void OnMouseEnter();
    void OnMouseLeave();
    void ReleaseOutline();
    void DragOutline(LPARAM lParam);
    int OutlineHelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // WispWndEffect_Transitions.cpp
    HWND CreateHelpWindow(EffectHelpKind kind, DWORD style);
    static CWispWndEffect* EffectOf(HWND window);
    static LRESULT CALLBACK EffectHelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int SnapshotHelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int PlainHelpProc(HWND window, UINT message);
    void ResetTransition();
    BOOL BeginSnapshot(int rotation, RECT* rect, BOOL moveToRect);
    void TransitionGeometry(int step, int steps);
    void TransitionFinish();
    void DestroyRevealWindow();
    SIZE RevealImageSize() const;

    RECT m_rcWindow = {};
    DWORD m_dwFlags = 0;
    wisp_ui::IWispImage* m_pWorkImage = nullptr;
    int m_nHue = 0;
    int m_nSaturation = 0;
    int m_nLightness = 0;
    BYTE m_byEdgeSides = 0;
    BYTE m_byEdgeMode = 0;
    int m_nEdgeSpeed = 0;
    int m_nEdgeAlpha = 0;
    int m_nEdgeValue = 0;
    int m_nEdgeWidth = 0;
    int m_nCornerWidth = 0;
    int m_nCornerHeight = 0;
    wisp_ui::IWispImage* m_pEdges[EDGE_IMAGES] = {};
    BOOL m_bHovered = FALSE;
    // What the timer thread reads: written only while no move timer runs.
    struct MoveTicket
    {
        HWND host;
        UINT tag;
    };

    RECT m_moveTable[MOVE_STEPS + 1] = {};
    int m_nMoveIndex = 0;
    UINT m_uMoveTimer = 0;
    MoveTicket m_moveTicket = {};
    int m_nFadeSpeed = 0;
    int m_nAlpha = 0;
    int m_nShowCommand = SW_SHOW;
    TransitionState m_transition;
    HWND m_hOutlineWindow = nullptr;
    wisp_ui::IWispImage* m_pOutlines[4] = {};
    RevealState m_reveal;
    LONG m_lSavedExStyle = 0;
    COLORREF m_crKey = CLR_INVALID;
    wisp_ui::IWispImage* m_pBackground = nullptr;
    DWORD m_dwBackColor = 0;
    CDibSurface m_surface;
    int m_nSurfaceWidth = 0;
    int m_nSurfaceHeight = 0;
    std::vector<HWND> m_children;
    CLayeredWindowHelperST m_layered;
    // Set while UpdateLayeredWindow itself moves or sizes the window.
    BOOL m_bUpdatingLayered = FALSE;
};
