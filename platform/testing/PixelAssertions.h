/*
 * Compares one canvas pixel with an expected colour for GoogleTest and shows both in hex on a
 * mismatch.
 */
#pragma once
#include "PixelCanvas.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

inline std::string HexColour(COLORREF colour)
{
    std::ostringstream text;
    // Red is a COLORREF's low byte, so the digits read blue, green, red: RGB(255, 0, 0) gives
    // 0x0000ff.
    text << "0x" << std::hex << std::setw(6) << std::setfill('0') << colour;
    return text.str();
}

// EXPECT_TRUE(PixelIs(canvas, x, y, colour)) names the pixel and both colours when it fails.
inline ::testing::AssertionResult PixelIs(const CPixelCanvas& canvas, int x, int y, COLORREF expected)
{
    COLORREF actual = canvas.At(x, y);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected " << HexColour(expected)
                                         << ", actual " << HexColour(actual);
}
