#pragma once
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <rpc.h>

// The operating-system flag word (NepOsVersion.h); FALSE only when the
// version cannot be read at all.
BOOL GetOsFlags(DWORD& flags);

// Fills output with the bytes of successive new UUIDs; FALSE as soon as no
// UUID can be made (the bytes filled so far stay).
BOOL GenerateRandomBytes(BYTE* output, int count);
// When id (31 characters or more) is empty, writes 30 random lower-case
// hexadecimal digits into it. FALSE when id was not empty (left alone) or when
// no random bytes could be had (id left zeroed).
BOOL FillRandomId(char* id);

// Hardware addresses of the Ethernet adapters, appended in the list's order
// while they fit into capacity bytes: how many were appended, or -1 when the
// adapter list cannot be read or is empty.
int GetEthernetAddresses(BYTE* output, int capacity);
// The same over an adapter list already read.
int AppendEthernetAddresses(const IP_ADAPTER_INFO* adapters, BYTE* output, int capacity);

// Test seam: the function that makes UUIDs (UuidCreate unless replaced; null restores it).
typedef RPC_STATUS (RPC_ENTRY* NepUuidCreateFn)(UUID* uuid);
void NepSetUuidCreate(NepUuidCreateFn create);
