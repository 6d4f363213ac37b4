// Has a SUSPEND's stop find its thread inside the system's code until a window of the thread has taken the focus
// again, for tests of what the stop asks at the try that then has the thread stopped.
#pragma once

#include <windows.h>

#include <atomic>

namespace focus_between_tries {

inline decltype(&GetThreadContext) systemRead = nullptr;
inline DWORD insideTheSystem = 0;
// The thread that the stop is to find inside the system's code.
inline std::atomic<DWORD> target = 0;
// Set by the test once the window has taken the focus; until then each read of the target's registers stands it
// inside a routine of the system's, and sets `stopBegan`.
inline std::atomic<bool> focusTaken = false;
inline const HANDLE stopBegan = CreateEventA(nullptr, TRUE, FALSE, nullptr);

// Diverted to in place of the library's import of GetThreadContext.
inline BOOL WINAPI ReadInsideUntilTheFocusIsTaken(HANDLE thread, CONTEXT* context)
{
    if (!systemRead(thread, context))
        return FALSE;
    if (GetThreadId(thread) == target && !focusTaken) {
        SetEvent(stopBegan);
        context->Eip = insideTheSystem;
    }
    return TRUE;
}

// Finds the system's own read and the place inside its code, and makes the stop wait for the focus again.
inline bool Prepare()
{
    systemRead = reinterpret_cast<decltype(&GetThreadContext)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadContext")));
    const FARPROC waitOnAddress = GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlWaitOnAddress");
    insideTheSystem = reinterpret_cast<DWORD>(waitOnAddress) + 8;
    focusTaken = false;
    ResetEvent(stopBegan);
    return systemRead && waitOnAddress;
}

} // namespace focus_between_tries
