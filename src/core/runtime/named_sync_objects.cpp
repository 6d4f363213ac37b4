// The factories of mutexes and semaphores that take the name from the value stack.
#include "core/stack/stack_text.h"

#include <morvane/sync.h>

IWaitableSyncObject* NewProcessMutexMor(std::uint8_t owned, DWORD* lastError)
{
    return NewProcessMutex(PopText().c_str(), owned, lastError);
}

IWaitableSyncObject* GetProcessMutexMor(DWORD* lastError)
{
    return GetProcessMutex(PopText().c_str(), lastError);
}

IWaitableSyncObject* NewProcessSemaphoreMor(int initial, int maximum, DWORD* lastError)
{
    return NewProcessSemaphore(PopText().c_str(), initial, maximum, lastError);
}

IWaitableSyncObject* GetProcessSemaphoreMor(DWORD* lastError)
{
    return GetProcessSemaphore(PopText().c_str(), lastError);
}
