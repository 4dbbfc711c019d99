#include "ResourceSound.h"

#include <mmsystem.h>

namespace
{
const char SOUND_TYPE[] = "sound";
const UINT PLAY_FLAGS = SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP;

SoundPlayerFn g_pfnPlayer = sndPlaySoundA;

// The resource's bytes stay loaded as long as the program, so the sound can
// go on playing after the call.
const void* FindSound(UINT id)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), SOUND_TYPE);
    if (!resource)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, resource);
    return loaded ? LockResource(loaded) : nullptr;
}
}

void SetSoundPlayer(SoundPlayerFn player)
{
    g_pfnPlayer = player ? player : sndPlaySoundA;
}

void PlaySoundResource(UINT id)
{
    const void* sound = FindSound(id);
    if (sound)
        g_pfnPlayer(static_cast<LPCSTR>(sound), PLAY_FLAGS);
}
