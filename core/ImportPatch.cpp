/*
 * Redirects a function that a loaded module imports by name, by overwriting its slot in that
 * module's import address table. PatchImport finds the library's import descriptor, walks its name
 * and address tables to the function, and has WriteSlot store the replacement. Calls the module
 * makes through that slot then reach the replacement; other modules' tables are untouched.
 */
#include "ImportPatch.h"

namespace
{
const BYTE* ModuleBase(HMODULE module)
{
    return reinterpret_cast<const BYTE*>(module);
}

const IMAGE_IMPORT_DESCRIPTOR* FindImportOf(HMODULE module, LPCSTR library)
{
    const BYTE* base = ModuleBase(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return nullptr;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return nullptr;
    // Offsets in the headers are relative to the module's load address, hence the added base. A
    // descriptor with a zero FirstThunk ends the list.
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->FirstThunk != 0; ++descriptor)
    {
        if (lstrcmpiA(reinterpret_cast<LPCSTR>(base + descriptor->Name), library) == 0)
            return descriptor;
    }
    return nullptr;
}

bool WriteSlot(ULONG_PTR* slot, const void* replacement)
{
    DWORD oldProtection = 0;
    if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &oldProtection))
        return false;
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    // VirtualProtect fails without somewhere to store the previous protection, so the restoring
    // call needs a variable too.
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof(*slot), oldProtection, &ignored);
    return true;
}
}

int PatchImport(HMODULE module, LPCSTR library, LPCSTR function, const void* replacement)
{
    if (!module || !library || !function || !replacement)
        return 0;
    const IMAGE_IMPORT_DESCRIPTOR* descriptor = FindImportOf(module, library);
    if (!descriptor)
        return 0;
    const BYTE* base = ModuleBase(module);
    // The name table; a module bound without one keeps the names in the address table.
    DWORD namesAt = descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<BYTE*>(base) + descriptor->FirstThunk);
    // Both tables run in parallel, entry for entry, so the pointers must advance together, also
    // past skipped entries.
    for (; names->u1.AddressOfData != 0; ++names, ++addresses)
    {
        // An import by ordinal holds a number instead of the offset of a name, so it must be
        // skipped before the value is used as an address.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            continue;
        auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (lstrcmpiA(reinterpret_cast<LPCSTR>(byName->Name), function) == 0)
            return WriteSlot(reinterpret_cast<ULONG_PTR*>(&addresses->u1.Function), replacement) ? 1 : 0;
    }
    return 0;
}
