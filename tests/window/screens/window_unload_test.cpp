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

// A free from another thread that lands in the last steps of a window's close. The closing thread runs Close, the
// other waits for the gap and frees the window there (FreeInTheGap); Held says whether the close came to the gap.
class FreeInTheLastSteps {
public:
    void Close(HMODULE loaded)
    {
        window = description.Declare(CALL(loaded, Mor$pwopen));
        CALL(loaded, Mor$OPENwindow)(window);
        if (DivertImport(loaded, "user32.dll", "PeekMessageA", reinterpret_cast<void*>(&HoldingPeek))) {
            hold = [this] {
                held = true;
                SetEvent(inTheGap.get());
                WaitForSingleObject(freed.get(), hangBound);
            };
            armed = GetCurrentThreadId();
        }
        CALL(loaded, Mor$CLOSEwindow)(window);
        armed = 0;
        Unblock();
        RestoreImport(loaded, "user32.dll", "PeekMessageA", reinterpret_cast<void*>(&HoldingPeek));
    }

    // For a closing thread that cannot begin, and once the close is done.
    void Unblock()
    {
        if (!held)
            SetEvent(inTheGap.get());
    }

    bool ReachesTheGap() const { return WaitForSingleObject(inTheGap.get(), hangBound) == WAIT_OBJECT_0; }

    void FreeInTheGap(HMODULE library)
    {
        if (held) {
            CALL(library, AttachThreadToMorvane)(1);
            CALL(library, Mor$freewindow)(window);
        }
        SetEvent(freed.get());
    }

    bool Held() const { return held; }

private:
    const Description description{Window("Worker", At(0, 0, 100, 50))};
    const Owned<HANDLE> inTheGap{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> freed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<reportscreen*> window = nullptr;
    std::atomic<bool> held = false;
};

// A free from another thread that lands in the last steps of a window's close only marks the object, and has the
// library watch the window's thread for its end. That thread lets the library go once its close is done, and lives on:
// the watch goes with the library, and the system's pool calls none of its code once the thread ends.
TEST(ThreadEndWatch, GoesWithTheLibraryWhileTheWatchedThreadLivesOn)
{
    FreeInTheLastSteps staged;
    std::atomic<HMODULE> library = nullptr;
    std::atomic<bool> unloaded = false;
    HANDLE worker = nullptr;
    {
        const TestThread closing{[&] {
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &worker, SYNCHRONIZE, FALSE,
                            0);
            const HMODULE loaded = LoadLibraryA("MorRUN.dll");
            if (!loaded) {
                staged.Unblock();
                return;
            }
            library = loaded;
            staged.Close(loaded);
            FreeLibrary(loaded);
            unloaded = GetModuleHandleA("MorRUN.dll") == nullptr;
        }};
        ASSERT_TRUE(staged.ReachesTheGap());
        ASSERT_TRUE(library.load());
        staged.FreeInTheGap(library);
    }
    const Owned<HANDLE> ended{worker};
    ASSERT_TRUE(staged.Held()) << "the close never came to its last steps";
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

// Stand in for the library's RegisterWaitForSingleObject, CloseHandle and UnregisterWaitEx. The handle of the last wait
// registered is noted; once armed, the pool's callback for that wait, as it closes that handle, is held there until let
// go on. The library's cancel of a wait is noted.
std::atomic<bool> closeArmed = false;
std::atomic<HANDLE> waitedFor = nullptr;
HANDLE inTheCallback = nullptr;
HANDLE callbackGoesOn = nullptr;
HANDLE waitCancelled = nullptr;

BOOL WINAPI NotingRegisterWait(PHANDLE wait, HANDLE object, WAITORTIMERCALLBACK callback, void* context,
                               ULONG milliseconds, ULONG flags)
{
    waitedFor = object;
    return RegisterWaitForSingleObject(wait, object, callback, context, milliseconds, flags);
}

BOOL WINAPI HoldingCloseHandle(HANDLE handle)
{
    if (closeArmed.load() && handle == waitedFor.load() && closeArmed.exchange(false)) {
        SetEvent(inTheCallback);
        WaitForSingleObject(callbackGoesOn, INFINITE);
    }
    return CloseHandle(handle);
}

BOOL WINAPI NotingUnregisterWaitEx(HANDLE wait, HANDLE completion)
{
    SetEvent(waitCancelled);
    return UnregisterWaitEx(wait, completion);
}

// The watched thread ends while another thread keeps the library, and the watch's callback runs; the library is let
// go while that callback is still in the library's code. Its end waits for the callback to return before the library's
// code goes; had it taken no account of a callback that had already taken its watch off the list, the library would
// be gone with the pool's thread still to come back into it.
TEST(ThreadEndWatch, TheLibraryWaitsForACallbackThatHasBegun)
{
    FreeInTheLastSteps staged;
    const Owned<HANDLE> inCallback{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goesOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> cancelled{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    inTheCallback = inCallback.get();
    callbackGoesOn = goesOn.get();
    waitCancelled = cancelled.get();
    std::atomic<HMODULE> library = nullptr;
    {
        // The thread that loads the library first lets it go once its close is done, and ends; this one keeps it.
        const TestThread closing{[&] {
            const HMODULE loaded = LoadLibraryA("MorRUN.dll");
            if (!loaded ||
                !DivertImport(loaded, "kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&HoldingCloseHandle)) ||
                !DivertImport(loaded, "kernel32.dll", "UnregisterWaitEx",
                              reinterpret_cast<void*>(&NotingUnregisterWaitEx)) ||
                !DivertImport(loaded, "kernel32.dll", "RegisterWaitForSingleObject",
                              reinterpret_cast<void*>(&NotingRegisterWait))) {
                staged.Unblock();
                return;
            }
            library = loaded;
            staged.Close(loaded);
            closeArmed = waitedFor.load() != nullptr;
            FreeLibrary(loaded);
        }};
        ASSERT_TRUE(staged.ReachesTheGap());
        ASSERT_TRUE(library.load());
        ASSERT_EQ(LoadLibraryA("MorRUN.dll"), library.load());
        staged.FreeInTheGap(library);
    }
    ASSERT_TRUE(staged.Held()) << "the close never came to its last steps";
    ASSERT_EQ(WaitForSingleObject(inCallback.get(), hangBound), WAIT_OBJECT_0) << "no callback for the thread's end";

    const Owned<HANDLE> unloadDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const TestThread unloading{[&] {
        FreeLibrary(library.load());
        SetEvent(unloadDone.get());
    }};
    const HANDLE either[] = {cancelled.get(), unloadDone.get()};
    const DWORD first = WaitForMultipleObjects(2, either, FALSE, hangBound);
    // Let go on only where the library's end still waits for it: had it returned, the callback would come back into
    // a library that its last user has let go.
    ASSERT_EQ(first, WAIT_OBJECT_0) << "the library's end returned with the callback still in its code";
    EXPECT_NE(WaitForSingleObject(unloadDone.get(), 0), WAIT_OBJECT_0) << "let go before the callback returned";
    SetEvent(goesOn.get());
    EXPECT_EQ(WaitForSingleObject(unloadDone.get(), hangBound), WAIT_OBJECT_0);
}

} // namespace
