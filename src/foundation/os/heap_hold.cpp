#include "foundation/os/heap_hold.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <malloc.h>
#include <new>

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
// so a thread that comes again finds its own before the first free one. The slots lie in pages linked one after the
// other, a page more as each fills, so that any number of threads is marked: one left unmarked could be the first to
// have the loader's lock, and a stop would then leave it stopped holding it. A page comes from the system's memory,
// not a heap, which a stop of another thread may hold as this one comes here; it is never given back either.
struct EndingPage {
    // Enough for the threads that end a process at once but rarely; a page more takes a page of the system's.
    static constexpr size_t slots = 64;
    std::array<std::atomic<DWORD>, slots> threads{};
    std::atomic<EndingPage*> next = nullptr;
};
constinit EndingPage endingThreads;

// The page after this one, added when there is none; null when the system has no memory for it.
EndingPage* NextPage(EndingPage& page)
{
    if (EndingPage* next = page.next.load())
        return next;
    void* const memory = VirtualAlloc(nullptr, sizeof(EndingPage), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!memory)
        return nullptr;
    EndingPage* added = new (memory) EndingPage;
    EndingPage* found = nullptr;
    if (page.next.compare_exchange_strong(found, added))
        return added;
    // Another thread added one first.
    VirtualFree(memory, 0, MEM_RELEASE);
    return found;
}

void MarkAsEnding(DWORD self)
{
    for (EndingPage* page = &endingThreads; page; page = NextPage(*page)) {
        for (std::atomic<DWORD>& slot : page->threads) {
            DWORD found = 0;
            if (slot.compare_exchange_strong(found, self) || found == self)
                return;
        }
    }
    // Without memory for another page this one goes on unmarked, as every thread did before the marks.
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

bool HoldsTheLoadersLock()
{
    // The thread's block names the process block, which names the loader's lock: a critical section whose owner field
    // holds the id of the thread that holds it. Only that thread writes its own id there, so the answer is exact.
    constexpr size_t loaderLockOffset = 0xA0;
    const std::byte* processBlock;
    asm("movl %%fs:0x30, %0" : "=r"(processBlock));
    const auto* lock = *reinterpret_cast<CRITICAL_SECTION* const*>(processBlock + loaderLockOffset);
    return lock &&
           reinterpret_cast<DWORD_PTR>(__atomic_load_n(&lock->OwningThread, __ATOMIC_RELAXED)) == GetCurrentThreadId();
}

bool EndsTheProcess(DWORD threadId)
{
    if (!threadId)
        return false;
    for (const EndingPage* page = &endingThreads; page; page = page->next.load()) {
        for (const std::atomic<DWORD>& slot : page->threads) {
            const DWORD marked = slot.load();
            if (marked == threadId)
                return true;
            if (!marked)
                return false;
        }
    }
    return false;
}
