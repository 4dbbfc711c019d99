#pragma once
#include "WispObject.h"
#include "WispHostClient.h"

#include <WispUI.h>

#include <vector>

// The news ticker: each item sits alone in a wrapper paint, and the current
// one is drawn at its offset into the ticker's own paint, whose paint event
// the ticker answers. The host window's paint hook draws the ticker.
class CWispTextScrollBar : public TWispObject<wisp_ui::IWispTextScrollBar>,
                           public IWispHostClient,
                           public wisp_ui::IWispDelegateTarget
{
public:
    CWispTextScrollBar();
    ~CWispTextScrollBar() override;

    // IWispBase
    int IsCreated() override;
    void Destroy() override;

    // IWispTextScrollBar
    int Create(HWND host, int x, int y, int width, int height, int vertical, int stepInterval,
               int pauseInterval) override;
    int AddItem(wisp_ui::IWispBase* item) override;
    int RemoveItem(int index, int release) override;
    int Run(int on) override;
    int Move(int x, int y, int width, int height) override;
    int AddFlags(int flags) override;
    int GetItemCount() override;
    int SetVisible(int show, int redraw) override;

    // IWispBaseCtrl
    int Draw(HDC dc) override;
    const RECT* GetRect() override;
    void SetValue(int value) override;
    int GetValue() override;

    // IWispBaseData
    void OnTimer(UINT mask) override;

    // IWispHostClient: tickers take no messages.
    int OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    const RECT* GetHostRect() override;

    static BOOL IsAcceptableItem(wisp_ui::IWispBase* item);
    int GetCurrentIndex() const { return m_nCurrent; }
    POINT GetItemOffset() const { return m_offset; }

private:
    enum TimerBits
    {
        TIMER_STEP = 1,
        TIMER_PAUSE = 2,
    };

    void SelectItem(int n);
    void ScrollStep();
    int DrawCurrentItem(wisp_ui::IWispBase* sender, int parameter);
    wisp_ui::IWispPaint* CurrentItem() const;
    int CentreOffset(wisp_ui::IWispPaint* item) const;
    int ItemLength(wisp_ui::IWispPaint* item) const;
    int BoxLength() const;
    void ClearState();
    static int RoundUpToTen(int interval);

    RECT m_box = {};
    BOOL m_bVertical = FALSE;
    int m_nStepInterval = 0;
    int m_nPauseInterval = 0;
    BOOL m_bRunning = FALSE;
    wisp_ui::IWispPaint* m_pPaint = nullptr;
    std::vector<wisp_ui::IWispPaint*> m_items;  // wrapper paints
    int m_nCurrent = -1;
    POINT m_offset = {};
    int m_nFlags = 0;
};
