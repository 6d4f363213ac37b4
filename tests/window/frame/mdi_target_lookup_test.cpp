// What another thread's target window is to STATUS, to the property accesses that name no window and to CREATE, CLONE
// and DESTROY: found under the window list, and worked on by the window's own thread.
#include "window/frame/frame_support.h"

#include "support/import_diversion.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"

#include <morvane/control.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/properties.h>
#include <morvane/property.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace {

using namespace decl;

// The window that closes between a statement's look at it and its use, and the thread whose statement it is. The
// library is linked into this program, whose imports the diversions change, so they call the system's functions
// themselves.
std::atomic<HWND> closesMidway = nullptr;
std::atomic<DWORD> armedThread = 0;
std::atomic<bool> closedMidway = false;
std::function<void()> closeAndFree;

template <typename Function>
Function SystemFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// Once, on the armed thread, as its statement first asks the system about the window with the window list let go, or
// first sends the window's thread an access: the window closes and its object is freed before the statement goes on.
void CloseOnce(HWND window)
{
    DWORD self = GetCurrentThreadId();
    if (window != closesMidway.load() || WindowListMutex().HeldHere() || !armedThread.compare_exchange_strong(self, 0))
        return;
    closeAndFree();
    closedMidway = true;
}

BOOL WINAPI IsWindowThenClose(HWND window)
{
    static const auto isWindow = SystemFunction<BOOL(WINAPI*)(HWND)>("IsWindow");
    const BOOL answer = isWindow(window);
    if (answer)
        CloseOnce(window);
    return answer;
}

LRESULT WINAPI CloseThenSend(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = SystemFunction<LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM)>("SendMessageA");
    if (id == QUERY_PROPERTY)
        CloseOnce(window);
    return send(window, id, wParam, lParam);
}

// The target of one MDI window's thread is another's, which closes, and whose object is freed, while a statement that
// names no window is between finding the target and using it. The statement then works on no freed object: STATUS
// answers for a window that is open, and an access, handed on by the window's handle, finds the window gone and
// answers as for no window.
TEST(MdiTargetLookup, ATargetThatClosesAndIsFreedMidwayIsNeverUsed)
{
    const struct {
        const char* name;
        std::function<std::string()> statement;
        std::string answer;
        bool handedOn;
    } rows[] = {
        {"STATUS", [] { return std::to_string(Mor$STATUSwindow(nullptr)); }, "0", false},
        {"a property read", [] { return Get(1, Prop::Text); }, "", true},
        {"a property write",
         [] {
             Set(1, Prop::Text, "Changed");
             return std::string{};
         },
         "", true},
        {"a method call",
         [] {
             Push(std::to_string(Prop::Text));
             Mor$DoProp(1, nullptr);
             return std::string{};
         },
         "", true},
    };
    const LibraryImportDiversion isWindow{"user32.dll", "IsWindow", reinterpret_cast<void*>(&IsWindowThenClose)};
    const LibraryImportDiversion send{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&CloseThenSend)};
    ASSERT_TRUE(isWindow.Diverted());
    ASSERT_TRUE(send.Diverted());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        MdiThread working{Window("Working", At(0, 0, 120, 80))};
        MdiThread closing{Window("Closing", At(40, 40, 200, 150), Button("Other", Feq(1), At(10, 10, 60, 20)))};
        ASSERT_TRUE(PumpUntil([&] { return working.Settled() && closing.Settled(); }));
        ASSERT_TRUE(working.RunAndWait([&, target = closing.Window()] { Mor$SETTARGET(target, 0); }));

        closesMidway = closing.Hwnd();
        closedMidway = false;
        bool freed = false;
        closeAndFree = [&] {
            closing.Finish();
            // Answers what is sent meanwhile: the close waits for the frame, which may activate this thread's window.
            freed = WaitServingSentMessages([&] { return closing.Ended(); });
        };
        std::string answer = "none";
        ASSERT_TRUE(working.RunAndWait([&] {
            armedThread = GetCurrentThreadId();
            answer = row.statement();
            armedThread = 0;
        }));
        if (row.handedOn) {
            EXPECT_TRUE(closedMidway.load());
            EXPECT_TRUE(freed) << "the target's thread did not end within the bound of " << hangBound << " ms";
        }
        EXPECT_EQ(answer, row.answer);

        closing.Finish();
        working.Finish();
        EXPECT_TRUE(PumpUntil([&] { return closing.Ended() && working.Ended(); }));
        closesMidway = nullptr;
    }
}

} // namespace
