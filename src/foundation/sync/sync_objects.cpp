// Critical sections, mutexes and semaphores behind the interfaces that compiled code calls.
#include "foundation/sync/waitable_object.h"

namespace {

class SectionObject final : public ISyncObject {
public:
    WaitResult MOR_CDECL Wait() override
    {
        // Returns only once the section is entered, so Signalled is the one possible answer.
        section.enter();
        return WaitResult::Signalled;
    }

    void MOR_CDECL Release() override { section.leave(); }
    void MOR_CDECL Destroy() override { delete this; }

private:
    CriticalSection section;
};

} // namespace

void ReleaseMutexTimes(HANDLE mutex, int count)
{
    // Stops at the first release that fails, as it does once the thread no longer owns the mutex.
    // A count of 5 on a mutex held twice makes two releases and one failed try.
    while (count-- > 0 && ReleaseMutex(mutex))
        continue;
}

void ReleaseSemaphoreBy(HANDLE semaphore, int count)
{
    // Windows adds the whole count or, if that would pass the maximum, nothing.
    if (count > 0)
        ReleaseSemaphore(semaphore, count, nullptr);
}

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
    // If the name exists already, Windows opens that mutex, ignores the wish to own it and reports
    // ERROR_ALREADY_EXISTS, which the caller can see through lastError.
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
    // Windows wants a maximum above zero and no smaller than the initial count: 5 and 3 become 5
    // and 5, and -1 and 0 become 0 and 1.
    maximum = std::max({maximum, initial, 1});
    return SemaphoreObject::Adopt(CreateSemaphoreA(nullptr, initial, maximum, name), lastError);
}

IWaitableSyncObject* GetProcessSemaphore(const char* name, DWORD* lastError)
{
    return SemaphoreObject::Adopt(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name), lastError);
}
