// The mutexes and semaphores behind IWaitableSyncObject.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"

#include <morvane/sync.h>

#include <new>

void ReleaseMutexTimes(HANDLE mutex, int count);
void ReleaseSemaphoreBy(HANDLE semaphore, int count);

// Owns its handle. Without one, waits answer NoHandle at once and releases do nothing.
template <void (*release)(HANDLE, int)>
class WaitableObject final : public IWaitableSyncObject {
public:
    WaitableObject() = default;
    explicit WaitableObject(Owned<HANDLE> handle) : handle{std::move(handle)} {}

    // Takes over the handle that a create or open call has just answered; null when there is none.
    static IWaitableSyncObject* Adopt(HANDLE made, DWORD* lastError)
    {
        if (lastError)
            *lastError = GetLastError();
        Owned<HANDLE> owned{made};
        return owned ? new (std::nothrow) WaitableObject{std::move(owned)} : nullptr;
    }

    WaitResult MOR_CDECL Wait() override { return TryWait(INFINITE); }
    void MOR_CDECL Release() override { ReleaseCount(1); }
    void MOR_CDECL Destroy() override { delete this; }
    void MOR_CDECL ReleaseCount(int count) override
    {
        if (handle)
            release(handle.get(), count);
    }
    HANDLE MOR_CDECL Handle() override { return handle.get(); }

    WaitResult MOR_CDECL TryWait(DWORD milliseconds) override
    {
        if (!handle)
            return WaitResult::NoHandle;
        switch (WaitAnsweringMessages(handle.get(), milliseconds)) {
        case WAIT_OBJECT_0: return WaitResult::Signalled;
        case WAIT_TIMEOUT: return WaitResult::TimedOut;
        case WAIT_ABANDONED: return WaitResult::Abandoned;
        default: return WaitResult::Failed;
        }
    }

    // For an object that lives on after its handle: closes the handle, and the object has none from now on.
    void Close() { handle.reset(); }

private:
    Owned<HANDLE> handle;
};

using MutexObject = WaitableObject<ReleaseMutexTimes>;
using SemaphoreObject = WaitableObject<ReleaseSemaphoreBy>;
