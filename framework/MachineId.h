#pragma once
#include <WinTypes.h>

// Room of a machine id, terminator included.
const int MACHINE_ID_SIZE = 32;

// The id the lobby knows this machine by: the hexadecimal of the Ethernet
// adapters' addresses when there are any, else the [SYSTEM] UniqueID of the
// lobby's settings file, trimmed; when that is empty too, a new random id,
// which is written there. Left empty only when no random bytes can be had.
void GetMachineId(char id[MACHINE_ID_SIZE], const char* lobbySettingsPath);

// Test seam: what reads the adapters' addresses (GetEthernetAddresses unless
// replaced; null restores it).
typedef int (*AdapterReaderFn)(BYTE* output, int capacity);
void SetAdapterReader(AdapterReaderFn reader);
