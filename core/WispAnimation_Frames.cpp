// The animation's frame strip: frames cut from one image, shown one at a time
// by a mark-up string that clips the image, on the clock of the library's tick.
#include "WispAnimation.h"

#include "WispFactory.h"

#include <algorithm>

using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispString;

// Setting a strip shows its first frame but does not start playing. The sizes must be stored
// before SetFrame(0), which wraps the number and places the clip by them.
int CWispAnimation::SetFrames(IWispImage* image, int count, int fps, int frameWidth, int frameHeight)
{
    m_pStrip = image;
    m_nFrameCount = count;
    m_nFrameWidth = frameWidth;
    m_nFrameHeight = frameHeight;
    // An image that is not live gives width 0, which SetFrame turns into one frame per row.
    m_nStripWidth = CWispUI::Instance().IsValidObject(image) ? image->GetWidth() : 0;
    m_fElapsed = -1.0f;
    m_fSecsPerFrame = 1.0f / static_cast<float>(fps);
    m_bPlaying = FALSE;
    m_nDirection = 1;
    SetFrame(0);
    return 1;
}

// Any n is wrapped into the strip: with 8 frames, 10 shows frame 2 and -1 shows frame 7. In a 400
// wide image with frames of 100 by 50, frame 6 lies in column 2 of row 1, so its clip is 200, 50,
// 300, 100.
int CWispAnimation::SetFrame(int n)
{
    if (m_nFrameCount <= 0 || m_nFrameWidth <= 0)
        return 1;   // no strip to cut a frame from
    const int perRow = std::max(1, m_nStripWidth / m_nFrameWidth);
    n %= m_nFrameCount;
    if (n < 0)
        n += m_nFrameCount;
    m_nFrame = n;
    RECT clip;
    clip.left = n % perRow * m_nFrameWidth;
    clip.top = n / perRow * m_nFrameHeight;
    clip.right = clip.left + m_nFrameWidth;
    clip.bottom = clip.top + m_nFrameHeight;
    ShowFrameClip(clip);
    return 1;
}

void CWispAnimation::ShowFrameClip(const RECT& clip)
{
    if (!m_pPaint)
        return;
    CWispUI& factory = CWispUI::Instance();
    m_pPaint->RemoveAll(1);
    IWispString* frame = factory.CreateString();
    if (!frame)
        return;
    // The strip's id without a call on it: the string looks it up itself.
    const int stripId = static_cast<int>(reinterpret_cast<INT_PTR>(static_cast<IWispBase*>(m_pStrip)));
    frame->SetText("/p=%d,pClip=%d|%d|%d|%d/", stripId, clip.left, clip.top, clip.right, clip.bottom);
    // A string the panel did not take goes back to the factory at once, or it would stay among the
    // live objects.
    if (!m_pPaint->AddChild(frame->GetId(), 0, 0))
        factory.ReleaseObject(frame);
}

void CWispAnimation::RemoveFrame()
{
    if (m_pPaint)
        m_pPaint->RemoveAll(1);
}

int CWispAnimation::Play()
{
    m_bPlaying = TRUE;
    // -1 marks a clock not yet started: the first Advance sets it to 0, so the time before the
    // first tick is not counted.
    m_fElapsed = -1.0f;
    m_nDirection = 1;
    SetFrame(0);
    SetTimer(TIMER_FRAMES, FRAMES_INTERVAL, 0);
    m_nRunning |= wisp_ui::ANIM_RUNNING_FRAMES;
    return 1;
}

int CWispAnimation::Stop()
{
    m_bPlaying = FALSE;
    RemoveFrame();
    if (m_nRunning & wisp_ui::ANIM_RUNNING_FRAMES)
        EndUnseenAtNextTick();
    return 1;
}

int CWispAnimation::Resume()
{
    m_bPlaying = TRUE;
    return 1;
}

int CWispAnimation::IsPlaying()
{
    return m_bPlaying ? 1 : 0;
}

int CWispAnimation::GetFrame()
{
    return m_nFrame;
}

int CWispAnimation::GetFrameCount()
{
    return m_nFrameCount;
}

int CWispAnimation::SetFps(float fps)
{
    m_fSecsPerFrame = 1.0f / fps;
    return 1;
}

float CWispAnimation::GetSecsPerFrame()
{
    return m_fSecsPerFrame;
}

int CWispAnimation::SetPingPong(int on)
{
    m_bPingPong = on;
    return 1;
}

// Time beyond a frame is carried over: at 25 frames a second, a step of 0.1 seconds moves two
// frames and leaves about 0.02.
int CWispAnimation::Advance(float seconds)
{
    if (!m_bPlaying)
        return 0;
    m_fElapsed = m_fElapsed == -1.0f ? 0.0f : m_fElapsed + seconds;
    // A frame time that is not above 0 (a negative rate) would never be used up.
    while (m_fSecsPerFrame > 0.0f && m_fElapsed >= m_fSecsPerFrame)
    {
        m_fElapsed -= m_fSecsPerFrame;
        const int next = m_nFrame + m_nDirection;
        if (next == m_nFrameCount || next < 0)
        {
            if (m_bPingPong)
            {
                // Only the direction flips here, so an end frame stays for a second frame time: 4
                // frames run 0 1 2 3 3 2 1 0 0 1.
                m_nDirection = -m_nDirection;
            }
            else
            {
                RemoveFrame();
                m_bPlaying = FALSE;
                EndUnseenAtNextTick();
            }
            break;
        }
        SetFrame(next);
    }
    return 0;
}
