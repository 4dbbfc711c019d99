/*
 * Loads bass.dll at run time, fills a table of function pointers from it and plays samples and
 * music streams through that table. Init has to run first: it resolves the table, starts the
 * output and loads the samples, and m_bInitialised then gates the play and stop calls. In
 * m_dwSamples and m_dwMusic a handle of 0 means nothing is loaded, so a file that fails to load
 * ends in silence.
 */
#include "SoundManager.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// The channel information record of bass.dll 2.3.
struct BassChannelInfo
{
    // BASS_ChannelGetInfo fills this record by position, so the order and width of the fields must
    // stay as they are. Only freq and flags are read here.
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
    DWORD origres;
    DWORD plugin;
};

namespace
{
const DWORD BASS_VERSION_2_3 = 0x0203;
const DWORD BASS_SAMPLE_LOOP = 4;
const DWORD BASS_SAMPLE_OVER_POS = 0x20000;
const DWORD SAMPLE_MAX_CHANNELS = 3;
const int DEFAULT_DEVICE = -1;
const DWORD OUTPUT_FREQUENCY = 44100;

struct EntryPoint
{
    const char* name;
    size_t offset;
};

// One token gives both the exported name and the slot, so they cannot drift apart:
// BASS_ENTRY(Init) yields "BASS_Init" and the offset of Init.
#define BASS_ENTRY(member) { "BASS_" #member, offsetof(BassEntryPoints, member) }

// BASS_GetVersion comes first: nothing else is taken from another version.
const EntryPoint kEntryPoints[] = {
    BASS_ENTRY(GetVersion),
    BASS_ENTRY(GetDeviceDescription),
    BASS_ENTRY(Init),
    BASS_ENTRY(Free),
    BASS_ENTRY(Start),
    BASS_ENTRY(Stop),
    BASS_ENTRY(Pause),
    BASS_ENTRY(SetConfig),
    BASS_ENTRY(SampleLoad),
    BASS_ENTRY(SampleCreate),
    BASS_ENTRY(SampleCreateDone),
    BASS_ENTRY(SampleFree),
    BASS_ENTRY(SampleGetInfo),
    BASS_ENTRY(SampleGetChannel),
    BASS_ENTRY(StreamCreateFile),
    BASS_ENTRY(StreamFree),
    BASS_ENTRY(MusicLoad),
    BASS_ENTRY(MusicFree),
    BASS_ENTRY(MusicGetOrders),
    BASS_ENTRY(MusicGetOrderPosition),
    BASS_ENTRY(MusicSetAttribute),
    BASS_ENTRY(MusicGetAttribute),
    BASS_ENTRY(ChannelGetInfo),
    BASS_ENTRY(ChannelSetAttributes),
    BASS_ENTRY(ChannelGetAttributes),
    BASS_ENTRY(ChannelSlideAttributes),
    BASS_ENTRY(ChannelIsSliding),
    BASS_ENTRY(ChannelGetData),
    BASS_ENTRY(ChannelPlay),
    BASS_ENTRY(ChannelPause),
    BASS_ENTRY(ChannelStop),
    BASS_ENTRY(ChannelIsActive),
    BASS_ENTRY(ChannelGetLength),
    BASS_ENTRY(ChannelGetPosition),
    BASS_ENTRY(ChannelSetPosition),
    BASS_ENTRY(ChannelSeconds2Bytes),
    BASS_ENTRY(ChannelBytes2Seconds),
    BASS_ENTRY(ChannelSetFlags),
};

#undef BASS_ENTRY

// Compares the counts only, which works because each member is a function pointer as wide as
// FARPROC. A member added without its table line stops the build.
static_assert(sizeof(kEntryPoints) / sizeof(kEntryPoints[0]) == sizeof(BassEntryPoints) / sizeof(FARPROC),
              "one name per entry point");

// The position is the index passed to PlaySample: entry 13, warn.ogg, is SAMPLE_WARNING. A file
// inserted in the middle would shift the later ones.
const char* const kSampleFiles[CSoundManager::SAMPLE_COUNT] = {
    "start.ogg", "ready.wav",   "over.ogg",    "win.ogg",         "fan1.ogg",    "fan2.ogg",  "turnback.ogg",
    "overani.ogg", "erase1.ogg", "erase2.ogg", "erase3.ogg",      "erase4.ogg",  "erase5.ogg", "warn.ogg",
    "cyclone.ogg", "addrow.ogg", "reverse.ogg", "reverseback.ogg", "gameover.ogg",
};

bool IsSampleIndex(int nIndex)
{
    return nIndex >= 0 && nIndex < CSoundManager::SAMPLE_COUNT;
}

bool IsMusicSlot(int nSlot)
{
    return nSlot >= 0 && nSlot < CSoundManager::MUSIC_SLOT_COUNT;
}
} // namespace

CSoundManager::CSoundManager()
    : m_hLibrary(NULL), m_api(), m_bInitialised(FALSE), m_dwMusic(), m_dwSamples(), m_szPath(),
      m_strLibrary("bass.dll")
{
}

CSoundManager::~CSoundManager()
{
    // FreeAll calls into the library, so it must come before FreeLibrary.
    FreeAll();
    if (m_hLibrary)
        FreeLibrary(m_hLibrary);
}

BOOL CSoundManager::Init()
{
    m_hLibrary = LoadLibraryA(m_strLibrary.c_str());
    if (!m_hLibrary || !ResolveEntryPoints())
        return FALSE;
    m_bInitialised = m_api.Init(DEFAULT_DEVICE, OUTPUT_FREQUENCY, 0, NULL, NULL);
    LoadSamples();
    return m_bInitialised;
}

// All or nothing: a library without one of the names is not the one we call.
BOOL CSoundManager::ResolveEntryPoints()
{
    char* table = reinterpret_cast<char*>(&m_api);
    FARPROC getVersion = GetProcAddress(m_hLibrary, kEntryPoints[0].name);
    if (!getVersion)
        return FALSE;
    // Copied as bytes because the slots have different function types.
    memcpy(table + kEntryPoints[0].offset, &getVersion, sizeof(getVersion));
    // The high word holds the major and minor version: 0x02030001 gives 0x0203 and passes,
    // 0x02040000 gives 0x0204 and clears the table.
    if (HIWORD(m_api.GetVersion()) != BASS_VERSION_2_3)
    {
        m_api = BassEntryPoints();
        return FALSE;
    }
    for (size_t i = 1; i < sizeof(kEntryPoints) / sizeof(kEntryPoints[0]); ++i)
    {
        FARPROC proc = GetProcAddress(m_hLibrary, kEntryPoints[i].name);
        if (!proc)
        {
            m_api = BassEntryPoints();
            return FALSE;
        }
        memcpy(table + kEntryPoints[i].offset, &proc, sizeof(proc));
    }
    return TRUE;
}

// Also when the output did not start: the handles stay 0 then.
void CSoundManager::LoadSamples()
{
    char szRelative[MAX_PATH];
    for (int i = 0; i < SAMPLE_COUNT; ++i)
    {
        snprintf(szRelative, sizeof(szRelative), "data\\%s", kSampleFiles[i]);
        LPCSTR pszPath = BuildProgramPath(szRelative);
        // Up to three channels of one sample sound at once; with BASS_SAMPLE_OVER_POS a further
        // play takes over the channel that has got furthest.
        if (pszPath)
            m_dwSamples[i] = m_api.SampleLoad(FALSE, pszPath, 0, 0, SAMPLE_MAX_CHANNELS, BASS_SAMPLE_OVER_POS);
    }
}

void CSoundManager::FreeAll()
{
    // The table is either complete or all null, so this one pointer answers for SampleFree as
    // well.
    if (!m_api.StreamFree)
        return;
    for (DWORD& dwStream : m_dwMusic)
    {
        if (dwStream)
            m_api.StreamFree(dwStream);
        dwStream = 0;
    }
    for (DWORD& dwSample : m_dwSamples)
    {
        if (dwSample)
            m_api.SampleFree(dwSample);
        dwSample = 0;
    }
}

void CSoundManager::PlayMusic(int nSlot, LPCSTR pszFile, BOOL bLoop, int nVolume)
{
    if (!m_bInitialised || !IsMusicSlot(nSlot))
        return;
    // Frees the slot's old stream first; overwriting its handle would leave it playing with
    // nothing left to stop it.
    StopMusic(nSlot);
    DWORD dwStream = m_api.StreamCreateFile(FALSE, pszFile, 0, 0, 0);
    m_dwMusic[nSlot] = dwStream;
    if (!dwStream)
        return;
    BassChannelInfo info = {};
    m_api.ChannelGetInfo(dwStream, &info);
    // The stream's own frequency goes back in unchanged, as the call sets frequency, volume and
    // pan together.
    m_api.ChannelSetAttributes(dwStream, static_cast<int>(info.freq), nVolume, 0);
    // The call below takes the whole flag word, so only the loop bit may change: 0x100 becomes
    // 0x104 with bLoop, and 0x104 becomes 0x100 without it.
    DWORD dwFlags = bLoop ? (info.flags | BASS_SAMPLE_LOOP) : (info.flags & ~BASS_SAMPLE_LOOP);
    m_api.ChannelSetFlags(dwStream, dwFlags);
    m_api.ChannelPlay(dwStream, TRUE);
}

void CSoundManager::StopMusic(int nSlot)
{
    if (!m_bInitialised || !IsMusicSlot(nSlot) || !m_dwMusic[nSlot])
        return;
    m_api.StreamFree(m_dwMusic[nSlot]);
    // Zeroed so that neither a second StopMusic nor FreeAll frees the same stream again.
    m_dwMusic[nSlot] = 0;
}

// A channel of a loaded sample; 0 when there is nothing to play.
DWORD CSoundManager::TakeSampleChannel(int nIndex) const
{
    if (!m_bInitialised || !IsSampleIndex(nIndex) || !m_dwSamples[nIndex])
        return 0;
    return m_api.SampleGetChannel(m_dwSamples[nIndex], FALSE);
}

void CSoundManager::PlaySample(int nIndex)
{
    DWORD dwChannel = TakeSampleChannel(nIndex);
    if (dwChannel)
        m_api.ChannelPlay(dwChannel, TRUE);
}

void CSoundManager::PlaySampleLooped(int nIndex)
{
    DWORD dwChannel = TakeSampleChannel(nIndex);
    if (!dwChannel)
        return;
    BassChannelInfo info = {};
    m_api.ChannelGetInfo(dwChannel, &info);
    m_api.ChannelSetFlags(dwChannel, info.flags | BASS_SAMPLE_LOOP);
    m_api.ChannelPlay(dwChannel, TRUE);
}

void CSoundManager::StopAll()
{
    if (!m_bInitialised)
        return;
    // Stop halts the whole output, music as well as samples, and Start is needed before anything
    // can sound again. The handles in m_dwMusic stay until StopMusic or FreeAll releases them.
    m_api.Stop();
    m_api.Start();
}

// Cuts the program's file name at its last backslash and appends pszRelative: C:\Game\app.exe and
// data\win.ogg give C:\Game\data\win.ogg.
LPCSTR CSoundManager::BuildProgramPath(LPCSTR pszRelative)
{
    char szProgram[MAX_PATH];
    size_t nLength;
    if (m_strProgramPath.empty())
        nLength = GetModuleFileNameA(NULL, szProgram, MAX_PATH);
    else
    {
        // A name that is too long is not copied; the length check below returns before szProgram
        // is read.
        nLength = m_strProgramPath.size();
        if (nLength < MAX_PATH)
            memcpy(szProgram, m_strProgramPath.c_str(), nLength + 1);
    }
    m_szPath[0] = '\0';
    // A full buffer means a cut name.
    if (nLength == 0 || nLength >= MAX_PATH)
        return NULL;
    char* pszLastBackslash = strrchr(szProgram, '\\');
    if (!pszLastBackslash)
        return NULL;
    *pszLastBackslash = '\0';
    // snprintf returns the length it wanted to write, so MAX_PATH or more means the path was cut.
    int nWritten = snprintf(m_szPath, sizeof(m_szPath), "%s\\%s", szProgram, pszRelative);
    if (nWritten < 0 || nWritten >= static_cast<int>(sizeof(m_szPath)))
    {
        m_szPath[0] = '\0';
        return NULL;
    }
    return m_szPath;
}

DWORD CSoundManager::GetSample(int nIndex) const
{
    return IsSampleIndex(nIndex) ? m_dwSamples[nIndex] : 0;
}

DWORD CSoundManager::GetMusic(int nSlot) const
{
    return IsMusicSlot(nSlot) ? m_dwMusic[nSlot] : 0;
}
