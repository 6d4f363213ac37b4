// System edits typed into on eight threads at once, each in a window of its own, against one thread typing into one.
// The system's layout of text runs one thread at a time in a process that has the library loaded, its edits' too
// (foundation/os/text_layout_lock.h), so this shows what the threads cost each other there.
#include "benchmark.h"
#include "typing.h"

#include <morvane/threads.h>

#include <pthread.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 8;
constexpr char Original[] = "A text of some length to start from";
// How long the program waits for a typing thread to end, in ms: a thread that takes so long is stuck, and the bound
// only ends the wait with an error that names it, where a join would wait for ever.
constexpr DWORD TypistBound = 60000;

// Types a character and takes it back again, painting after each key, and answers whether the edit ends with the text
// it began with. The windows never take the activation, so that no thread waits for another one's answer.
bool TypeInOwnWindow()
{
    const HWND parent = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                        400, 60, nullptr, nullptr, nullptr, nullptr);
    const HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", Original, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                                      10, 300, 22, parent, nullptr, nullptr, nullptr);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageA(edit, EM_SETSEL, 10, 10);
    for (int key = 0; key < Keystrokes; ++key) {
        TypeKey(edit, key);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    char shown[sizeof Original] = {};
    const bool right =
        edit && GetWindowTextA(edit, shown, sizeof shown) == sizeof Original - 1 && !std::strcmp(shown, Original);
    DestroyWindow(parent);
    return right;
}

// Joins the typist, or ends the program with an error when it has not ended within the bound. The process is ended
// as it stands: a stuck thread may hold the loader's lock or a heap's, which a normal exit would wait for too.
void JoinTypist(std::thread& typist, int number, int count)
{
    const HANDLE handle = pthread_gethandle(typist.native_handle());
    if (WaitForSingleObject(handle, TypistBound) != WAIT_TIMEOUT) {
        typist.join();
        return;
    }
    std::printf("typing into system edits: typing thread %d of %d (thread %lu) has not ended within %lu s\n", number,
                count, GetThreadId(handle), TypistBound / 1000);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
}

// Answers how many of the threads typed right.
int TypeOnThreads(int count)
{
    std::atomic<int> right = 0;
    std::vector<std::thread> typists;
    for (int i = 0; i < count; ++i)
        typists.emplace_back([&] {
            AttachThreadToMorvane(0);
            right += TypeInOwnWindow();
        });
    for (int i = 0; i < count; ++i)
        JoinTypist(typists[i], i + 1, count);
    return right;
}

} // namespace

int main()
{
    bool manyRight = true, oneRight = true;
    Compare(
        "typing into system edits, eight threads against one", 4,
        [&] { manyRight = TypeOnThreads(Threads) == Threads && manyRight; },
        [&] { oneRight = TypeOnThreads(1) == 1 && oneRight; }, [&] { return manyRight && oneRight; });
}
