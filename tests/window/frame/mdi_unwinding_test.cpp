// What an MDI window holds while the system's MDI code runs for it, and so while the program's code answers what that
// code sends the window: the MDI lock and the frame's counts that keep the other children still; and what its thread
// holds while it destroys the window, the turn to destroy windows. The program's code may leave by unwinding, a
// run-time error reported there or an exit jump, and all of it is let go then too; so are the reports that the frame
// put off while it carried another one out.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"
#include "window/frame/two_windows_thread.h"

#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/window/accept_loop.h"
#include "support/window/mdi_client.h"
#include "support/window/other_thread_window.h"
#include "support/window/properties.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/activation/activation_sync.h"
#include "window/attachments/menu_support.h"
#include "window/screens/window_module.h"
#include "foundation/system/system_settings.h"
#include "window/screens/destroy_turn.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;

constexpr int programFault = 0x0F3A;
std::atomic<DWORD> raisingThread = 0;
std::atomic<WPARAM> raisingCommand = 0;

// The system's default handling of an MDI window's system command, which sends the window its new size and place: the
// program's code that answers them raises, once, on the armed thread. Wine would swallow what a window procedure
// raises while the system calls it back, so the stand-in raises where that code would have run.
LRESULT WINAPI RaisingChildDefault(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    // The system's own, past the diversion, which this program's imports may share with the library's.
    static const auto childDefault = reinterpret_cast<decltype(&DefMDIChildProcA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DefMDIChildProcA")));
    const LRESULT answer = childDefault(window, id, wParam, lParam);
    DWORD self = GetCurrentThreadId();
    if (id == WM_SYSCOMMAND && (wParam & 0xFFF0) == raisingCommand && raisingThread.compare_exchange_strong(self, 0))
        RaiseLong(programFault);
    return answer;
}

std::atomic<HWND> raisingWindow = nullptr;

// The program's code that answers what the system sends the armed window raises, once, where that code would have run.
void RaiseOnceFor(HWND window)
{
    HWND armed = window;
    if (window && raisingWindow.compare_exchange_strong(armed, nullptr))
        RaiseLong(programFault);
}

// The system's destroying of a window, which sends it WM_DESTROY.
BOOL WINAPI RaisingDestroyWindow(HWND window)
{
    static const auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyWindow")));
    const BOOL answer = destroy(window);
    RaiseOnceFor(window);
    return answer;
}

// The same, where the program's code answers WM_DESTROY before the system has finished with the window: it is still
// there, half destroyed, as the unwinding leaves the close.
BOOL WINAPI RaisingInDestroyWindow(HWND window)
{
    static const auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyWindow")));
    RaiseOnceFor(window);
    return destroy(window);
}

// The system's hiding of a window, which sends it WM_SHOWWINDOW and WM_WINDOWPOSCHANGED.
BOOL WINAPI RaisingSetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    static const auto place = reinterpret_cast<decltype(&SetWindowPos)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetWindowPos")));
    const BOOL answer = place(window, after, x, y, width, height, flags);
    if (flags & SWP_HIDEWINDOW)
        RaiseOnceFor(window);
    return answer;
}

// The system's hiding of a window that it shows or hides by a command, which sends it WM_SHOWWINDOW.
BOOL WINAPI RaisingShowWindow(HWND window, int command)
{
    static const auto show = reinterpret_cast<decltype(&ShowWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "ShowWindow")));
    const BOOL answer = show(window, command);
    if (command == SW_HIDE)
        RaiseOnceFor(window);
    return answer;
}

// The MDI window's note to the frame that its tab goes, as its close begins: the program's code raises right after
// it, where the wait for the bars lock that follows answers what other threads send.
BOOL WINAPI RaisingSendNotify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto notify = reinterpret_cast<decltype(&SendNotifyMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
    const BOOL answer = notify(window, id, wParam, lParam);
    if (id == QUERY_TABBARCHANGE)
        RaiseOnceFor(reinterpret_cast<HWND>(lParam));
    return answer;
}

std::atomic<HWND> holdingClose = nullptr;
std::atomic<HANDLE> closeHeld = nullptr;
std::atomic<HANDLE> closeLetGo = nullptr;

// The same note of the armed window: its thread stops right after it, answering what other threads send, as the wait
// for the bars lock that follows does, until it is let go; the program's code that answered them raises then.
BOOL WINAPI HoldingSendNotify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto notify = reinterpret_cast<decltype(&SendNotifyMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
    const BOOL answer = notify(window, id, wParam, lParam);
    HWND armed = reinterpret_cast<HWND>(lParam);
    if (id != QUERY_TABBARCHANGE || !armed || !holdingClose.compare_exchange_strong(armed, nullptr))
        return answer;
    SetEvent(closeHeld.load());
    const HANDLE letGo = closeLetGo.load();
    while (MsgWaitForMultipleObjectsEx(1, &letGo, hangBound, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    RaiseLong(programFault);
    return answer;
}

std::atomic<DWORD> raisingWaiter = 0;
std::atomic<bool> waiterRaised = false;
// Run on the armed thread just before it raises; set before the thread is armed.
std::function<void()> beforeRaising;
// Set for a wait that comes only once the window's close has told the frame that the window goes: the close waits
// before then too where another thread holds what it takes for a moment (the frame's bars, the turn to destroy
// windows), and the armed thread raises in none of those.
std::atomic<const screen*> raisingOnceToldOf = nullptr;
// Set for a wait that comes only once the frame's close has asked its MDI windows to close: it waits before then too
// where another thread holds the turn to destroy windows for a moment, and a close unwound there has asked none.
std::atomic<bool> raisingOnceAsked = false;
std::atomic<bool> askedToClose = false;

// The frame's request to its MDI windows to close, noted as the armed thread makes it.
BOOL WINAPI NotingSendNotify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto notify = reinterpret_cast<decltype(&SendNotifyMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
    if (id == QUERY_QUIT && raisingWaiter.load() == GetCurrentThreadId())
        askedToClose = true;
    return notify(window, id, wParam, lParam);
}

// The system's wait that answers what other threads send the thread as it waits: the program's code that answers them
// raises, once, on the armed thread.
DWORD WINAPI RaisingMsgWait(DWORD count, const HANDLE* handles, DWORD limit, DWORD wakeMask, DWORD flags)
{
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    DWORD self = GetCurrentThreadId();
    // The window's own thread alone reads its close's progress.
    const auto toldYet = [self] {
        const screen* const told = raisingOnceToldOf.load();
        return raisingWaiter.load() == self && (!told || told->goneForOthers) && (!raisingOnceAsked || askedToClose);
    };
    if (toldYet() && raisingWaiter.compare_exchange_strong(self, 0)) {
        waiterRaised = true;
        if (beforeRaising)
            beforeRaising();
        RaiseLong(programFault);
    }
    return wait(count, handles, limit, wakeMask, flags);
}

std::atomic<DWORD> foregroundThread = 0;
std::atomic<bool> atForeground = false;
std::atomic<bool> frameStopped = false;

// The closing window's thread brings the frame to the front as it passes the activation on to another MDI window, and
// then waits for the frame's thread to activate that one: the armed thread's next wait raises, once the frame's thread
// has stopped answering it, so that the activation is still waiting for the frame as it is unwound.
BOOL WINAPI ArmingSetForegroundWindow(HWND window)
{
    static const auto foreground = reinterpret_cast<decltype(&SetForegroundWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetForegroundWindow")));
    const BOOL answer = foreground(window);
    DWORD self = GetCurrentThreadId();
    if (foregroundThread.compare_exchange_strong(self, 0)) {
        atForeground = true;
        if (Eventually([] { return frameStopped.load(); }))
            raisingWaiter = self;
    }
    return answer;
}

// A frame with a menu bar, open while the library's import of a function of the system goes to a stand-in.
struct DivertedFrame {
    DivertedFrame(const char* function, void* standIn) : diversion{"user32.dll", function, standIn} { Play({}); }

    // Whether the bar that the frame shows is frozen, as it is while an MDI window closes.
    static bool ShownBarFrozen()
    {
        const WindowMenuBar* shown = ApplicationFrame::Current()->MenuBarToShow();
        return shown && shown->IsFrozen();
    }

    LibraryImportDiversion diversion;
    Opened frame{Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
                 Mor$paopen};
};

bool MdiLockFree()
{
    const MdiLock lock{hangBound};
    return lock.Held();
}

// Each row unwinds the program's code out of the window's default handling of a system command, run by the library
// with the frame's counts raised: a maximize of a window that is not the active one keeps the other children from
// moving under the MDI lock; a maximized window that loses the activation restores itself quietly, keeping them from
// moving and from taking the activation meanwhile.
TEST(MdiUnwinding, LetsGoOfTheMdiLockAndTheFramesFreezesWhenTheProgramsCodeUnwinds)
{
    struct Row {
        const char* what;
        WPARAM command;
        std::function<void(MdiThread& window, MdiThread& other)> before;
        std::function<void(MdiThread& window, MdiThread& other)> act;
    };
    const Row rows[] = {
        {"maximize of a window that is not the active one", SC_MAXIMIZE, [](MdiThread&, MdiThread&) {},
         [](MdiThread& window, MdiThread&) { Set(window.Window(), Prop::Maximize, 1); }},
        {"maximized window that loses the activation", SC_RESTORE,
         [](MdiThread& window, MdiThread&) { Set(window.Window(), Prop::Maximize, 1); },
         [](MdiThread& window, MdiThread& other) {
             SendMessageA(window.Hwnd(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window.Hwnd()),
                          reinterpret_cast<LPARAM>(other.Hwnd()));
         }},
    };
    // The library is linked into this program, whose import it calls.
    const HMODULE program = GetModuleHandleA(nullptr);
    void* const standIn = reinterpret_cast<void*>(&RaisingChildDefault);
    ASSERT_TRUE(DivertImport(program, "user32.dll", "DefMDIChildProcA", standIn));
    const Finally restored{[&] { RestoreImport(program, "user32.dll", "DefMDIChildProcA", standIn); }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread window{Window("Window", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        MdiThread other{Window("Other", At(30, 30, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        ASSERT_TRUE(window.RunAndWait([&] { row.before(window, other); }));

        std::optional<int> raised;
        ASSERT_TRUE(window.RunAndWait([&] {
            raisingCommand = row.command;
            raisingThread = GetCurrentThreadId();
            raised = RaisedLong([&] { row.act(window, other); });
        }));
        EXPECT_EQ(raised, programFault) << "the program's code did not run inside the window's default handling";
        const ApplicationFrame* shown = ApplicationFrame::Current();
        EXPECT_EQ(shown->moveFreeze.load(), 0);
        EXPECT_EQ(shown->activationFreeze.load(), 0);
        EXPECT_TRUE(MdiLockFree());
        raisingThread = 0;
    }
}

// A thread that closes its window holds the turn to destroy windows while the program's code answers what the system
// sends the window as it is hidden and destroyed, and what other threads send it while it waits for the turn or for
// the frame. Each row unwinds the close there: while another thread holds the turn, as the close begins, while the
// frame is told, as the window is hidden, inside its destroying and after it; the turn goes with the unwinding, and
// another thread's window closes after it. A close unwound before the frame is told leaves the window open, as it was
// before the close: it takes property changes and closes again once its loop ends. One unwound once the frame has been
// told has ended, as the frame has let the window go and activated another: the window goes, also when it was still
// there as the close was unwound, no event reaches it, and the object no longer counts as open. The window that takes
// its place is the one that the library chose, with its bars on the frame, also when the close was unwound before the
// frame came to the telling: the system's own choice, as the client destroys its active child, is the child below it,
// which a row that closes the active window puts there, above the one that was active last before it.
TEST(MdiUnwinding, LetsGoOfTheTurnToDestroyWindowsWhenTheProgramsCodeUnwindsAClose)
{
    struct Row {
        const char* what;
        const char* function;
        void* standIn;
        bool windowGone;
        bool turnHeldElsewhere = false;
        bool raiseInWait = false;
        // Its windows are still there as the close is unwound, for its thread to destroy.
        bool windowsLeft = false;
        // The window closed is the client's active child, and the third window, active before it, is the one to take
        // its place.
        bool closesActive = false;
        // The wait raised in is the one for the activation of that window, after the frame has been told.
        bool raiseInActivation = false;
    };
    const Row rows[] = {
        {"wait for the turn that another thread holds", "MsgWaitForMultipleObjectsEx",
         reinterpret_cast<void*>(&RaisingMsgWait), false, true, true},
        {"wait for the frame, told that the window closes", "MsgWaitForMultipleObjectsEx",
         reinterpret_cast<void*>(&RaisingMsgWait), true, false, true, true},
        {"wait for the frame, told that the active window closes", "MsgWaitForMultipleObjectsEx",
         reinterpret_cast<void*>(&RaisingMsgWait), true, false, true, true, true},
        {"wait for the frame, asked to activate the window that takes its place", "MsgWaitForMultipleObjectsEx",
         reinterpret_cast<void*>(&RaisingMsgWait), true, false, true, true, true, true},
        {"wait for the frame's bars as the close begins", "SendNotifyMessageA",
         reinterpret_cast<void*>(&RaisingSendNotify), false},
        {"hide before the window is destroyed", "SetWindowPos", reinterpret_cast<void*>(&RaisingSetWindowPos), true,
         false, false, true},
        {"WM_DESTROY of the window, which is still there", "DestroyWindow",
         reinterpret_cast<void*>(&RaisingInDestroyWindow), true},
        {"WM_DESTROY of the window, once it has gone", "DestroyWindow", reinterpret_cast<void*>(&RaisingDestroyWindow),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DivertedFrame diverted{row.function, row.standIn};
        ASSERT_TRUE(diverted.diversion.Diverted());
        const LibraryImportDiversion foreground{"user32.dll", "SetForegroundWindow",
                                                reinterpret_cast<void*>(&ArmingSetForegroundWindow)};
        ASSERT_TRUE(foreground.Diverted());
        const auto withBar = [](const char* name, int at) {
            return Window(name, At(at, at, 100, 60), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))));
        };
        MdiThread window{withBar("Window", 0)};
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        MdiThread other{withBar("Other", 30)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread third{withBar("Third", 60)};
        ASSERT_TRUE(PumpUntil([&] { return third.Settled(); }));
        const MdiThread& successor = row.closesActive ? third : other;
        if (row.closesActive) {
            ASSERT_TRUE(MadeActive(diverted.frame->hwnd, window));
            // Below the closed window, where the system looks for the child to activate in its place.
            ASSERT_TRUE(SetWindowPos(other.Hwnd(), window.Hwnd(), 0, 0, 0, 0,
                                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
            ASSERT_EQ(GetWindow(window.Hwnd(), GW_HWNDNEXT), other.Hwnd());
        } else {
            ASSERT_TRUE(MadeActive(diverted.frame->hwnd, other));
        }

        std::optional<int> raised;
        WindowCondition afterwards = WindowCondition::BadReference;
        WindowCondition statusAfterwards = WindowCondition::BadReference;
        std::string title;
        long width = 0;
        std::size_t heardBefore = 0;
        bool barFrozen = true;
        {
            std::optional<DestroyTurn> elsewhere;
            if (row.turnHeldElsewhere)
                elsewhere.emplace();
            // A wait for the frame's thread that the frame answers before the window's thread looks would not wait:
            // this thread answers nothing until the window's thread has come to its wait for the frame.
            const bool frameHeld = row.raiseInWait && !row.turnHeldElsewhere;
            std::atomic<bool> armed = false;
            waiterRaised = false;
            atForeground = false;
            frameStopped = false;
            const auto close = [&] {
                screen* const closed = window.Window();
                raisingWindow = window.Hwnd();
                if (row.raiseInActivation) {
                    foregroundThread = GetCurrentThreadId();
                } else if (row.raiseInWait) {
                    if (frameHeld)
                        raisingOnceToldOf = closed;
                    raisingWaiter = GetCurrentThreadId();
                }
                armed = true;
                raised = RaisedLong([&] { closed->Close(); });
                raisingWindow = nullptr;
                raisingWaiter = 0;
                raisingOnceToldOf = nullptr;
                foregroundThread = 0;
                // Before the window's loop ends: the close that follows then freezes the bar again.
                barFrozen = DivertedFrame::ShownBarFrozen();
                afterwards = closed->CloseStatus();
                statusAfterwards = WindowStatus(closed);
                if (row.windowGone) {
                    // What the window's handle is sent from now on must not reach its object.
                    heardBefore = window.Heard().size();
                    PostMessageA(window.Hwnd(), WM_CLOSE, 0, 0);
                } else {
                    Set(closed, Prop::Text, "Still open");
                    Set(closed, Prop::Width, 150);
                    char text[32] = {};
                    GetWindowTextA(closed->hwnd, text, sizeof text);
                    title = text;
                    width = GetNumber(closed, Prop::Width);
                }
            };
            if (frameHeld) {
                const auto done = std::make_shared<std::atomic<bool>>(false);
                window.RunOnThread([close, done] {
                    close();
                    *done = true;
                });
                // The close writes into this scope's state as it returns: however the branch is left, a failed check
                // among the ways, the window's thread is done first, let go of the stand-in's wait for the frame.
                const Finally joined{[&done] {
                    frameStopped = true;
                    if (!PumpUntil([&done] { return done->load(); }, 2 * hangBound))
                        ADD_FAILURE() << "the window's close did not return";
                }};
                ASSERT_TRUE(Eventually([&] { return armed.load(); }));
                // The frame's thread answers the telling, and nothing from the window's thread after it.
                if (row.raiseInActivation) {
                    ASSERT_TRUE(PumpUntil([] { return atForeground.load(); }))
                        << "the window's thread did not pass the activation on";
                    frameStopped = true;
                }
                ASSERT_TRUE(Eventually([] { return waiterRaised.load(); }))
                    << "the window's thread did not wait for the frame";
                ASSERT_TRUE(PumpUntil([&] { return done->load(); }));
            } else {
                ASSERT_TRUE(window.RunAndWait(close));
            }
        }
        ASSERT_EQ(raised, programFault) << "the program's code did not run inside the window's close";
        EXPECT_FALSE(barFrozen) << "the close kept the frame's bar frozen";
        if (row.windowGone) {
            EXPECT_EQ(afterwards, WindowCondition::Closing);
            EXPECT_EQ(statusAfterwards, row.windowsLeft ? WindowCondition::Closing : WindowCondition::NotOpen);
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window.Hwnd()); })) << "the window closed stays there";
            const auto activeChild = [] {
                return reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
            };
            EXPECT_TRUE(PumpUntil([&] {
                const screen* named = application.activeWindow;
                const ApplicationFrame* shown = ApplicationFrame::Current();
                return named && named->hwnd == successor.Hwnd() && activeChild() == successor.Hwnd() && shown &&
                       named->menuBar && shown->MenuBarToShow() == named->menuBar;
            })) << "the window chosen to take the closed one's place is not active, or the frame does not show its bars"
                << (activeChild() == other.Hwnd() ? "; the client activated the window below the closed one" : "");
        } else {
            EXPECT_TRUE(IsWindow(window.Hwnd()));
            EXPECT_TRUE(IsWindowVisible(window.Hwnd())) << "the window open again is hidden";
            EXPECT_EQ(afterwards, WindowCondition::Open);
            EXPECT_EQ(statusAfterwards, WindowCondition::Open);
            EXPECT_EQ(title, "Still open") << "the window open again does not take a property change";
            EXPECT_EQ(width, 150) << "the window open again does not take a new size";
        }

        for (MdiThread* left : {&other, &third}) {
            left->Finish();
            EXPECT_TRUE(PumpUntil([&] { return left->Ended(); })) << "the other window's close waits for the turn";
            EXPECT_FALSE(IsWindow(left->Hwnd()));
        }
        window.Finish();
        EXPECT_TRUE(PumpUntil([&] { return window.Ended(); }));
        EXPECT_FALSE(IsWindow(window.Hwnd()));
        if (row.windowGone) {
            const Events heard = window.Heard();
            EXPECT_TRUE(std::none_of(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end(),
                                     [](const SeenEvent& seen) { return seen.code == Event::CloseWindow; }))
                << "the window closed took an event";
        }
        const DestroyTurn turn{DestroyTurn::Wait::No};
        EXPECT_TRUE(turn.Held());
    }
}

// Whether the window is above the other one in the order of windows.
bool Above(HWND window, HWND other)
{
    for (HWND higher = GetWindow(other, GW_HWNDPREV); higher; higher = GetWindow(higher, GW_HWNDPREV)) {
        if (higher == window)
            return true;
    }
    return false;
}

// Raises the two windows over the one that holds the activation, without activating them, until the order shows the
// first above it: that window's thread may still be taking the system's late news of its activation, in which the
// system restacks its windows as the display has them.
bool RaisedOver(const MdiThread& first, const MdiThread& second, const MdiThread& active)
{
    return PumpUntil([&] {
        for (const MdiThread* above : {&first, &second})
            SetWindowPos(above->Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return Above(first.Hwnd(), active.Hwnd());
    });
}

// Notes, on the watched window's own thread, a move of the window to the top of the order: a raise that the system
// carried out, whatever the system's own restacking does to the order afterwards.
struct RaisesToTheTop {
    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<bool> seen = false;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_WINDOWPOSCHANGED && message->hwnd == watched.load()) {
            const auto* position = reinterpret_cast<const WINDOWPOS*>(message->lParam);
            if (!(position->flags & SWP_NOZORDER) && position->hwndInsertAfter == HWND_TOP)
                seen = true;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

// Notes, on the watched window's own thread once it is armed, what a raise of the window brings there: a change of its
// place in the order on its way, or its activation. The system's own restacking of the windows as the display has them
// brings neither, nor does a raise of another window over it.
struct RaisesOrActivates {
    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<bool> seen = false;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && armed.load() && message->hwnd == watched.load()) {
            if (message->message == WM_WINDOWPOSCHANGING &&
                !(reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_NOZORDER))
                seen = true;
            if (message->message == WM_ACTIVATE && LOWORD(message->wParam) != WA_INACTIVE)
                seen = true;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Watches the window on its thread, not armed yet; the hook is taken off as this ends.
    explicit RaisesOrActivates(MdiThread& window) : thread(window)
    {
        watched = window.Hwnd();
        armed = false;
        seen = false;
        thread.RunAndWait([this] { hook = SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId()); });
    }
    ~RaisesOrActivates()
    {
        if (!thread.Ended())
            Unhook();
        armed = false;
    }
    RaisesOrActivates(const RaisesOrActivates&) = delete;
    RaisesOrActivates& operator=(const RaisesOrActivates&) = delete;
    bool Hooked() const { return hook != nullptr; }
    // Takes the hook off, before the window's thread is finished.
    bool Unhook()
    {
        return !hook || thread.RunAndWait([this] { UnhookWindowsHookEx(std::exchange(hook, nullptr)); });
    }
    // Arms it once the window's thread has taken what was sent to it so far, so that it notes only what comes later.
    bool Arm()
    {
        if (!thread.RunAndWait([] {}))
            return false;
        armed = true;
        return true;
    }

    MdiThread& thread;
    HHOOK hook = nullptr;
};

// A window that is no MDI window closes, and the active window, which another window covers, takes the activation in
// its place: the close brings it to the top of the order once the window has gone, also when the program's code unwinds
// the close after the activation was passed on, as the window is hidden or destroyed, and the close that finishes it,
// or the unwinding itself once the destroying has begun, is left to do it. Its thread takes nothing but the raise: it
// is the foreground window already.
TEST(MdiUnwinding, AClosedWindowsSuccessorIsRaisedWhenTheCloseIsUnwoundAfterItPassedTheActivationOn)
{
    struct Row {
        const char* what;
        const char* function;
        void* standIn;
    };
    const Row rows[] = {
        {"hide before the window is destroyed", "ShowWindow", reinterpret_cast<void*>(&RaisingShowWindow)},
        {"WM_DESTROY of the window, which is still there", "DestroyWindow",
         reinterpret_cast<void*>(&RaisingInDestroyWindow)},
        {"WM_DESTROY of the window, once it has gone", "DestroyWindow", reinterpret_cast<void*>(&RaisingDestroyWindow)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DivertedFrame diverted{row.function, row.standIn};
        ASSERT_TRUE(diverted.diversion.Diverted());
        MdiThread covering{Window("Covering", At(0, 0, 160, 100)), {}, Mor$pwopen};
        ASSERT_TRUE(PumpUntil([&] { return covering.Settled(); }));
        MdiThread window{Window("Closed", At(40, 40, 160, 100)), {}, Mor$pwopen};
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        MdiThread successor{Window("Successor", At(80, 80, 160, 100)), {}, Mor$pwopen};
        ASSERT_TRUE(PumpUntil([&] { return successor.Settled(); }));
        ASSERT_EQ(GetForegroundWindow(), successor.Hwnd());
        ASSERT_TRUE(RaisedOver(covering, window, successor));
        ASSERT_EQ(GetForegroundWindow(), successor.Hwnd());
        // The threads that had the activation before are told that they lost it in their own time, and such a report,
        // which names no thread that took it, may come after the successor's of its activation: here it does.
        for (MdiThread* before : {&covering, &window}) {
            ASSERT_TRUE(before->RunAndWait([&] { SendMessageA(before->Hwnd(), WM_ACTIVATEAPP, FALSE, 0); }));
        }

        RaisesToTheTop::watched = successor.Hwnd();
        RaisesToTheTop::seen = false;
        HHOOK hook = nullptr;
        ASSERT_TRUE(successor.RunAndWait(
            [&] { hook = SetWindowsHookExA(WH_CALLWNDPROC, &RaisesToTheTop::Hook, nullptr, GetCurrentThreadId()); }));
        ASSERT_NE(hook, nullptr);

        std::optional<int> raised;
        ASSERT_TRUE(window.RunAndWait([&] {
            screen* const closed = window.Window();
            raisingWindow = window.Hwnd();
            raised = RaisedLong([&] { closed->Close(); });
            raisingWindow = nullptr;
        }));
        ASSERT_EQ(raised, programFault) << "the program's code did not run inside the window's close";
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window.Hwnd()); })) << "the window closed stays there";
        // The system may restack the windows afterwards as the display has them, which puts the covering window back
        // over the successor now and then on a busy machine: what the close must do is have the system raise it.
        EXPECT_TRUE(PumpUntil([&] { return RaisesToTheTop::seen.load(); }))
            << "the window that took the activation was not brought to the top";
        EXPECT_TRUE(successor.RunAndWait([&] { UnhookWindowsHookEx(hook); }));
        for (MdiThread* left : {&window, &successor, &covering}) {
            left->Finish();
            EXPECT_TRUE(PumpUntil([&] { return left->Ended(); }));
        }
    }
}

// A close of the window, on its thread, that the program's code unwinds as the window is hidden: the thread then
// answers what is sent to it, and finishes the close from its loop once it is let go, at the latest as this ends.
class UnwoundClose {
public:
    explicit UnwoundClose(MdiThread& window) : state{std::make_shared<State>()}
    {
        window.RunOnThread([state = state, &window] {
            screen* const closed = window.Window();
            raisingWindow = window.Hwnd();
            state->raised = RaisedLong([&] { closed->Close(); });
            raisingWindow = nullptr;
            state->unwound = true;
            WaitServingSentMessages([&] { return state->letGo.load(); });
        });
    }
    UnwoundClose(const UnwoundClose&) = delete;
    ~UnwoundClose() { LetGo(); }

    // Waits until the close has been unwound.
    bool Unwound() const
    {
        return PumpUntil([&] { return state->unwound.load(); });
    }
    // What unwound it, once it has been.
    std::optional<int> Raised() const { return state->raised; }
    void LetGo() const { state->letGo = true; }

private:
    // Shared with the window's thread, which may still read it after this has ended.
    struct State {
        std::optional<int> raised;
        std::atomic<bool> unwound = false;
        std::atomic<bool> letGo = false;
    };
    std::shared_ptr<State> state;
};

// A frame whose hide of the armed window raises in the program's code, and three windows that are no MDI windows, each
// opened on a thread of its own once the one before has settled: one that takes the activation later, the one that
// closes, and its successor, which has the activation. Unwind then closes the window, with the successor watched.
class ClosedBeforeItsSuccessor {
public:
    struct Windows {
        MdiThread &taking, &window, &successor;
    };
    struct Unwinding {
        RaisesOrActivates& raises;
        const UnwoundClose& close;
    };

    void Open()
    {
        ASSERT_TRUE(frame.diversion.Diverted());
        taking.emplace(Window("Taking", At(0, 0, 160, 100)), std::function<void()>{}, Mor$pwopen);
        ASSERT_TRUE(PumpUntil([&] { return taking->Settled(); }));
        window.emplace(Window("Closed", At(40, 40, 160, 100)), std::function<void()>{}, Mor$pwopen);
        ASSERT_TRUE(PumpUntil([&] { return window->Settled(); }));
        successor.emplace(Window("Successor", At(80, 80, 160, 100)), std::function<void()>{}, Mor$pwopen);
        ASSERT_TRUE(PumpUntil([&] { return successor->Settled(); }));
    }
    // The windows, once Open has opened them all.
    Windows Opened() { return {*taking, *window, *successor}; }
    // Watches the successor, which still has the activation, for a raise or an activation, not armed yet, and closes
    // the window on its thread, where the program's code unwinds the close once it has passed the activation on.
    void Unwind()
    {
        ASSERT_EQ(GetForegroundWindow(), successor->Hwnd());
        raises.emplace(*successor);
        ASSERT_TRUE(raises->Hooked());
        close.emplace(*window);
        ASSERT_TRUE(close->Unwound());
        ASSERT_EQ(close->Raised(), programFault) << "the program's code did not run inside the window's close";
    }
    // The watch and the close, once Unwind has unwound it.
    Unwinding Unwound() { return {*raises, *close}; }

private:
    const DivertedFrame frame{"ShowWindow", reinterpret_cast<void*>(&RaisingShowWindow)};
    std::optional<MdiThread> taking, window, successor;
    // Ended before the windows are.
    std::optional<RaisesOrActivates> raises;
    std::optional<UnwoundClose> close;
};

// A window that is no MDI window closes, and the program's code unwinds the close as the window is hidden, after the
// close passed the activation on: the window's thread finishes the close once it takes its messages again. Before it
// does, another window takes the activation: the close that finishes neither raises the window that it had passed the
// activation to over that one nor activates it, and that one keeps the activation.
TEST(MdiUnwinding, AClosedWindowsSuccessorIsNotRaisedLateOverAWindowThatTookTheActivationSince)
{
    ClosedBeforeItsSuccessor opened;
    ASSERT_NO_FATAL_FAILURE(opened.Open());
    const auto [taking, window, successor] = opened.Opened();
    ASSERT_EQ(GetForegroundWindow(), successor.Hwnd());
    ASSERT_TRUE(SetWindowPos(window.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));

    // The close is unwound after it passed the activation on, and its thread finishes it from its loop once the other
    // window has taken the activation.
    ASSERT_NO_FATAL_FAILURE(opened.Unwind());
    const auto [raises, close] = opened.Unwound();
    ASSERT_TRUE(taking.RunAndWait([&] { SetForegroundWindow(taking.Hwnd()); }));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == taking.Hwnd(); }))
        << "the other window did not take the activation";
    ASSERT_TRUE(raises.Arm());
    close.LetGo();
    window.Finish();
    ASSERT_TRUE(PumpUntil([&] { return window.Ended(); })) << "the late close did not end";
    EXPECT_FALSE(IsWindow(window.Hwnd())) << "the window closed stays there";
    // Whatever the close had the successor's thread do, that thread has done.
    ASSERT_TRUE(successor.RunAndWait([] {}));
    ASSERT_TRUE(taking.RunAndWait([] {}));
    EXPECT_FALSE(raises.seen.load()) << "the late close raised its successor over the window that took the activation";
    EXPECT_EQ(GetForegroundWindow(), taking.Hwnd())
        << "the late close took the activation from the window that took it";
    EXPECT_TRUE(raises.Unhook());
    for (MdiThread* left : {&successor, &taking}) {
        left->Finish();
        EXPECT_TRUE(PumpUntil([&] { return left->Ended(); }));
    }
}

// The same, where the activation is on its way to the other window: the system has handed the foreground to that
// window's thread, which has yet to take it for its window, and no window holds the activation meanwhile. The close
// that finishes then raises nothing over the window that is taking it, nor takes the activation from it.
TEST(MdiUnwinding, AClosedWindowsSuccessorIsNotRaisedLateWhileAnotherWindowsThreadTakesTheActivation)
{
    ClosedBeforeItsSuccessor opened;
    ASSERT_NO_FATAL_FAILURE(opened.Open());
    const auto [taking, window, successor] = opened.Opened();
    ASSERT_EQ(GetForegroundWindow(), successor.Hwnd());
    ASSERT_TRUE(RaisedOver(taking, window, successor));

    // The close is unwound after it passed the activation on, and its thread finishes it from its loop once the
    // foreground has gone on.
    ASSERT_NO_FATAL_FAILURE(opened.Unwind());
    const auto [raises, close] = opened.Unwound();
    // The other window's thread has taken its news of losing the activation as the others opened: it has no active
    // window, which it would give the foreground to at once.
    ASSERT_TRUE(PumpUntil([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(taking.Hwnd(), nullptr), &info) && !info.hwndActive;
    }));

    ASSERT_TRUE(raises.Arm());

    bool noneHeldIt = false;
    bool ended = false;
    HWND foregroundMeanwhile = nullptr;
    bool raisedMeanwhile = false;
    // The other window's thread takes nothing meanwhile: the foreground is with it, but not yet its window.
    EXPECT_TRUE(taking.StepDoesNotWaitForIt([&] {
        SetForegroundWindow(taking.Hwnd());
        noneHeldIt = GetForegroundWindow() == nullptr;
        close.LetGo();
        window.Finish();
        ended = PumpUntil([&] { return window.Ended(); });
        // Whatever the close had the successor's thread do, that thread has done.
        if (ended && successor.RunAndWait([] {})) {
            foregroundMeanwhile = GetForegroundWindow();
            raisedMeanwhile = raises.seen.load();
        }
    }));
    ASSERT_TRUE(noneHeldIt) << "the other window held the foreground at once, before its thread took it";
    ASSERT_TRUE(ended) << "the late close did not end";
    EXPECT_FALSE(IsWindow(window.Hwnd())) << "the window closed stays there";
    EXPECT_NE(foregroundMeanwhile, successor.Hwnd())
        << "the late close activated its successor while another window's thread was taking the activation";
    EXPECT_FALSE(raisedMeanwhile)
        << "the late close raised its successor over the window that was taking the activation";

    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == taking.Hwnd(); }))
        << "the other window did not take the activation";
    ASSERT_TRUE(successor.RunAndWait([] {}));
    if (!raisedMeanwhile) {
        EXPECT_FALSE(raises.seen.load()) << "the successor was raised or activated once the late close had ended";
    }
    EXPECT_TRUE(raises.Unhook());
    for (MdiThread* left : {&successor, &taking}) {
        left->Finish();
        EXPECT_TRUE(PumpUntil([&] { return left->Ended(); }));
    }
}

std::atomic<DWORD> askingThread = 0;
std::atomic<int> activeAsked = 0;

// Counts the questions for the client's active child that the library asks on the watched thread.
LRESULT WINAPI CountingSendMessage(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = reinterpret_cast<decltype(&SendMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendMessageA")));
    if (id == WM_MDIGETACTIVE && GetCurrentThreadId() == askingThread)
        ++activeAsked;
    return send(window, id, wParam, lParam);
}

// A window's thread asks for another window's activation and is unwound in its wait for the frame's thread, before the
// frame has come to the request, which then never runs: the request is lost, not one still waiting to be carried out.
// A child's own activation afterwards asks the frame's thread for the client's active child only where a request may
// still be carried out that it would drop, or another child is maximized: here neither, so it asks nothing.
TEST(MdiUnwinding, AnActivationRequestUnwoundInItsWaitForTheFrameIsLost)
{
    const DivertedFrame diverted{"MsgWaitForMultipleObjectsEx", reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(diverted.diversion.Diverted());
    MdiThread asking{Window("Asking", At(0, 0, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return asking.Settled(); }));
    MdiThread active{Window("Active", At(30, 30, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return active.Settled(); }));
    const auto activeChild = [] {
        return reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
    };
    ASSERT_TRUE(MadeActive(diverted.frame->hwnd, active));

    // The frame's thread answers nothing until the asking thread has been unwound out of its wait.
    waiterRaised = false;
    const auto raised = std::make_shared<std::optional<int>>();
    const auto done = std::make_shared<std::atomic<bool>>(false);
    const HWND asked = asking.Hwnd();
    asking.RunOnThread([raised, done, asked] {
        raisingWaiter = GetCurrentThreadId();
        *raised = RaisedLong([asked] { MdiActivation::ActivateNow(asked); });
        raisingWaiter = 0;
        *done = true;
    });
    const Finally joined{[&done] { PumpUntil([&done] { return done->load(); }, 2 * hangBound); }};
    // Raised, the asking thread has yet to be unwound out of its wait: a frame's thread that answered from there on
    // could come to the request before the unwinding settles it, and carry it out as it may.
    ASSERT_TRUE(Eventually([&done] { return done->load(); })) << "the asking thread was not unwound";
    ASSERT_TRUE(waiterRaised.load()) << "the asking thread did not wait for the frame";
    ASSERT_EQ(*raised, programFault);
    ASSERT_EQ(activeChild(), active.Hwnd()) << "the frame carried out the request unwound before it came to it";

    const LibraryImportDiversion counting{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&CountingSendMessage)};
    ASSERT_TRUE(counting.Diverted());
    activeAsked = 0;
    ASSERT_TRUE(asking.RunAndWait([asked] {
        askingThread = GetCurrentThreadId();
        SetWindowPos(asked, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        askingThread = 0;
    }));
    EXPECT_TRUE(PumpUntil([&] { return activeChild() == asked && asking.Settled(); }))
        << "the child's own activation was not carried out";
    EXPECT_EQ(activeAsked.load(), 0)
        << "the child's activation asked the frame for the active child, as if the unwound request still waited";
    asking.Finish();
    active.Finish();
    EXPECT_TRUE(PumpUntil([&] { return asking.Ended() && active.Ended(); }));
}

// An ask to activate the first child that the system refused to send, and that was posted to the frame, went with the
// frame's window when the frame closed before reading it. The frame opened next counts it as no request that may still
// be carried out: a child's own activation there asks the frame's thread for the client's active child only where one
// may be, or another child is maximized, and here neither is.
TEST(MdiUnwinding, AnAskThatAClosedFrameLeftUnreadWaitsInNoLaterFrame)
{
    {
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        const SendsRefused refused{[](UINT id) { return id == QUERY_CHILDACTIVATE; }};
        ASSERT_TRUE(refused.Diverted());
        MdiActivation::Report(ActivationReport::Activated, nullptr);
        MSG posted;
        ASSERT_TRUE(PeekMessageA(&posted, frame->hwnd, QUERY_CHILDACTIVATE, QUERY_CHILDACTIVATE, PM_NOREMOVE))
            << "the ask was not posted";
    }
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const LibraryImportDiversion counting{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&CountingSendMessage)};
    ASSERT_TRUE(counting.Diverted());
    activeAsked = 0;
    askingThread = GetCurrentThreadId();
    MdiActivation::TakenByChild(frame->hwnd, [] {});
    askingThread = 0;
    EXPECT_EQ(activeAsked.load(), 0)
        << "a child's activation asked the frame for the active child, as if the closed frame's ask still waited";
}

// Opens a frame, while no other is open, and an MDI window in it. The close of the frame whose destroying was unwound,
// run again to finish it, leaves alone the new frame's window and a menu of a closed MDI window's bar posted to it for
// its thread to destroy.
void OpensANewFrameForMdiWindows(screen* unwound)
{
    EXPECT_EQ(systemSettings.frameWindow, nullptr) << "the process still names a frame";
    EXPECT_EQ(systemSettings.mdiClientWindow, nullptr) << "the process still names an MDI client";
    const Description description{Application("Next", At(20, 20, 400, 300))};
    reportscreen* const next = description.Declare(Mor$paopen);
    const int failure = ReportedRuntimeError([&] { Mor$OPENwindow(next); }).number;
    EXPECT_EQ(failure, 0) << "the new frame did not open";
    if (failure == 0) {
        MdiThread child{Window("Child", At(0, 0, 100, 60))};
        EXPECT_TRUE(PumpUntil([&] { return child.Opened(); }));
        EXPECT_EQ(child.OpenError(), 0);
        EXPECT_NE(next->hwnd, nullptr);
        EXPECT_EQ(systemSettings.frameWindow, next->hwnd);
        EXPECT_TRUE(IsWindow(child.Hwnd())) << "the new frame admits no MDI window";
        EXPECT_EQ(GetParent(child.Hwnd()), systemSettings.mdiClientWindow);
        child.Finish();
        EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));

        const HMENU left = CreateMenu();
        ASSERT_TRUE(PostLeftMenu(next->hwnd, left)) << "the new frame takes no menu left to it";
        unwound->Close();
        MSG waiting;
        EXPECT_TRUE(PeekMessageA(&waiting, next->hwnd, QUERY_DESTROYMENU, QUERY_DESTROYMENU, PM_NOREMOVE))
            << "the old frame's close took the menu posted to the new frame";
        EXPECT_TRUE(IsMenu(left)) << "the old frame's close destroyed a menu that the new frame may show";
        EXPECT_TRUE(IsWindow(next->hwnd));
        EXPECT_EQ(systemSettings.frameWindow, next->hwnd) << "the old frame's close forgot the new frame";
        EXPECT_TRUE(PumpUntil([&] { return !IsMenu(left); })) << "the new frame did not destroy the menu left to it";
    }
    Mor$freewindow(next);
}

// The frame's own close, unwound in a wait for its MDI windows to close: the frame is open again, in the close state
// that it had, and admits a new MDI window, which it closes with itself later. Unwound as the frame is hidden, once the
// activation has let it go, the close has ended: the frame goes all the same. Unwound by the program's code that
// answers the frame's destroying, the frame has gone as well, and with it what named it: the process's frame and MDI
// client, so that a new frame opens while the object of the old one is still there, and MDI windows open in that one.
TEST(MdiUnwinding, AFramesCloseUnwoundBeforeItsDestroyingLeavesItOpenForNewMdiWindows)
{
    struct Row {
        const char* what;
        const char* function;
        void* standIn;
        bool raiseInWait;
        bool frameGone;
        bool inDestroy = false;
    };
    const Row rows[] = {
        {"wait for the MDI windows to close", "MsgWaitForMultipleObjectsEx", reinterpret_cast<void*>(&RaisingMsgWait),
         true, false},
        {"hide of the frame", "ShowWindow", reinterpret_cast<void*>(&RaisingShowWindow), false, true},
        {"WM_DESTROY of the frame, which is still there", "DestroyWindow",
         reinterpret_cast<void*>(&RaisingInDestroyWindow), false, true, true},
        {"WM_DESTROY of the frame, once it has gone", "DestroyWindow", reinterpret_cast<void*>(&RaisingDestroyWindow),
         false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DivertedFrame diverted{row.function, row.standIn};
        ASSERT_TRUE(diverted.diversion.Diverted());
        const LibraryImportDiversion noting{"user32.dll", "SendNotifyMessageA",
                                            reinterpret_cast<void*>(&NotingSendNotify)};
        ASSERT_TRUE(noting.Diverted());
        {
            MdiThread earlier{Window("Earlier", At(0, 0, 100, 60))};
            ASSERT_TRUE(PumpUntil([&] { return earlier.Settled(); }));
            auto* const closed = static_cast<screen*>(diverted.frame.get());
            const HWND frameHwnd = closed->hwnd;
            raisingWindow = closed->hwnd;
            askedToClose = false;
            raisingOnceAsked = row.raiseInWait;
            if (row.raiseInWait)
                raisingWaiter = GetCurrentThreadId();
            const std::optional<int> raised = RaisedLong([&] { closed->Close(); });
            raisingWindow = nullptr;
            raisingWaiter = 0;
            raisingOnceAsked = false;
            ASSERT_EQ(raised, programFault) << "the program's code did not run inside the frame's close";
            EXPECT_TRUE(PumpUntil([&] { return earlier.Ended(); }));
            if (row.frameGone) {
                EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frameHwnd); })) << "the frame closed stays there";
                EXPECT_EQ(closed->CloseStatus(), WindowCondition::Closing);
                EXPECT_EQ(application.frame, nullptr);
                if (row.inDestroy)
                    OpensANewFrameForMdiWindows(closed);
                continue;
            }
            EXPECT_TRUE(IsWindow(closed->hwnd));
            EXPECT_TRUE(IsWindowVisible(closed->hwnd)) << "the frame open again is hidden";
            EXPECT_EQ(closed->CloseStatus(), WindowCondition::Open);
        }
        MdiThread later{Window("Later", At(30, 30, 100, 60))};
        ASSERT_TRUE(PumpUntil([&] { return later.Opened(); }));
        EXPECT_EQ(later.OpenError(), 0);
        EXPECT_TRUE(IsWindow(later.Hwnd())) << "the frame open again admits no new MDI window";
        EXPECT_EQ(GetParent(later.Hwnd()), systemSettings.mdiClientWindow);
    }
}

std::atomic<HWND> takingTurnFor = nullptr;
std::optional<TurnHeldElsewhere> turnElsewhere;

// The closing frame's look for the menus posted to it, once it has stopped taking them: another thread takes the turn
// to destroy windows there, and the program's code that answers what the frame's thread is sent as it waits for the
// turn raises, once (RaisingMsgWait).
BOOL WINAPI TurnTakingPeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove)
{
    static const auto peek = reinterpret_cast<decltype(&PeekMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PeekMessageA")));
    HWND armed = window;
    if (first == QUERY_DESTROYMENU && window && takingTurnFor.compare_exchange_strong(armed, nullptr)) {
        turnElsewhere.emplace();
        if (turnElsewhere->Taken())
            raisingWaiter = GetCurrentThreadId();
    }
    return peek(message, window, first, last, remove);
}

// The frame's close, unwound in its wait for the turn to destroy windows after it let its MDI windows' menus go: the
// frame is open again, and shows the menu of an MDI window opened in it. As that window closes, its thread leaves the
// menu to the frame, which may still be showing it, for the frame's thread to destroy, and destroys none of it itself.
TEST(MdiUnwinding, AFramesCloseUnwoundInTheWaitForTheTurnTakesTheMenusOfMdiWindowsAgain)
{
    const DivertedFrame diverted{"PeekMessageA", reinterpret_cast<void*>(&TurnTakingPeekMessage)};
    ASSERT_TRUE(diverted.diversion.Diverted());
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    auto* const frame = static_cast<screen*>(diverted.frame.get());
    const HMENU own = GetMenu(frame->hwnd);
    ASSERT_NE(own, nullptr);
    ScreenOf(diverted.frame).SetProperty(Prop::TabBarVisible, "1");
    ASSERT_NE(TabBarOf(frame->hwnd), nullptr);
    waiterRaised = false;
    takingTurnFor = frame->hwnd;
    const std::optional<int> raised = RaisedLong([&] { frame->Close(); });
    takingTurnFor = nullptr;
    raisingWaiter = 0;
    const bool turnTaken = turnElsewhere.has_value();
    turnElsewhere.reset();
    ASSERT_TRUE(turnTaken) << "the frame's close did not look for the menus left to it";
    ASSERT_EQ(raised, programFault) << "the program's code did not run in the frame's wait for the turn";
    ASSERT_TRUE(waiterRaised.load());
    ASSERT_TRUE(IsWindow(frame->hwnd));
    EXPECT_EQ(frame->CloseStatus(), WindowCondition::Open);
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own; })) << "the frame open again lost its own menu";
    EXPECT_TRUE(PumpUntil([&] { return TabBarOf(frame->hwnd) != nullptr; })) << "the frame open again lost its tab bar";

    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21))), Item("&Go", Feq(22))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HMENU shown = child.Window()->menuBar->winmenu();
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == shown; })) << "the frame never showed the window's bar";
    child.Finish();
    // Only what is sent is answered, so a menu posted to the frame waits there as the window's thread ends.
    ASSERT_TRUE(WaitServingSentMessages([&] { return child.Ended(); }));
    EXPECT_TRUE(IsMenu(shown)) << "the closed window's thread destroyed a menu that the frame may show";
    MSG left;
    EXPECT_TRUE(PeekMessageA(&left, frame->hwnd, QUERY_DESTROYMENU, QUERY_DESTROYMENU, PM_NOREMOVE))
        << "the window's menu was not left to the frame";
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == own && !IsMenu(shown); }))
        << "the frame did not show its own menu again and destroy the one left to it";
}

// The frame carries out one window's activation report, and the program's code unwinds out of the carrying-out before
// the client has made the window its active child; another window's report may have come in meanwhile, which the
// frame put off for that window to ask again. Each is asked all the same, or it would never report again; and the
// frame, which already named the window whose report it carried out its active window, names the client's active child
// again, whose bars it still shows, or it would route that one's commands and keys to the other.
struct UnwoundReport {
    static inline std::atomic<HWND> raisingFor = nullptr;
    static inline DWORD frameThread = 0;
    static inline HWND frame = nullptr;
    static inline HWND putOffChild = nullptr;
    static inline std::atomic<bool> raised = false;
    static inline std::mutex askedLock;
    static inline std::vector<HWND> asked;

    // The carrying-out looks whether the window to activate is shown before it places it: the other report, if any,
    // comes in there, and the program's code raises.
    static BOOL WINAPI Visible(HWND window)
    {
        static const auto visible = reinterpret_cast<decltype(&IsWindowVisible)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "IsWindowVisible")));
        HWND expected = window;
        if (window && GetCurrentThreadId() == frameThread && raisingFor.compare_exchange_strong(expected, nullptr)) {
            if (putOffChild)
                SendMessageA(frame, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::BarsChanged),
                             reinterpret_cast<LPARAM>(putOffChild));
            raised = true;
            RaiseLong(programFault);
        }
        return visible(window);
    }
    static BOOL WINAPI Post(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        static const auto post = reinterpret_cast<decltype(&PostMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
        if (id == QUERY_REPORTACTIVATION) {
            const std::lock_guard held{askedLock};
            asked.push_back(window);
        }
        return post(window, id, wParam, lParam);
    }
    static bool Asked(HWND window)
    {
        const std::lock_guard held{askedLock};
        return std::ranges::find(asked, window) != asked.end();
    }
};

TEST(MdiUnwinding, TheFrameNamesTheActiveChildAndAsksForTheReportsAgainWhenTheProgramsCodeUnwindsOutOfACarryingOut)
{
    struct Row {
        const char* what;
        bool reportPutOff;
    };
    const Row rows[] = {
        {"the client's active child reports changed bars meanwhile, which the frame puts off", true},
        {"no other report comes in", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread reported{Window("Reported", At(0, 0, 100, 60))};
        ASSERT_TRUE(PumpUntil([&] { return reported.Settled(); }));
        MdiThread active{Window("Active", At(30, 30, 100, 60))};
        ASSERT_TRUE(PumpUntil([&] { return active.Settled(); }));
        const auto activeChild = [&] {
            return reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
        };
        ASSERT_EQ(activeChild(), active.Hwnd());
        // The frame names the client's active child, whose bars it shows.
        const auto namesActiveChild = [&] {
            const screen* named = application.activeWindow;
            const ApplicationFrame* shown = ApplicationFrame::Current();
            return named && shown && named->hwnd == activeChild() && shown->MenuBarToShow() == named->menuBar;
        };
        ASSERT_TRUE(PumpUntil(namesActiveChild));

        const LibraryImportDiversion visible{"user32.dll", "IsWindowVisible",
                                             reinterpret_cast<void*>(&UnwoundReport::Visible)};
        const LibraryImportDiversion post{"user32.dll", "PostMessageA", reinterpret_cast<void*>(&UnwoundReport::Post)};
        ASSERT_TRUE(visible.Diverted() && post.Diverted());
        UnwoundReport::frame = frame->hwnd;
        UnwoundReport::frameThread = GetCurrentThreadId();
        UnwoundReport::putOffChild = row.reportPutOff ? active.Hwnd() : nullptr;
        UnwoundReport::raised = false;
        {
            const std::lock_guard held{UnwoundReport::askedLock};
            UnwoundReport::asked.clear();
        }
        UnwoundReport::raisingFor = reported.Hwnd();
        RaisedLong([&] {
            SendMessageA(frame->hwnd, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::Activated),
                         reinterpret_cast<LPARAM>(reported.Hwnd()));
        });
        UnwoundReport::raisingFor = nullptr;
        ASSERT_TRUE(UnwoundReport::raised) << "the frame did not carry the report out";
        if (row.reportPutOff) {
            EXPECT_TRUE(UnwoundReport::Asked(active.Hwnd())) << "the window put off was never asked to report again";
        }
        EXPECT_TRUE(UnwoundReport::Asked(reported.Hwnd()))
            << "the window whose report was being carried out was never asked to report again";
        EXPECT_EQ(activeChild(), active.Hwnd()) << "the client changed its active child";
        // At once: the frame's commands and keys go to the window it names.
        const screen* named = application.activeWindow;
        EXPECT_EQ(named ? named->hwnd : nullptr, active.Hwnd()) << "the frame names a window that is not active";
        EXPECT_TRUE(PumpUntil(namesActiveChild))
            << "the frame's active window and the bars it shows are not the client's active child";
        // The window whose report was carried out waits for its activation no more.
        EXPECT_TRUE(PumpUntil([&] { return reported.Settled(); }));
    }
}

// Two windows on a thread, whose upper one, at its first EVENT:CloseWindow, closes inside a protected call that the
// unwinding of its close leaves, and then runs `afterwards` there; its next one ends its loop.
struct UnwoundUpperClose {
    explicit UnwoundUpperClose(std::function<void(TwoWindowsOnAThread&)> afterwards = {})
        : afterwards{std::move(afterwards)}
    {
    }

    // Closes the upper window, which waits for the turn to destroy windows held elsewhere, runs `meanwhile` here
    // while it is closing, and has the program's code unwind the close in that wait.
    void CloseAndUnwind(const std::function<void()>& meanwhile)
    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        screen* const closing = windows.Upper();
        PostEvent(Event::CloseWindow, 0, windows.Number());
        ASSERT_TRUE(PumpUntil([&] { return closing->closing.load(); })) << "the upper window did not begin to close";
        meanwhile();
        // The closing thread's next look at what it is sent, woken by a message, unwinds the close.
        waiterRaised = false;
        raisingWaiter = windows.ThreadId();
        SendNotifyMessageA(closing->hwnd, WM_NULL, 0, 0);
        // The turn goes once the close is unwound, so that what `afterwards` waits for never waits for it.
        const bool closeRaised = PumpUntil([&] { return raisedHere.load(); });
        destroying.LetGo();
        const bool closeUnwound = closeRaised && PumpUntil([&] { return unwound.load(); });
        raisingWaiter = 0;
        ASSERT_TRUE(closeUnwound) << "the upper window's close did not return";
        ASSERT_TRUE(waiterRaised.load()) << "the close did not wait for the turn";
        ASSERT_EQ(raised, programFault);
        EXPECT_FALSE(closing->closing.load());
    }

    std::function<void(TwoWindowsOnAThread&)> afterwards;
    std::atomic<bool> unwound = false;
    std::atomic<bool> raisedHere = false;
    std::optional<int> raised;
    TwoWindowsOnAThread windows{[this](screen* upper) {
        if (CurrentEventCode() != Event::CloseWindow || unwound)
            return +Delivery::NotTaken;
        raised = RaisedLong([upper] { upper->Close(); });
        raisedHere = true;
        if (afterwards)
            afterwards(windows);
        unwound = true;
        return +Delivery::Taken;
    }};
};

// The activation comes to a thread whose upper window is closing, from another thread's window that has the focus,
// and makes the lower window the one due EVENT:GainFocus. The program's code unwinds the close: the upper window, open
// again and the thread's topmost, is the one due the event, and sees it.
TEST(MdiThreads, AWindowWhoseCloseIsUnwoundIsTheOneDueTheFocusThatCameToItsThreadAsItClosed)
{
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    // Read on the window's thread as the unwinding leaves the close, before its loop can run the event that is due.
    bool upperDue = false;
    bool lowerDue = true;
    UnwoundUpperClose closer{[&](TwoWindowsOnAThread& windows) {
        upperDue = activation.IsFocusWindow(windows.Upper());
        lowerDue = activation.IsFocusWindow(windows.Lower());
    }};
    TwoWindowsOnAThread& windows = closer.windows;
    ASSERT_TRUE(PumpUntil([&] { return windows.Settled(); }));
    screen* const lowerWindow = windows.Lower();

    MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && !activation.IsFocusWindow(other.Window()); }))
        << "the other window did not take the focus";

    const int gainedBefore = windows.Gained(TwoWindowsOnAThread::UpperWindow);
    closer.CloseAndUnwind([&] {
        SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(lowerWindow->hwnd), 0);
        ASSERT_TRUE(PumpUntil([&] { return activation.IsFocusWindow(lowerWindow); }))
            << "the activation did not come to the closing window's thread";
    });
    EXPECT_TRUE(upperDue) << "the window open again is not due EVENT:GainFocus";
    EXPECT_FALSE(lowerDue);
    EXPECT_TRUE(PumpUntil([&] { return windows.Gained(TwoWindowsOnAThread::UpperWindow) > gainedBefore; }))
        << "the window open again saw no EVENT:GainFocus";

    other.Finish();
    ASSERT_TRUE(windows.End());
    ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
}

// The staging of the tests of the focus that leaves a thread as its upper window closes: the frame, another thread's
// window that took the focus first, and two windows on a thread whose upper one has taken it since.
class FocusLeavingAClosingWindow {
public:
    // Opens the windows, each once the last has taken the focus.
    bool Staged()
    {
        if (!PumpUntil([&] { return other.Settled() && !activation.IsFocusWindow(other.Window()); }))
            return false;
        UnwoundUpperClose& made = closer.emplace();
        if (!PumpUntil([&] { return made.windows.Settled(); }))
            return false;
        lostBefore = made.windows.Lost(TwoWindowsOnAThread::UpperWindow);
        return true;
    }

    UnwoundUpperClose& Closer() { return *closer; }
    TwoWindowsOnAThread& Windows() { return closer->windows; }

    // While the upper window closes: the activation goes to the other thread's window.
    bool ActivateTheOtherWindow()
    {
        SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
        return PumpUntil([&] { return activation.IsFocusWindow(other.Window()); });
    }

    // Once the close is unwound: the upper window, open again, lost the focus, and the lower one, which never had
    // it, did not. Then everything is closed.
    void ExpectTheUpperWindowLostTheFocus()
    {
        TwoWindowsOnAThread& windows = Windows();
        EXPECT_TRUE(PumpUntil([&] { return windows.Lost(TwoWindowsOnAThread::UpperWindow) > lostBefore; }))
            << "the window open again saw no EVENT:LoseFocus";
        EXPECT_EQ(windows.Lost(TwoWindowsOnAThread::LowerWindow), 0);
        other.Finish();
        ASSERT_TRUE(windows.End());
        ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
    }

private:
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System)};
    std::optional<UnwoundUpperClose> closer;
    int lostBefore = 0;
};

// The activation leaves a thread whose upper window had the focus while that window is closing, for another thread's
// window. The program's code unwinds the close: the upper window, open again, is the one that loses the focus, and
// sees EVENT:LoseFocus; the lower one never had it.
TEST(MdiThreads, AWindowWhoseCloseIsUnwoundIsTheOneDueTheLossOfTheFocusThatLeftItsThreadAsItClosed)
{
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    FocusLeavingAClosingWindow staging;
    ASSERT_TRUE(staging.Staged()) << "the upper window did not take the focus";

    staging.Closer().CloseAndUnwind(
        [&] { ASSERT_TRUE(staging.ActivateTheOtherWindow()) << "the activation did not go to the other window"; });
    staging.ExpectTheUpperWindowLostTheFocus();
}

// The same, with the close unwound as it begins, after it has marked the window as closing and before it reaches the
// window's own close (in the wait for the frame's bars that an MDI window's close makes first).
TEST(MdiThreads, AWindowWhoseCloseIsUnwoundAsItBeginsIsTheOneDueTheLossOfTheFocusThatLeftItsThread)
{
    const LibraryImportDiversion notes{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&HoldingSendNotify)};
    ASSERT_TRUE(notes.Diverted());
    FocusLeavingAClosingWindow staging;
    ASSERT_TRUE(staging.Staged()) << "the upper window did not take the focus";
    TwoWindowsOnAThread& windows = staging.Windows();

    screen* const upper = windows.Upper();
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    closeHeld = held.get();
    closeLetGo = letGo.get();
    holdingClose = upper->hwnd;
    {
        const Finally released{[&] {
            holdingClose = nullptr;
            SetEvent(letGo.get());
        }};
        PostEvent(Event::CloseWindow, 0, windows.Number());
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(held.get(), 0) == WAIT_OBJECT_0; }))
            << "the upper window did not begin to close";
        ASSERT_TRUE(upper->closing.load());
        ASSERT_TRUE(staging.ActivateTheOtherWindow()) << "the activation did not go to the other window";
    }
    ASSERT_TRUE(PumpUntil([&] { return staging.Closer().unwound.load(); }))
        << "the upper window's close did not return";
    ASSERT_EQ(staging.Closer().raised, programFault);
    EXPECT_FALSE(upper->closing.load());
    staging.ExpectTheUpperWindowLostTheFocus();
}

// The activation leaves a thread whose upper window had the focus while that window is closing, for a window on a
// thread whose loop wakes only for what it is sent or posted, which then waits for the closing thread's
// EVENT:LoseFocus. The program's code disables the thread's windows and unwinds the close: no window of the thread can
// take events, so the thread loses the focus in none, and the window due EVENT:GainFocus is woken to see it at once.
TEST(MdiThreads, TheWindowDueTheFocusSeesItWhenAnUnwoundCloseLeavesTheLosingThreadNoWindowToLoseItIn)
{
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    std::atomic<screen*> taker = nullptr;
    const Owned<HANDLE> gained{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const LanguageThread other{[&] {
        const Description description{Window("Other", At(40, 40, 200, 120), Resize, System)};
        reportscreen* object = description.Declare(Mor$pmopen);
        Mor$OPENwindow(object);
        taker = static_cast<screen*>(object);
        Accept([&] {
            if (CurrentEventCode() == Event::GainFocus)
                SetEvent(gained.get());
            return +Delivery::NotTaken;
        });
        taker = nullptr;
        Mor$freewindow(object);
    }};
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = taker.load();
        return window && IsWindowVisible(window->hwnd) && !activation.IsFocusWindow(window);
    })) << "the other window did not take the focus";
    screen* const window = taker.load();
    // On the closing thread, as the unwinding leaves the close: it waits for the event answering nothing, so that
    // nothing the closing thread does after the unwinding can wake the other window (30 s against a hang).
    bool seenInTheUnwinding = false;
    UnwoundUpperClose closer{[&](TwoWindowsOnAThread&) {
        seenInTheUnwinding = WaitForSingleObject(gained.get(), hangBound) == WAIT_OBJECT_0;
    }};
    TwoWindowsOnAThread& windows = closer.windows;
    ASSERT_TRUE(PumpUntil([&] { return windows.Settled(); })) << "the upper window did not take the focus";

    closer.CloseAndUnwind([&] {
        // Due no EVENT:GainFocus until the activation comes to it, and from then on until the losing thread has run
        // its EVENT:LoseFocus or is left no window to run it in: an event seen from here on is the one looked for.
        ResetEvent(gained.get());
        const unsigned heldBackBefore = activation.GainsHeldBack();
        SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->hwnd), 0);
        ASSERT_TRUE(PumpUntil([&] { return activation.IsFocusWindow(window); }))
            << "the activation did not go to the other window";
        // The other thread goes on with what its activation brought it after the activation is recorded, and looks at
        // its focus again at each message it takes: were the windows disabled before it has looked and held its
        // EVENT:GainFocus back, it could see for itself that the closing thread's can take no events. They are
        // disabled once it has, by the closing thread itself, just before the unwinding begins, and only the unwinding
        // tells the other thread of it.
        ASSERT_TRUE(PumpUntil([&] { return activation.GainsHeldBack() > heldBackBefore; }))
            << "the other window never held its EVENT:GainFocus back for the closing thread";
        beforeRaising = [&] {
            EnableWindow(windows.Upper()->hwnd, FALSE);
            EnableWindow(windows.Lower()->hwnd, FALSE);
        };
    });
    beforeRaising = {};
    EXPECT_TRUE(seenInTheUnwinding)
        << "the window due EVENT:GainFocus was not woken as the losing thread was left no window to lose it in";

    EnableWindow(windows.Upper()->hwnd, TRUE);
    EnableWindow(windows.Lower()->hwnd, TRUE);
    PostEvent(Event::CloseWindow, 0, other.number);
    ASSERT_TRUE(windows.End());
    ASSERT_TRUE(PumpUntil([&] { return other.ended.load(); }));
}

// A thread with two windows, whose upper one has the focus, closes the lower one, which waits for the turn to destroy
// windows held elsewhere; meanwhile the activation goes to another thread's window, so that the upper window is due
// EVENT:LoseFocus. In answer to what it is sent in that wait, the program's code closes the upper window and unwinds
// the lower one's close. As the upper window goes, the window below it is closing and has had its last focus event: the
// thread loses the focus in none, and the lower window, open again, never sees EVENT:LoseFocus.
TEST(MdiThreads, AWindowDueTheLossOfTheFocusThatGoesHandsItToNoClosingWindowBelow)
{
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && !activation.IsFocusWindow(other.Window()); }))
        << "the other window did not take the focus";

    std::atomic<bool> closeReturned = false;
    std::optional<int> raised;
    TwoWindowsOnAThread windows{[&](screen*) {
        if (CurrentEventCode() != Event::CloseWindow || closeReturned)
            return +Delivery::NotTaken;
        raised = RaisedLong([&] { windows.Lower()->Close(); });
        closeReturned = true;
        return +Delivery::Taken;
    }};
    ASSERT_TRUE(PumpUntil([&] { return windows.Settled(); })) << "the upper window did not take the focus";
    screen* const upper = windows.Upper();
    screen* const lower = windows.Lower();
    const auto gained = [&] { return Only(other.Heard(), {Event::GainFocus}).size(); };
    const std::size_t gainedBefore = gained();

    // Read on the window's thread as the upper window's close returns, before the lower one's is unwound.
    std::atomic<bool> upperClosing = false;
    bool lowerDue = true;
    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        PostEvent(Event::CloseWindow, 0, windows.Number());
        ASSERT_TRUE(PumpUntil([&] { return lower->closing.load(); })) << "the lower window did not begin to close";
        // Disabled by the window opened above it, as a window is by one opened in its ACCEPT: so it can take no events
        // and would never be due a focus event. The program enables it (sent to its thread, which answers it in the
        // close's wait).
        EnableWindow(lower->hwnd, TRUE);
        SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return activation.IsFocusWindow(other.Window()); }))
            << "the activation did not go to the other window";
        ASSERT_TRUE(activation.IsFocusWindow(upper)) << "the upper window is not the one due EVENT:LoseFocus";

        beforeRaising = [&] {
            upperClosing = true;
            upper->Close();
            lowerDue = activation.IsFocusWindow(lower);
        };
        raisingWaiter = windows.ThreadId();
        SendNotifyMessageA(lower->hwnd, WM_NULL, 0, 0);
        const bool upperBegun = PumpUntil([&] { return upperClosing.load(); });
        destroying.LetGo();
        ASSERT_TRUE(upperBegun) << "the lower window's close did not wait for the turn";
        ASSERT_TRUE(PumpUntil([&] { return closeReturned.load(); })) << "the lower window's close did not return";
    }
    beforeRaising = {};
    raisingWaiter = 0;
    ASSERT_EQ(raised, programFault);
    EXPECT_FALSE(lower->closing.load());
    EXPECT_FALSE(lowerDue) << "the closing window below became the one due EVENT:LoseFocus";
    // The other window's EVENT:GainFocus waits for no EVENT:LoseFocus of the closing thread's.
    EXPECT_TRUE(PumpUntil([&] { return gained() > gainedBefore; })) << "the other window saw no EVENT:GainFocus";
    EXPECT_EQ(windows.Lost(TwoWindowsOnAThread::LowerWindow), 0)
        << "the lower window, which never had the focus, lost it";

    other.Finish();
    ASSERT_TRUE(windows.End());
    ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
}

// A close of a window from its EVENT:CloseWindow, begun only once the activation has left the window's thread for
// another thread's window, and then waiting for the turn to destroy windows, which the test holds.
class CloseOnceTheActivationHasLeft {
public:
    // On the window's thread, for its events.
    int Handle(screen* window) const
    {
        if (CurrentEventCode() != Event::CloseWindow)
            return +Delivery::NotTaken;
        // Answers what it is sent meanwhile, the client's WM_MDIACTIVATE among it.
        inHandler = true;
        WaitServingSentMessages([&] { return WaitForSingleObject(closeNow.get(), 0) == WAIT_OBJECT_0; });
        window->Close();
        return +Delivery::Taken;
    }

    // With the turn held: the window's thread takes the event, the activation goes to the other window, which the
    // closing window is then due EVENT:LoseFocus to, the close begins, and the other window's loop looks again at its
    // focus events as it takes what it is handed.
    void Stage(HWND frame, MdiThread& other, int thread, screen* window) const
    {
        const WinActivationSync& activation = WinActivationSync::Instance();
        PostEvent(Event::CloseWindow, 0, thread);
        ASSERT_TRUE(PumpUntil([&] { return inHandler.load(); })) << "the window's thread did not take the event";
        SendMessageA(MdiClientOf(frame), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return activation.IsFocusWindow(other.Window()); }))
            << "the activation did not go to the other window";
        ASSERT_TRUE(activation.IsFocusWindow(window)) << "the window is not the one due EVENT:LoseFocus";
        SetEvent(closeNow.get());
        ASSERT_TRUE(PumpUntil([&] { return window->closing.load(); })) << "the window did not begin to close";
        ASSERT_TRUE(other.RunAndWait([] {}));
    }

private:
    const Owned<HANDLE> closeNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    mutable std::atomic<bool> inHandler = false;
};

// The activation leaves a thread whose only window has the focus while the thread is in the program's code, for a
// window of another thread, which is then due EVENT:GainFocus after that thread's EVENT:LoseFocus. Before the thread
// comes back to its loop, the program's code closes the window, whose close waits for the turn to destroy windows held
// elsewhere. The closing window has had its last focus event, and the thread has no other window to lose the focus in:
// the other window sees its EVENT:GainFocus at its next look, while the close still waits, and the closing window never
// sees EVENT:LoseFocus.
TEST(MdiThreads, AWindowThatBeginsToCloseWhileDueTheLossOfTheFocusHoldsBackNoOtherThreadsGain)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && !activation.IsFocusWindow(other.Window()); }))
        << "the other window did not take the focus";

    const CloseOnceTheActivationHasLeft close;
    std::atomic<screen*> only = nullptr;
    std::atomic<int> lost = 0;
    const LanguageThread closer{[&] {
        const Description description{Window("Only", At(0, 0, 200, 120), Resize, System)};
        reportscreen* object = description.Declare(Mor$pmopen);
        Mor$OPENwindow(object);
        auto* const window = static_cast<screen*>(object);
        only = window;
        Accept([&] {
            if (CurrentEventCode() == Event::LoseFocus)
                ++lost;
            return close.Handle(window);
        });
        only = nullptr;
        Mor$freewindow(object);
    }};
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = only.load();
        return window && IsWindowVisible(window->hwnd) && !window->activationPending &&
               !activation.IsFocusWindow(window);
    })) << "the window did not take the focus";
    screen* const window = only.load();
    const auto gained = [&] { return Only(other.Heard(), {Event::GainFocus}).size(); };
    const std::size_t gainedBefore = gained();

    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        ASSERT_NO_FATAL_FAILURE(close.Stage(frame->hwnd, other, closer.number, window));
        EXPECT_TRUE(PumpUntil([&] { return gained() > gainedBefore; }))
            << "the other window's EVENT:GainFocus waited for the close of a window due EVENT:LoseFocus";
        EXPECT_FALSE(activation.IsFocusWindow(window)) << "the closing window is still due EVENT:LoseFocus";
    }
    ASSERT_TRUE(PumpUntil([&] { return closer.ended.load(); })) << "the window's close did not end";
    EXPECT_EQ(lost.load(), 0) << "the closing window saw EVENT:LoseFocus";
    other.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
}

// The same, where the closing window has another window below it on its thread: the other thread's look makes that
// one due EVENT:LoseFocus in its place while the close still waits, and the closing window never sees it. The lower
// window's loop, to which its thread comes back once the close is over, is woken by that look: nothing else need come
// to the thread, and the lower window sees EVENT:LoseFocus, and then the other window its EVENT:GainFocus.
TEST(MdiThreads, AWindowThatBeginsToCloseWhileDueTheLossOfTheFocusLeavesItToTheWindowBelow)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    WinActivationSync& activation = WinActivationSync::Instance();
    MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && !activation.IsFocusWindow(other.Window()); }))
        << "the other window did not take the focus";

    const CloseOnceTheActivationHasLeft close;
    TwoWindowsOnAThread windows{[&](screen* upper) { return close.Handle(upper); }};
    ASSERT_TRUE(PumpUntil([&] { return windows.Settled(); })) << "the upper window did not take the focus";
    screen* const upper = windows.Upper();
    screen* const lower = windows.Lower();
    // Apart from the upper window, so that the upper window's going leaves the lower one nothing to paint.
    ASSERT_TRUE(SetWindowPos(lower->hwnd, nullptr, 380, 280, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(UpdateWindow(lower->hwnd));
    const auto gained = [&] { return Only(other.Heard(), {Event::GainFocus}).size(); };
    const std::size_t gainedBefore = gained();

    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        ASSERT_NO_FATAL_FAILURE(close.Stage(frame->hwnd, other, windows.Number(), upper));
        EXPECT_TRUE(activation.IsFocusWindow(lower)) << "the lower window was not made due EVENT:LoseFocus";
    }
    ASSERT_TRUE(PumpUntil([&] { return windows.UpperFreed(); })) << "the upper window's close did not end";
    EXPECT_TRUE(PumpUntil([&] { return windows.Lost(TwoWindowsOnAThread::LowerWindow) == 1; }))
        << "the lower window was never woken to see EVENT:LoseFocus";
    EXPECT_TRUE(PumpUntil([&] { return gained() > gainedBefore; }))
        << "the other window's EVENT:GainFocus waited for a window that nobody woke";
    EXPECT_EQ(windows.Lost(TwoWindowsOnAThread::UpperWindow), 0) << "the closing window saw EVENT:LoseFocus";
    ASSERT_TRUE(windows.End());
    other.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
}

// A window that is not the library's, which brings itself to the foreground when it is posted WM_APP.
LRESULT WINAPI ForegroundOnRequest(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_APP) {
        SetForegroundWindow(window);
        return 0;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

// The same, made hidden on the thread that opens it and shown to the foreground when it is sent WM_APP.
LRESULT WINAPI ShownToTheForegroundOnRequest(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_APP) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        return 0;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

// The activation comes to a thread whose only window, no MDI window, is closing, which refuses it. The program's code
// unwinds the close: the window, open again, takes the activation that came, and sees EVENT:GainFocus. Where the
// activation has gone on meanwhile to a window that is not the library's (as to another program), whether on another
// thread or on the closing one, the refusal is over: the window open again takes nothing, and the window that had the
// focus does not lose it to it.
TEST(MdiThreads, AnActivationRefusedAsAThreadsOnlyWindowClosedIsTakenWhenThatCloseIsUnwoundIfItIsStillThere)
{
    const LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                       reinterpret_cast<void*>(&RaisingMsgWait)};
    ASSERT_TRUE(waits.Diverted());
    WinActivationSync& activation = WinActivationSync::Instance();
    enum class Gone { Nowhere, ToAnotherThread, ToTheClosingThread };
    const struct {
        const char* name;
        Gone gone;
    } rows[] = {{"still there", Gone::Nowhere},
                {"gone to a window that is not the library's", Gone::ToAnotherThread},
                {"gone to a window of the closing thread that is not the library's", Gone::ToTheClosingThread}};
    WNDCLASSA ownKind{};
    ownKind.lpfnWndProc = ShownToTheForegroundOnRequest;
    ownKind.hInstance = GetModuleHandleA(nullptr);
    ownKind.lpszClassName = "NotTheLibrarysOnTheClosingThread";
    ASSERT_TRUE(RegisterClassA(&ownKind));
    const Finally unregister{[&] { UnregisterClassA(ownKind.lpszClassName, ownKind.hInstance); }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool goneElsewhere = row.gone != Gone::Nowhere;
        // Shown first, since it takes the activation as it is shown.
        const OtherThreadWindow foreign{"NotTheLibrarys", ForegroundOnRequest, {300, 300, 400, 360}};
        ASSERT_TRUE(foreign.Handle());
        std::atomic<HWND> own = nullptr;
        std::atomic<screen*> only = nullptr;
        std::atomic<DWORD> closerId = 0;
        std::atomic<bool> unwound = false;
        std::atomic<bool> gainedAgain = false;
        std::optional<int> raised;
        const LanguageThread closer{[&] {
            closerId = GetCurrentThreadId();
            const Owned<HWND> plain{CreateWindowExA(WS_EX_TOPMOST, ownKind.lpszClassName, "", WS_POPUP, 300, 200, 100,
                                                    60, nullptr, nullptr, ownKind.hInstance, nullptr)};
            own = plain.get();
            const Description description{Window("Only", At(0, 0, 200, 120), Resize, System)};
            reportscreen* object = description.Declare(Mor$pwopen);
            Mor$OPENwindow(object);
            auto* const window = static_cast<screen*>(object);
            only = window;
            Accept([&] {
                if (CurrentEventCode() == Event::GainFocus && unwound)
                    gainedAgain = true;
                if (CurrentEventCode() != Event::CloseWindow || unwound)
                    return +Delivery::NotTaken;
                raised = RaisedLong([&] { window->Close(); });
                unwound = true;
                return +Delivery::Taken;
            });
            only = nullptr;
            Mor$freewindow(object);
        }};
        ASSERT_TRUE(PumpUntil([&] {
            const screen* window = only.load();
            return window && IsWindowVisible(window->hwnd) && !activation.IsFocusWindow(window);
        }));
        screen* const window = only.load();
        MdiThread other{Window("Other", At(40, 40, 200, 120), Resize, System), {}, Mor$pwopen};
        ASSERT_TRUE(PumpUntil([&] {
            return other.Settled() && !activation.IsFocusWindow(other.Window()) &&
                   GetForegroundWindow() == other.Hwnd();
        })) << "the other window did not take the focus";
        std::size_t heardBefore = 0;

        {
            const TurnHeldElsewhere destroying;
            ASSERT_TRUE(destroying.Taken());
            PostEvent(Event::CloseWindow, 0, closer.number);
            ASSERT_TRUE(PumpUntil([&] { return window->closing.load(); })) << "the window did not begin to close";
            // The system activates the window, which its thread answers in the close's wait; the message sent after
            // it is answered after it. So too the activation's move to the window that is not the library's.
            const auto answered = [&] {
                DWORD_PTR answer = 0;
                return SendMessageTimeoutA(window->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
            };
            SetForegroundWindow(window->hwnd);
            ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window->hwnd; }));
            ASSERT_TRUE(answered());
            if (row.gone == Gone::ToAnotherThread) {
                PostMessageA(foreign.Handle(), WM_APP, 0, 0);
                ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == foreign.Handle(); }));
                ASSERT_TRUE(answered());
            } else if (row.gone == Gone::ToTheClosingThread) {
                // Sent, so that the closing thread shows it in the close's wait.
                ASSERT_TRUE(own.load());
                DWORD_PTR answer = 0;
                ASSERT_TRUE(SendMessageTimeoutA(own.load(), WM_APP, 0, 0, SMTO_NORMAL, hangBound, &answer));
                ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == own.load(); }));
                ASSERT_TRUE(answered());
            }
            EXPECT_FALSE(activation.IsFocusWindow(window));
            heardBefore = other.Heard().size();
            waiterRaised = false;
            raisingWaiter = closerId.load();
            SendNotifyMessageA(window->hwnd, WM_NULL, 0, 0);
            const bool closeUnwound = PumpUntil([&] { return unwound.load(); });
            raisingWaiter = 0;
            ASSERT_TRUE(closeUnwound) << "the window's close did not return";
            ASSERT_TRUE(waiterRaised.load()) << "the close did not wait for the turn";
            ASSERT_EQ(raised, programFault);
        }
        if (!goneElsewhere) {
            EXPECT_TRUE(PumpUntil([&] { return gainedAgain.load(); }))
                << "the window open again did not take the activation that came to it as it closed";
        } else {
            // What the unwinding woke has run: the other window's loop has looked twice, and the window's closing
            // event comes after what its thread was posted before it.
            ASSERT_TRUE(other.RunAndWait([] {}));
            ASSERT_TRUE(other.RunAndWait([] {}));
        }
        PostEvent(Event::CloseWindow, 0, closer.number);
        ASSERT_TRUE(PumpUntil([&] { return closer.ended.load(); }));
        if (goneElsewhere) {
            EXPECT_FALSE(gainedAgain.load()) << "the window open again took an activation that had gone elsewhere";
            const Events heard = other.Heard();
            EXPECT_EQ(std::ranges::count(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end(),
                                         Event::LoseFocus, &SeenEvent::code),
                      0)
                << "the other window lost the focus to a window that took no activation";
        }
        other.Finish();
        ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
    }
}

} // namespace
