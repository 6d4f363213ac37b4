#include "foundation/os/heap_hold.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"

#include <atomic>
#include <malloc.h>

namespace {

HANDLE RunTimeHeap()
{
    return reinterpret_cast<HANDLE>(_get_heap_handle());
}

// Found as the library starts: looking a module up takes the loader's lock, which the end takes itself.
LONG(NTAPI* lockLoader)(ULONG flags, ULONG* disposition, ULONG_PTR* cookie) = nullptr;
void(NTAPI* lockProcessBlock)() = nullptr;

void FindProcessLocks()
{
    const HMODULE system = GetModuleHandleA("ntdll.dll");
    FindFunction(lockLoader, system, "LdrLockLoaderLock");
    FindFunction(lockProcessBlock, system, "RtlAcquirePebLock");
}

const LibraryInit findProcessLocks{{.priority = InitPriority::System, .processInit = FindProcessLocks}};

// The id of the thread that ends the process, set once, before it takes the loader's lock.
std::atomic<DWORD> endingThread = 0;

} // namespace

HeapsHeld::HeapsHeld() : runTimeHeap{RunTimeHeap()}
{
    if (runTimeHeap)
        HeapLock(runTimeHeap);
    HeapLock(GetProcessHeap());
}

HeapsHeld::~HeapsHeld()
{
    HeapUnlock(GetProcessHeap());
    if (runTimeHeap)
        HeapUnlock(runTimeHeap);
}

void EndProcess(UINT exitCode)
{
    const DWORD self = GetCurrentThreadId();
    DWORD marked = 0;
    if (!endingThread.compare_exchange_strong(marked, self) && marked != self) {
        // Another thread ends the process, and this one with it.
        for (;;)
            Sleep(INFINITE);
    }
    ULONG_PTR cookie = 0;
    if (lockLoader)
        lockLoader(0, nullptr, &cookie);
    if (lockProcessBlock)
        lockProcessBlock();
    // Never let go: the process ends.
    [[maybe_unused]] const HeapsHeld heaps;
    ExitProcess(exitCode);
}

bool EndsTheProcess(DWORD threadId)
{
    return threadId && endingThread.load() == threadId;
}
