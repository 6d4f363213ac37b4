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

bool ThreadsSettled()
{
    const int runningOthers = runningThreads - (GetCurrentThreadId() != firstThread);
    return OtherThreads() == runningOthers;
}

} // namespace

bool WaitUntilThreadsSettle()
{
    return Eventually(ThreadsSettled);
}

void ThreadKilled()
{
    --runningThreads;
}
