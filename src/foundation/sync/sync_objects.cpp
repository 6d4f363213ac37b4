// Critical sections, mutexes and semaphores behind the interfaces that compiled code calls.
#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"

#include <morvane/sync.h>

#include <new>

namespace {

class SectionObject final : public ISyncObject {
public:
    WaitResult MOR_CDECL Wait() override
    {
        section.enter();
        return WaitResult::Signalled;
    }

    void MOR_CDECL Release() override { section.leave(); }
    void MOR_CDECL Destroy() override { delete this; }

private:
    CriticalSection section;
};

void ReleaseMutexTimes(HANDLE mutex, int count)
{
    while (count-- > 0 && ReleaseMutex(mutex))
        continue;
}

void ReleaseSemaphoreBy(HANDLE semaphore, int count)
{
    if (count > 0)
        ReleaseSemaphore(semaphore, count, nullptr);
}

template <void (*release)(HANDLE, int)>
class WaitableObject final : public IWaitableSyncObject {
public:
    // Takes over the handle that a create or open call has just answered.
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
    void MOR_CDECL ReleaseCount(int count) override { release(handle.get(), count); }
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

private:
    explicit WaitableObject(Owned<HANDLE> handle) : handle{std::move(handle)} {}

    Owned<HANDLE> handle;
};

using MutexObject = WaitableObject<ReleaseMutexTimes>;
using SemaphoreObject = WaitableObject<ReleaseSemaphoreBy>;

} // namespace

ISyncObject* NewCriticalSection()
{
    return new (std::nothrow) SectionObject;
}

IWaitableSyncObject* NewMutex()
{
    return NewProcessMutex(nullptr, false, nullptr);
}

IWaitableSyncObject* NewProcessMutex(const char* name, std::uint8_t owned, DWORD* lastError)
{
    return MutexObject::Adopt(CreateMutexA(nullptr, owned != 0, name), lastError);
}

IWaitableSyncObject* GetProcessMutex(const char* name, DWORD* lastError)
{
    return MutexObject::Adopt(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name), lastError);
}

IWaitableSyncObject* NewSemaphore(int initial, int maximum)
{
    return NewProcessSemaphore(nullptr, initial, maximum, nullptr);
}

IWaitableSyncObject* NewProcessSemaphore(const char* name, int initial, int maximum, DWORD* lastError)
{
    initial = std::max(initial, 0);
    maximum = std::max({maximum, initial, 1});
    return SemaphoreObject::Adopt(CreateSemaphoreA(nullptr, initial, maximum, name), lastError);
}

IWaitableSyncObject* GetProcessSemaphore(const char* name, DWORD* lastError)
{
    return SemaphoreObject::Adopt(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name), lastError);
}
