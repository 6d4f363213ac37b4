#pragma once

#include <windows.h>

#include <cstdint>

// The handles that the process has open now, found by asking after every handle value in turn (the system's own count
// is not kept on every system the tests run on): a step that leaks one shows as a count that grows with each time.
inline DWORD OpenHandleCount()
{
    // Far more than a test process opens; handle values are multiples of four.
    constexpr std::uintptr_t lastValue = 0x10000;
    DWORD count = 0;
    for (std::uintptr_t value = 4; value <= lastValue; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}
