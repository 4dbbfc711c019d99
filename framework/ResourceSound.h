#pragma once
#include <WinTypes.h>

// Plays the program's "sound" resource id asynchronously from memory: nothing
// happens when the resource is missing or while another sound plays.
void PlaySoundResource(UINT id);

// Test seam: what plays the sound (sndPlaySoundA unless replaced; null
// restores it).
typedef BOOL(WINAPI* SoundPlayerFn)(LPCSTR sound, UINT flags);
void SetSoundPlayer(SoundPlayerFn player);
