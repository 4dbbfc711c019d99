#pragma once
#include "LinkToolTip.h"
#include "SinCosTable.h"
#include "WispHiddenWindow.h"
#include "WispHostWindows.h"

#include <WispUI.h>

#include <list>
#include <string>
#include <unordered_map>

// The library's factory: the process's one instance, made at first use and
// never freed. It keeps every live object, the windows that carry them, the
// hidden window and the tooltip. One thread: the one that set it up.
class CWispUI : public wisp_ui::IWispUI
{
public:
    static CWispUI& Instance();

    // IWispUI
    wisp_ui::IWispImage* CreateImage() override;
    wisp_ui::IWispWndEffect* CreateWndEffect() override;
    wisp_ui::IWispString* CreateString() override;
    wisp_ui::IWispTextScrollBar* CreateTextScrollBar() override;
    int ReleaseObject(wisp_ui::IWispBase* object) override;
    void ReleaseWindowObjects(HWND window) override;
    int IsValidObject(const void* object) override;
    int ReleaseAll() override;
    wisp_ui::IWispWndEffect* GetWindowEffect(HWND window) override;
    LPCSTR FormatText(LPCSTR text, int flags, LPCSTR linkAttributes) override;
    wisp_ui::IWispPaint* CreatePaint() override;
    wisp_ui::IWispAnimation* CreateAnimation() override;

    virtual ~CWispUI() = default;
    virtual int AttachToWindow(HWND window, wisp_ui::IWispBase* object);
    virtual int DetachFromWindow(wisp_ui::IWispBase* object);
    virtual int IsBufferedWindow(HWND window);
    virtual int ShowTooltip(LPCSTR text, HWND window, const RECT* rect, wisp_ui::IWispBase* owner);
    virtual int HideTooltip(wisp_ui::IWispBase* owner);
    virtual int CreateTooltipWindow();

    // The first call's set-up: FALSE leaves the library unusable for good.
    BOOL SetUp();
    BOOL IsSetUp() const { return m_hiddenWindow.GetHwnd() != nullptr; }
    BOOL HasSetUpFailed() const { return m_bSetUpFailed; }

    // Takes a newly made object into the list of live objects.
    template <class OBJECT>
    OBJECT* Adopt(OBJECT* object)
    {
        AddObject(object);
        return object;
    }
    void AddObject(wisp_ui::IWispBase* object);
    size_t GetObjectCount() const { return m_objects.size(); }

    // Redraws the object's area (its own when rect is NULL) in its host window.
    int InvalidateObject(wisp_ui::IWispBase* object, const RECT* rect, BOOL erase);
    // After the library validates a window itself: what it invalidated before is gone.
    void ForgetInvalidations(HWND window);
    void BeginInvalidationBatch() { ++m_nInvalidationBatch; }
    void EndInvalidationBatch();
    // ValidateRect of the whole window, for the library's own paints.
    void ValidateWindow(HWND window);
    void SetLinkCursor(HWND window, BOOL on);
    void SetCaptureObject(wisp_ui::IWispBase* object);
    void ReleaseCaptureObject();
    wisp_ui::IWispBase* GetCaptureObject() const { return m_pCaptureOwner; }
    LRESULT CallOriginalWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The first popup window from window up through its parents, else the topmost one reached.
    static HWND GetPopupAncestor(HWND window);

    HWND GetHiddenWindow() const { return m_hiddenWindow.GetHwnd(); }
    HWND GetTooltipWindow() const { return m_toolTip.GetHwnd(); }
    const SinCosEntry* GetSinCosTable() const { return m_sinCos; }
    // The font of text without a font of its own: 12 pixels of 宋体.
    HFONT GetDefaultFont() const { return m_hDefaultFont; }
    CWispHostWindows& HostWindows() { return m_hostWindows; }

private:
    CWispUI() = default;
    void DeleteObject(wisp_ui::IWispBase* object);
    static int IsLiveObject(const void* object);
    static int DetachObject(wisp_ui::IWispBase* object);
    BOOL BuildKeywordTable();

    typedef std::list<wisp_ui::IWispBase*> ObjectList;
    ObjectList m_objects;       // creation order
    // The same objects, each with its place in the list: a release takes one
    // out without walking a list that holds every object of the program.
    std::unordered_map<const void*, ObjectList::iterator> m_liveObjects;
    CWispHostWindows m_hostWindows;
    CWispHiddenWindow m_hiddenWindow;
    CLinkToolTip m_toolTip;
    wisp_ui::IWispBase* m_pCaptureOwner = nullptr;
    SinCosEntry m_sinCos[SIN_COS_ENTRIES] = {};
    HFONT m_hDefaultFont = nullptr;
    std::string m_formatBuffer;     // FormatText's result, until the next call
    BOOL m_bSetUpFailed = FALSE;
    int m_nInvalidationBatch = 0;
};

// One of the library's own operations, during which no code of the program
// runs that could validate a window (a message to a host window forgets what
// came before it). Each invalidation is a trip to the window server, and a
// paint panel invalidates its whole area at every child it gains or loses:
// inside the operation an area within one already invalidated (with the same
// erase) is not invalidated again. Operations nest; the outermost one ends
// the batch.
class CInvalidationBatch
{
public:
    CInvalidationBatch() { CWispUI::Instance().BeginInvalidationBatch(); }
    ~CInvalidationBatch() { CWispUI::Instance().EndInvalidationBatch(); }
    CInvalidationBatch(const CInvalidationBatch&) = delete;
    CInvalidationBatch& operator=(const CInvalidationBatch&) = delete;
};
