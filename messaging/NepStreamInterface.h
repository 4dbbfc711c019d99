/*
 * Answers for ISequentialStream alone, refusing even IUnknown; no reference is added on success,
 * as the streams keep no count.
 */
#pragma once
#include <SequentialStream.h>

// QueryInterface of the memory streams: ISequentialStream alone.
inline HRESULT NepQueryStreamInterface(ISequentialStream* self, REFIID iid, void** object)
{
    if (!object)
        return E_NOINTERFACE;
    if (!IsEqualIID(iid, IID_ISequentialStream))
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = self;
    return S_OK;
}
