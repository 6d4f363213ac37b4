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
// The diversion that closed it: a statement that closes the window by a look of its own outside the list may go on
// with the freed object and yet answer as for no window by chance, so only the close by the send itself is sound.
std::atomic<const char*> closedBy = nullptr;
std::function<void()> closeAndFree;

template <typename Function>
Function SystemFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// Once, on the armed thread, as its statement first asks the system about the window with the window list let go, or
// first sends the window's thread an access: the window closes and its object is freed before the statement goes on.
void CloseOnce(HWND window, const char* by)
{
    DWORD self = GetCurrentThreadId();
    if (window != closesMidway.load() || WindowListMutex().HeldHere() || !armedThread.compare_exchange_strong(self, 0))
        return;
    closeAndFree();
    closedBy = by;
    closedMidway = true;
}

BOOL WINAPI IsWindowThenClose(HWND window)
{
    static const auto isWindow = SystemFunction<BOOL(WINAPI*)(HWND)>("IsWindow");
    const BOOL answer = isWindow(window);
    if (answer)
        CloseOnce(window, "IsWindow");
    return answer;
}

LRESULT WINAPI CloseThenSend(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = SystemFunction<LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM)>("SendMessageA");
    if (id == QUERY_PROPERTY)
        CloseOnce(window, "SendMessageA");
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
        closedBy = nullptr;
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
            const char* by = closedBy.load();
            EXPECT_STREQ(by ? by : "nothing", "SendMessageA") << "the window closed in a look at it outside the list";
            EXPECT_TRUE(freed) << "the target's thread did not end within the bound of " << hangBound << " ms";
        }
        EXPECT_EQ(answer, row.answer);

        closing.Finish();
        working.Finish();
        EXPECT_TRUE(PumpUntil([&] { return closing.Ended() && working.Ended(); }));
        closesMidway = nullptr;
    }
}

struct Made {
    int equate = 0;
    HWND hwnd = nullptr;
    DWORD thread = 0;
};

// On the window's own thread.
Made ControlOf(reportscreen* window, int equate)
{
    const control* made = equate ? GetControlByEquate(window, equate) : nullptr;
    const HWND hwnd = made ? made->hwnd : nullptr;
    return {equate, hwnd, hwnd ? GetWindowThreadProcessId(hwnd, nullptr) : 0};
}

constexpr int buttonType = static_cast<int>(ObjectType::Button);

// CREATE and CLONE aimed at another thread's MDI window make their controls on that window's thread, which owns its
// fields and their windows, and DESTROY takes them out there.
TEST(MdiTargetLookup, FieldsMadeAndDestroyedInAnotherThreadsWindowAreMadeOnItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80))};
    MdiThread worked{Window("Worked", At(40, 40, 200, 150), Button("Original", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled() && worked.Settled(); }));
    const DWORD workedThread = GetWindowThreadProcessId(worked.Hwnd(), nullptr);

    std::atomic<int> created = 0, cloned = 0;
    ASSERT_TRUE(working.RunAndWait([&, target = worked.Window()] {
        Mor$SETTARGET(target, 0);
        created = Mor$CREATE(0, buttonType, 0, 0);
        cloned = Mor$CLONE(0, 1, 0, 0, nullptr);
    }));
    ASSERT_EQ(created.load(), 2);
    ASSERT_EQ(cloned.load(), 3);
    Made button, copy;
    ASSERT_TRUE(worked.RunAndWait([&, window = worked.Window()] {
        button = ControlOf(window, created);
        copy = ControlOf(window, cloned);
    }));
    ASSERT_TRUE(button.hwnd && copy.hwnd);
    EXPECT_EQ(button.thread, workedThread);
    EXPECT_EQ(copy.thread, workedThread);
    EXPECT_EQ(GetParent(button.hwnd), GetParent(copy.hwnd));

    ASSERT_TRUE(working.RunAndWait([&] {
        Mor$DESTROY(created, cloned);
        Mor$SETTARGET(nullptr, 0);
    }));
    std::atomic<bool> kept = true;
    ASSERT_TRUE(worked.RunAndWait([&, window = worked.Window()] {
        kept = GetControlByEquate(window, created) || GetControlByEquate(window, cloned) || IsWindow(button.hwnd) ||
               IsWindow(copy.hwnd) || !GetControlByEquate(window, 1);
    }));
    EXPECT_FALSE(kept.load());

    working.Finish();
    worked.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended() && worked.Ended(); }));
}

// A thread with no window of its own works on the application frame, whose fields are made and destroyed by the
// frame's thread, and numbered there.
TEST(MdiTargetLookup, FieldsMadeAndDestroyedByAThreadWithoutAWindowAreMadeOnTheFramesThread)
{
    // A field that the frame makes goes onto its toolbar.
    constexpr int original = 10;
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});

    std::atomic<int> created = 0, cloned = 0;
    std::atomic<bool> destroyed = false;
    std::atomic<HWND> button = nullptr, copy = nullptr;
    LanguageThread working{[&] {
        created = Mor$CREATE(0, buttonType, 0, 0);
        cloned = Mor$CLONE(0, original, 0, 0, nullptr);
        // Waits for the test's thread to look at what was made.
        WaitServingSentMessages([&] { return button.load() != nullptr; });
        Mor$DESTROY(created, 0);
        Mor$DESTROY(cloned, 0);
        destroyed = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return cloned.load() != 0 || working.ended.load(); }));
    ASSERT_NE(created.load(), 0);
    ASSERT_NE(cloned.load(), 0);
    const Made made = ControlOf(frame.get(), created), madeCopy = ControlOf(frame.get(), cloned);
    ASSERT_TRUE(made.hwnd && madeCopy.hwnd);
    EXPECT_EQ(made.thread, GetCurrentThreadId());
    EXPECT_EQ(madeCopy.thread, GetCurrentThreadId());
    copy = madeCopy.hwnd;
    button = made.hwnd;

    ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
    EXPECT_FALSE(GetControlByEquate(frame.get(), created));
    EXPECT_FALSE(GetControlByEquate(frame.get(), cloned));
    EXPECT_FALSE(IsWindow(button.load()));
    EXPECT_FALSE(IsWindow(copy.load()));
    EXPECT_TRUE(GetControlByEquate(frame.get(), original));
    EXPECT_TRUE(PumpUntil([&] { return working.ended.load(); }));
}

// An MDI window's thread whose target is the frame destroys one of the frame's toolbar fields: the frame's thread
// destroys it, and waits there for every MDI window to drop its copy, the caller's own among them, which the caller
// drops as it waits for the frame.
TEST(MdiTargetLookup, AFrameFieldDestroyedFromAnMdiThreadGoesFromEveryWindow)
{
    constexpr int button = 10;
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80))};
    MdiThread other{Window("Other", At(40, 40, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled() && other.Settled(); }));
    const auto holds = [](MdiThread& thread) {
        std::atomic<bool> held = false;
        EXPECT_TRUE(thread.RunAndWait([&, window = thread.Window()] { held = GetControlByEquate(window, button); }));
        return held.load();
    };
    ASSERT_TRUE(holds(working));
    ASSERT_TRUE(holds(other));
    const HWND shown = GetControlByEquate(frame.get(), button)->hwnd;

    ASSERT_TRUE(working.RunAndWait([&, target = frame.get()] {
        Mor$SETTARGET(target, 0);
        Mor$DESTROY(button, 0);
        Mor$SETTARGET(nullptr, 0);
    }));
    EXPECT_FALSE(GetControlByEquate(frame.get(), button));
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_FALSE(holds(working));
    EXPECT_FALSE(holds(other));

    working.Finish();
    other.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended() && other.Ended(); }));
}

} // namespace
