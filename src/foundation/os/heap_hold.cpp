#include "foundation/os/heap_hold.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"

#include <array>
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

// The ids of the threads that have come into EndProcess, each marked in a slot of its own before it takes the first
// lock. None of them comes out of it alive: the first to have the loader's lock ends the process, and the others die
// with it. So a slot is never given back, and no id in one can be that of a later thread. Slots are taken in order,
// so a thread that comes again finds its own before the first free one.
constexpr size_t endingSlots = 64;
std::array<std::atomic<DWORD>, endingSlots> endingThreads{};

void MarkAsEnding(DWORD self)
{
    for (std::atomic<DWORD>& slot : endingThreads) {
        DWORD found = 0;
        if (slot.compare_exchange_strong(found, self) || found == self)
            return;
    }
    // More threads end the process at once than there are slots: this one goes on unmarked, as every thread did
    // before the marks.
}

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
    // Every thread that comes here goes on to the loader's lock: the first to have it ends the process, and kills the
    // others waiting there. One that already holds it (it is re-entrant: a thread ending in the library's entry point
    // runs the program's code, which can halt) takes it again and ends the process itself.
    MarkAsEnding(GetCurrentThreadId());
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
    if (!threadId)
        return false;
    for (const std::atomic<DWORD>& slot : endingThreads) {
        const DWORD marked = slot.load();
        if (marked == threadId)
            return true;
        if (!marked)
            return false;
    }
    return false;
}
