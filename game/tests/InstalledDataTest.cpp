// The pictures and sounds the build puts into the program folder's data
// folder, read where they are installed: every file the board, its dialogs
// and the sound manager load by name is there, decodes through the graphics
// library with the sizes and frames the game cuts it by, and draws the way
// the game draws it (colour key, per-pixel alpha, clip rectangles).
// The test helpers bring the Windows headers in the order sockets need.
#include "PixelCanvas.h"
#include "PixelAssertions.h"

#include "SoundManager.h"

#include <WispUI.h>

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
using wisp_ui::ImageDrawParams;
using wisp_ui::IWispImage;

// Checks the installed pictures pixel by pixel and the installed sounds by their format. Picture
// tests share a fixture that takes the graphics factory before each test and calls ReleaseAll
// after it, so no image pointer outlives its test. A pixel is judged either straight from the
// decoded picture through PixelAt, or by drawing on a marker-coloured canvas and seeing where the
// marker survives. Most expectations sit in tables that one test loops over, skipping a file that
// fails to load. The sound tests need no fixture: they read the RIFF chunks themselves or let the
// sound manager load the files.
const COLORREF KEY = RGB(255, 255, 255);
// Comparisons with this colour are exact: a blended pixel that changes it even slightly counts as
// covered, and a picture pixel that is itself pure magenta would count as open.
const COLORREF MARKER = RGB(255, 0, 255);  // what a canvas shows where a picture leaves it alone
const int CELL = 58;
const int SMALL_CELL = 21;
const SIZE BOARD_WINDOW = {770, 708};
// Right and bottom are exclusive. The band is 406 by 464 pixels, which is 7 columns by 8 rows of
// 58-pixel cells.
const RECT BAND = {270, 156, 676, 620};   // the own board's visible rows, in the board window
// Top-left corner of the frame picture in the board window, 6 pixels left of the band and 8 above
// it.
const POINT FRAME_AT = {264, 148};

// The folder comes from the build as a macro and must end with a separator, because callers append
// names to it directly.
std::string InstalledProgramFolder()
{
    std::string folder = RUVO_PROGRAM_FOLDER;
    for (char& ch : folder)
    {
        if (ch == '/')
            ch = '\\';
    }
    return folder;
}

std::string DataFile(const std::string& name)
{
    return InstalledProgramFolder() + "data\\" + name;
}

// The alpha channel is the top byte of a 32-bit pixel: 0x80402010 gives 0x80, that is 128.
DWORD Alpha(DWORD pixel)
{
    return pixel >> 24;
}

class InstalledDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests use the factory
        // without checking it again.
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
    }
    void TearDown() override { m_factory->ReleaseAll(); }

    // The file loaded the way the board loads it; null (and a failure) when it does not load.
    IWispImage* Load(const std::string& name)
    {
        IWispImage* image = m_factory->CreateImage();
        if (!image || !image->LoadFile(DataFile(name).c_str()))
        {
            // This failure is not fatal: the caller gets null and can go on to the next file, so
            // one run reports each file that does not load.
            ADD_FAILURE() << name << " does not load from " << DataFile(name);
            return nullptr;
        }
        return image;
    }

    // A picture pixel by top-down position.
    static DWORD PixelAt(IWispImage* image, int x, int y) { return image->GetPixel(x, image->GetHeight() - 1 - y); }

    // The image drawn at (x, y) onto a canvas of the marker colour, as the game's mark-up draws it.
    static void DrawOnMarker(CPixelCanvas& canvas, IWispImage* image, int x, int y, const ImageDrawParams* params)
    {
        // Refilling the canvas before each drawing keeps an earlier frame from showing through and
        // being taken for this one.
        canvas.Fill(MARKER);
        image->Draw(canvas.Dc(), x, y, params);
        // GDI may still hold the drawing in its batch, so it is flushed before the caller reads
        // pixels back.
        GdiFlush();
    }

    static ImageDrawParams Keyed()
    {
        // The zeroed structure leaves the fields that the flag does not concern at a defined
        // value.
        ImageDrawParams params = {};
        params.flags = wisp_ui::DRAW_COLORKEY;
        params.colorKey = KEY;
        return params;
    }

    // The callers give the rectangle in picture coordinates, right and bottom exclusive, and
    // expect the cut part to land at the drawing position. Tile kind 2 asks for left 118 and right
    // 177, and its first column is then read at canvas x 0.
    static ImageDrawParams Clipped(int left, int top, int right, int bottom)
    {
        ImageDrawParams params = {};
        params.flags = wisp_ui::DRAW_CLIP;
        params.clip = RECT{left, top, right, bottom};
        return params;
    }

    wisp_ui::IWispUI* m_factory = nullptr;
};

// Sizes are in pixels and compared exactly, unlike the minimum sizes that the flip test accepts.
struct PictureSize
{
    const char* file;
    int width;
    int height;
};

// Sizes the board, its dialogs and their placements fix.
const PictureSize kFixedSizes[] = {
    {"back.png", CELL, CELL},          {"sback.png", SMALL_CELL, SMALL_CELL},
    {"chessfg.png", 4 * 59, CELL},      {"reverse.gif", CELL, CELL},
    {"cyclone.gif", CELL, CELL},       {"over.gif", CELL, CELL},
    {"bomb.gif", CELL, CELL},          {"overframe.png", CELL, CELL},
    {"bg.png", 770, 708},              {"hpro.png", 16, 336},
    {"sready.png", 88, 49},            {"gameover.png", 249, 199},
    {"sgameover.png", 135, 64},        {"order.png", 3 * 48, 31},
    {"startdlg.png", 249, 198},        {"addrowdlg.PNG", 80, 37},
    {"resultdlg0.png", 436, 324},      {"resultdlg1.png", 436, 324},
};

// The products in the table are strips of frames: chessfg.png must be 236 by 58 for four 59-pixel
// slots, order.png 144 by 31 for three medals.
TEST_F(InstalledDataTest, PicturesWithAFixedPlaceHaveTheirSize)
{
    for (const PictureSize& expected : kFixedSizes)
    {
        IWispImage* image = Load(expected.file);
        if (!image)
            continue;
        EXPECT_EQ(expected.width, image->GetWidth()) << expected.file;
        EXPECT_EQ(expected.height, image->GetHeight()) << expected.file;
    }
}

TEST_F(InstalledDataTest, TheTimeBarGrowsFromItsFirstColumnsToItsFullLength)
{
    for (const char* name : {"progress.png", "redpro.png"})
    {
        IWispImage* bar = Load(name);
        if (!bar)
            continue;
        EXPECT_EQ(292, bar->GetWidth()) << name;
        EXPECT_EQ(18, bar->GetHeight()) << name << ": the bar starts 18 high and keeps its height";
        // The bar's zoom stretches its first five columns over the whole length.
        for (int y = 0; y < bar->GetHeight(); ++y)
        {
            // Columns 1 to 4 must repeat column 0 row by row; otherwise stretching them would
            // spread a visible pattern along the bar.
            for (int x = 1; x < 5; ++x)
                EXPECT_EQ(PixelAt(bar, 0, y), PixelAt(bar, x, y)) << name << " (" << x << ", " << y << ")";
        }
    }
    IWispImage* normal = Load("progress.png");
    IWispImage* danger = Load("redpro.png");
    if (normal && danger)
    {
        // Row 9 is the middle of the 18-pixel height, away from any border at the top or bottom.
        EXPECT_NE(PixelAt(normal, 0, 9), PixelAt(danger, 0, 9)) << "danger shows another colour";
    }
}

TEST_F(InstalledDataTest, TheFrameHoldsTheVisibleRowsAndTheBackgroundLeavesOnlyThemOpen)
{
    IWispImage* frame = Load("yellow.png");
    IWispImage* background = Load("bg.png");
    ASSERT_TRUE(frame && background);
    // With its corner at (264, 148) the frame must be at least 412 pixels wide and 472 high to
    // reach the band's right and bottom edges.
    EXPECT_GE(FRAME_AT.x + frame->GetWidth(), BAND.right);
    EXPECT_GE(FRAME_AT.y + frame->GetHeight(), BAND.bottom);
    EXPECT_TRUE(background->IsPremultiplied()) << "the background is drawn with per-pixel alpha";

    // Drawn over the board as the game stacks them: every visible row shows
    // what lies under the background, every tile outside them is covered.
    CPixelCanvas canvas(BOARD_WINDOW.cx, BOARD_WINDOW.cy);
    ASSERT_TRUE(canvas.IsReady());
    // Only the background is on the canvas here, so a surviving marker pixel is one it leaves
    // fully open.
    DrawOnMarker(canvas, background, 0, 0, nullptr);
    int open = 0;
    int coveredOutside = 0;
    int outside = 0;
    for (int y = 0; y < BOARD_WINDOW.cy; ++y)
    {
        // The scan covers the full window height but only the band's columns, so the outside count
        // holds just the rows above and below the band. The points checked after the loop stand
        // for the columns beside it.
        for (int x = BAND.left; x < BAND.right; ++x)
        {
            bool inBand = y >= BAND.top && y < BAND.bottom;
            bool shows = canvas.At(x, y) == MARKER;
            // The bool adds 0 or 1, so this counts open pixels.
            if (inBand)
                open += shows;
            else
            {
                ++outside;
                coveredOutside += !shows;
            }
        }
    }
    // The count has to be exactly 406 * 464 = 188384; a single pixel of the band touched by the
    // background fails the test.
    EXPECT_EQ((BAND.right - BAND.left) * (BAND.bottom - BAND.top), open) << "the visible rows are open";
    EXPECT_EQ(outside, coveredOutside) << "rows above and below the visible ones are covered";
    EXPECT_NE(MARKER, canvas.At(10, 10));
    EXPECT_NE(MARKER, canvas.At(BAND.left - 1, BAND.top + 100));
    // BAND.right is exclusive, so x 676 is the first column past the band, as x 269 is the last
    // one before it.
    EXPECT_NE(MARKER, canvas.At(BAND.right, BAND.top + 100));

    // The frame under it fills the open rows.
    DrawOnMarker(canvas, frame, FRAME_AT.x, FRAME_AT.y, nullptr);
    // The background goes on second and without a refill, because the frame lies under it. Drawing
    // through DrawOnMarker again would wipe the frame.
    background->Draw(canvas.Dc(), 0, 0, nullptr);
    GdiFlush();
    // A step of 29 is half a cell, so each cell is sampled at its corner, at its middle and
    // halfway along its top and left edges: 14 by 16 points in all.
    for (int y = BAND.top; y < BAND.bottom; y += 29)
    {
        for (int x = BAND.left; x < BAND.right; x += 29)
            EXPECT_NE(MARKER, canvas.At(x, y)) << "(" << x << ", " << y << ")";
    }
}

TEST_F(InstalledDataTest, TilesAreRoundedAndFillTheirCell)
{
    for (const char* name : {"back.png", "sback.png"})
    {
        IWispImage* tile = Load(name);
        if (!tile)
            continue;
        // The size is taken from the picture, so the same checks serve both tiles: the middle is
        // pixel 29 of the 58-pixel tile and pixel 10 of the 21-pixel one.
        const int size = tile->GetWidth();
        EXPECT_TRUE(tile->IsPremultiplied()) << name;
        EXPECT_EQ(0u, Alpha(PixelAt(tile, 0, 0))) << name << ": the corners let the board through";
        EXPECT_LT(Alpha(PixelAt(tile, size - 1, size - 1)), 32u) << name << ": at most a trace of its shadow";
        EXPECT_EQ(255u, Alpha(PixelAt(tile, size / 2, size / 2))) << name;
    }
}

TEST_F(InstalledDataTest, EachTileFaceIsCutFromItsOwnFrameAndTheKindsLookDifferent)
{
    IWispImage* faces = Load("chessfg.png");
    ASSERT_NE(nullptr, faces);
    EXPECT_TRUE(faces->IsPremultiplied());
    // The canvas is as wide as a slot, 59 pixels, one more than the visible face, so the empty
    // last column has a place too.
    CPixelCanvas canvas(CELL + 1, CELL);
    ASSERT_TRUE(canvas.IsReady());
    std::vector<COLORREF> middles;
    for (int kind = 0; kind < 4; ++kind)
    {
        // Each face sprite clips one 59-pixel slot; its last column belongs to no face.
        for (int y = 0; y < CELL; ++y)
            EXPECT_EQ(0u, Alpha(PixelAt(faces, 59 * kind + 58, y))) << "kind " << kind << " row " << y;
        // Kind 1 takes columns 59 to 117, of which column 117 is the empty one checked above.
        ImageDrawParams clip = Clipped(59 * kind, 0, 59 * kind + 59, CELL);
        DrawOnMarker(canvas, faces, 0, 0, &clip);
        EXPECT_EQ(MARKER, canvas.At(0, 0)) << "kind " << kind << ": rounded corner";
        EXPECT_NE(MARKER, canvas.At(CELL / 2, 8)) << "kind " << kind;
        // The sample lies 8 pixels in from the left edge at half height; the pairs are compared
        // below once all four kinds are collected.
        middles.push_back(canvas.At(8, CELL / 2));
    }
    for (size_t a = 0; a < middles.size(); ++a)
    {
        for (size_t b = a + 1; b < middles.size(); ++b)
        {
            // The distance is the sum of the three channel differences, from 0 to 765. For
            // example, (200, 40, 40) against (40, 40, 200) gives 160 + 0 + 160 = 320, well over
            // the limit. The channels widen to int before subtracting, so a negative difference
            // reaches abs intact.
            int distance = abs(GetRValue(middles[a]) - GetRValue(middles[b])) +
                           abs(GetGValue(middles[a]) - GetGValue(middles[b])) +
                           abs(GetBValue(middles[a]) - GetBValue(middles[b]));
            EXPECT_GT(distance, 120) << "kinds " << a << " and " << b << ": " << HexColour(middles[a]) << " and "
                                     << HexColour(middles[b]);
        }
    }
}

// The frame count is a lower bound, so a longer animation passes. An entry that is not keyed is
// left out of the test that looks for the board around the piece.
struct Animation
{
    const char* file;
    int minFrames;
    bool keyed;  // drawn with the white colour key
};

const Animation kAnimations[] = {
    // The reverse tile's ninth frame is the one the board holds for a second.
    {"reverse.gif", 9, true},      {"cyclone.gif", 2, true},      {"over.gif", 2, true},
    {"bomb.gif", 2, false},        {"chessgo0.gif", 2, true},     {"chessgo1.gif", 2, true},
    {"chessgo2.gif", 2, true},     {"chessgo3.gif", 2, true},     {"chessreturn0.gif", 2, true},
    {"chessreturn1.gif", 2, true}, {"chessreturn2.gif", 2, true}, {"chessreturn3.gif", 2, true},
};

TEST_F(InstalledDataTest, AnimationsHaveTheirFramesAndEachFrameCanBeShown)
{
    for (const Animation& expected : kAnimations)
    {
        IWispImage* image = Load(expected.file);
        if (!image)
            continue;
        // These pictures carry no per-pixel alpha; what they leave open comes from the colour key
        // alone.
        EXPECT_FALSE(image->IsPremultiplied()) << expected.file;
        const int frames = image->GetFrameCount();
        EXPECT_GE(frames, expected.minFrames) << expected.file;
        // The loop starts at 1, so each pass really has to move the image to another frame before
        // the current one is read back.
        for (int frame = 1; frame < frames; ++frame)
        {
            image->SetFrame(frame);
            EXPECT_EQ(frame, image->GetCurrentFrame()) << expected.file;
            // A nonzero return is what counts as the delay being accepted for that frame.
            EXPECT_NE(0, image->SetFrameDelay(frame, 40)) << expected.file << " frame " << frame;
        }
    }
}

// Flips and turn-backs are drawn 4 pixels left of and 6 above their cell.
TEST_F(InstalledDataTest, FlipsHoldTheirCellWithTheShiftTheBoardPlacesThemBy)
{
    for (int kind = 0; kind < 4; ++kind)
    {
        for (const char* pattern : {"chessgo%d.gif", "chessreturn%d.gif"})
        {
            char name[32];
            // The longest result, chessreturn3.gif, takes 17 bytes with its terminator, so it fits
            // the 32-byte buffer; a longer pattern has to be checked against that size.
            wsprintfA(name, pattern, kind);
            IWispImage* flip = Load(name);
            if (!flip)
                continue;
            // Because of the shift the cell starts at (4, 6) inside the picture, so the picture
            // needs at least 62 by 64 pixels to reach the cell's far edges.
            EXPECT_GE(flip->GetWidth(), 4 + CELL) << name;
            EXPECT_GE(flip->GetHeight(), 6 + CELL) << name;
        }
    }
}

TEST_F(InstalledDataTest, KeyedPiecesShowTheBoardAroundThemInEveryFrame)
{
    // The corners are read at the picture's own width and height, so the canvas must be at least
    // as large as the largest keyed animation; the flips alone need 62 by 64.
    CPixelCanvas canvas(80, 80);
    ASSERT_TRUE(canvas.IsReady());
    const ImageDrawParams keyed = Keyed();
    for (const Animation& animation : kAnimations)
    {
        if (!animation.keyed)
            continue;
        IWispImage* image = Load(animation.file);
        if (!image)
            continue;
        const int width = image->GetWidth();
        const int height = image->GetHeight();
        for (int frame = 0; frame < image->GetFrameCount(); ++frame)
        {
            // The frame has to be chosen before drawing, since Draw is given no frame number.
            image->SetFrame(frame);
            DrawOnMarker(canvas, image, 0, 0, &keyed);
            SCOPED_TRACE(std::string(animation.file) + " frame " + std::to_string(frame));
            // All four corners must keep the marker, which shows that the surroundings are pure
            // key white; an off-white pixel there would be drawn and fail.
            EXPECT_EQ(MARKER, canvas.At(0, 0));
            EXPECT_EQ(MARKER, canvas.At(width - 1, 0));
            EXPECT_EQ(MARKER, canvas.At(0, height - 1));
            EXPECT_EQ(MARKER, canvas.At(width - 1, height - 1));
            EXPECT_NE(MARKER, canvas.At(width / 2, height / 2)) << "a piece shows in the middle";
        }
    }
}

TEST_F(InstalledDataTest, TheClearingBurstCoversItsCellInEveryFrame)
{
    IWispImage* bomb = Load("bomb.gif");
    ASSERT_NE(nullptr, bomb);
    CPixelCanvas canvas(CELL, CELL);
    ASSERT_TRUE(canvas.IsReady());
    for (int frame = 0; frame < bomb->GetFrameCount(); ++frame)
    {
        bomb->SetFrame(frame);
        // No colour key is passed, so white parts of the burst are drawn and count as covering the
        // cell.
        DrawOnMarker(canvas, bomb, 0, 0, nullptr);
        for (int y = 0; y < CELL; ++y)
        {
            // The fatal check stops at the first open pixel instead of reporting up to 3364
            // failures for one frame.
            for (int x = 0; x < CELL; ++x)
                ASSERT_NE(MARKER, canvas.At(x, y)) << "frame " << frame << " (" << x << ", " << y << ")";
        }
    }
}

TEST_F(InstalledDataTest, TheEndOfRoundFrameLeavesItsCellOpen)
{
    IWispImage* frame = Load("overframe.png");
    ASSERT_NE(nullptr, frame);
    CPixelCanvas canvas(CELL, CELL);
    ASSERT_TRUE(canvas.IsReady());
    const ImageDrawParams keyed = Keyed();
    // With the key applied, the middle may be open either through white pixels or through
    // transparent ones; both leave the marker.
    DrawOnMarker(canvas, frame, 0, 0, &keyed);
    EXPECT_EQ(MARKER, canvas.At(CELL / 2, CELL / 2));
    EXPECT_NE(MARKER, canvas.At(CELL / 2, 3)) << "the outline";
    EXPECT_NE(MARKER, canvas.At(3, CELL / 2));
}

// The frame count divides the strip's width, so it must match the number of glyphs drawn in the
// picture.
struct Strip
{
    const char* file;
    int frames;
};

// Digit strips: 0 to 9, and the sign after the 9 in the pop-up strip.
const Strip kDigitStrips[] = {{"score.png", 10}, {"smallscore.png", 10}, {"plus.png", 11}, {"num.png", 10},
                              {"num2.png", 10}};

TEST_F(InstalledDataTest, DigitStripsSplitIntoDistinctFramesOfEqualWidth)
{
    for (const Strip& strip : kDigitStrips)
    {
        IWispImage* image = Load(strip.file);
        if (!image)
            continue;
        SCOPED_TRACE(strip.file);
        EXPECT_TRUE(image->IsPremultiplied());
        // A remainder would make the frames drift off their glyphs. A strip of 11 frames that is
        // 110 wide splits into frames of 10 pixels.
        EXPECT_EQ(0, image->GetWidth() % strip.frames) << "width " << image->GetWidth();
        const int width = image->GetWidth() / strip.frames;
        const int height = image->GetHeight();
        // Whole frames are kept as pixel lists; equal ones collapse into one entry, so the final
        // size shows whether two digits look the same.
        std::set<std::vector<DWORD>> seen;
        for (int frame = 0; frame < strip.frames; ++frame)
        {
            std::vector<DWORD> pixels;
            int opaque = 0;
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    DWORD pixel = PixelAt(image, frame * width + x, y);
                    pixels.push_back(pixel);
                    opaque += Alpha(pixel) == 255;
                }
            }
            // At least a twentieth of the frame must be exceeded by fully opaque pixels: in a 10
            // by 20 frame, more than 10 of 200.
            EXPECT_GT(opaque, width * height / 20) << "frame " << frame << " shows a glyph";
            // A glyph that reached the frame's edges would be cut off there.
            for (int y = 0; y < height; ++y)
            {
                // Partly transparent edge pixels are allowed, so a soft outline may touch the
                // border while the solid glyph may not.
                EXPECT_LT(Alpha(PixelAt(image, frame * width, y)), 255u) << "frame " << frame;
                EXPECT_LT(Alpha(PixelAt(image, frame * width + width - 1, y)), 255u) << "frame " << frame;
            }
            seen.insert(pixels);
        }
        EXPECT_EQ(static_cast<size_t>(strip.frames), seen.size()) << "no two frames alike";
    }
}

TEST_F(InstalledDataTest, NumbersFitWhereTheBoardCentresThem)
{
    // The countdown shows 100 (three digits) centred on x 739, the rows added
    // up to two digits centred on x 740; both stay inside the board window.
    IWispImage* countdown = Load("num2.png");
    IWispImage* rows = Load("num.png");
    ASSERT_TRUE(countdown && rows);
    // Half of the three-digit width is added to the centre. At 21 pixels a digit the right edge is
    // 739 + 31 = 770 and just fits; at 22 it would be 772.
    EXPECT_LE(739 + 3 * (countdown->GetWidth() / 10) / 2, BOARD_WINDOW.cx);
    // Two digits reach one digit's width past the centre, so a digit may be at most 30 pixels
    // wide.
    EXPECT_LE(740 + 2 * (rows->GetWidth() / 10) / 2, BOARD_WINDOW.cx);
    // The own progress starts at (480, 105) and has five places above the board.
    IWispImage* progress = Load("score.png");
    ASSERT_NE(nullptr, progress);
    // Starting at y 105, the digits may be at most 51 pixels high before they touch the first
    // visible row at 156.
    EXPECT_LE(105 + progress->GetHeight(), BAND.top);
    // Five places are half of the ten-digit strip, which leaves them 196 pixels up to the band's
    // right edge.
    EXPECT_LE(480 + 5 * progress->GetWidth() / 10, BAND.right);
}

TEST_F(InstalledDataTest, MedalsAreCutFromOneStripByPlace)
{
    IWispImage* medals = Load("order.png");
    ASSERT_NE(nullptr, medals);
    CPixelCanvas canvas(48, 31);
    ASSERT_TRUE(canvas.IsReady());
    std::set<COLORREF> middles;
    for (int place = 0; place < 3; ++place)
    {
        // Place 2 takes columns 96 to 143, the last third of the 144-pixel strip.
        ImageDrawParams clip = Clipped(48 * place, 0, 48 * place + 48, 31);
        DrawOnMarker(canvas, medals, 0, 0, &clip);
        EXPECT_EQ(MARKER, canvas.At(0, 0)) << "place " << place;
        EXPECT_NE(MARKER, canvas.At(24, 8)) << "place " << place;
        // The set drops repeated colours, so three entries at the end mean that the three places
        // differ at this point.
        middles.insert(canvas.At(24, 8));
    }
    EXPECT_EQ(3u, middles.size()) << "gold, silver and bronze";
}

// The point is the button's top-left corner in pixels of its dialog picture.
struct Button
{
    const char* file;
    const char* dialog;
    POINT at;
};

// Buttons are three looks side by side (normal, hover, pressed), drawn at a point of their dialog.
const Button kButtons[] = {
    {"start.png", "startdlg.png", {78, 124}},
    {"addrow.png", "addrowdlg.PNG", {0, 0}},
    {"close.png", "resultdlg0.png", {59, 257}},
    {"exit.png", "resultdlg0.png", {245, 257}},
};

TEST_F(InstalledDataTest, ButtonsHoldThreeLooksAndFitTheirDialogs)
{
    for (const Button& button : kButtons)
    {
        IWispImage* strip = Load(button.file);
        IWispImage* dialog = Load(button.dialog);
        if (!strip || !dialog)
            continue;
        SCOPED_TRACE(button.file);
        EXPECT_EQ(0, strip->GetWidth() % 3);
        const int width = strip->GetWidth() / 3;
        // Only one look is shown at a time, so a third of the strip has to fit. The start button,
        // at x 78 of a 249-pixel dialog, may be at most 171 wide.
        EXPECT_LE(button.at.x + width, dialog->GetWidth());
        EXPECT_LE(button.at.y + strip->GetHeight(), dialog->GetHeight());
        // The dialog's own picture is opaque where its button sits.
        EXPECT_EQ(255u, Alpha(PixelAt(dialog, button.at.x + width / 2, button.at.y + strip->GetHeight() / 2)));
        // The same spot, a quarter into the look, is compared between the first and second looks;
        // the pressed look is not compared.
        EXPECT_NE(PixelAt(strip, width / 4, strip->GetHeight() / 4),
                  PixelAt(strip, width + width / 4, strip->GetHeight() / 4))
            << "hovering changes the look";
    }
    IWispImage* continueButton = Load("close.png");
    ASSERT_NE(nullptr, continueButton);
    // Both buttons sit at y 257, so the first may be at most 245 - 59 = 186 pixels wide.
    EXPECT_LE(59 + continueButton->GetWidth() / 3, 245) << "continue and exit do not overlap";
}

TEST_F(InstalledDataTest, DialogsAndMarksAreShapedByTheirAlpha)
{
    for (const char* name : {"startdlg.png", "addrowdlg.PNG", "resultdlg0.png", "resultdlg1.png", "ready.png",
                             "sready.png", "gameover.png", "sgameover.png", "warn.png", "arrow.png"})
    {
        IWispImage* image = Load(name);
        if (!image)
            continue;
        EXPECT_TRUE(image->IsPremultiplied()) << name;
        // Reading the alpha straight from the picture needs no canvas: a transparent corner and an
        // opaque middle together rule out both a plain rectangle and an empty picture.
        EXPECT_EQ(0u, Alpha(PixelAt(image, 0, 0))) << name << ": rounded, not a rectangle";
        EXPECT_EQ(255u, Alpha(PixelAt(image, image->GetWidth() / 2, image->GetHeight() / 2))) << name;
    }
}

struct Mark
{
    const char* file;
    POINT at;
};

// Marks placed at a point of the board window and sized to their picture.
const Mark kMarks[] = {
    {"ready.png", {416, 289}}, {"warn.png", {239, 27}}, {"arrow.png", {220, 645}}, {"yellow.png", {264, 148}},
};

TEST_F(InstalledDataTest, MarksSizedToTheirPictureStayInsideTheBoardWindow)
{
    for (const Mark& mark : kMarks)
    {
        IWispImage* image = Load(mark.file);
        if (!image)
            continue;
        // The mark's far edge may touch the window's edge but not pass it: ready.png at (416, 289)
        // may be up to 354 wide and 419 high.
        EXPECT_LE(mark.at.x + image->GetWidth(), BOARD_WINDOW.cx) << mark.file;
        EXPECT_LE(mark.at.y + image->GetHeight(), BOARD_WINDOW.cy) << mark.file;
    }
    IWispImage* arrow = Load("arrow.png");
    ASSERT_NE(nullptr, arrow);
    // The button is 80 wide from x 248, so its middle is x 288 and the arrow may be at most 68
    // pixels wide.
    EXPECT_LE(220 + arrow->GetWidth(), 248 + 80 / 2) << "the bouncing arrow points at the add-row button";
}

// The sample table of the sound manager, and the music.
const char* const kSounds[] = {
    "start.ogg",   "ready.wav",   "over.ogg",    "win.ogg",        "fan1.ogg",     "fan2.ogg",   "turnback.ogg",
    "overani.ogg", "erase1.ogg",  "erase2.ogg",  "erase3.ogg",     "erase4.ogg",   "erase5.ogg", "warn.ogg",
    "cyclone.ogg", "addrow.ogg",  "reverse.ogg", "reverseback.ogg", "gameover.ogg", "bg.mp3",
};

// The format of a RIFF WAVE file, read with the multimedia file functions;
// false when it is no PCM WAVE with data.
bool ReadWave(const std::string& path, PCMWAVEFORMAT& format, DWORD& dataBytes)
{
    // The function takes a non-const path, hence the cast. After a successful open, the code below
    // runs down to the single close at the end.
    HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    if (!file)
        return false;
    bool ok = false;
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO chunk = {};
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
    {
        chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
        // The chunk must hold at least the 16 bytes of PCMWAVEFORMAT. A longer format chunk is
        // accepted, but only its first 16 bytes are read.
        if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && chunk.cksize >= sizeof(format) &&
            mmioRead(file, reinterpret_cast<HPSTR>(&format), sizeof(format)) == sizeof(format))
        {
            // Ascending skips whatever is left of the format chunk, so the search for the data
            // chunk starts at a chunk boundary.
            mmioAscend(file, &chunk, 0);
            chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
            if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR)
            {
                // The size comes from the chunk header; the samples themselves are not read.
                // Callers may use both outputs only when the result is true.
                dataBytes = chunk.cksize;
                ok = format.wf.wFormatTag == WAVE_FORMAT_PCM;
            }
        }
    }
    mmioClose(file, 0);
    return ok;
}

TEST(InstalledSoundsTest, EverySoundIsAPcmWaveOfSensibleLength)
{
    for (const char* name : kSounds)
    {
        SCOPED_TRACE(name);
        PCMWAVEFORMAT format = {};
        DWORD dataBytes = 0;
        // The content decides, not the extension: the files named .ogg and .mp3 must be PCM WAVE
        // as well. A failure here ends the whole test, since the later figures would mean nothing.
        ASSERT_TRUE(ReadWave(DataFile(name), format, dataBytes));
        EXPECT_EQ(1, format.wf.nChannels);
        EXPECT_EQ(16, format.wBitsPerSample);
        EXPECT_GE(format.wf.nSamplesPerSec, 11025u);
        // The header's figures must agree. At 22050 samples a second and 2 bytes a sample the rate
        // is 44100 bytes a second, and the shortest allowed sound, 0.05 seconds, is then 2205
        // bytes.
        EXPECT_EQ(format.wf.nSamplesPerSec * format.wf.nBlockAlign, format.wf.nAvgBytesPerSec);
        EXPECT_EQ(0u, dataBytes % format.wf.nBlockAlign);
        const double seconds = double(dataBytes) / format.wf.nAvgBytesPerSec;
        EXPECT_GE(seconds, 0.05);
        EXPECT_LE(seconds, 30.0);
    }
}

TEST(InstalledSoundsTest, TheSoundManagerFindsEverySampleAndTheMusic)
{
    CSoundManager manager;
    // The manager gets the path of the program file, not of the folder, and has to be given it
    // before Init loads the samples.
    manager.SetProgramPath((InstalledProgramFolder() + "Ruvo.exe").c_str());
    ASSERT_TRUE(manager.Init()) << "the audio library stand-in lies beside the test";
    // The name is used only in the failure text, so the table must keep the manager's sample
    // order, with the music last, for the right file to be named.
    for (int i = 0; i < CSoundManager::SAMPLE_COUNT; ++i)
        EXPECT_NE(0u, manager.GetSample(i)) << kSounds[i];
    std::string music = manager.BuildProgramPath("data\\bg.mp3");
    manager.PlayMusic(0, music.c_str(), TRUE, 70);
    EXPECT_NE(0u, manager.GetMusic(0)) << music;
}

TEST(InstalledSoundsTest, TheLoopedWarningJoinsWithoutAJump)
{
    HMMIO file = mmioOpenA(const_cast<char*>(DataFile("warn.ogg").c_str()), nullptr, MMIO_READ);
    ASSERT_NE(nullptr, file);
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF));
    MMCKINFO data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(MMSYSERR_NOERROR, mmioDescend(file, &data, &riff, MMIO_FINDCHUNK));
    // Two bytes make one sample. This relies on the files being 16-bit mono, which the format test
    // above checks.
    std::vector<short> samples(data.cksize / 2);
    ASSERT_EQ(static_cast<LONG>(data.cksize), mmioRead(file, reinterpret_cast<HPSTR>(samples.data()), data.cksize));
    mmioClose(file, 0);
    // An empty list has no first or last element, so this must hold before they are read.
    ASSERT_GT(samples.size(), 2u);
    // Played looped, the last sample is followed by the first.
    EXPECT_LT(abs(samples.back() - samples.front()), 1000) << samples.back() << " then " << samples.front();
}
} // namespace
