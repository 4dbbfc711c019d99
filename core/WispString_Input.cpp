// CWispString: the mouse, links, tooltips and the timed effects.
#include "WispString.h"

#include "WispFactory.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdlib>
#include <cstring>
#include <string>

using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

namespace
{
const int CROSSFADE_INTERVAL = 20;
const int GIF_INTERVAL = 5;
const int FADE_INTERVAL = 50;
const int NUMBER_INTERVAL = 30;
// Matches GIF_INTERVAL, so a segment's counter advances by the timer's interval on each tick;
// change the two together.
const int GIF_COUNTER_STEP = 5;
const int MAX_URL_LENGTH = 259;

// The address goes in as the program's parameter and is not itself the item the shell is asked to
// open.
void ShellOpenLink(const char* quotedUrl)
{
    ShellExecuteA(nullptr, "open", "iexplore.exe", quotedUrl, nullptr, SW_SHOW);
}

// Never null, because SetLinkOpener puts the default back for a null argument; OpenLink calls it
// without a test.
CWispString::LinkOpenerFn g_pfnLinkOpener = ShellOpenLink;

// The prefix must be given in lower case. A text shorter than the prefix fails at its terminator,
// so nothing beyond it is read.
bool StartsWithNoCase(const char* text, const char* lowerPrefix)
{
    for (; *lowerPrefix; ++text, ++lowerPrefix)
    {
        if (tolower(static_cast<unsigned char>(*text)) != *lowerPrefix)
            return false;
    }
    return true;
}

POINT PointOf(LPARAM lParam)
{
    // These macros keep the sign, which matters when the mouse is left of or above the origin: a
    // low word of 0xFFFB gives -5 and not 65531.
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return point;
}

}

int CWispString::OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window;
    // A hidden string lets every message through.
    if (!IsVisible())
        return 1;
    const std::string& tooltip = m_doc.settings.tooltip;
    // The tooltip belongs to the whole visible rectangle, so it also works for strings without
    // links, which OnMessage turns away.
    if (message == WM_MOUSEMOVE && !tooltip.empty() && HitTestRect(PointOf(lParam)))
        CWispUI::Instance().ShowTooltip(tooltip.c_str(), GetHostWindow(), &m_rect, this);
    return OnMessage(message, wParam, lParam);
}

BOOL CWispString::HitTestRect(POINT point)
{
    wisp_ui::IWispPaint* frame = FramePaint();
    const RECT* visible = frame ? frame->GetVisibleRect() : nullptr;
    return visible && PtInRect(visible, point);
}

// Segment rectangles are relative to the string's corner: for a string at (100,50), the mouse at
// (130,60) is tested as (30,10). Text between links does not count as a hit.
BOOL CWispString::HitTest(POINT point)
{
    if (!HitTestRect(point))
        return FALSE;
    const POINT inside = {point.x - m_rect.left, point.y - m_rect.top};
    for (const MarkupSegment& segment : m_doc.segments)
    {
        if ((segment.flags & SEGMENT_LINK) && PtInRect(&segment.rect, inside))
            return TRUE;
    }
    return FALSE;
}

// What a handled mouse message returns: swallowed unless "pass_msg".
int CWispString::Handled() const
{
    return m_doc.settings.passMessages ? 1 : 0;
}

// A result of 1 lets the message go on. Strings without links, and all strings while another
// object holds the capture, react to nothing here.
int CWispString::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (m_doc.settings.linkCount == 0)
        return 1;
    IWispBase* captured = CWispUI::Instance().GetCaptureObject();
    if (captured && captured != this)
        return 1;
    POINT point = PointOf(lParam);
    switch (message)
    {
    case WM_MOUSEMOVE:
        return OnMouseMove(point);
    case WM_LBUTTONDOWN:
        return OnLeftButtonDown(point);
    case WM_LBUTTONUP:
        return OnLeftButtonUp(point);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (!HitTest(point))
            return 1;
        Notify(message == WM_LBUTTONDBLCLK ? wisp_ui::EVENT_DBLCLICK : wisp_ui::EVENT_RDBLCLICK, 0);
        return Handled();
    case WM_RBUTTONDOWN:
        // Unlike the double clicks, a right click counts only after the mouse has already entered
        // a link.
        if (m_nState == STATE_NORMAL || !HitTest(point))
            return 1;
        Notify(wisp_ui::EVENT_RCLICK, 0);
        return Handled();
    case WM_MOUSEWHEEL:
        // Windows gives the wheel position in screen coordinates, unlike the other mouse messages
        // here.
        ScreenToClient(GetHostWindow(), &point);
        if (!HitTest(point))
            return 1;
        Notify(wisp_ui::EVENT_WHEEL, 0);
        return Handled();
    case WM_MOUSELEAVE:
        return OnMouseLeave();
    default:
        return 1;
    }
}

// A pressed string of type 2 can be left at once. Other types stay pressed, because they are
// either waiting for the button to come up or toggled on.
BOOL CWispString::IsLeaving() const
{
    return m_nState == STATE_HOVER || (m_doc.settings.buttonType == 2 && m_nState != STATE_NORMAL);
}

int CWispString::OnMouseMove(POINT point)
{
    if (HitTest(point))
    {
        if (m_nState == STATE_NORMAL)
        {
            // The delegate runs before the state changes, so a handler still sees the old state.
            // Moves return 1 even over a link and are never swallowed.
            Notify(wisp_ui::EVENT_MOUSEENTER, 0);
            SetStatus(STATE_HOVER);
        }
        else
        {
            Notify(wisp_ui::EVENT_MOUSEMOVE, 0);
        }
    }
    else if (IsLeaving())
    {
        Notify(wisp_ui::EVENT_MOUSELEAVE, 0);
        SetStatus(STATE_NORMAL);
    }
    return 1;
}

int CWispString::OnMouseLeave()
{
    if (IsLeaving())
    {
        Notify(wisp_ui::EVENT_MOUSELEAVE, 0);
        SetStatus(STATE_NORMAL);
    }
    return 1;
}

// A press counts only if the mouse entered the link first. Type 2 clicks on the press itself; the
// other types take the capture and decide on release.
int CWispString::OnLeftButtonDown(POINT point)
{
    if (m_nState == STATE_NORMAL || !HitTest(point))
        return 1;
    SetStatus(STATE_PRESSED);
    if (m_doc.settings.buttonType == 2)
        Notify(wisp_ui::EVENT_CLICK, 0);
    else
        CWispUI::Instance().SetCaptureObject(this);
    return Handled();
}

int CWispString::OnLeftButtonUp(POINT point)
{
    if (m_nState != STATE_PRESSED)
        return 1;
    const int type = m_doc.settings.buttonType;
    if (type == 2)
    {
        // The click was already reported on the press, and no capture was taken.
        SetStatus(STATE_HOVER);
        return Handled();
    }
    // Given up before the click is reported, so the handler runs without this string holding the
    // capture.
    CWispUI::Instance().ReleaseCaptureObject();
    if (!HitTest(point))
    {
        // Releasing outside the links cancels the click; a toggled string of type 1 goes back to
        // looking pressed, not normal.
        SetStatus(type == 1 && m_bToggled ? STATE_PRESSED : STATE_NORMAL);
        return 1;
    }
    Notify(wisp_ui::EVENT_CLICK, 0);
    int state = STATE_HOVER;
    if (type == 1)
    {
        // Flips after the click delegate, which therefore sees the old value. The first click
        // turns 0 into 1 and leaves the string pressed; the second turns it back to 0 and leaves
        // it hovered.
        m_bToggled = !m_bToggled;
        state = m_bToggled ? STATE_PRESSED : STATE_HOVER;
    }
    SetStatus(state);
    return Handled();
}

// Setting the current state again does nothing, so a running crossfade is not restarted.
void CWispString::SetStatus(int state)
{
    if (state == m_nState)
        return;
    m_nPreviousState = m_nState;
    m_nState = state;
    if (m_doc.settings.linkCursor)
    {
        if (m_nPreviousState == STATE_NORMAL && state == STATE_HOVER)
            CWispUI::Instance().SetLinkCursor(GetHostWindow(), TRUE);
        else if (state == STATE_NORMAL)
            CWispUI::Instance().SetLinkCursor(GetHostWindow(), FALSE);
    }
    // A crossfade runs only when entering from normal or returning to normal, and only if the
    // mark-up sets a step. Presses and releases switch at once, with -1 standing for no crossfade.
    const BOOL noCrossfade = m_doc.settings.animation == 0 || state == STATE_PRESSED
                             || (state == STATE_HOVER && m_nPreviousState == STATE_PRESSED);
    if (noCrossfade)
    {
        m_nCrossfadeAlpha = -1;
        KillTimer(TIMER_CROSSFADE);
    }
    else
    {
        m_nCrossfadeAlpha = 0;
        SetTimer(TIMER_CROSSFADE, CROSSFADE_INTERVAL, FALSE);
    }
    Redraw();
}

// Quotes and control characters are refused because the address is later placed between quotes;
// spaces are accepted for the same reason.
BOOL CWispString::IsOpenableUrl(const char* url)
{
    if (!url || !(StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")))
        return FALSE;
    for (int length = 0; url[length]; ++length)
    {
        const unsigned char byte = static_cast<unsigned char>(url[length]);
        // The terminator ends the loop before this test, so 259 characters pass and a 260th fails.
        if (length == MAX_URL_LENGTH || byte < 0x20 || byte == 0x7F || byte == '"')
            return FALSE;
    }
    return TRUE;
}

void CWispString::SetLinkOpener(LinkOpenerFn opener)
{
    g_pfnLinkOpener = opener ? opener : ShellOpenLink;
}

// The address comes from the mark-up, which may hold what a chat partner
// wrote: only web addresses are opened, and always as one argument.
int CWispString::OpenLink(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    std::string url = m_doc.settings.url;
    // Plain text makes links of "www." addresses too (FormatText): they are web addresses.
    if (StartsWithNoCase(url.c_str(), "www."))
        url = "http://" + url;
    if (!IsOpenableUrl(url.c_str()))
        return 0;
    // The quotes keep an address with spaces together as one argument.
    const std::string quoted = "\"" + url + "\"";
    g_pfnLinkOpener(quoted.c_str());
    return 1;
}

// One call may carry several bits, and a step may stop its own timer.
void CWispString::OnTimer(UINT mask)
{
    if (mask & TIMER_CROSSFADE)
        StepCrossfade();
    if (mask & TIMER_GIF)
        StepGifFrames();
    if (mask & TIMER_SPARKLE)
        StepSparkle();
    if (mask & TIMER_FADE)
        StepFade();
    if (mask & TIMER_NUMBER)
        StepNumber();
}

void CWispString::StepCrossfade()
{
    const int step = m_doc.settings.animation;
    if (step)
    {
        m_nCrossfadeAlpha += step;
        // With a step of 60 the alpha goes 60, 120, 180, 240 and then 300, which ends the
        // crossfade on the fifth tick. A negative step ends it on the first.
        if (m_nCrossfadeAlpha >= 255 || m_nCrossfadeAlpha <= 0)
        {
            m_nCrossfadeAlpha = -1;
            KillTimer(TIMER_CROSSFADE);
        }
    }
    Redraw();
}

int CWispString::AnimateGifs(int on)
{
    if (!IsCreated() || m_nAnimatedImages == 0)
        return 0;
    if (on)
        SetTimer(TIMER_GIF, GIF_INTERVAL, FALSE);
    else
        KillTimer(TIMER_GIF);
    return 1;
}

// A frame stays for a quarter of its delay in milliseconds, counted in
// steps of 5.
void CWispString::StepGifFrames()
{
    BOOL advanced = FALSE;
    for (MarkupSegment& segment : m_doc.segments)
    {
        // Looked up on each tick, since the image may have been released after the mark-up was
        // parsed.
        IWispImage* image = (segment.flags & SEGMENT_IMAGE) ? LiveImage(segment.normalImage) : nullptr;
        if (!image || image->GetFrameCount() == 0)
            continue;
        segment.frame += GIF_COUNTER_STEP;
        // A delay of 100 gives a limit of 25, reached on the fifth tick; a delay below 4 advances
        // on every tick.
        if ((image->GetFrameDelay(-1) >> 2) > segment.frame)
            continue;
        image->SetFrame(-1);
        segment.frame = 0;
        advanced = TRUE;
        // Being at frame 0 after an advance means that the sequence has started over; an image
        // with a single frame reports this each time.
        if (image->GetCurrentFrame() == 0)
            Notify(wisp_ui::EVENT_GIFLOOP, 0);
    }
    if (advanced)
        Redraw();
}

// Switching on while the timer runs restarts the cycle and its timeout but keeps the timer.
// Returns 0 when the mark-up has no sparkle.
int CWispString::Sparkle(int on)
{
    const MarkupSparkle& sparkle = m_doc.settings.sparkle;
    if (!IsCreated() || !sparkle.enabled)
        return 0;
    m_bSparkleActive = on ? 1 : 0;
    if (!IsTimerSet(TIMER_SPARKLE))
    {
        if (on)
        {
            m_nSparkleElapsed = 0;
            m_nSparkleIndex = 0;
            SetTimer(TIMER_SPARKLE, sparkle.interval, FALSE);
        }
    }
    else if (on)
    {
        m_nSparkleElapsed = 0;
        m_nSparkleIndex = 0;
    }
    else
    {
        KillTimer(TIMER_SPARKLE);
        Redraw();
    }
    return 1;
}

void CWispString::StepSparkle()
{
    const MarkupSparkle& sparkle = m_doc.settings.sparkle;
    m_nSparkleIndex = (m_nSparkleIndex + 1) % 3;
    // A timeout of 0 sparkles until switched off. Otherwise the end falls on the first tick at or
    // past it: an interval of 100 with a timeout of 250 ends at 300, on the third tick.
    if (sparkle.timeout)
    {
        m_nSparkleElapsed += sparkle.interval;
        if (m_nSparkleElapsed >= sparkle.timeout)
        {
            m_bSparkleActive = 0;
            KillTimer(TIMER_SPARKLE);
            Notify(wisp_ui::EVENT_SPARKLEEND, 0);
        }
    }
    Redraw();
}

// Despite the name, a nonzero argument fades in and zero fades out.
int CWispString::Fadeout(int on)
{
    MarkupFade& fade = m_doc.settings.fade;
    if (!IsCreated() || !fade.enabled)
        return 0;
    if (!IsTimerSet(TIMER_FADE))
    {
        if (on)
        {
            fade.current = 0;
            fade.speed = abs(fade.speed);
            // A string hidden by an earlier fade has to be shown again, or the new fade would not
            // be seen.
            if (!IsVisible())
                SetVisible(1, 1);
        }
        else if (fade.current != 0)
        {
            fade.speed = -abs(fade.speed);
        }
        SetTimer(TIMER_FADE, FADE_INTERVAL, FALSE);
    }
    else
    {
        // During a running fade only the direction changes and the current value stays, so the
        // brightness does not jump.
        fade.speed = on ? abs(fade.speed) : -abs(fade.speed);
    }
    m_bFadeIn = on ? 1 : 0;
    return 1;
}

// Fading in stops at the maximum when it equals the minimum, else pulses
// between the two; fading out ends hidden.
void CWispString::StepFade()
{
    MarkupFade& fade = m_doc.settings.fade;
    fade.current += fade.speed;
    if (!m_bFadeIn)
    {
        if (fade.current <= 0)
        {
            fade.current = 0;
            // Hidden before the end is reported, so a handler finds the string already invisible.
            SetVisible(0, 1);
            KillTimer(TIMER_FADE);
            Notify(wisp_ui::EVENT_FADEEND, 0);
        }
    }
    else if (fade.speed > 0)
    {
        // With a speed of 10, a maximum of 100 and a minimum of 40, the value climbs from 0 to
        // 100, falls to 40 and climbs again. Overshoot is cut to the limit before the direction
        // turns.
        if (fade.current >= fade.max)
        {
            fade.current = fade.max;
            fade.speed = -abs(fade.speed);
            if (fade.max == fade.min)
            {
                KillTimer(TIMER_FADE);
                m_bFadeIn = 0;
                Notify(wisp_ui::EVENT_FADEEND, 0);
            }
        }
    }
    else if (fade.current <= fade.min)
    {
        fade.current = fade.min;
        fade.speed = abs(fade.speed);
    }
    Redraw();
}

// Starting blanks the number until the first tick, and starting again while it runs changes
// nothing. Stopping early shows the final value without raising EVENT_NUMBEREND.
int CWispString::AnimateNumber(int on)
{
    const MarkupNumber& number = m_doc.settings.number;
    if (!IsCreated() || !number.enabled)
        return 0;
    if (IsTimerSet(TIMER_NUMBER))
    {
        if (!on)
        {
            KillTimer(TIMER_NUMBER);
            ShowNumber(std::to_string(number.to));
        }
    }
    else if (on)
    {
        ShowNumber(std::string());
        m_nNumberFrame = 0;
        SetTimer(TIMER_NUMBER, NUMBER_INTERVAL, FALSE);
    }
    return 1;
}

// Counts from the first value to the final one in "ani_num_frame" steps (a
// count below 1 makes it one step).
void CWispString::StepNumber()
{
    const MarkupNumber& number = m_doc.settings.number;
    ++m_nNumberFrame;
    long long value = number.to;
    // Computed in 64 bits because the difference and the product may exceed an int. Multiplying
    // before dividing makes the last frame land exactly on the end value: from 10 to 20 in 4
    // frames shows 12, 15, 17, 20.
    if (number.frames > 0)
        value = number.from + (static_cast<long long>(number.to) - number.from) * m_nNumberFrame / number.frames;
    ShowNumber(std::to_string(static_cast<int>(value)));
    if (m_nNumberFrame >= number.frames)
    {
        KillTimer(TIMER_NUMBER);
        Notify(wisp_ui::EVENT_NUMBEREND, 0);
    }
    Redraw();
}

// Changes only the text: segment rectangles keep the size from the layout, and asking for a redraw
// is left to the caller.
void CWispString::ShowNumber(const std::string& text)
{
    for (MarkupSegment& segment : m_doc.segments)
    {
        if (segment.flags & SEGMENT_NUMBER)
            segment.text = text;
    }
}
