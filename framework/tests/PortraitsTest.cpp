/*
 * Checks how portraits of seated players become two parallel image lists, one with large and one
 * with small pictures. The fixture writes one red bitmap file for portrait 3 and makes a green
 * fallback icon, while TwoPlayers supplies records with portraits 3 and 9, so seat 0 has a file
 * and seat 1 has none. Each test fills the lists through LoadPortraits, some add more with
 * AddPortrait, and the pixels drawn afterwards tell the source: red for the file, green for the
 * fallback.
 */
#include "Portraits.h"

#include <PixelCanvas.h>

#include "TableRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const int SIZE = 32;
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF GREEN = RGB(0, 255, 0);
const COLORREF TEAL = RGB(0, 128, 128);
const int32_t LOCAL_USER = 1001;

// The result keeps its trailing backslash, so a name can be appended directly. If the path held no
// backslash, npos + 1 would wrap to 0 and the result would be empty.
std::string ProgramFolder()
{
    char exe[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe, length);
    return folder.erase(folder.find_last_of('\\') + 1);
}

// The vector is not grown, so four bytes must exist at offset. Copying with memcpy works at any
// alignment.
void PutInt32(std::vector<BYTE>& bytes, size_t offset, int32_t value)
{
    std::memcpy(&bytes[offset], &value, sizeof(value));
}

// Two seated players: seat 0 with portrait 3, seat 1 with portrait 9.
CTableRecords TwoPlayers()
{
    // The buffer starts out zeroed and has room for exactly two records, so every field not
    // written below is 0.
    std::vector<BYTE> data(TABLE_RECORDS_OFFSET + 2 * sizeof(UserRecord));
    PutInt32(data, TABLE_INFO_OFFSET + offsetof(TableInfo, seatedCount), 2);
    const int32_t portraits[] = {3, 9};
    for (int seat = 0; seat < 2; ++seat)
    {
        size_t record = TABLE_RECORDS_OFFSET + seat * sizeof(UserRecord);
        PutInt32(data, record + offsetof(UserRecord, userId), LOCAL_USER + seat);
        PutInt32(data, record + offsetof(UserRecord, portrait), portraits[seat]);
        PutInt32(data, record + offsetof(UserRecord, seat), seat);
    }
    CTableRecords records;
    // EXPECT is used because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(records.SetTableEntryData(data.data(), static_cast<int>(data.size()), LOCAL_USER, 0, FALSE));
    return records;
}

template <typename T>
void Append(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A red 32 x 32 24-bit bitmap file whose top-left pixel has the mask colour.
void WritePortrait(const std::string& path)
{
    // A row takes 32 * 3 = 96 bytes, already a multiple of 4, so no padding is needed and the
    // pixels take 3072 bytes.
    const DWORD pixelBytes = SIZE * SIZE * 3;
    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    fileHeader.bfSize = fileHeader.bfOffBits + pixelBytes;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = SIZE;
    info.biHeight = SIZE;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes;
    Append(bytes, fileHeader);
    Append(bytes, info);
    // Rows run bottom-up, pixels are blue, green, red.
    for (int row = SIZE - 1; row >= 0; --row)
        for (int x = 0; x < SIZE; ++x)
        {
            // Row 0 is the top row and is written last, so the teal pixel is the first one of the
            // file's last row.
            COLORREF colour = row == 0 && x == 0 ? TEAL : RED;
            const BYTE pixel[] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
            bytes.append(reinterpret_cast<const char*>(pixel), sizeof(pixel));
        }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test loads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A green 32 x 32 icon without transparent pixels; the caller destroys it.
HICON GreenIcon()
{
    std::vector<DWORD> green(SIZE * SIZE, 0x00FF00);
    // The mask has one bit per pixel, 128 bytes in all, and a 0 bit makes the pixel opaque.
    std::vector<BYTE> opaque(SIZE * SIZE / 8, 0);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(SIZE, SIZE, 1, 32, green.data());
    info.hbmMask = CreateBitmap(SIZE, SIZE, 1, 1, opaque.data());
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals are still ours to delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

class PortraitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test: the tests of this program run at the same time.
        m_folder = ProgramFolder() + "PortraitsTest_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        CreateDirectoryA(m_folder.c_str(), nullptr);
        WritePortrait(m_folder + "3_0.bmp");
        m_fallback = GreenIcon();
        ASSERT_NE(nullptr, m_fallback);
    }

    void TearDown() override
    {
        DestroyIcon(m_fallback);
        // The file goes first, because RemoveDirectory removes only an empty folder.
        DeleteFileA((m_folder + "3_0.bmp").c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    // The pixel at (x, y) of image index drawn on white.
    static COLORREF DrawnPixel(CImageList& list, int size, int index, int x, int y)
    {
        CPixelCanvas canvas(size, size);
        // Transparent pixels leave this white showing, which is how the mask test recognises them.
        canvas.Fill(RGB(255, 255, 255));
        EXPECT_TRUE(canvas.IsReady());
        EXPECT_TRUE(list.Draw(canvas.Dc(), index, POINT{0, 0}, ILD_NORMAL));
        return canvas.At(x, y);
    }

    std::string m_folder;
    HICON m_fallback = nullptr;
    CImageList m_large;
    CImageList m_small;
};

TEST_F(PortraitsTest, EachSeatGetsItsPortraitOrTheFallback)
{
    LoadPortraits(TwoPlayers(), m_folder.c_str(), m_large, m_small, m_fallback);
    ASSERT_EQ(2, m_large.GetImageCount());
    ASSERT_EQ(2, m_small.GetImageCount());
    // The centre is sampled because the top-left pixel of the portrait is transparent.
    EXPECT_EQ(RED, DrawnPixel(m_large, 32, 0, 16, 16));
    EXPECT_EQ(GREEN, DrawnPixel(m_large, 32, 1, 16, 16));
    EXPECT_EQ(RED, DrawnPixel(m_small, 16, 0, 8, 8));
    EXPECT_EQ(GREEN, DrawnPixel(m_small, 16, 1, 8, 8));
}

TEST_F(PortraitsTest, MaskColourOfThePortraitIsTransparent)
{
    LoadPortraits(TwoPlayers(), m_folder.c_str(), m_large, m_small, m_fallback);
    EXPECT_EQ(WHITE, DrawnPixel(m_large, 32, 0, 0, 0));
    // The neighbour of the masked pixel is still red, so only the pixel with the mask colour
    // became transparent.
    EXPECT_EQ(RED, DrawnPixel(m_large, 32, 0, 1, 0));
}

TEST_F(PortraitsTest, LoadingAgainReplacesTheImages)
{
    CTableRecords records = TwoPlayers();
    LoadPortraits(records, m_folder.c_str(), m_large, m_small, m_fallback);
    // Appending instead of replacing would give 4 images in each list.
    LoadPortraits(records, m_folder.c_str(), m_large, m_small, m_fallback);
    EXPECT_EQ(2, m_large.GetImageCount());
    EXPECT_EQ(2, m_small.GetImageCount());
}

TEST_F(PortraitsTest, SeatsKeepTheirIndexesWithoutAFallback)
{
    LoadPortraits(TwoPlayers(), m_folder.c_str(), m_large, m_small, nullptr);
    ASSERT_EQ(2, m_large.GetImageCount());
    ASSERT_EQ(2, m_small.GetImageCount());
    EXPECT_EQ(RED, DrawnPixel(m_large, 32, 0, 16, 16));
    // Seat 1 has neither file nor fallback but still takes up index 1, so later seats would not
    // shift. What is drawn there is left open, except that it is not the red of seat 0.
    EXPECT_NE(RED, DrawnPixel(m_large, 32, 1, 16, 16));
}

TEST_F(PortraitsTest, AnAddedPortraitFollowsTheSeatsInBothLists)
{
    LoadPortraits(TwoPlayers(), m_folder.c_str(), m_large, m_small, m_fallback);
    // The result is the new image's index: the seats hold 0 and 1, so the first addition gets 2
    // and the next one 3.
    EXPECT_EQ(2, AddPortrait(m_folder.c_str(), 3, m_large, m_small, m_fallback));
    EXPECT_EQ(3, AddPortrait(m_folder.c_str(), 42, m_large, m_small, m_fallback)) << "no file: the fallback";
    ASSERT_EQ(4, m_large.GetImageCount());
    ASSERT_EQ(4, m_small.GetImageCount());
    EXPECT_EQ(RED, DrawnPixel(m_large, 32, 2, 16, 16));
    EXPECT_EQ(RED, DrawnPixel(m_small, 16, 2, 8, 8));
    EXPECT_EQ(GREEN, DrawnPixel(m_large, 32, 3, 16, 16));
    EXPECT_EQ(GREEN, DrawnPixel(m_small, 16, 3, 8, 8));

    // Lists out of step, or a portrait that gives no image, add nothing.
    m_small.Remove(3);
    // The small list now has 3 images and the large one 4, so one index could not serve both; the
    // large list must stay as it was.
    EXPECT_EQ(-1, AddPortrait(m_folder.c_str(), 3, m_large, m_small, m_fallback));
    EXPECT_EQ(4, m_large.GetImageCount());
    m_large.Remove(3);
    // Both lists are back at 3 images, so this failure comes from the missing file together with
    // the null fallback.
    EXPECT_EQ(-1, AddPortrait(m_folder.c_str(), 42, m_large, m_small, nullptr));
    EXPECT_EQ(3, m_large.GetImageCount());
    EXPECT_EQ(3, m_small.GetImageCount());
}
}
