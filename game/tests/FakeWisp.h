/*
 * Provides image, string and animation classes that satisfy the library's interfaces without
 * drawing, and the factory that makes them. Each object carries a FakeState, and the factory keeps
 * a pointer to it, so the object's own methods and a test's queries see the same released flag,
 * delegates, children and rectangle. Some methods keep real values; many others are stubs with a
 * fixed answer. An animation typically goes through Create, AddChild and MoveTo by the engine,
 * then FinishMove by the test.
 */
#pragma once
// A recording double of the graphics library: every object the engine makes
// is kept (released ones too, so that a use after release is counted instead
// of crashing), movements and GIF loops end when the test says so.
#include <WispUI.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CFakeUI;
// The same instance that GetWispUI hands to the engine, so a test inspects the very objects the
// engine made.
CFakeUI& FakeUI();

// One registered handler; Raise passes parameter back to it together with the object.
struct FakeDelegate
{
    int parameter;
    wisp_ui::IWispDelegateTarget* target;
    wisp_ui::WispDelegateFn function;
};

// What every fake object shares.
struct FakeState
{
    // Set by ReleaseObject and not cleared by any method here; the object stays registered and can
    // still be called.
    bool released = false;
    // Keyed by event, so an object has at most one delegate per event.
    std::map<int, FakeDelegate> delegates;
    std::vector<wisp_ui::ChildEntry> children;
    // For an animation this comes from Create and later moves; for a child it is overwritten when
    // AddChild places it.
    RECT rect = {0, 0, 0, 0};
};

// Counts a call on a released object but does not stop it: the calling method carries on and
// returns its usual result.
void FakeTouch(const FakeState& state);
void FakeSetDelegate(FakeState& state, int event, int parameter, va_list args);

// Supplies the common members as a macro because each fake derives from a different library
// interface. GetId converts to IWispBase first, so the number comes from the same address under
// which Keep registers the object. IsCreated answers 1 for every fake, even an animation whose
// Create has not run. SetDelegate has to unpack its variadic arguments here, since only a va_list
// can be passed on to FakeSetDelegate.
#define FAKE_BASE(TYPE)                                                                                      \
    int GetId() override { return static_cast<int>(reinterpret_cast<INT_PTR>(static_cast<wisp_ui::IWispBase*>(this))); } \
    int IsCreated() override { FakeTouch(m_state); return 1; }                                                \
    void Destroy() override {}                                                                                \
    int GetType() override { return TYPE; }                                                                   \
    void SetDelegate(int event, int parameter, ...) override                                                  \
    {                                                                                                         \
        FakeTouch(m_state);                                                                                   \
        va_list args;                                                                                         \
        va_start(args, parameter);                                                                            \
        FakeSetDelegate(m_state, event, parameter, args);                                                     \
        va_end(args);                                                                                         \
    }                                                                                                         \
    HWND GetHwnd() override { return nullptr; }                                                               \
    FakeState m_state;

class CFakeImage : public wisp_ui::IWispImage
{
public:
    CFakeImage() { m_nType = wisp_ui::OBJTYPE_IMAGE; }
    FAKE_BASE(wisp_ui::OBJTYPE_IMAGE)
    std::string path;
    // Starting size; LoadFile changes one dimension for certain file names, and a test may set
    // either directly.
    int width = 200;
    int height = 30;
    // Stays 0 for a still image; LoadFile sets it again on each load.
    int frames = 0;
    // Holds only the delays that were set, by frame index.
    std::map<int, int> delays;

    int CopyFromDC(HDC, int, int, int, int, int) override { return 0; }
    int LoadResource(WORD, HMODULE, LPCSTR) override { return 0; }
    int LoadFile(LPCSTR file) override;
    // Has no effect and leaves the size as it was; LoadFile is the one way of filling an image
    // here that reports success.
    int Create(int, int, DWORD, int) override { return 0; }
    int Fill(DWORD) override { return 0; }
    int ClearAlpha() override { return 0; }
    int Draw(HDC, int, int, const wisp_ui::ImageDrawParams*) override { return 0; }
    int DrawRaw(HDC, int, int) override { return 0; }
    int GetFrameCount() override { FakeTouch(m_state); return frames; }
    int SetFrame(int) override { return 0; }
    int GetCurrentFrame() override { return 0; }
    // Checks count first because operator[] alone would insert an entry for each frame that is
    // merely asked about.
    int GetFrameDelay(int n) override { return delays.count(n) ? delays[n] : 0; }
    int SetFrameDelay(int n, int value) override
    {
        FakeTouch(m_state);
        // With frames at 0 every index is refused, so delays can be set only after a GIF was
        // loaded; then 0 to 9 are accepted.
        if (n < 0 || n >= frames)
            return 0;
        delays[n] = value;
        return 1;
    }
    int GetWidth() override { FakeTouch(m_state); return width; }
    int GetHeight() override { FakeTouch(m_state); return height; }
    int CopyFrom(wisp_ui::IWispImage*) override { return 0; }
    int Rotate(int, POINT*) override { return 0; }
    int Grayscale() override { return 0; }
    int Save(LPCSTR, int, int) override { return 0; }
    HRGN CreateRegion(DWORD) override { return nullptr; }
    int IsPremultiplied() override { return 0; }
    DWORD GetPixel(int, int) override { return 0; }
    int SetPixel(int, int, DWORD) override { return 0; }
    DWORD* GetBits() override { return nullptr; }
    RECT* GetDrawRect(RECT*, int, int, const wisp_ui::ImageDrawParams*, RECT*) override { return nullptr; }
    int SetAlpha(DWORD) override { return 0; }
    int AdjustHSL(int, int, int) override { return 0; }
    int MirrorH() override { return 0; }
    int FlipV() override { return 0; }
    int Resize(int, int) override { return 0; }
    int Tile(int, int) override { return 0; }
    HDC GetDC() override { return nullptr; }
    int Blur(int) override { return 0; }
};

class CFakeString : public wisp_ui::IWispString
{
public:
    CFakeString() { m_nType = wisp_ui::OBJTYPE_STRING; }
    FAKE_BASE(wisp_ui::OBJTYPE_STRING)
    std::string text;

    int SetText(LPCSTR format, ...) override
    {
        FakeTouch(m_state);
        char buffer[1024];
        va_list args;
        va_start(args, format);
        // Formats as the library would, cutting the result to 1023 characters plus the terminator.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        text = buffer;
        // New text drops the delegates, so a caller that wants events must call SetDelegate after
        // SetText; with the order reversed, Raise finds no handler and returns -1.
        m_state.delegates.clear();
        return 1;
    }
    int Draw(HDC, int, int, HWND, const RECT*) override { return 0; }
    // Height and width match the 58 x 58 box that AddChild gives a child, so measuring a string
    // and reading its rectangle agree.
    int GetHeight() override { return 58; }
    int GetWidth() override { return 58; }
    int AnimateGifs(int) override { return 0; }
    int Sparkle(int) override { return 0; }
    int Detach() override { return 0; }
    LPCSTR GetText() override { return text.c_str(); }
    int SetVisible(int, int) override { return 0; }
    int IsVisible() override { return 1; }
    int Redraw() override { return 0; }
    int Fadeout(int) override { return 0; }
    int AnimateNumber(int) override { return 0; }
    // Points into the object's own state, so a pointer kept by the caller shows later changes. It
    // is all zeros until the string is added to an animation.
    RECT* GetRect() override { return &m_state.rect; }
    // The image the mark-up shows.
    CFakeImage* Image() const;
};

class CFakeAnimation : public wisp_ui::IWispAnimation
{
public:
    CFakeAnimation() { m_nType = wisp_ui::OBJTYPE_ANIMATION; }
    FAKE_BASE(wisp_ui::OBJTYPE_ANIMATION)
    bool created = false;
    bool visible = true;
    // A bit mask: the move and zoom bits are set and cleared independently, so both can be on at
    // once.
    int running = 0;
    // Separate from the zoom bit in running: pausing leaves that bit set, so a paused zoom still
    // reports as running.
    bool zoomPaused = false;
    int pauses = 0;
    int resumes = 0;
    int zoomStarts = 0;
    // Where the last MoveTo was headed; the rectangle takes it over only in Place.
    POINT moveTarget = {0, 0};
    int moveSteps = 0;
    // Counts every MoveTo, including those with zero steps that take effect at once.
    int moves = 0;

    int AddChild(int item, int x, int y) override;
    int RemoveChild(int itemOrIndex, int byIndex, int release) override;
    int SetChild(int, int, int, int, int) override { return 0; }
    int RemoveAll(int release) override;
    int GetChildCount() override { FakeTouch(m_state); return static_cast<int>(m_state.children.size()); }
    // Finds nothing whatever was added; children can be read through GetChildEntry instead.
    wisp_ui::ChildEntry* FindChild(int, int) override { return nullptr; }
    int SetChildVisible(int, int, int, int) override { return 0; }
    int Draw(HDC) override { return 0; }
    // Null until Create has succeeded with a positive width and height.
    const RECT* GetRect() override { FakeTouch(m_state); return created ? &m_state.rect : nullptr; }
    void SetValue(int value) override { m_nValue = value; }
    int GetValue() override { return m_nValue; }
    int Create(HWND, int x, int y, int width, int height) override
    {
        FakeTouch(m_state);
        // A zero or negative width or height makes Create return 0, and it also turns an animation
        // that was created before back into one without a rectangle.
        created = width > 0 && height > 0;
        m_state.rect = {x, y, x + width, y + height};
        return created ? 1 : 0;
    }
    int MoveTo(int x, int y, int steps, int) override
    {
        FakeTouch(m_state);
        ++moves;
        moveTarget = {x, y};
        moveSteps = steps;
        // Nothing moves by itself: with steps above 0 the rectangle stays put until FinishMove.
        // With 0 steps it is placed at once, yet the running bit stays set and the end event waits
        // for FinishMove as well.
        running |= wisp_ui::ANIM_RUNNING_MOVE;
        if (steps == 0)
            Place();
        return 1;
    }
    int Fade(int show, int) override { FakeTouch(m_state); visible = show != 0; return 1; }
    int Zoom(int on, int, const RECT*, int) override
    {
        FakeTouch(m_state);
        if (on)
        {
            // Counts every request to start, even when a zoom is already running, so repeated
            // starts show up in a test.
            ++zoomStarts;
            running |= wisp_ui::ANIM_RUNNING_ZOOM;
        }
        else
            running &= ~wisp_ui::ANIM_RUNNING_ZOOM;
        return 1;
    }
    int Redraw() override { return 0; }
    int GetRunningFlags() override { FakeTouch(m_state); return running; }
    wisp_ui::ChildEntry GetChildEntry(int index) override
    {
        // An index out of range gives an all-zero entry instead of reading past the list; a valid
        // one returns a copy, so changing it leaves the child as it is.
        if (index < 0 || index >= static_cast<int>(m_state.children.size()))
            return wisp_ui::ChildEntry{0, 0, 0, 0};
        return m_state.children[static_cast<size_t>(index)];
    }
    int PauseZoom() override { FakeTouch(m_state); ++pauses; zoomPaused = true; return 1; }
    int ResumeZoom() override { FakeTouch(m_state); ++resumes; zoomPaused = false; return 1; }
    int OnMessage(UINT, WPARAM, LPARAM) override { return 1; }
    int SetFrames(wisp_ui::IWispImage*, int, int, int, int) override { return 0; }
    int Play() override { return 0; }
    int Stop() override { return 0; }
    int Resume() override { return 0; }
    int IsPlaying() override { return 0; }
    int SetFrame(int) override { return 0; }
    int GetFrame() override { return 0; }
    int GetFrameCount() override { return 0; }
    int SetFps(float) override { return 0; }
    float GetSecsPerFrame() override { return 0; }
    int SetPingPong(int) override { return 0; }
    int Advance(float) override { return 0; }

    // The movement reaches its end (the library's draw after it).
    void Place()
    {
        // The size is read before the rectangle is overwritten and is kept by the move: 10, 10,
        // 70, 30 sent to (100, 50) becomes 100, 50, 160, 70.
        const int w = m_state.rect.right - m_state.rect.left;
        const int h = m_state.rect.bottom - m_state.rect.top;
        m_state.rect = {moveTarget.x, moveTarget.y, moveTarget.x + w, moveTarget.y + h};
    }
};

class CFakeUI : public wisp_ui::IWispUI
{
public:
    // The three supported kinds of object all pass through Keep, without which FromId and the
    // release methods would not know them.
    wisp_ui::IWispImage* CreateImage() override { return Keep(new CFakeImage); }
    wisp_ui::IWispWndEffect* CreateWndEffect() override { return nullptr; }
    wisp_ui::IWispString* CreateString() override { return Keep(new CFakeString); }
    wisp_ui::IWispTextScrollBar* CreateTextScrollBar() override { return nullptr; }
    int ReleaseObject(wisp_ui::IWispBase* object) override;
    // Does nothing, so a window's objects stay live here until they are released individually or
    // by ReleaseAll.
    void ReleaseWindowObjects(HWND) override {}
    int IsValidObject(const void* object) override;
    int ReleaseAll() override;
    wisp_ui::IWispWndEffect* GetWindowEffect(HWND) override { return nullptr; }
    LPCSTR FormatText(LPCSTR text, int, LPCSTR) override
    {
        // The text is returned unchanged from a shared buffer, so the pointer is good only until
        // the next FormatText call.
        m_format = text ? text : "";
        return m_format.c_str();
    }
    wisp_ui::IWispPaint* CreatePaint() override { return nullptr; }
    wisp_ui::IWispAnimation* CreateAnimation() override { return Keep(new CFakeAnimation); }

    // Raises event of object as the library would; the delegate's result, or -1 without one.
    int Raise(wisp_ui::IWispBase* object, int event);
    // Ends a movement: the rectangle reaches its target and the move-end event is raised.
    int FinishMove(wisp_ui::IWispAnimation* animation);
    // Null for an object this factory did not make; released objects still have a state.
    FakeState* StateOf(const wisp_ui::IWispBase* object);
    wisp_ui::IWispBase* FromId(int id);
    int LiveCount() const;
    // In creation order, because it walks m_objects rather than the address-ordered map.
    std::vector<wisp_ui::IWispBase*> Live() const;
    bool IsLive(const wisp_ui::IWispBase* object) const;
    // Meant for use between tests: the instance lasts as long as the process, so objects and
    // counters would otherwise carry over.
    void Reset();

    // Summed over all objects since the last Reset; 0 means no counted method was called on a
    // released object.
    int useAfterRelease = 0;
    int loadedFiles = 0;

private:
    template <class T>
    T* Keep(T* object)
    {
        // The factory takes ownership here, and only Reset deletes the object. The registered
        // state lies inside the object, so both stay valid for the same time.
        m_objects.push_back(object);
        m_states[object] = &object->m_state;
        return object;
    }
    std::vector<wisp_ui::IWispBase*> m_objects;
    // Borrowed pointers into the objects that m_objects owns; the two must be filled and cleared
    // together.
    std::map<const wisp_ui::IWispBase*, FakeState*> m_states;
    std::string m_format;
};
