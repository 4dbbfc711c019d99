/*
 * Gives a move, a fade, a zoom and a frame strip their own timer bit and state, while all of them
 * share one paint and one set of running flags. MoveTo, Fade and Zoom fill in their state and
 * start a timer, OnTimer passes each tick to the matching step, and the step changes m_rect or the
 * picture drawn. Create must come first: these three return 0 while m_pPaint is null.
 */
#pragma once
#include "WispObject.h"
#include "WispHostClient.h"

#include <WispUI.h>

// The animation: one paint without a surface holds its children and is drawn
// by the host window's paint hook at the animation's rectangle. A fade or a
// zoom hides the children and draws a snapshot of them instead, from the
// paint's EVENT_PAINT delegate. Frame strips are a mark-up string child that
// shows one clip of the strip image.
class CWispAnimation : public TWispObject<wisp_ui::IWispAnimation>, public IWispHostClient
{
public:
    CWispAnimation();
    ~CWispAnimation() override;

    // IWispBase
    int IsCreated() override;
    void Destroy() override;

    // IWispBaseContainer, forwarded to the paint
    int AddChild(int item, int x, int y) override;
    int RemoveChild(int itemOrIndex, int byIndex, int release) override;
    int SetChild(int itemOrIndex, int x, int y, int visible, int byIndex) override;
    int RemoveAll(int release) override;
    int GetChildCount() override;
    wisp_ui::ChildEntry* FindChild(int itemOrIndex, int byIndex) override;
    int SetChildVisible(int show, int redraw, int itemOrIndex, int byIndex) override;

    // IWispBaseCtrl
    int Draw(HDC dc) override;
    const RECT* GetRect() override;
    void SetValue(int value) override;
    int GetValue() override;

    // IWispAnimation
    int Create(HWND host, int x, int y, int width, int height) override;
    int MoveTo(int x, int y, int steps, int linear) override;
    int Fade(int show, int steps) override;
    int Zoom(int on, int degrees, const RECT* target, int steps) override;
    int Redraw() override;
    int GetRunningFlags() override;
    wisp_ui::ChildEntry GetChildEntry(int index) override;
    int PauseZoom() override;
    int ResumeZoom() override;
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int SetFrames(wisp_ui::IWispImage* image, int count, int fps, int frameWidth, int frameHeight) override;
    int Play() override;
    int Stop() override;
    int Resume() override;
    int IsPlaying() override;
    int SetFrame(int n) override;
    int GetFrame() override;
    int GetFrameCount() override;
    int SetFps(float fps) override;
    float GetSecsPerFrame() override;
    int SetPingPong(int on) override;
    int Advance(float seconds) override;

    // IWispBaseData
    void OnTimer(UINT mask) override;

    // IWispHostClient
    int OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    const RECT* GetHostRect() override;

private:
    // Separate bits, because one OnTimer call can carry several timers in its mask.
    enum TimerBits
    {
        TIMER_FADE = 1,
        TIMER_MOVE = 2,
        TIMER_ZOOM = 4,
        TIMER_FRAMES = 8,
        TIMER_UNSEEN_END = 0x10,
    };
    enum TimerIntervals
    {
        MOVE_INTERVAL = 5,
        FADE_INTERVAL = 20,
        ZOOM_INTERVAL = 30,
        // Tied to the 0.02 seconds that OnTimer passes to Advance; change both together.
        FRAMES_INTERVAL = 20,
        UNSEEN_END_INTERVAL = 5,   // the next tick
    };

    // Each position is worked out from start and counter, not from the previous position, so
    // rounding errors do not add up.
    struct MoveState
    {
        int targetX;
        int targetY;
        // Non-zero moves in even steps, 0 slows down towards the target.
        int linear;
        int steps;
        int counter;
        RECT start;
    };
    struct FadeState
    {
        int step;       // per firing; negative while fading out
        // Kept within 0 to 255 by FadeStep. It is 0 when no fade runs, which Fade takes as the
        // sign to start a fade out from 255.
        int alpha;
        wisp_ui::IWispImage* snapshot;
    };
    struct ZoomState
    {
        int steps;
        // Set to 0 by the zoom-end event, so the way back counts up from 0 like the way in.
        int counter;
        // The angle at the end of the zoom in; the way back turns from it to 0.
        int degrees;
        int back;
        // Where the zoom back ends.
        RECT start;
        // With a width or height of 0 the picture keeps its size and is only turned.
        RECT target;
        // The children at their unzoomed size; the steps never resize or turn it.
        wisp_ui::IWispImage* snapshot;
        // Made anew from the snapshot at each step, so the losses of resizing and turning do not
        // build up.
        wisp_ui::IWispImage* work;
    };

    // WispAnimation_Effects.cpp
    void MoveStep();
    void PlaceMove();
    int EasedOffset(int distance) const;
    void FadeStep();
    int DrawFadeSnapshot(wisp_ui::IWispBase* sender, int parameter);
    void ZoomIn(int degrees, const RECT* target);
    void ZoomStep();
    void ApplyZoom();
    void EndZoomBack();
    int DrawZoomImage(wisp_ui::IWispBase* sender, int parameter);
    void RefreshZoomSnapshot();

    // WispAnimation_Frames.cpp
    void RemoveFrame();
    void ShowFrameClip(const RECT& clip);

    void RaiseEndEvents();
    void EndUnseenAtNextTick();
    void TrackHover(BOOL inside);
    wisp_ui::IWispImage* TakeSnapshot();
    void DrawChildrenOnto(HDC dc);
    void ShowAllChildren(int show);
    void ReleaseImage(wisp_ui::IWispImage*& image);
    void ClearState();

    wisp_ui::IWispPaint* m_pPaint = nullptr;
    // A bit outlives its timer: it is cleared when the end event is raised, and the zoom bit only
    // when a zoom back has ended.
    UINT m_nRunning = 0;
    // In the host's client coordinates. Moves shift it; zooms also change its size.
    RECT m_rect = {};
    MoveState m_move = {};
    FadeState m_fade = {};
    ZoomState m_zoom = {};
    // TRUE between the enter and the leave event.
    BOOL m_bHover = FALSE;

    int m_nStripWidth = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    BOOL m_bPlaying = FALSE;
    float m_fSecsPerFrame = 1.0f;
    float m_fElapsed = -1.0f;   // -1: the strip has just started
    int m_nDirection = 1;
    int m_nFrameCount = 0;
    int m_nFrame = 0;
    int m_bPingPong = 0;
    wisp_ui::IWispImage* m_pStrip = nullptr;
};
