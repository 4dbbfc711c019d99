// bass.dll as the game's sound manager uses it: handles, channel attributes,
// flags and play states are kept, every call is written to the journal, and
// no audio is ever decoded or played (README.md).
#include "StandInJournal.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// Reported while RUVO_BASS_VERSION is unset or empty; the high word 0x0203 means version 2.3.
const DWORD VERSION_2_3 = 0x02030000;
// Tested in the flags the sample was loaded with, not in those of its channels.
const DWORD SAMPLE_OVER_POS = 0x20000;
const DWORD CTYPE_SAMPLE = 1;
const DWORD CTYPE_STREAM = 0x10000;
// BASS_ChannelIsActive hands these states to the caller unchanged, so the numbers must stay those
// of BASS. Its value 2, stalled, cannot arise because no data is streamed.
const DWORD ACTIVE_STOPPED = 0;
const DWORD ACTIVE_PLAYING = 1;
const DWORD ACTIVE_PAUSED = 3;
const DWORD DEFAULT_FREQUENCY = 44100;
const DWORD DEFAULT_VOLUME = 100;

// A kind is both the top byte of a handle and an index into g_handleCounts. Values must therefore
// start at 1, which keeps handles apart from the failure result 0, and stay below the size of that
// array.
enum HandleKind { KIND_SAMPLE = 1, KIND_STREAM = 2, KIND_CHANNEL = 3 };

// A loaded sample. Each handle in its channel list has an entry in g_channels, so the two must be
// changed together.
struct SampleRecord
{
    // Upper limit for the number of channels; BASS_SampleLoad refuses 0.
    DWORD max;
    DWORD flags;
    // Handles in order of creation, which decides between several channels that are not playing.
    std::vector<DWORD> channels;
};

// A stream or a channel of a sample.
struct ChannelRecord
{
    // Handle of the owning sample, or 0 for a stream.
    DWORD sample;
    DWORD flags;
    DWORD frequency;
    DWORD volume;
    int pan;
    DWORD state;
    // Value of g_playCount at the last start, 0 if never played. The smallest value among playing
    // channels marks the one that started first.
    DWORD startOrder;
};

std::map<DWORD, SampleRecord> g_samples;
// Streams and sample channels share this map, so the channel functions accept either. A sample's
// own handle is not found here.
std::map<DWORD, ChannelRecord> g_channels;
// One counter for each HandleKind, with index 0 left idle. BASS_Free does not reset them, so
// handles from before it do not come back to life right after it.
DWORD g_handleCounts[4];
DWORD g_playCount = 0;
bool g_initialised = false;
// Set by BASS_Init and BASS_Start, cleared by BASS_Stop and BASS_Free. BASS_ChannelPlay fails
// while it is false.
bool g_outputRunning = false;
const CStandInJournal g_journal("RUVO_BASS_JOURNAL");

// Narrows a pointer to what %lX expects. A long has 32 bits on Windows, so a 64-bit build journals
// only the lower half of the address.
unsigned long Address(const void* pointer)
{
    return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(pointer));
}

// Gives the journal's %s a real string for a null file name.
const char* Text(const void* text)
{
    return text ? static_cast<const char*>(text) : "(null)";
}

// Puts the kind in the top byte and a running count in the lower 24 bits. The first sample is
// 0x01000001 and the second stream 0x02000002.
DWORD NewHandle(HandleKind kind)
{
    return (static_cast<DWORD>(kind) << 24) | (++g_handleCounts[kind] & 0xFFFFFF);
}

// Reads the kind from the number alone, without telling whether the handle exists. Handle 0 gives
// a value that matches no kind.
HandleKind KindOf(DWORD handle)
{
    return static_cast<HandleKind>(handle >> 24);
}

// Returns null for an unknown handle. The pointer stays valid while other channels come and go, as
// std::map does not move its entries, but not after this channel is erased.
ChannelRecord* FindChannel(DWORD handle)
{
    auto found = g_channels.find(handle);
    return found == g_channels.end() ? nullptr : &found->second;
}

// Looks at the file attributes only, so a file with any content counts, while a null name, a
// missing path or a directory does not.
bool IsExistingFile(const void* file)
{
    if (!file)
        return false;
    DWORD attributes = GetFileAttributesA(static_cast<const char*>(file));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

ChannelRecord NewChannelRecord(DWORD sample, DWORD flags)
{
    // The values follow the field order of ChannelRecord: centred pan, stopped, never started.
    ChannelRecord record = {sample, flags, DEFAULT_FREQUENCY, DEFAULT_VOLUME, 0, ACTIVE_STOPPED, 0};
    return record;
}

// A channel of a full sample to take over: a stopped one first, else with
// BASS_SAMPLE_OVER_POS the one that started playing first.
DWORD ChannelToTakeOver(const SampleRecord& sample)
{
    // 0 means that no playing channel has been seen yet, which works because handles are never 0.
    DWORD oldest = 0;
    DWORD oldestOrder = 0;
    for (DWORD channel : sample.channels)
    {
        // The lookup relies on each listed handle having its entry; operator[] would otherwise add
        // an empty record.
        const ChannelRecord& record = g_channels[channel];
        // A paused channel is given up just like a stopped one, and whatever the flags say.
        if (record.state != ACTIVE_PLAYING)
            return channel;
        if (oldest == 0 || record.startOrder < oldestOrder)
        {
            oldest = channel;
            oldestOrder = record.startOrder;
        }
    }
    // Reached only when all channels are playing. With start orders 5 and 3 the channel with 3 is
    // returned if the flag is set, and 0 if it is not.
    return (sample.flags & SAMPLE_OVER_POS) ? oldest : 0;
}

// Leaves g_handleCounts and g_playCount running on.
void ForgetEverything()
{
    g_samples.clear();
    g_channels.clear();
}
} // namespace

// The channel information record of version 2.3.
struct BASS_CHANNELINFO
{
    // The caller passes its own memory for this record, so field order and sizes must match the
    // layout it was compiled with.
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
    DWORD origres;
    DWORD plugin;
};

extern "C" {

DWORD WINAPI BASS_GetVersion()
{
    // Read on each call, so a test can change the version after loading the library. Base 0 takes
    // "0x02040001" as well as decimal text; text that is no number gives version 0.
    std::string forced = CStandInJournal::EnvironmentValue("RUVO_BASS_VERSION");
    DWORD version = forced.empty() ? VERSION_2_3 : strtoul(forced.c_str(), nullptr, 0);
    g_journal.Record("BASS_GetVersion() = 0x%lX", version);
    return version;
}

const char* WINAPI BASS_GetDeviceDescription(DWORD device)
{
    g_journal.Record("BASS_GetDeviceDescription(%lu) = (null)", device);
    return nullptr;
}

BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const GUID* clsid)
{
    // Any non-empty value makes the call fail, even "0". A failed call leaves the earlier state as
    // it was.
    BOOL result = CStandInJournal::EnvironmentValue("RUVO_BASS_INIT_FAILS").empty();
    if (result)
        g_initialised = g_outputRunning = true;
    g_journal.Record("BASS_Init(%d, %lu, 0x%lX, 0x%lX, 0x%lX) = %d", device, freq, flags, Address(window), Address(clsid), result);
    return result;
}

BOOL WINAPI BASS_Free()
{
    // Makes all handles invalid at once. The call succeeds even without an earlier BASS_Init.
    ForgetEverything();
    g_initialised = g_outputRunning = false;
    g_journal.Record("BASS_Free() = 1");
    return TRUE;
}

BOOL WINAPI BASS_Start()
{
    BOOL result = g_initialised;
    // Only switches the output on; channels that BASS_Stop stopped stay stopped until each is
    // played again.
    if (result)
        g_outputRunning = true;
    g_journal.Record("BASS_Start() = %d", result);
    return result;
}

BOOL WINAPI BASS_Stop()
{
    BOOL result = g_initialised;
    if (result)
    {
        // Paused channels are stopped too and so lose their resume state. The handles stay valid.
        for (auto& channel : g_channels)
            channel.second.state = ACTIVE_STOPPED;
        g_outputRunning = false;
    }
    g_journal.Record("BASS_Stop() = %d", result);
    return result;
}

BOOL WINAPI BASS_Pause()
{
    // Journaled and refused: the output keeps running and the channels keep their states.
    g_journal.Record("BASS_Pause() = 0");
    return FALSE;
}

DWORD WINAPI BASS_SetConfig(DWORD option, DWORD value)
{
    g_journal.Record("BASS_SetConfig(%lu, %lu) = -1", option, value);
    // Appears to the caller as 0xFFFFFFFF, while the journal shows it as -1.
    return static_cast<DWORD>(-1);
}

DWORD WINAPI BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)
{
    DWORD sample = 0;
    // Needs a successful BASS_Init first, and takes only files, not memory. A sample with max 0
    // could never give out a channel, so it is refused here.
    if (!mem && g_initialised && max >= 1 && IsExistingFile(file))
    {
        sample = NewHandle(KIND_SAMPLE);
        g_samples[sample] = SampleRecord{max, flags, {}};
    }
    // The meaning of file depends on mem: data in memory need not end in a zero byte, so only its
    // address is journaled, never its text.
    if (mem)
        g_journal.Record("BASS_SampleLoad(%d, 0x%lX, %lu, %lu, %lu, 0x%lX) = 0x%lX", mem, Address(file), offset, length, max, flags, sample);
    else
        g_journal.Record("BASS_SampleLoad(%d, \"%s\", %lu, %lu, %lu, 0x%lX) = 0x%lX", mem, Text(file), offset, length, max,
               flags, sample);
    return sample;
}

void* WINAPI BASS_SampleCreate(DWORD length, DWORD freq, DWORD chans, DWORD max, DWORD flags)
{
    g_journal.Record("BASS_SampleCreate(%lu, %lu, %lu, %lu, 0x%lX) = (null)", length, freq, chans, max, flags);
    return nullptr;
}

DWORD WINAPI BASS_SampleCreateDone()
{
    g_journal.Record("BASS_SampleCreateDone() = 0x0");
    return 0;
}

BOOL WINAPI BASS_SampleFree(DWORD sample)
{
    auto found = g_samples.find(sample);
    BOOL result = found != g_samples.end();
    if (result)
    {
        // The channels go first, because the list of their handles disappears with the sample's
        // record. Handles still held by a caller are unknown from here on.
        for (DWORD channel : found->second.channels)
            g_channels.erase(channel);
        g_samples.erase(found);
    }
    g_journal.Record("BASS_SampleFree(0x%lX) = %d", sample, result);
    return result;
}

BOOL WINAPI BASS_SampleGetInfo(DWORD sample, void* info)
{
    g_journal.Record("BASS_SampleGetInfo(0x%lX, 0x%lX) = 0", sample, Address(info));
    return FALSE;
}

// Makes a new channel while the sample has room, or takes one over when it is full. With max 2 and
// two playing channels, a call without onlyNew on a sample with the override flag erases the
// earlier start and returns a fresh handle. With onlyNew, or without the flag, it returns 0.
DWORD WINAPI BASS_SampleGetChannel(DWORD sample, BOOL onlyNew)
{
    DWORD channel = 0;
    auto found = g_samples.find(sample);
    if (found != g_samples.end())
    {
        SampleRecord& record = found->second;
        bool full = record.channels.size() >= record.max;
        DWORD replaced = full && !onlyNew ? ChannelToTakeOver(record) : 0;
        if (replaced)
        {
            // Removed from the map and from the sample's list alike. The earlier owner's handle is
            // not reused for the new channel, so its later calls fail instead of acting on someone
            // else's sound.
            g_channels.erase(replaced);
            record.channels.erase(std::find(record.channels.begin(), record.channels.end(), replaced));
        }
        // Either there was room or a place was just freed, so the list never grows beyond max.
        if (!full || replaced)
        {
            channel = NewHandle(KIND_CHANNEL);
            record.channels.push_back(channel);
            // Starts with the sample's flags and default attributes; nothing is carried over from
            // a replaced channel.
            g_channels[channel] = NewChannelRecord(sample, record.flags);
        }
    }
    g_journal.Record("BASS_SampleGetChannel(0x%lX, %d) = 0x%lX", sample, onlyNew, channel);
    return channel;
}

DWORD WINAPI BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    DWORD stream = 0;
    if (!mem && g_initialised && IsExistingFile(file))
    {
        stream = NewHandle(KIND_STREAM);
        // Sample 0 marks a channel without an owner, so only BASS_StreamFree or BASS_Free removes
        // it.
        g_channels[stream] = NewChannelRecord(0, flags);
    }
    if (mem)
        g_journal.Record("BASS_StreamCreateFile(%d, 0x%lX, %lu, %lu, 0x%lX) = 0x%lX", mem, Address(file), offset, length, flags, stream);
    else
        g_journal.Record("BASS_StreamCreateFile(%d, \"%s\", %lu, %lu, 0x%lX) = 0x%lX", mem, Text(file), offset, length, flags,
               stream);
    return stream;
}

BOOL WINAPI BASS_StreamFree(DWORD stream)
{
    // The kind is checked before erasing because g_channels also holds sample channels. Erasing
    // one of those here would leave its handle behind in the sample's list.
    BOOL result = KindOf(stream) == KIND_STREAM && g_channels.erase(stream) == 1;
    g_journal.Record("BASS_StreamFree(0x%lX) = %d", stream, result);
    return result;
}

DWORD WINAPI BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    // No music handle is ever given out, which is why the other music functions can answer with
    // fixed failures.
    g_journal.Record("BASS_MusicLoad(%d, 0x%lX, %lu, %lu, 0x%lX, %lu) = 0x0", mem, Address(file), offset, length, flags, freq);
    return 0;
}

BOOL WINAPI BASS_MusicFree(DWORD music)
{
    g_journal.Record("BASS_MusicFree(0x%lX) = 0", music);
    return FALSE;
}

DWORD WINAPI BASS_MusicGetOrders(DWORD music)
{
    g_journal.Record("BASS_MusicGetOrders(0x%lX) = -1", music);
    return static_cast<DWORD>(-1);
}

DWORD WINAPI BASS_MusicGetOrderPosition(DWORD music)
{
    g_journal.Record("BASS_MusicGetOrderPosition(0x%lX) = -1", music);
    return static_cast<DWORD>(-1);
}

DWORD WINAPI BASS_MusicSetAttribute(DWORD music, DWORD attrib, DWORD value)
{
    g_journal.Record("BASS_MusicSetAttribute(0x%lX, %lu, %lu) = -1", music, attrib, value);
    return static_cast<DWORD>(-1);
}

DWORD WINAPI BASS_MusicGetAttribute(DWORD music, DWORD attrib)
{
    g_journal.Record("BASS_MusicGetAttribute(0x%lX, %lu) = -1", music, attrib);
    return static_cast<DWORD>(-1);
}

BOOL WINAPI BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    const ChannelRecord* channel = FindChannel(handle);
    // A null info counts as a failure, just like an unknown handle.
    BOOL result = channel && info;
    if (result)
    {
        info->freq = channel->frequency;
        info->chans = 2;
        info->flags = channel->flags;
        // Both kinds live in the same map, so the type comes from the handle itself.
        info->ctype = KindOf(handle) == KIND_STREAM ? CTYPE_STREAM : CTYPE_SAMPLE;
        info->origres = 0;
        info->plugin = 0;
        g_journal.Record("BASS_ChannelGetInfo(0x%lX) = 1 {freq %lu, flags 0x%lX}", handle, info->freq, info->flags);
    }
    else
        g_journal.Record("BASS_ChannelGetInfo(0x%lX) = 0", handle);
    return result;
}

BOOL WINAPI BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan)
{
    ChannelRecord* channel = FindChannel(handle);
    if (channel)
    {
        // -1 (and -101 for the pan) leave the value as it is; frequency 0 is the original one.
        if (freq >= 0)
            channel->frequency = freq == 0 ? DEFAULT_FREQUENCY : static_cast<DWORD>(freq);
        // Volume 0 is a real value and is stored; any negative number keeps the old one.
        if (volume >= 0)
            channel->volume = static_cast<DWORD>(volume);
        // Pan needs its own marker because -1 is a valid position, slightly left of the centre.
        if (pan != -101)
            channel->pan = pan;
    }
    g_journal.Record("BASS_ChannelSetAttributes(0x%lX, %d, %d, %d) = %d", handle, freq, volume, pan, channel != nullptr);
    return channel != nullptr;
}

BOOL WINAPI BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan)
{
    const ChannelRecord* channel = FindChannel(handle);
    if (!channel)
    {
        g_journal.Record("BASS_ChannelGetAttributes(0x%lX) = 0", handle);
        return FALSE;
    }
    // Each output is optional and skipped when null; the journal line takes its numbers from the
    // record and is complete either way.
    if (freq)
        *freq = channel->frequency;
    if (volume)
        *volume = channel->volume;
    if (pan)
        *pan = channel->pan;
    g_journal.Record("BASS_ChannelGetAttributes(0x%lX) = 1 {%lu, %lu, %d}", handle, channel->frequency, channel->volume,
           channel->pan);
    return TRUE;
}

BOOL WINAPI BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time)
{
    // Refused without touching the attributes, so a caller that wants a fade does not get even its
    // end values.
    g_journal.Record("BASS_ChannelSlideAttributes(0x%lX, %d, %d, %d, %lu) = 0", handle, freq, volume, pan, time);
    return FALSE;
}

DWORD WINAPI BASS_ChannelIsSliding(DWORD handle)
{
    g_journal.Record("BASS_ChannelIsSliding(0x%lX) = 0", handle);
    return 0;
}

DWORD WINAPI BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    g_journal.Record("BASS_ChannelGetData(0x%lX, 0x%lX, %lu) = -1", handle, Address(buffer), length);
    return static_cast<DWORD>(-1);
}

BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    ChannelRecord* channel = FindChannel(handle);
    // A known channel is not enough: after BASS_Stop this fails until BASS_Start, and the
    // channel's state is left alone.
    BOOL result = channel && g_outputRunning;
    if (result)
    {
        // Resuming a paused channel without restart keeps its old place in the start order. Any
        // other start takes a new number, even for a channel already playing, which makes it the
        // youngest.
        if (restart || channel->state != ACTIVE_PAUSED)
            channel->startOrder = ++g_playCount;
        channel->state = ACTIVE_PLAYING;
    }
    g_journal.Record("BASS_ChannelPlay(0x%lX, %d) = %d", handle, restart, result);
    return result;
}

BOOL WINAPI BASS_ChannelPause(DWORD handle)
{
    ChannelRecord* channel = FindChannel(handle);
    // Fails for a channel that is stopped or already paused, so only a playing one can later be
    // resumed.
    BOOL result = channel && channel->state == ACTIVE_PLAYING;
    if (result)
        channel->state = ACTIVE_PAUSED;
    g_journal.Record("BASS_ChannelPause(0x%lX) = %d", handle, result);
    return result;
}

BOOL WINAPI BASS_ChannelStop(DWORD handle)
{
    ChannelRecord* channel = FindChannel(handle);
    // Succeeds for a channel that is already stopped; only an unknown handle fails.
    if (channel)
        channel->state = ACTIVE_STOPPED;
    g_journal.Record("BASS_ChannelStop(0x%lX) = %d", handle, channel != nullptr);
    return channel != nullptr;
}

DWORD WINAPI BASS_ChannelIsActive(DWORD handle)
{
    const ChannelRecord* channel = FindChannel(handle);
    // An unknown handle looks the same as a stopped channel, so callers cannot tell them apart
    // here.
    DWORD state = channel ? channel->state : ACTIVE_STOPPED;
    g_journal.Record("BASS_ChannelIsActive(0x%lX) = %lu", handle, state);
    return state;
}

ULONGLONG WINAPI BASS_ChannelGetLength(DWORD handle)
{
    g_journal.Record("BASS_ChannelGetLength(0x%lX) = -1", handle);
    // All 64 bits set, the error value for lengths and positions.
    return static_cast<ULONGLONG>(-1);
}

ULONGLONG WINAPI BASS_ChannelGetPosition(DWORD handle)
{
    g_journal.Record("BASS_ChannelGetPosition(0x%lX) = -1", handle);
    return static_cast<ULONGLONG>(-1);
}

BOOL WINAPI BASS_ChannelSetPosition(DWORD handle, ULONGLONG pos)
{
    g_journal.Record("BASS_ChannelSetPosition(0x%lX, %llu) = 0", handle, pos);
    return FALSE;
}

ULONGLONG WINAPI BASS_ChannelSeconds2Bytes(DWORD handle, float pos)
{
    g_journal.Record("BASS_ChannelSeconds2Bytes(0x%lX, %g) = -1", handle, static_cast<double>(pos));
    return static_cast<ULONGLONG>(-1);
}

float WINAPI BASS_ChannelBytes2Seconds(DWORD handle, ULONGLONG pos)
{
    g_journal.Record("BASS_ChannelBytes2Seconds(0x%lX, %llu) = -1", handle, pos);
    return -1.0f;
}

BOOL WINAPI BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    ChannelRecord* channel = FindChannel(handle);
    // Replaces the whole flag word of this one channel. The sample's flags, which decide about
    // takeovers, do not change.
    if (channel)
        channel->flags = flags;
    g_journal.Record("BASS_ChannelSetFlags(0x%lX, 0x%lX) = %d", handle, flags, channel != nullptr);
    return channel != nullptr;
}

} // extern "C"
