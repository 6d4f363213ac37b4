#pragma once

#include "foundation/support/byte_reader.h"

#include <windows.h>

// The bytes of a resource that FindResource answered; none when it answered null.
inline Bytes ResourceBytes(HINSTANCE module, HRSRC resource)
{
    const void* start = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    return start ? BytesAt(start, SizeofResource(module, resource)) : Bytes{};
}
