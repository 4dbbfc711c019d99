// The main frame on a screen of a given size (an Xvfb display of the test's
// own): the panes' sizes, the board's place, and the screen itself read back
// from the display's framebuffer at known points.
#include "MainFrameTestSupport.h"

#include "AdvertView.h"
#include "FrameworkMessages.h"
#include "OperateView.h"
#include "PlayerView.h"
#include "TableView.h"

#include <Sheen.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// What the layout of each screen gives: the table column, the advert and player rows.
#if EXPECTED_SCREEN_HEIGHT == 768
const int TABLE_WIDTH = 788;
const int ADVERT_HEIGHT = 128;
const int PLAYER_HEIGHT = 128;
const int BOARD_Y_IN_900x750 = 21;
const bool RIGHT_COLUMN_SHOWN = true;
#elif EXPECTED_SCREEN_HEIGHT == 600
const int TABLE_WIDTH = 800;
const int ADVERT_HEIGHT = 100;
const int PLAYER_HEIGHT = 85;
const int BOARD_Y_IN_900x750 = 1;
// The table pane asks for 800 of a screen 800 wide: no room is left for the right column.
const bool RIGHT_COLUMN_SHOWN = false;
#endif

// The X display's screen as Xvfb keeps it in its framebuffer file (XWD:
// a big-endian header, a colour map, then the rows of 32-bit pixels).
class CScreenFile
{
public:
    bool Read()
    {
        const char* path = std::getenv("RUVO_TEST_FRAMEBUFFER");
        if (!path)
            return false;
        std::FILE* file = std::fopen(path, "rb");
        if (!file)
            return false;
        m_bytes.clear();
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            m_bytes.insert(m_bytes.end(), chunk, chunk + got);
        std::fclose(file);
        if (m_bytes.size() < 100)
            return false;
        const size_t headerSize = Word(0);
        m_width = static_cast<int>(Word(4 * 4));
        m_height = static_cast<int>(Word(5 * 4));
        m_bitsPerPixel = static_cast<int>(Word(11 * 4));
        m_bytesPerLine = Word(12 * 4);
        m_lsbFirst = Word(7 * 4) == 0;
        m_pixels = headerSize + Word(19 * 4) * 12;
        return m_bitsPerPixel == 32 && m_pixels + m_bytesPerLine * m_height <= m_bytes.size();
    }
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return CLR_INVALID;
        const BYTE* p = &m_bytes[m_pixels + static_cast<size_t>(y) * m_bytesPerLine + static_cast<size_t>(x) * 4];
        // 0x00RRGGBB in the server's byte order.
        return m_lsbFirst ? RGB(p[2], p[1], p[0]) : RGB(p[1], p[2], p[3]);
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    size_t Word(size_t offset) const
    {
        return (static_cast<size_t>(m_bytes[offset]) << 24) | (m_bytes[offset + 1] << 16) | (m_bytes[offset + 2] << 8) |
               m_bytes[offset + 3];
    }
    std::vector<BYTE> m_bytes;
    int m_width = 0, m_height = 0, m_bitsPerPixel = 0;
    size_t m_bytesPerLine = 0, m_pixels = 0;
    bool m_lsbFirst = true;
};

COLORREF BitmapPixel(HBITMAP bitmap, int x, int y, int* width = nullptr, int* height = nullptr)
{
    BITMAP info = {};
    if (!bitmap || !::GetObjectA(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return CLR_INVALID;
    if (width)
        *width = info.bmWidth;
    if (height)
        *height = info.bmHeight;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    COLORREF colour = ::GetPixel(dc, x % info.bmWidth, y % info.bmHeight);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return colour;
}

POINT ClientToScreenPoint(HWND window, int x, int y)
{
    POINT point = {x, y};
    ::ClientToScreen(window, &point);
    return point;
}

class MainFrameScreenTest : public ::testing::Test, public MainFrameFixture
{
protected:
    void SetUp() override
    {
        ::LoadLibraryA("riched20.dll");
        SitDown(0);
        UseInstalledSkin("skin1");
        ASSERT_TRUE(MakeFrame());
    }

    // Waits until the screen shows colour at (x, y), the drawing having reached the X server.
    ::testing::AssertionResult ScreenShows(int x, int y, COLORREF colour)
    {
        CScreenFile screen;
        COLORREF seen = CLR_INVALID;
        PumpFor([&] {
            if (!screen.Read())
                return false;
            seen = screen.At(x, y);
            return seen == colour;
        }, 5000);
        if (seen == colour)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") the screen shows 0x" << std::hex << seen
                                             << ", not 0x" << colour;
    }
};
}

TEST_F(MainFrameScreenTest, TheScreenIsTheDisplaysOwn)
{
    EXPECT_EQ(EXPECTED_SCREEN_WIDTH, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(EXPECTED_SCREEN_HEIGHT, ::GetSystemMetrics(SM_CYSCREEN));
    CScreenFile screen;
    ASSERT_TRUE(screen.Read()) << "the display's framebuffer";
    EXPECT_EQ(EXPECTED_SCREEN_WIDTH, screen.Width());
    EXPECT_EQ(EXPECTED_SCREEN_HEIGHT, screen.Height());
}

TEST_F(MainFrameScreenTest, ThePanesStartAtTheirSizes)
{
    int current = 0, minimum = 0;
    m_pFrame->GetOuterSplitter().GetColumnInfo(0, current, minimum);
    CRect splitter;
    m_pFrame->GetOuterSplitter().GetClientRect(&splitter);
    int right = 0;
    m_pFrame->GetOuterSplitter().GetColumnInfo(1, right, minimum);
    const int tableColumn = current;
    if (RIGHT_COLUMN_SHOWN)
    {
        EXPECT_EQ(TABLE_WIDTH, current) << "the table pane's column";
        EXPECT_GT(right, 0);
    }
    else
    {
        EXPECT_EQ(0, right) << "the right column is squeezed out";
        EXPECT_GE(current, splitter.Width() - 8) << "the table pane takes all there is";
        EXPECT_LE(current, TABLE_WIDTH);
    }
    const int heights[3] = {65, ADVERT_HEIGHT, PLAYER_HEIGHT};
    const char* names[3] = {"operate", "advert", "player"};
    for (int row = 0; row < 3; ++row)
    {
        m_pFrame->GetInnerSplitter().GetRowInfo(row, current, minimum);
        EXPECT_EQ(heights[row], current) << names[row] << " pane";
    }
    m_pFrame->GetInnerSplitter().GetRowInfo(3, current, minimum);
    EXPECT_GT(current, 0) << "the chat pane takes the rest";

    // The panes' own windows reach a pixel beyond the place the splitter gives them.
    CRect client;
    m_pFrame->GetPlayers()->GetClientRect(&client);
    EXPECT_EQ(PLAYER_HEIGHT + 2, client.Height());
    m_pFrame->GetGameTable()->GetClientRect(&client);
    EXPECT_EQ(tableColumn + 2, client.Width());
}

TEST_F(MainFrameScreenTest, TheBoardWindowIsCentredAndHigherOnASmallScreen)
{
    CTableView* table = m_pFrame->GetGameTable();
    table->SendMessage(WM_GAME_REFRESH, 0, 0);
    HWND board = table->GetEngine().GetBoardWindow();
    ASSERT_NE(nullptr, board);
    table->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 750));
    CRect rect;
    ::GetWindowRect(board, &rect);
    ::MapWindowPoints(nullptr, table->GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(65, rect.left);
    EXPECT_EQ(BOARD_Y_IN_900x750, rect.top);
    EXPECT_EQ(770, rect.Width());
    EXPECT_EQ(708, rect.Height());
}

TEST_F(MainFrameScreenTest, TheWholeWindowShowsTheSkinAtKnownPoints)
{
    m_pFrame->SendMessage(WM_GAME_REFRESH, 0, 0);
    ::RedrawWindow(m_pFrame->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpWaiting();

    // The dialog bar: dark green.
    CRect bar;
    m_pFrame->GetMainDialogBar().GetWindowRect(&bar);
    ASSERT_GT(bar.Height(), 4);
    EXPECT_TRUE(ScreenShows(bar.left + 40, bar.top + 2, RGB(0, 64, 0)));

    // The table pane's cloth, tiled from the pane's corner, left of the board.
    HWND table = m_pFrame->GetGameTable()->GetSafeHwnd();
    HBITMAP cloth = ::skinppGetBitmapRes("TableCloth");
    ASSERT_NE(nullptr, cloth);
    for (POINT at : {POINT{3, 3}, POINT{7, 300}})
    {
        POINT screen = ClientToScreenPoint(table, at.x, at.y);
        EXPECT_TRUE(ScreenShows(screen.x, screen.y, BitmapPixel(cloth, at.x, at.y))) << "cloth";
    }

    // The board window stands over the cloth: its middle is not the cloth.
    HWND board = m_pFrame->GetGameTable()->GetEngine().GetBoardWindow();
    ASSERT_NE(nullptr, board);
    CRect boardRect;
    ::GetWindowRect(board, &boardRect);
    CScreenFile screen;
    ASSERT_TRUE(screen.Read());
    POINT boardMiddle = {boardRect.left + boardRect.Width() / 2, boardRect.top + boardRect.Height() / 2};
    POINT inTable = boardMiddle;
    ::ScreenToClient(table, &inTable);
    EXPECT_NE(BitmapPixel(cloth, inTable.x, inTable.y), screen.At(boardMiddle.x, boardMiddle.y)) << "the board";

    // The operate strip's background, and its corner picture 5 pixels in from the right.
    if (!RIGHT_COLUMN_SHOWN)
        return;
    HWND operate = m_pFrame->GetOperate()->GetSafeHwnd();
    HBITMAP operateBk = ::skinppGetBitmapRes("OperateBK");
    ASSERT_NE(nullptr, operateBk);
    POINT strip = ClientToScreenPoint(operate, 2, 2);
    EXPECT_TRUE(ScreenShows(strip.x, strip.y, BitmapPixel(operateBk, 2, 2))) << "operate background";
    HBITMAP corner = ::skinppGetBitmapRes("CornerRightTop");
    int cornerWidth = 0, cornerHeight = 0;
    BitmapPixel(corner, 0, 0, &cornerWidth, &cornerHeight);
    CRect operateClient;
    ::GetClientRect(operate, &operateClient);
    // A point of the corner that is not its colour key.
    for (int y = 0; y < cornerHeight; ++y)
    {
        COLORREF own = BitmapPixel(corner, cornerWidth - 1, y);
        if (own == RGB(255, 0, 255))
            continue;
        POINT at = ClientToScreenPoint(operate, operateClient.right - 5 - 1, y);
        EXPECT_TRUE(ScreenShows(at.x, at.y, own)) << "corner";
        break;
    }

    // The outer splitter's bar: the header bitmap at its top.
    HBITMAP header = ::skinppGetBitmapRes("SplitterVerBKHeader");
    ASSERT_NE(nullptr, header);
    int columnWidth = 0, minimum = 0;
    m_pFrame->GetOuterSplitter().GetColumnInfo(0, columnWidth, minimum);
    POINT barTop = ClientToScreenPoint(m_pFrame->GetOuterSplitter().GetSafeHwnd(), 1 + columnWidth + 1, 1 + 3);
    EXPECT_TRUE(ScreenShows(barTop.x, barTop.y, BitmapPixel(header, 1, 3))) << "splitter header";

}
