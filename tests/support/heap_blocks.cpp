#include "heap_blocks.h"

#include "support/test_thread.h"

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <iterator>
#include <span>

namespace {

// Threads of the process that have passed their start and not begun to end, as the loader reports them to the
// program. The program's own notifications come after those of the libraries it loads as a thread starts, and
// before theirs as it ends.
std::atomic<int> runningThreads;
std::atomic<DWORD> firstThread;

void NTAPI OnLoaderEvent(void*, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        firstThread = GetCurrentThreadId();
    else if (reason == DLL_THREAD_ATTACH)
        ++runningThreads;
    else if (reason == DLL_THREAD_DETACH)
        --runningThreads;
}

// After the embedded library's own notification.
[[gnu::section(".CRT$XLY"), gnu::used]] const PIMAGE_TLS_CALLBACK loaderCallback = OnLoaderEvent;

int OtherThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int threads = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry))
        threads += entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId();
    CloseHandle(snapshot);
    return threads;
}

// Whether every other thread of the process is past its start and has not begun to end.
bool ThreadsSettled()
{
    const int runningOthers = runningThreads - (GetCurrentThreadId() != firstThread);
    return OtherThreads() == runningOthers;
}

void WaitUntilThreadsSettle()
{
    for (const DWORD start = GetTickCount(); !ThreadsSettled() && GetTickCount() - start < hangBound;)
        Sleep(1);
}

} // namespace

int HeapBlocks()
{
    WaitUntilThreadsSettle();
    HANDLE heaps[32];
    int blocks = 0;
    for (const HANDLE heap : std::span{heaps, GetProcessHeaps(std::size(heaps), heaps)}) {
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);)
            blocks += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
        HeapUnlock(heap);
    }
    return blocks;
}
