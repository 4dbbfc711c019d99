#pragma once
#include "WispUI.h"

namespace wisp_ui
{
// What IWispAnimation::GetRunningFlags reports.
enum AnimationRunning
{
    ANIM_RUNNING_MOVE = 1,
    ANIM_RUNNING_FADE = 2,
    ANIM_RUNNING_ZOOM = 4,
    ANIM_RUNNING_FRAMES = 8,
};

// A movable picture in a host window: its children (images, mark-up strings,
// paints) are drawn by the window's EndPaint in the animation's rectangle.
// It moves, fades, zooms while turning and plays frame strips on the
// library's tick; each movement's end event is posted at the first draw
// after it ended. The container operations reach its paint.
class IWispAnimation : public IWispBase, public IWispBaseContainer, public IWispBaseCtrl
{
public:
    // Attaches the animation to host at (x, y) in client coordinates; 0 for
    // an empty size or when the window refuses it.
    virtual int Create(HWND host, int x, int y, int width, int height) = 0;
    // Moves the rectangle's top left to (x, y) in steps of one tick each,
    // straight or easing out; steps 0 jumps at once.
    virtual int MoveTo(int x, int y, int steps, int linear) = 0;
    // Fades the content in (show 1) or out in 1..255 steps; 0 shows or hides at once.
    virtual int Fade(int show, int steps) = 0;
    // on 1 zooms from the rectangle towards target (NULL: stays in place)
    // while turning by degrees; on 0 zooms back. 0 when already in or not in.
    virtual int Zoom(int on, int degrees, const RECT* target, int steps) = 0;
    virtual int Redraw() = 0;
    // ANIM_RUNNING_* bits of the movements that have not yet raised their end event.
    virtual int GetRunningFlags() = 0;
    // A copy of the paint's child entry; an empty entry for an index out of range.
    virtual ChildEntry GetChildEntry(int index) = 0;
    virtual int PauseZoom() = 0;
    virtual int ResumeZoom() = 0;
    // A message of the host window; 0 when the animation swallowed it.
    virtual int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The frames are cut left to right, top to bottom from image, which the
    // caller keeps alive while they are shown.
    virtual int SetFrames(IWispImage* image, int count, int fps, int frameWidth, int frameHeight) = 0;
    virtual int Play() = 0;
    // The frame disappears; Resume goes on from the frame where it stopped.
    virtual int Stop() = 0;
    virtual int Resume() = 0;
    virtual int IsPlaying() = 0;
    // n counts from either end: -1 is the last frame.
    virtual int SetFrame(int n) = 0;
    virtual int GetFrame() = 0;
    virtual int GetFrameCount() = 0;
    virtual int SetFps(float fps) = 0;
    virtual float GetSecsPerFrame() = 0;
    // With ping-pong the strip runs back and forth instead of ending.
    virtual int SetPingPong(int on) = 0;
    // The frame strip's clock, in seconds.
    virtual int Advance(float seconds) = 0;
};
}
