#pragma once

#include <windows.h>

#include <string>

struct BassChannelInfo;

// The entry points of bass.dll (version 2.3), taken by name at Init.
struct BassEntryPoints
{
    DWORD(WINAPI* GetVersion)();
    const char*(WINAPI* GetDeviceDescription)(DWORD device);
    BOOL(WINAPI* Init)(int device, DWORD frequency, DWORD flags, HWND window, const GUID* classId);
    BOOL(WINAPI* Free)();
    BOOL(WINAPI* Start)();
    BOOL(WINAPI* Stop)();
    BOOL(WINAPI* Pause)();
    DWORD(WINAPI* SetConfig)(DWORD option, DWORD value);
    DWORD(WINAPI* SampleLoad)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD maxChannels,
                              DWORD flags);
    void*(WINAPI* SampleCreate)(DWORD length, DWORD frequency, DWORD channels, DWORD maxChannels, DWORD flags);
    DWORD(WINAPI* SampleCreateDone)();
    BOOL(WINAPI* SampleFree)(DWORD sample);
    BOOL(WINAPI* SampleGetInfo)(DWORD sample, void* info);
    DWORD(WINAPI* SampleGetChannel)(DWORD sample, BOOL onlyNew);
    DWORD(WINAPI* StreamCreateFile)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags);
    BOOL(WINAPI* StreamFree)(DWORD stream);
    DWORD(WINAPI* MusicLoad)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags,
                             DWORD frequency);
    BOOL(WINAPI* MusicFree)(DWORD music);
    DWORD(WINAPI* MusicGetOrders)(DWORD music);
    DWORD(WINAPI* MusicGetOrderPosition)(DWORD music);
    DWORD(WINAPI* MusicSetAttribute)(DWORD music, DWORD attribute, DWORD value);
    DWORD(WINAPI* MusicGetAttribute)(DWORD music, DWORD attribute);
    BOOL(WINAPI* ChannelGetInfo)(DWORD handle, BassChannelInfo* info);
    BOOL(WINAPI* ChannelSetAttributes)(DWORD handle, int frequency, int volume, int pan);
    BOOL(WINAPI* ChannelGetAttributes)(DWORD handle, DWORD* frequency, DWORD* volume, int* pan);
    BOOL(WINAPI* ChannelSlideAttributes)(DWORD handle, int frequency, int volume, int pan, DWORD time);
    DWORD(WINAPI* ChannelIsSliding)(DWORD handle);
    DWORD(WINAPI* ChannelGetData)(DWORD handle, void* buffer, DWORD length);
    BOOL(WINAPI* ChannelPlay)(DWORD handle, BOOL restart);
    BOOL(WINAPI* ChannelPause)(DWORD handle);
    BOOL(WINAPI* ChannelStop)(DWORD handle);
    DWORD(WINAPI* ChannelIsActive)(DWORD handle);
    ULONGLONG(WINAPI* ChannelGetLength)(DWORD handle);
    ULONGLONG(WINAPI* ChannelGetPosition)(DWORD handle);
    BOOL(WINAPI* ChannelSetPosition)(DWORD handle, ULONGLONG position);
    ULONGLONG(WINAPI* ChannelSeconds2Bytes)(DWORD handle, float seconds);
    float(WINAPI* ChannelBytes2Seconds)(DWORD handle, ULONGLONG position);
    BOOL(WINAPI* ChannelSetFlags)(DWORD handle, DWORD flags);
};

// Sound effects and background music through bass.dll, loaded by name at
// Init. Without the library (or with another version) every call is silent.
class CSoundManager
{
public:
    enum
    {
        MUSIC_SLOT_COUNT = 64,
        SAMPLE_COUNT = 19,
        SAMPLE_WARNING = 13,
    };

    CSoundManager();
    virtual ~CSoundManager();

    // Loads and checks the library, starts the output and loads the samples
    // from the data folder; returns whether the output started.
    BOOL Init();
    // pszFile is a full file name; volume 0..100.
    void PlayMusic(int nSlot, LPCSTR pszFile, BOOL bLoop, int nVolume);
    void StopMusic(int nSlot);
    void PlaySample(int nIndex);
    // Plays until StopAll.
    void PlaySampleLooped(int nIndex);
    void StopAll();

    // The program folder, a backslash and pszRelative, in the manager's path
    // buffer (valid until the next call); NULL when it does not fit.
    LPCSTR BuildProgramPath(LPCSTR pszRelative);

    // Seams: the library's name and the program's own file, taken instead
    // of "bass.dll" and GetModuleFileName.
    void SetLibraryName(LPCSTR pszName) { m_strLibrary = pszName; }
    void SetProgramPath(LPCSTR pszPath) { m_strProgramPath = pszPath; }

    BOOL IsInitialised() const { return m_bInitialised; }
    DWORD GetSample(int nIndex) const;
    DWORD GetMusic(int nSlot) const;

private:
    BOOL ResolveEntryPoints();
    void LoadSamples();
    void FreeAll();
    DWORD TakeSampleChannel(int nIndex) const;

    HMODULE m_hLibrary;
    BassEntryPoints m_api;
    BOOL m_bInitialised;
    DWORD m_dwMusic[MUSIC_SLOT_COUNT];
    DWORD m_dwSamples[SAMPLE_COUNT];
    char m_szPath[MAX_PATH];
    std::string m_strLibrary;
    std::string m_strProgramPath;
};
