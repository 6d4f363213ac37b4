#include "support/settled_threads.h"

#include "support/test_thread.h"

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>

namespace {

// Threads of the process that have passed their start and not begun to end, as the loader reports them to the
// program. The program's own notifications come after those of the libraries it loads as a thread starts, and
// before theirs as it ends.
std::atomic<int> runningThreads;
std::atomic<DWORD> firstThread;
// Each change of that count. A thread that ends between the count's reading and the list of the process's threads is
// in the count and gone from the list, so it stands in for one that has not passed its start: the two belong together
// only when no change came between them.
std::atomic<unsigned> countChanges;

void Count(int change)
{
    runningThreads += change;
    ++countChanges;
}

void NTAPI OnLoaderEvent(void*, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        firstThread = GetCurrentThreadId();
    else if (reason == DLL_THREAD_ATTACH)
        Count(1);
    else if (reason == DLL_THREAD_DETACH)
        Count(-1);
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

bool ThreadsSettled()
{
    const unsigned changes = countChanges;
    const int runningOthers = runningThreads - (GetCurrentThreadId() != firstThread);
    return OtherThreads() == runningOthers && countChanges == changes;
}

} // namespace

bool WaitUntilThreadsSettle(DWORD limit)
{
    return Eventually(ThreadsSettled, limit);
}

void ThreadKilled()
{
    Count(-1);
}
