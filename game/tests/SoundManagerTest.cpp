// The sound manager against the bass.dll stand-in beside the test program:
// what it asked the library is read back from the stand-in's journal, what
// the library holds (play states, flags, attributes) is asked of it directly.
#include "SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The loop bit in a channel's flags. The tests mask with it, so a channel's other bits, such as
// the 0x20000 that the samples are loaded with, do not matter to them.
const DWORD SAMPLE_LOOP = 4;

// The sample table, in the order of the indices.
const char* const kSampleFiles[] = {
    "start.ogg",  "ready.wav",  "over.ogg",    "win.ogg",     "fan1.ogg",        "fan2.ogg",    "turnback.ogg",
    "overani.ogg", "erase1.ogg", "erase2.ogg", "erase3.ogg",  "erase4.ogg",      "erase5.ogg",  "warn.ogg",
    "cyclone.ogg", "addrow.ogg", "reverse.ogg", "reverseback.ogg", "gameover.ogg",
};
// 19, so the valid indices are 0 to 18. Tests below name samples by number (2, 8, 13, 18), so a
// new entry in the middle of the table shifts what they check.
const int SAMPLE_COUNT = sizeof(kSampleFiles) / sizeof(kSampleFiles[0]);

// One journal line: "name(arguments) = result ...".
struct Call
{
    // The name and arguments up to and including the closing bracket, so that it compares directly
    // with an expected call.
    std::string call;
    // The number after the equals sign: a handle, a version or a success value. It is 0 for a line
    // that has no result.
    DWORD result;
};

// Writes a handle as the journal does, with 0x and capital digits: 44100 gives 0xAC44. The longest
// text is 10 characters and the terminator, which fits the buffer.
std::string Hex(DWORD value)
{
    char text[16];
    wsprintfA(text, "0x%lX", value);
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Gives each test its own folder, journal and manager. A test acts on the manager, then takes the
// new journal lines with NewCalls and compares them, while IsActive, ChannelFlags and Attributes
// ask the loaded library for its state.
class SoundManagerTest : public ::testing::Test
{
protected:
    // The process id and the test's name keep runs and tests apart. The outer folder is made
    // first, because CreateDirectoryA makes one level at a time. The journal variable has to be
    // set before a manager loads the library, or the first calls would go unrecorded.
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::ostringstream folder;
        folder << temp << "ruvo_sound_" << GetCurrentProcessId() << '_'
               << ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = folder.str();
        CreateDirectoryA(m_folder.c_str(), nullptr);
        CreateDirectoryA((m_folder + "\\data").c_str(), nullptr);
        m_journal = m_folder + "\\journal.log";
        SetEnvironmentVariableA("RUVO_BASS_JOURNAL", m_journal.c_str());
    }

    void TearDown() override
    {
        // The manager goes first: its destructor still calls the library, which writes to the
        // journal that is deleted below.
        m_manager.reset();
        SetEnvironmentVariableA("RUVO_BASS_JOURNAL", nullptr);
        // A null value removes the variable, so a version or a failure that one test asked for
        // does not reach the next.
        SetEnvironmentVariableA("RUVO_BASS_VERSION", nullptr);
        SetEnvironmentVariableA("RUVO_BASS_INIT_FAILS", nullptr);
        for (const std::string& file : m_files)
            DeleteFileA(file.c_str());
        DeleteFileA(m_journal.c_str());
        // RemoveDirectoryA takes only an empty folder, hence the order: files, then data, then the
        // folder around it.
        RemoveDirectoryA((m_folder + "\\data").c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    // A manager whose program lives in the test's own folder.
    CSoundManager& NewManager()
    {
        // Replaces any earlier manager, so a reference from a previous call is dead after this
        // one. The caller still has to call Init, and the program path must be set before that
        // because the sample paths are built from it. Ruvo.exe itself need not exist.
        m_manager.reset(new CSoundManager);
        m_manager->SetProgramPath((m_folder + "\\Ruvo.exe").c_str());
        return *m_manager;
    }

    std::string DataFile(const std::string& name) const { return m_folder + "\\data\\" + name; }

    void WriteDataFile(const std::string& name)
    {
        std::string path = DataFile(name);
        std::ofstream(path) << "not decoded";
        m_files.push_back(path);
    }

    // Writes the sample files except those whose indices are in missing; with no argument it
    // writes all 19.
    void WriteSamples(const std::set<int>& missing = {})
    {
        for (int i = 0; i < SAMPLE_COUNT; ++i)
            if (!missing.count(i))
                WriteDataFile(kSampleFiles[i]);
    }

    // Reads the whole journal afresh. A journal that does not exist yet gives an empty list, which
    // is what the tests for silence rely on.
    std::vector<Call> Journal() const
    {
        std::vector<Call> calls;
        std::ifstream journal(m_journal);
        for (std::string line; std::getline(journal, line);)
        {
            // Searches from the end, so a path in the arguments that held the same characters
            // would not split the line early. For "BASS_ChannelPlay(0x5, 1) = 1" the call keeps
            // its bracket, and the number is read 4 characters after it. Base 0 lets strtoul take
            // both decimal and 0x results, and it stops at any text that follows.
            size_t equals = line.rfind(") = ");
            if (equals == std::string::npos)
                calls.push_back({line, 0});
            else
                calls.push_back({line.substr(0, equals + 1), strtoul(line.c_str() + equals + 4, nullptr, 0)});
        }
        return calls;
    }

    // The lines written since the last call.
    std::vector<Call> NewCalls()
    {
        std::vector<Call> calls = Journal();
        // The min keeps the start inside the list when the journal has become shorter than the
        // count already seen. A test that deletes the journal also sets m_seen to 0, since
        // otherwise the first lines of the new one would be skipped.
        std::vector<Call> fresh(calls.begin() + std::min(m_seen, calls.size()), calls.end());
        m_seen = calls.size();
        return fresh;
    }

    // Drops the results, for comparing a whole sequence of calls in one go.
    static std::vector<std::string> Names(const std::vector<Call>& calls)
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.call);
        return names;
    }

    // What the stand-in holds, asked without a journal line.
    template <typename Function> static Function StandIn(const char* name)
    {
        // GetModuleHandleA does not add a reference to the library, so asking here cannot keep it
        // loaded and upset the checks that it was unloaded.
        HMODULE library = GetModuleHandleA("bass.dll");
        return library ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
                       : nullptr;
    }

    // 1 means playing and 0 stopped. 0 also comes back when the library is not loaded.
    DWORD IsActive(DWORD handle) const
    {
        SilentJournal silent(m_journal);
        auto isActive = StandIn<DWORD(WINAPI*)(DWORD)>("BASS_ChannelIsActive");
        return isActive ? isActive(handle) : 0;
    }

    // Needs the library loaded, as the function pointer is used without a check. The record starts
    // zeroed, so a query that fills nothing in reads as no flags.
    DWORD ChannelFlags(DWORD handle) const
    {
        SilentJournal silent(m_journal);
        BassChannelRecord info = {};
        StandIn<BOOL(WINAPI*)(DWORD, BassChannelRecord*)>("BASS_ChannelGetInfo")(handle, &info);
        return info.flags;
    }

    // Returns frequency, volume and pan in that order; like ChannelFlags it needs the library
    // loaded. Pan starts at 1 because the tests expect 0: a query that did not write it would
    // show.
    std::vector<long> Attributes(DWORD handle) const
    {
        SilentJournal silent(m_journal);
        DWORD frequency = 0, volume = 0;
        int pan = 1;
        StandIn<BOOL(WINAPI*)(DWORD, DWORD*, DWORD*, int*)>("BASS_ChannelGetAttributes")(handle, &frequency,
                                                                                           &volume, &pan);
        return {static_cast<long>(frequency), static_cast<long>(volume), pan};
    }

    // The library writes straight into this record, so the order and the size of its fields (six
    // DWORDs, 24 bytes) must stay as they are.
    struct BassChannelRecord
    {
        DWORD freq, chans, flags, ctype, origres, plugin;
    };

    // Takes the journal's name out of the environment for as long as it lives, so that a test's
    // own questions do not appear among the manager's calls. The destructor puts the name back on
    // every way out of the scope. Two of them must not be nested, as the inner one's end would
    // switch the journal on again.
    class SilentJournal
    {
    public:
        explicit SilentJournal(const std::string& journal) : m_journal(journal)
        {
            SetEnvironmentVariableA("RUVO_BASS_JOURNAL", nullptr);
        }
        ~SilentJournal() { SetEnvironmentVariableA("RUVO_BASS_JOURNAL", m_journal.c_str()); }

    private:
        std::string m_journal;
    };

    std::string m_folder;
    std::string m_journal;
    // Every file written by WriteDataFile, for TearDown to delete.
    std::vector<std::string> m_files;
    std::unique_ptr<CSoundManager> m_manager;
    // How many journal lines NewCalls has already handed out.
    size_t m_seen = 0;
};

TEST_F(SoundManagerTest, InitLoadsEverySampleOfTheTableFromTheDataFolder)
{
    WriteSamples();
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());

    std::vector<Call> calls = NewCalls();
    // One version query, one initialisation and 19 loads make 21 calls. Stopping here on a wrong
    // count keeps the indexing below inside the list.
    ASSERT_EQ(2u + SAMPLE_COUNT, calls.size());
    EXPECT_EQ("BASS_GetVersion()", calls[0].call);
    // The high word carries the main version, which must be 2.3.
    EXPECT_EQ(0x0203u, HIWORD(calls[0].result));
    EXPECT_EQ("BASS_Init(-1, 44100, 0x0, 0x0, 0x0)", calls[1].call);
    std::set<DWORD> handles;
    for (int i = 0; i < SAMPLE_COUNT; ++i)
    {
        const Call& load = calls[2 + i];
        EXPECT_EQ("BASS_SampleLoad(0, " + Quoted(DataFile(kSampleFiles[i])) + ", 0, 0, 3, 0x20000)", load.call);
        EXPECT_NE(0u, load.result) << kSampleFiles[i];
        EXPECT_EQ(load.result, manager.GetSample(i)) << kSampleFiles[i];
        handles.insert(load.result);
    }
    // A set drops duplicates, so 19 entries mean that no two samples share a handle.
    EXPECT_EQ(static_cast<size_t>(SAMPLE_COUNT), handles.size());

    // Destroying the manager frees the samples in the order of the table, then lets the library
    // go. The journal is a file, so it can still be read afterwards.
    m_manager.reset();
    std::vector<std::string> expectedFrees;
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        expectedFrees.push_back("BASS_SampleFree(" + Hex(calls[2 + i].result) + ")");
    EXPECT_EQ(expectedFrees, Names(NewCalls()));
    EXPECT_EQ(nullptr, GetModuleHandleA("bass.dll")) << "the library is unloaded";
}

TEST_F(SoundManagerTest, SamplesAreLookedUpBesideTheProgramsOwnFile)
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    // Everything before the last backslash, that is the program's folder without a trailing
    // separator.
    std::string folder(program, strrchr(program, '\\'));
    // Made without NewManager, so no program path is set and the manager has to find the running
    // program's own.
    m_manager.reset(new CSoundManager);
    EXPECT_TRUE(m_manager->Init()) << "the output starts without the samples";

    std::vector<Call> calls = Journal();
    ASSERT_EQ(2u + SAMPLE_COUNT, calls.size());
    for (int i = 0; i < SAMPLE_COUNT; ++i)
    {
        EXPECT_EQ("BASS_SampleLoad(0, " + Quoted(folder + "\\data\\" + kSampleFiles[i]) + ", 0, 0, 3, 0x20000)",
                  calls[2 + i].call);
        EXPECT_EQ(0u, calls[2 + i].result) << "no such file beside the test program";
        EXPECT_EQ(0u, m_manager->GetSample(i)) << kSampleFiles[i];
    }
    m_manager->PlaySample(0);
    EXPECT_EQ(calls.size(), Journal().size()) << "a sample that did not load plays nothing";
}

TEST_F(SoundManagerTest, MissingSampleFilesStayEmptyAndPlayNothing)
{
    // over.ogg, warn.ogg and gameover.ogg: the last index is among them, and 13 is the sample that
    // the game loops.
    const std::set<int> missing = {2, 13, 18};
    WriteSamples(missing);
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        EXPECT_EQ(missing.count(i) == 0, manager.GetSample(i) != 0) << kSampleFiles[i];
    // Discards the lines from Init, so that the next check sees the plays alone.
    NewCalls();

    manager.PlaySample(2);
    manager.PlaySampleLooped(13);
    manager.PlaySample(18);
    EXPECT_TRUE(NewCalls().empty());
    manager.PlaySample(3);
    // A sample that loaded costs two calls, one to get a channel and one to play it. This shows
    // that the silence above came from the empty entries and not from a dead manager.
    EXPECT_EQ(2u, NewCalls().size());

    m_manager.reset();
    EXPECT_EQ(static_cast<size_t>(SAMPLE_COUNT) - missing.size(), NewCalls().size()) << "only loaded samples are freed";
}

TEST_F(SoundManagerTest, PlaySampleRestartsAChannelOfTheSampleWithinTheTableOnly)
{
    WriteSamples();
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());
    NewCalls();

    // 19 is the first index past the table, and the two extremes catch a range check that
    // overflows or looks at one side only.
    for (int index : {-1, 19, 64, INT_MIN, INT_MAX})
    {
        manager.PlaySample(index);
        manager.PlaySampleLooped(index);
        EXPECT_TRUE(NewCalls().empty()) << "index " << index;
    }
    for (int index : {0, 8, 18})
    {
        manager.PlaySample(index);
        std::vector<Call> calls = NewCalls();
        ASSERT_EQ(2u, calls.size()) << "index " << index;
        EXPECT_EQ("BASS_SampleGetChannel(" + Hex(manager.GetSample(index)) + ", 0)", calls[0].call);
        DWORD channel = calls[0].result;
        // The 1 asks for a restart from the beginning rather than a resume.
        EXPECT_EQ("BASS_ChannelPlay(" + Hex(channel) + ", 1)", calls[1].call);
        EXPECT_EQ(1u, calls[1].result) << "index " << index;
        EXPECT_EQ(1u, IsActive(channel)) << "index " << index;
        // A plain play must leave the loop bit clear, or the sound would repeat until StopAll.
        EXPECT_EQ(0u, ChannelFlags(channel) & SAMPLE_LOOP) << "index " << index;
    }
}

TEST_F(SoundManagerTest, FourQuickPlaysOfOneSampleKeepThreePlaying)
{
    WriteSamples();
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());
    NewCalls();

    std::vector<DWORD> channels;
    for (int play = 0; play < 4; ++play)
    {
        manager.PlaySample(8);
        std::vector<Call> calls = NewCalls();
        ASSERT_EQ(2u, calls.size());
        channels.push_back(calls[0].result);
    }
    // Samples are loaded with a limit of 3 simultaneous plays. The fourth play takes over the
    // oldest channel but gets a new handle, so all four handles differ while the first one no
    // longer plays.
    EXPECT_EQ(4u, std::set<DWORD>(channels.begin(), channels.end()).size());
    EXPECT_EQ(0u, IsActive(channels[0])) << "the oldest play gives its channel up";
    for (int play = 1; play < 4; ++play)
        EXPECT_EQ(1u, IsActive(channels[play])) << "play " << play;
}

TEST_F(SoundManagerTest, LoopedWarningAndMusicPlayUntilStopAll)
{
    WriteSamples();
    WriteDataFile("bg.mp3");
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());
    // Music runs beside the looped warning, so that StopAll is seen to end both kinds of channel.
    manager.PlayMusic(0, DataFile("bg.mp3").c_str(), TRUE, 70);
    DWORD music = manager.GetMusic(0);
    NewCalls();

    manager.PlaySampleLooped(CSoundManager::SAMPLE_WARNING);
    std::vector<Call> calls = NewCalls();
    // Looping takes two calls more than a plain play: the channel's flags are read first and the
    // loop bit is added to them, 0x20000 with 4 giving 0x20004. Setting 4 alone would lose the
    // flag the sample was loaded with.
    ASSERT_EQ(4u, calls.size());
    DWORD channel = calls[0].result;
    const std::vector<std::string> expected = {
        "BASS_SampleGetChannel(" + Hex(manager.GetSample(13)) + ", 0)",
        "BASS_ChannelGetInfo(" + Hex(channel) + ")",
        "BASS_ChannelSetFlags(" + Hex(channel) + ", 0x20004)",
        "BASS_ChannelPlay(" + Hex(channel) + ", 1)",
    };
    EXPECT_EQ(expected, Names(calls));
    EXPECT_EQ(1u, IsActive(channel));
    EXPECT_EQ(SAMPLE_LOOP, ChannelFlags(channel) & SAMPLE_LOOP);

    manager.StopAll();
    calls = NewCalls();
    // The stop ends every channel at once, and the start has to follow it because the output would
    // otherwise stay stopped for later plays.
    EXPECT_EQ((std::vector<std::string>{"BASS_Stop()", "BASS_Start()"}), Names(calls));
    EXPECT_EQ(0u, IsActive(channel)) << "the warning ends";
    EXPECT_EQ(0u, IsActive(music)) << "the music ends";

    manager.PlaySample(1);
    calls = NewCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(1u, calls[1].result) << "later plays work again";
    EXPECT_EQ(1u, IsActive(calls[0].result));
}

TEST_F(SoundManagerTest, MusicStreamsInItsSlotAndReplacesTheSlotsStream)
{
    WriteDataFile("bg.mp3");
    const std::string music = DataFile("bg.mp3");
    CSoundManager& manager = NewManager();
    ASSERT_TRUE(manager.Init());
    NewCalls();

    // The stream is created, its info read, its volume and loop flag set, and then it is played.
    // With the settings made first, no sound comes out at the wrong volume.
    manager.PlayMusic(0, music.c_str(), TRUE, 70);
    std::vector<Call> calls = NewCalls();
    ASSERT_EQ(5u, calls.size());
    DWORD first = calls[0].result;
    ASSERT_NE(0u, first);
    std::vector<std::string> expected = {
        "BASS_StreamCreateFile(0, " + Quoted(music) + ", 0, 0, 0x0)",
        "BASS_ChannelGetInfo(" + Hex(first) + ")",
        "BASS_ChannelSetAttributes(" + Hex(first) + ", 44100, 70, 0)",
        "BASS_ChannelSetFlags(" + Hex(first) + ", 0x4)",
        "BASS_ChannelPlay(" + Hex(first) + ", 1)",
    };
    EXPECT_EQ(expected, Names(calls));
    EXPECT_EQ(first, manager.GetMusic(0));
    EXPECT_EQ((std::vector<long>{44100, 70, 0}), Attributes(first));

    manager.PlayMusic(0, music.c_str(), FALSE, 30);
    calls = NewCalls();
    // The old stream's release comes before the same five calls, so the new handle is in calls[1]
    // and the flags are set in calls[4]. FALSE for looping gives flags of 0x0.
    ASSERT_EQ(6u, calls.size());
    DWORD second = calls[1].result;
    EXPECT_EQ("BASS_StreamFree(" + Hex(first) + ")", calls[0].call);
    EXPECT_EQ("BASS_ChannelSetFlags(" + Hex(second) + ", 0x0)", calls[4].call);
    EXPECT_EQ(0u, IsActive(first));
    EXPECT_EQ(1u, IsActive(second)) << "exactly one stream plays";
    EXPECT_EQ((std::vector<long>{44100, 30, 0}), Attributes(second));

    manager.StopMusic(0);
    EXPECT_EQ((std::vector<std::string>{"BASS_StreamFree(" + Hex(second) + ")"}), Names(NewCalls()));
    EXPECT_EQ(0u, manager.GetMusic(0));
    EXPECT_EQ(0u, IsActive(second));
    manager.StopMusic(0);
    EXPECT_TRUE(NewCalls().empty()) << "an empty slot";

    manager.PlayMusic(0, DataFile("nothing.mp3").c_str(), TRUE, 70);
    // A file that cannot be opened ends the work after the first call, and the slot stays empty.
    EXPECT_EQ((std::vector<std::string>{"BASS_StreamCreateFile(0, " + Quoted(DataFile("nothing.mp3")) +
                                        ", 0, 0, 0x0)"}),
              Names(NewCalls()));
    EXPECT_EQ(0u, manager.GetMusic(0));

    // Slots run from 0 to 63, so 64 is the first one refused.
    for (int slot : {-1, 64, INT_MAX})
    {
        manager.PlayMusic(slot, music.c_str(), TRUE, 70);
        manager.StopMusic(slot);
        EXPECT_TRUE(NewCalls().empty()) << "slot " << slot;
    }

    // The last valid slot. No sample files were written in this test, so releasing this stream is
    // the one call the destructor has to make.
    manager.PlayMusic(63, music.c_str(), TRUE, 70);
    DWORD last = manager.GetMusic(63);
    ASSERT_NE(0u, last);
    NewCalls();
    m_manager.reset();
    EXPECT_EQ((std::vector<std::string>{"BASS_StreamFree(" + Hex(last) + ")"}), Names(NewCalls()));
}

TEST_F(SoundManagerTest, WithoutTheRightLibraryEveryCallIsSilent)
{
    struct Case { const char* name; const char* library; const char* version; std::vector<std::string> journal; };
    // The journal column is all that the library may be asked. A wrong version is found by the
    // version query and nothing may follow it; in the other two cases there is no usable library
    // to write a line.
    const Case cases[] = {
        {"no library", "ruvo_no_such_audio.dll", nullptr, {}},
        {"another version", "bass.dll", "0x02040000", {"BASS_GetVersion()"}},
        {"a library without the entry points", "user32.dll", nullptr, {}},
    };
    WriteSamples();
    WriteDataFile("bg.mp3");
    for (const Case& test : cases)
    {
        // Each case starts with an empty journal and a count of 0, so the comparison at its end
        // covers that case alone.
        DeleteFileA(m_journal.c_str());
        m_seen = 0;
        // The null in the other cases removes the variable again, so the wrong version does not
        // carry over to the third one.
        SetEnvironmentVariableA("RUVO_BASS_VERSION", test.version);
        CSoundManager& manager = NewManager();
        manager.SetLibraryName(test.library);
        EXPECT_FALSE(manager.Init()) << test.name;
        EXPECT_FALSE(manager.IsInitialised()) << test.name;
        manager.PlayMusic(0, DataFile("bg.mp3").c_str(), TRUE, 70);
        manager.PlaySample(0);
        manager.PlaySampleLooped(CSoundManager::SAMPLE_WARNING);
        manager.StopAll();
        manager.StopMusic(0);
        for (int i = 0; i < SAMPLE_COUNT; ++i)
            EXPECT_EQ(0u, manager.GetSample(i)) << test.name << ": " << kSampleFiles[i];
        for (int slot = 0; slot < CSoundManager::MUSIC_SLOT_COUNT; ++slot)
            EXPECT_EQ(0u, manager.GetMusic(slot)) << test.name << ": slot " << slot;
        // Destroyed before the journal is read, so that a call made by the destructor would show
        // up too.
        m_manager.reset();
        EXPECT_EQ(test.journal, Names(Journal())) << test.name;
        EXPECT_EQ(nullptr, GetModuleHandleA("bass.dll")) << test.name;
        // bass.dll was checked just above, and user32.dll is in the process anyway because Hex
        // uses wsprintfA from it, so its handle would prove nothing.
        if (strcmp(test.library, "bass.dll") != 0 && strcmp(test.library, "user32.dll") != 0)
        {
            EXPECT_EQ(nullptr, GetModuleHandleA(test.library)) << test.name << ": nothing was loaded";
        }
    }
}

TEST_F(SoundManagerTest, OutputThatDoesNotStartLeavesTheGameSilent)
{
    // Must be set before Init, which is where the output is started.
    SetEnvironmentVariableA("RUVO_BASS_INIT_FAILS", "1");
    WriteSamples();
    WriteDataFile("bg.mp3");
    CSoundManager& manager = NewManager();
    EXPECT_FALSE(manager.Init());

    std::vector<Call> calls = NewCalls();
    ASSERT_EQ(2u + SAMPLE_COUNT, calls.size()) << "the samples are still asked for";
    EXPECT_EQ("BASS_Init(-1, 44100, 0x0, 0x0, 0x0)", calls[1].call);
    EXPECT_EQ(0u, calls[1].result);
    EXPECT_EQ("BASS_SampleLoad(0, " + Quoted(DataFile("gameover.ogg")) + ", 0, 0, 3, 0x20000)", calls.back().call);

    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_NE(nullptr, GetModuleHandleA("bass.dll")) << "the library stays loaded for the samples";
    // Whatever each load returned, a handle or 0, must be what the manager holds; the test does
    // not demand that the loads succeed.
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        EXPECT_EQ(calls[2 + i].result, manager.GetSample(i)) << kSampleFiles[i];

    manager.PlayMusic(0, DataFile("bg.mp3").c_str(), TRUE, 70);
    manager.PlaySample(0);
    manager.PlaySampleLooped(CSoundManager::SAMPLE_WARNING);
    manager.StopAll();
    manager.StopMusic(0);
    // Play and stop calls are held back by the failed start itself, even for samples that have a
    // handle.
    EXPECT_TRUE(NewCalls().empty());
    EXPECT_EQ(0u, manager.GetMusic(0));

    // The samples that did load are given back at the end.
    std::vector<std::string> expectedFrees;
    // Built from the recorded results, so a load that returned 0 must not be followed by a free.
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        if (calls[2 + i].result)
            expectedFrees.push_back("BASS_SampleFree(" + Hex(calls[2 + i].result) + ")");
    m_manager.reset();
    EXPECT_EQ(expectedFrees, Names(NewCalls()));
    EXPECT_EQ(nullptr, GetModuleHandleA("bass.dll"));
}

TEST_F(SoundManagerTest, PathsThatDoNotFitTheBufferAreNotLoaded)
{
    // "data\ready.wav" just fits 259 characters in the first folder; the
    // second one's program path alone is too long.
    const std::string fitting = "C:\\" + std::string(259 - 3 - 1 - 14, 'a');
    // 263 characters, already more than the 259 that fit a MAX_PATH buffer with its terminator.
    const std::string tooLong = "C:\\" + std::string(MAX_PATH, 'b');
    for (const std::string& folder : {fitting, tooLong})
    {
        DeleteFileA(m_journal.c_str());
        m_seen = 0;
        m_manager.reset(new CSoundManager);
        m_manager->SetProgramPath((folder + "\\Ruvo.exe").c_str());
        // Init succeeds although neither folder exists, since missing samples do not stop the
        // output.
        ASSERT_TRUE(m_manager->Init());

        std::vector<std::string> expected;
        for (const char* file : kSampleFiles)
        {
            std::string path = folder + "\\data\\" + file;
            // The fitting folder has 244 characters and "\data\" adds 6, which leaves 9 for the
            // name. "start.ogg" and "ready.wav" just fit, while "erase1.ogg" makes 260 and is left
            // out.
            if (folder == fitting && path.size() < MAX_PATH)
                expected.push_back("BASS_SampleLoad(0, " + Quoted(path) + ", 0, 0, 3, 0x20000)");
        }
        if (folder == fitting)
        {
            EXPECT_EQ(7u, expected.size()) << "the seven shortest names fit";
        }
        std::vector<std::string> loads = Names(NewCalls());
        // Drops the version query and the initialisation, leaving the loads.
        loads.erase(loads.begin(), loads.begin() + 2);
        EXPECT_EQ(expected, loads) << folder.size();

        LPCSTR ready = m_manager->BuildProgramPath("data\\ready.wav");
        if (folder == fitting)
        {
            ASSERT_NE(nullptr, ready);
            EXPECT_EQ(folder + "\\data\\ready.wav", ready);
            EXPECT_EQ(259u, strlen(ready));
        }
        else
            EXPECT_EQ(nullptr, ready);
        // Null for both folders: even in the fitting one, the 15 characters of this name bring the
        // path to 265.
        EXPECT_EQ(nullptr, m_manager->BuildProgramPath("data\\reverseback.ogg"));
    }
}
} // namespace
