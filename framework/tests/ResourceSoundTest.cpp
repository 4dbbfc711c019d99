/*
 * Checks which sound data and flags PlaySoundResource hands to the player. Tests either install
 * RecordPlay, which stores its arguments in globals that SetUp clears, or leave the player alone
 * and only require that the call returns.
 */
#include "ResourceSound.h"

#include "FrameworkTestResource.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <cstring>

namespace
{
// These are globals because the player is a plain function without a context argument.
int g_playCount = 0;
LPCSTR g_playedSound = nullptr;
UINT g_playedFlags = 0;

BOOL WINAPI RecordPlay(LPCSTR sound, UINT flags)
{
    ++g_playCount;
    g_playedSound = sound;
    g_playedFlags = flags;
    return TRUE;
}

class ResourceSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_playCount = 0;
        g_playedSound = nullptr;
        g_playedFlags = 0;
    }
    void TearDown() override { SetSoundPlayer(nullptr); }
};

TEST_F(ResourceSoundTest, MissingSoundPlaysNothing)
{
    SetSoundPlayer(RecordPlay);
    PlaySoundResource(IDR_MISSING_SOUND);
    EXPECT_EQ(0, g_playCount);
}

TEST_F(ResourceSoundTest, MissingSoundIsHarmlessWithTheRealPlayer)
{
    PlaySoundResource(IDR_MISSING_SOUND);
}

TEST_F(ResourceSoundTest, PresentSoundPlaysFromMemoryWithoutInterrupting)
{
    SetSoundPlayer(RecordPlay);
    PlaySoundResource(IDR_TEST_SOUND);
    ASSERT_EQ(1, g_playCount);
    ASSERT_NE(nullptr, g_playedSound);
    // A wave file starts with "RIFF", a 4-byte size and then "WAVE" at offset 8, so the pointer
    // leads to the sound data itself and not to a name.
    EXPECT_EQ(0, std::memcmp(g_playedSound, "RIFF", 4));
    EXPECT_EQ(0, std::memcmp(g_playedSound + 8, "WAVE", 4));
    EXPECT_EQ(static_cast<UINT>(SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP), g_playedFlags);
}

TEST_F(ResourceSoundTest, PresentSoundIsHarmlessWithTheRealPlayer)
{
    PlaySoundResource(IDR_TEST_SOUND);
    // A null sound stops the asynchronous playback started above.
    sndPlaySoundA(nullptr, 0);
}
}
