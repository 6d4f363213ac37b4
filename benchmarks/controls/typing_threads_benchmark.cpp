// System edits typed into on eight threads at once, each in a window of its own, against one thread typing into one.
// The system's layout of text runs one thread at a time in a process that has the library loaded, its edits' too
// (foundation/os/text_layout_lock.h), so this shows what the threads cost each other there.
#include "benchmark.h"
#include "typing.h"

#include <morvane/threads.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 8;
constexpr char Original[] = "A text of some length to start from";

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
    for (std::thread& typist : typists)
        typist.join();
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
