/*
 * Gives the application base's tests a folder on disk, a message loop with a time limit, a window
 * that keeps what it is sent, and bitmap files built in memory. CTestFolder takes its name from
 * the running test, so it has to be constructed inside one; it clears and creates the folder then
 * and deletes it in its destructor. PumpUntil dispatches the thread's messages between checks of
 * its condition, which is how messages posted to a CRecordingWindow reach m_received.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
std::string ProgramPath()
{
    char exe[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return std::string(exe, length);
}

std::string ProgramFolder()
{
    std::string folder = ProgramPath();
    return folder.erase(folder.find_last_of('\\') + 1);
}

// The program's file name without its folder and extension.
std::string ProgramName()
{
    std::string name = ProgramPath();
    name.erase(0, name.find_last_of('\\') + 1);
    // "AppTests.exe" gives "AppTests"; a name without a dot is kept whole, as npos takes the rest.
    return name.substr(0, name.find_last_of('.'));
}

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = found.cFileName;
            // These two entries lead back to this folder and its parent, so recursing into them
            // would never end or delete too much.
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// Appends the low bytes of value, lowest first: 54 in four bytes becomes 36 00 00 00 in hex. The
// size must not exceed 4, the width of value.
void PutWord(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}
}

CTestFolder::CTestFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two runs of one test apart. Programs that share a
    // folder but each run on a wine server of its own can get the same id,
    // so the program's name is part of it too.
    std::string name = std::string(test->test_suite_name()) + "_" + test->name() + "_" + ProgramName() + "_" +
                       std::to_string(GetCurrentProcessId());
    std::string root = ProgramFolder() + name;
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    m_path = root + "\\";
}

CTestFolder::~CTestFolder()
{
    // RemoveTree adds its own backslash, so the trailing one is cut off.
    RemoveTree(m_path.substr(0, m_path.size() - 1));
}

void CTestFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::ofstream file(File(name), std::ios::binary);
    file << bytes;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done())
    {
        // The unsigned difference holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Sleeps until input arrives but at most 10 ms, so a condition that changes without a
        // message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

BOOL CRecordingWindow::Make()
{
    return CreateEx(0, AfxRegisterWndClass(0), "recording", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
}

LRESULT CRecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Received received = {message, wParam, lParam, {}, copy->dwData};
        const BYTE* bytes = static_cast<const BYTE*>(copy->lpData);
        // The sender's buffer is valid only during this call, so the bytes are copied; the
        // recorded lParam must not be followed later.
        received.data.assign(bytes, bytes + copy->cbData);
        m_received.push_back(received);
        return TRUE;
    }
    for (UINT recorded : m_recorded)
    {
        if (recorded == message)
        {
            m_received.push_back({message, wParam, lParam, {}, 0});
            return m_lAnswer;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

std::string SolidBitmapFile(int width, int height, COLORREF colour)
{
    // Bitmap rows are padded to a multiple of four bytes: a width of 10 needs 30 and gets 32.
    int rowSize = (width * 3 + 3) & ~3;
    std::string bytes = "BM";
    // The pixels start at 54, after a 14-byte file header and a 40-byte info header.
    PutWord(bytes, 54 + rowSize * height, 4);
    PutWord(bytes, 0, 4);
    PutWord(bytes, 54, 4);
    PutWord(bytes, 40, 4);
    PutWord(bytes, static_cast<uint32_t>(width), 4);
    PutWord(bytes, static_cast<uint32_t>(height), 4);
    PutWord(bytes, 1, 2);
    PutWord(bytes, 24, 2);
    PutWord(bytes, 0, 4);
    PutWord(bytes, rowSize * height, 4);
    PutWord(bytes, 2835, 4);
    PutWord(bytes, 2835, 4);
    PutWord(bytes, 0, 4);
    PutWord(bytes, 0, 4);
    for (int y = 0; y < height; ++y)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
        {
            // A 24-bit bitmap stores blue, green, red.
            row += static_cast<char>(GetBValue(colour));
            row += static_cast<char>(GetGValue(colour));
            row += static_cast<char>(GetRValue(colour));
        }
        row.resize(rowSize, '\0');
        bytes += row;
    }
    return bytes;
}
