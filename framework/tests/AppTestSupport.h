#pragma once
// What the application base's tests share: a test application, a folder of
// their own, waits with a time-out, and a window that collects messages.
#include <afxwin.h>

#include "GameApp.h"

#include <functional>
#include <string>
#include <vector>

// The application base as a game builds on it, with test seams.
class CTestGameApp : public CGameApp
{
public:
    CTestGameApp() : CGameApp("AppBaseTest", 21325, 3, 1) {}
    std::vector<DWORD> m_pauses;

protected:
    void PauseBeforeGivingUp(DWORD milliseconds) override { m_pauses.push_back(milliseconds); }
};

// A folder under the test program's folder, named after the running test,
// emptied first and removed at the end.
class CTestFolder
{
public:
    CTestFolder();
    ~CTestFolder();
    // The folder with a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

// Runs this thread's messages until done() holds or timeoutMs passes;
// whether it holds.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// A hidden top-level window of the test thread that records what it gets.
class CRecordingWindow : public CWnd
{
public:
    struct Received
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<BYTE> data;     // a WM_COPYDATA's bytes
        ULONG_PTR type;             // a WM_COPYDATA's dwData
    };

    BOOL Make();
    // Messages to record besides WM_COPYDATA; the window answers them with m_lAnswer.
    std::vector<UINT> m_recorded;
    std::vector<Received> m_received;
    LRESULT m_lAnswer = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A 24-bit bitmap file of one colour.
std::string SolidBitmapFile(int width, int height, COLORREF colour);
