/*
 * On Windows the COM declarations come from objidl.h; elsewhere this declares just enough of them
 * for code that reads or writes through a stream interface.
 */
#pragma once
// ISequentialStream: from the system headers on Windows; for the native build
// the same interface with the few COM names that its users need.
#include <WinTypes.h>

#ifdef _WIN32
#include <objidl.h>
#else
#include <cstring>

// Fixed 32-bit types, because long is 64 bits wide on many native targets.
typedef int32_t HRESULT;
typedef uint32_t ULONG;
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;
// Comparing raw memory works because the fields fill all 16 bytes (4 + 2 + 2 + 8) without padding.
inline bool IsEqualIID(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

#define STDMETHODCALLTYPE
const HRESULT S_OK = 0;
const HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so the cast makes them negative, while S_FALSE stays a
// success.
const HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
const HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
const HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

struct IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
    virtual ~IUnknown() = default;
};

struct ISequentialStream : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

// {0c733a30-2a1c-11ce-ade5-00aa0044773d}
const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
#endif
