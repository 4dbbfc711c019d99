/*
 * Finds an id for the machine by trying sources in order: the network adapters, the lobby's
 * settings file, then random bytes. Each step writes into the same caller's buffer, and an empty
 * buffer is the sign that the next source is needed.
 */
#include "MachineId.h"

#include "NepLog.h"
#include "NepSystem.h"
#include "NepText.h"
#include "TextHelpers.h"

#include <cstring>

namespace
{
const int ADAPTER_BUFFER_SIZE = 128;
const char SETTINGS_SECTION[] = "SYSTEM";
const char SETTINGS_KEY[] = "UniqueID";

AdapterReaderFn g_pfnAdapterReader = GetEthernetAddresses;

bool ReadAdapterId(char* id)
{
    BYTE addresses[ADAPTER_BUFFER_SIZE];
    std::memset(addresses, 0, sizeof(addresses));
    // Less than one means no adapter was found, and the stored id is tried instead.
    if (g_pfnAdapterReader(addresses, ADAPTER_BUFFER_SIZE) < 1)
        return false;
    CString hex;
    // The whole buffer is converted, so the zeros set above keep chance stack contents out of the
    // id.
    BytesToHex(addresses, ADAPTER_BUFFER_SIZE, hex);
    CopyTextCut(id, hex, MACHINE_ID_SIZE);
    return true;
}

void ReadStoredId(char* id, const char* settingsPath)
{
    // The buffer stays empty as GetMachineId left it, which leads on to a new id.
    if (!settingsPath)
        return;
    char stored[MAX_PATH] = "";
    GetPrivateProfileStringA(SETTINGS_SECTION, SETTINGS_KEY, "", stored, sizeof(stored), settingsPath);
    CopyTextCut(id, stored, MACHINE_ID_SIZE);
}

void MakeNewId(char* id, const char* settingsPath)
{
    if (!FillRandomId(id))
    {
        NepLog("no machine id could be made");
        return;
    }
    // Saving it lets a later start find the same id; without a path it lasts for this call only.
    if (settingsPath)
        WritePrivateProfileStringA(SETTINGS_SECTION, SETTINGS_KEY, id, settingsPath);
}
}

void SetAdapterReader(AdapterReaderFn reader)
{
    g_pfnAdapterReader = reader ? reader : GetEthernetAddresses;
}

void GetMachineId(char id[MACHINE_ID_SIZE], const char* lobbySettingsPath)
{
    std::memset(id, 0, MACHINE_ID_SIZE);
    if (!ReadAdapterId(id))
        ReadStoredId(id, lobbySettingsPath);
    // Trimmed before the test, so a stored id of nothing but spaces counts as empty.
    TrimSpaces(id);
    if (id[0] == '\0')
        MakeNewId(id, lobbySettingsPath);
}
