// This program imports nothing from the library: the test loads it, and lets it go while a thread that it watched for
// a free lives on.
#include "support/description/description.h"
#include "support/import_diversion.h"
#include "support/test_thread.h"

#include <morvane/open_close.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#define CALL(library, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(library, #name)))

namespace {

using namespace decl;

// Stands in for the library's PeekMessageA: on the armed thread, its first look for WM_PAINT (where a CLOSE paints what
// the window uncovered, inside the close's last pin on the object) runs the hold once.
std::atomic<DWORD> armed = 0;
std::function<void()> hold;

BOOL WINAPI HoldingPeek(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    if (first == WM_PAINT && GetCurrentThreadId() == armed.load()) {
        armed = 0;
        std::exchange(hold, {})();
    }
    return PeekMessageA(message, window, first, last, remove);
}

void CALLBACK NoteWaitDone(void* done, BOOLEAN)
{
    SetEvent(done);
}

DWORD WINAPI NoteWorkDone(void* done)
{
    SetEvent(done);
    return 0;
}

// A free from another thread that lands in the last steps of a window's close only marks the object, and has the
// library watch the window's thread for its end. That thread lets the library go once its close is done, and lives on:
// the watch goes with the library, and the system's pool calls none of its code once the thread ends.
TEST(ThreadEndWatch, GoesWithTheLibraryWhileTheWatchedThreadLivesOn)
{
    const Description description{Window("Worker", At(0, 0, 100, 50))};
    const Owned<HANDLE> inTheGap{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> freed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HMODULE> library = nullptr;
    std::atomic<reportscreen*> window = nullptr;
    std::atomic<bool> held = false;
    std::atomic<bool> unloaded = false;
    HANDLE worker = nullptr;
    {
        const TestThread closing{[&] {
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &worker, SYNCHRONIZE, FALSE,
                            0);
            const HMODULE loaded = LoadLibraryA("MorRUN.dll");
            if (!loaded) {
                SetEvent(inTheGap.get());
                return;
            }
            window = description.Declare(CALL(loaded, Mor$pwopen));
            CALL(loaded, Mor$OPENwindow)(window);
            library = loaded;
            if (DivertImport(loaded, "user32.dll", "PeekMessageA", reinterpret_cast<void*>(&HoldingPeek))) {
                hold = [&] {
                    held = true;
                    SetEvent(inTheGap.get());
                    WaitForSingleObject(freed.get(), hangBound);
                };
                armed = GetCurrentThreadId();
            }
            CALL(loaded, Mor$CLOSEwindow)(window);
            armed = 0;
            if (!held)
                SetEvent(inTheGap.get());
            RestoreImport(loaded, "user32.dll", "PeekMessageA", reinterpret_cast<void*>(&HoldingPeek));
            FreeLibrary(loaded);
            unloaded = GetModuleHandleA("MorRUN.dll") == nullptr;
        }};
        ASSERT_EQ(WaitForSingleObject(inTheGap.get(), hangBound), WAIT_OBJECT_0);
        ASSERT_TRUE(library.load());
        if (held) {
            CALL(library.load(), AttachThreadToMorvane)(1);
            CALL(library.load(), Mor$freewindow)(window);
        }
        SetEvent(freed.get());
    }
    const Owned<HANDLE> ended{worker};
    ASSERT_TRUE(held.load()) << "the close never came to its last steps";
    ASSERT_TRUE(unloaded.load()) << "the library stayed";

    // The thread has ended, and the pool has seen it: a wait of this program's on the thread's end has been answered,
    // and a work item queued after it has run. A watch left with the system would have called into the library's
    // memory by then, and ended the process.
    const Owned<HANDLE> waited{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE wait = nullptr;
    ASSERT_TRUE(
        RegisterWaitForSingleObject(&wait, ended.get(), &NoteWaitDone, waited.get(), INFINITE, WT_EXECUTEONLYONCE));
    EXPECT_EQ(WaitForSingleObject(waited.get(), hangBound), WAIT_OBJECT_0);
    UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    const Owned<HANDLE> worked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_TRUE(QueueUserWorkItem(&NoteWorkDone, worked.get(), WT_EXECUTEDEFAULT));
    EXPECT_EQ(WaitForSingleObject(worked.get(), hangBound), WAIT_OBJECT_0);
}

} // namespace
