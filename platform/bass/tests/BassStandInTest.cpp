// The audio library stand-in's own rules: its exports, output that must run
// for a channel to play, channels taken over when a sample is full, and the
// journal.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The same bit that ChannelToTakeOver tests in a sample's flags.
const DWORD OVER_POS = 0x20000;

// Names looked up in the loaded library by the export test; a new entry point is checked only once
// it is added here.
const char* const kEntryNames[] = {
    "BASS_GetVersion", "BASS_GetDeviceDescription", "BASS_Init", "BASS_Free", "BASS_Start", "BASS_Stop",
    "BASS_Pause", "BASS_SetConfig", "BASS_SampleLoad", "BASS_SampleCreate", "BASS_SampleCreateDone",
    "BASS_SampleFree", "BASS_SampleGetInfo", "BASS_SampleGetChannel", "BASS_StreamCreateFile", "BASS_StreamFree",
    "BASS_MusicLoad", "BASS_MusicFree", "BASS_MusicGetOrders", "BASS_MusicGetOrderPosition",
    "BASS_MusicSetAttribute", "BASS_MusicGetAttribute", "BASS_ChannelGetInfo", "BASS_ChannelSetAttributes",
    "BASS_ChannelGetAttributes", "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding", "BASS_ChannelGetData",
    "BASS_ChannelPlay", "BASS_ChannelPause", "BASS_ChannelStop", "BASS_ChannelIsActive", "BASS_ChannelGetLength",
    "BASS_ChannelGetPosition", "BASS_ChannelSetPosition", "BASS_ChannelSeconds2Bytes", "BASS_ChannelBytes2Seconds",
    "BASS_ChannelSetFlags",
};

// Process id and test name keep parallel runs and neighbouring tests apart. It works only while a
// test is running, as there is no current test information otherwise. GetTempPathA ends the folder
// with a backslash, so none is added.
std::string UniqueTempName(const char* suffix)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::ostringstream name;
    name << folder << "ruvo_bass_" << GetCurrentProcessId() << '_'
         << ::testing::UnitTest::GetInstance()->current_test_info()->name() << suffix;
    return name.str();
}

// Loads the library afresh for each test, with a journal and a sound file of its own.
class BassStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sound = UniqueTempName(".ogg");
        // The temporary stream closes the file at the end of the statement. Any content will do,
        // since only the file's existence is checked.
        std::ofstream(m_sound) << "not decoded";
        m_journal = UniqueTempName(".log");
        // Removes a journal left by an earlier run with the same name, so that only lines of this
        // test are compared.
        DeleteFileA(m_journal.c_str());
        SetEnvironmentVariableA("RUVO_BASS_JOURNAL", m_journal.c_str());
        m_library = LoadLibraryA("bass.dll");
        // A failure ends SetUp and skips the test body, but TearDown still runs, which is why it
        // tests m_library.
        ASSERT_NE(nullptr, m_library);
        // The cast checks nothing, so each signature here must match the export, including WINAPI;
        // a mismatch would upset the stack in a 32-bit build.
        Init = Entry<BOOL(WINAPI*)(int, DWORD, DWORD, HWND, const GUID*)>("BASS_Init");
        SampleLoad = Entry<DWORD(WINAPI*)(BOOL, const void*, DWORD, DWORD, DWORD, DWORD)>("BASS_SampleLoad");
        GetChannel = Entry<DWORD(WINAPI*)(DWORD, BOOL)>("BASS_SampleGetChannel");
        Play = Entry<BOOL(WINAPI*)(DWORD, BOOL)>("BASS_ChannelPlay");
        IsActive = Entry<DWORD(WINAPI*)(DWORD)>("BASS_ChannelIsActive");
        Stop = Entry<BOOL(WINAPI*)()>("BASS_Stop");
        Start = Entry<BOOL(WINAPI*)()>("BASS_Start");
    }

    void TearDown() override
    {
        // Unloaded, the stand-in forgets every handle before the next test.
        if (m_library)
            FreeLibrary(m_library);
        // A null value removes the variable. The environment belongs to the whole process and
        // would otherwise carry over into the next test.
        SetEnvironmentVariableA("RUVO_BASS_JOURNAL", nullptr);
        SetEnvironmentVariableA("RUVO_BASS_VERSION", nullptr);
        DeleteFileA(m_sound.c_str());
        DeleteFileA(m_journal.c_str());
    }

    // Turns an export into a typed function pointer; a name that is not exported gives null.
    template <typename Function> Function Entry(const char* name)
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(m_library, name)));
    }

    // Reads the file anew on each call, and gives no lines if it does not exist.
    std::vector<std::string> JournalLines() const
    {
        std::vector<std::string> lines;
        std::ifstream journal(m_journal);
        for (std::string line; std::getline(journal, line);)
            lines.push_back(line);
        return lines;
    }

    HMODULE m_library = nullptr;
    std::string m_sound;
    std::string m_journal;
    // These pointers are good only while m_library is loaded.
    BOOL(WINAPI* Init)(int, DWORD, DWORD, HWND, const GUID*) = nullptr;
    DWORD(WINAPI* SampleLoad)(BOOL, const void*, DWORD, DWORD, DWORD, DWORD) = nullptr;
    DWORD(WINAPI* GetChannel)(DWORD, BOOL) = nullptr;
    BOOL(WINAPI* Play)(DWORD, BOOL) = nullptr;
    DWORD(WINAPI* IsActive)(DWORD) = nullptr;
    BOOL(WINAPI* Stop)() = nullptr;
    BOOL(WINAPI* Start)() = nullptr;
};

TEST_F(BassStandInTest, ExportsEveryEntryPointByItsPlainName)
{
    for (const char* name : kEntryNames)
        EXPECT_NE(nullptr, GetProcAddress(m_library, name)) << name;
    // A 32-bit WINAPI function would normally be decorated with the byte count of its arguments:
    // five of 4 bytes make @20. Callers look for the plain name, so the decorated forms must be
    // absent.
    EXPECT_EQ(nullptr, GetProcAddress(m_library, "BASS_Init@20"));
    EXPECT_EQ(nullptr, GetProcAddress(m_library, "_BASS_Init@20"));
}

// Follows one channel through output on, off and on again, to show that stopping keeps the handle
// but not the play state.
TEST_F(BassStandInTest, ChannelPlaysOnlyWhileOutputRuns)
{
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
    DWORD sample = SampleLoad(FALSE, m_sound.c_str(), 0, 0, 3, OVER_POS);
    DWORD channel = GetChannel(sample, FALSE);
    ASSERT_NE(0u, channel);
    EXPECT_TRUE(Play(channel, TRUE));
    EXPECT_EQ(1u, IsActive(channel));

    EXPECT_TRUE(Stop());
    EXPECT_EQ(0u, IsActive(channel));
    // The handle still exists; the call is refused only because the output is off.
    EXPECT_FALSE(Play(channel, TRUE));
    EXPECT_TRUE(Start());
    EXPECT_EQ(0u, IsActive(channel)) << "starting the output restarts no channel";
    EXPECT_TRUE(Play(channel, TRUE));
    EXPECT_EQ(1u, IsActive(channel));
    // The output runs and max is valid, so the missing file is the only reason left for a result
    // of 0.
    EXPECT_EQ(0u, SampleLoad(FALSE, (m_sound + ".missing").c_str(), 0, 0, 3, 0));
}

// Fills a sample of two channels and asks for a third under each condition that allows or forbids
// a takeover.
TEST_F(BassStandInTest, FullSampleGivesUpTheChannelThatStartedFirst)
{
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
    // Only the first case meets both conditions: the flag is set and onlyNew is false.
    struct Case { const char* name; DWORD flags; BOOL onlyNew; bool takesOver; };
    const Case cases[] = {
        {"oldest position", OVER_POS, FALSE, true},
        {"no override flag", 0, FALSE, false},
        {"only new channels", OVER_POS, TRUE, false},
    };
    for (const Case& test : cases)
    {
        DWORD sample = SampleLoad(FALSE, m_sound.c_str(), 0, 0, 2, test.flags);
        DWORD first = GetChannel(sample, FALSE);
        DWORD second = GetChannel(sample, FALSE);
        // Within a case the starts are numbered 1 for second, 2 for first and 3 for second again.
        // That leaves first as the oldest; if a restart kept its old number, second would be given
        // up instead.
        ASSERT_TRUE(Play(second, TRUE)) << test.name;
        ASSERT_TRUE(Play(first, TRUE)) << test.name;
        ASSERT_TRUE(Play(second, TRUE)) << test.name << ": restarted, now the younger one";
        DWORD third = GetChannel(sample, test.onlyNew);
        if (test.takesOver)
        {
            EXPECT_NE(0u, third) << test.name;
            // A handle that still worked would return true here, as the output is running.
            EXPECT_FALSE(Play(first, TRUE)) << test.name << ": the taken-over handle is gone";
            EXPECT_EQ(1u, IsActive(second)) << test.name;
        }
        else
        {
            // The refused request must also leave the playing channels alone.
            EXPECT_EQ(0u, third) << test.name;
            EXPECT_EQ(1u, IsActive(first)) << test.name;
        }
    }
}

// Compares the whole journal, so a missing, extra or reordered line fails the test.
TEST_F(BassStandInTest, JournalsEachCallWithItsResult)
{
    // Set after the library was loaded, which shows that the version is looked up at the time of
    // the call.
    SetEnvironmentVariableA("RUVO_BASS_VERSION", "0x02040001");
    auto getVersion = Entry<DWORD(WINAPI*)()>("BASS_GetVersion");
    EXPECT_EQ(0x02040001u, getVersion());
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
    DWORD sample = SampleLoad(FALSE, m_sound.c_str(), 0, 0, 3, OVER_POS);
    // With the variable gone, the next call must not add a line; the expected list therefore ends
    // at the load.
    SetEnvironmentVariableA("RUVO_BASS_JOURNAL", nullptr);
    IsActive(sample);

    char loaded[32];
    // The handle's number is formatted as the journal does it, so the test does not depend on how
    // handles are built.
    wsprintfA(loaded, "0x%lX", sample);
    // %lX drops leading zeros, so version 0x02040001 appears as 0x2040001.
    const std::vector<std::string> expected = {
        "BASS_GetVersion() = 0x2040001",
        "BASS_Init(-1, 44100, 0x0, 0x0, 0x0) = 1",
        "BASS_SampleLoad(0, \"" + m_sound + "\", 0, 0, 3, 0x20000) = " + loaded,
    };
    EXPECT_EQ(expected, JournalLines());
}
} // namespace
