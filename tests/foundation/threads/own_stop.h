// A thread that suspends itself, watched as it comes to its stop, for the programs that hold the library itself.
#pragma once

#include "foundation/threads/thread_life.h"
#include "support/import_diversion.h"
#include "support/test_thread.h"

#include <atomic>

// The system's signal-and-wait, for a stand-in that tells when a thread that suspends itself comes to its stop, the
// one wait without a limit in which it asks to be stopped, and may hold it there, before it asks, until a RESUME has
// come. It is diverted for the life of a Stop.
namespace own_stop {

inline std::atomic<DWORD> target;
inline decltype(&SignalObjectAndWait) systemSignalAndWait;
inline HANDLE stopping;
inline HANDLE resumed; // null: the thread goes on to stop at once

inline DWORD WINAPI SignalAndWaitStandIn(HANDLE toSignal, HANDLE toWaitFor, DWORD milliseconds, BOOL alertable)
{
    if (milliseconds == INFINITE && GetCurrentThreadId() == target) {
        SetEvent(stopping);
        if (resumed)
            WaitForSingleObject(resumed, hangBound);
    }
    return systemSignalAndWait(toSignal, toWaitFor, milliseconds, alertable);
}

class Stop {
public:
    explicit Stop(bool heldUntilResumed)
    {
        systemSignalAndWait =
            reinterpret_cast<decltype(&SignalObjectAndWait)>(ImportedFunction(module, "SignalObjectAndWait"));
        target = 0;
        stopping = stoppingEvent.get();
        resumed = heldUntilResumed ? resumedEvent.get() : nullptr;
        returned = returnedEvent.get();
        diverted = systemSignalAndWait && DivertImport(module, "kernel32.dll", "SignalObjectAndWait",
                                                       reinterpret_cast<void*>(&SignalAndWaitStandIn));
    }
    // A test that gave up on the thread before it ran on leaves it neither stopped nor about to stop itself: the tests
    // after it start threads of their own, and one left suspended would keep its number and its record. The RESUMEs are
    // made until the thread has run on, since one made before its mark is lost; the bound only ends a thread that never
    // comes back, which the test has reported already.
    ~Stop()
    {
        if (number && WaitForSingleObject(Returned(), 0) != WAIT_OBJECT_0) {
            LetGo();
            for (int round = 0; round < runOnRounds && WaitForSingleObject(Returned(), 100) != WAIT_OBJECT_0; ++round)
                Mor$RESUME(number);
        }
        if (diverted)
            RestoreImport(module, "kernel32.dll", "SignalObjectAndWait",
                          reinterpret_cast<void*>(&SignalAndWaitStandIn));
    }
    Stop(const Stop&) = delete;
    Stop& operator=(const Stop&) = delete;

    bool Diverted() const { return diverted; }
    // Starts a thread that suspends itself, after the procedure's own first steps; its answer, once it has run on.
    int StartSuspendingItself(void (*first)() = [] {})
    {
        static void (*firstSteps)();
        firstSteps = first;
        answer = -1;
        number = Mor$START(
            [] {
                firstSteps();
                target = GetCurrentThreadId();
                answer = Mor$SUSPEND(Mor$THREAD(), true);
                SetEvent(returned);
            },
            0);
        Mor$RESUME(number);
        return number;
    }
    HANDLE Returned() const { return returnedEvent.get(); }
    void LetGo() { SetEvent(resumedEvent.get()); }

    static inline std::atomic<int> answer;

private:
    static constexpr int runOnRounds = 300;

    int number = 0;
    const HMODULE module = GetModuleHandleA(nullptr);
    const Owned<HANDLE> stoppingEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> resumedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> returnedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline HANDLE returned;
    bool diverted = false;
};

// Set by a thread once it holds the loader's lock; a thread that suspends itself after waiting for it asks to be
// stopped while the lock is held.
inline HANDLE LoaderLocked()
{
    static const Owned<HANDLE> locked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    return locked.get();
}

inline void AfterTheLoaderLock()
{
    WaitForSingleObject(LoaderLocked(), hangBound);
}

// How often the system has the thread stopped, leaving it so. Nothing comes between the two calls: stopped, the thread
// may hold the thread table, or any lock.
inline DWORD SystemStops(HANDLE thread)
{
    const DWORD stops = SuspendThread(thread);
    ResumeThread(thread);
    return stops;
}

} // namespace own_stop
