// MDI windows on threads of their own beside the program's thread lock and a frame that is held up.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/tab_bar.h"

#include <morvane/control.h>
#include <morvane/deferred_moves.h>
#include <morvane/diagnostics.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/error_codes.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/open_close.h>
#include <morvane/palette.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;

// An MDI window's thread sends the system's handling of its new size or its maximized title to the frame's thread, and
// does not wait for it: a frame that answers nothing for a while, or that waits for the program's thread lock which the
// window's thread holds, neither holds up the window nor is kept from its lock; the frame's bar and caption follow once
// the frame is free again, and the system's handling still runs on the frame's thread alone.
TEST(MdiThreads, AnMdiWindowThatResizesOrIsRenamedWhileTheFrameIsHeldUpGoesOn)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const Owned<HANDLE> done{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> frameWaits{CreateEventA(nullptr, FALSE, FALSE, nullptr)};

    // How the frame's thread is held up while the window's thread acts.
    const auto busy = [&] { return WaitForSingleObject(done.get(), TimedThreadLock::limit) == WAIT_OBJECT_0; };
    // The window's thread runs the program's code, and holds its lock, until the frame's thread waits for that lock
    // too, as when it enters the program's code of its own.
    const auto waitingForTheLock = [&] {
        if (WaitForSingleObject(holding.get(), TimedThreadLock::limit) != WAIT_OBJECT_0)
            return false;
        SetEvent(frameWaits.get());
        Mor$LOCKTHREAD();
        const bool hadIt = TimedThreadLock::givenUp == 0 && TimedThreadLock::abandoned == 0;
        Mor$UNLOCKTHREAD();
        return hadIt && WaitForSingleObject(done.get(), TimedThreadLock::limit) == WAIT_OBJECT_0;
    };
    const auto inProgramCode = [&](std::function<void(screen*)> act) {
        return [&, act](screen* window) {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            WaitAnsweringSent(frameWaits.get());
            act(window);
            Mor$UNLOCKTHREAD();
        };
    };
    const auto width = [&] {
        RECT place;
        GetWindowRect(child.Hwnd(), &place);
        return place.right - place.left;
    };
    LONG widthBefore = 0;
    struct Step {
        const char* what;
        std::function<void(screen*)> before;
        std::function<void(screen*)> act;
        std::function<bool()> frameHeldUp;
        std::function<bool()> followed;
    };
    const auto maximize = [](screen* window) { Set(window, Prop::Maximize, 1); };
    const auto restore = [](screen* window) { Set(window, Prop::Maximize, 0); };
    const Step steps[] = {
        {"resized while the frame answers nothing", restore, [](screen* window) { Set(window, Prop::Width, 200); },
         busy,
         [&] {
             return width() > widthBefore && !BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame";
         }},
        {"renamed while maximized and the frame answers nothing", maximize,
         [](screen* window) { Set(window, Prop::Text, "Renamed"); }, busy,
         [&] { return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Renamed]"; }},
        {"renamed while maximized and the frame waits for the lock that the window's thread holds", maximize,
         inProgramCode([](screen* window) { Set(window, Prop::Text, "Locked"); }), waitingForTheLock,
         [&] { return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Locked]"; }},
    };
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(child.RunAndWait([&] { step.before(child.Window()); }));
        defaults.TakeOffThread(GetCurrentThreadId());
        TimedThreadLock::ResetCounts();
        widthBefore = width();
        for (const Owned<HANDLE>* event : {&done, &holding, &frameWaits})
            ResetEvent(event->get());
        child.RunOnThread([&] {
            step.act(child.Window());
            SetEvent(done.get());
        });
        EXPECT_TRUE(step.frameHeldUp()) << "the window's thread waited for the frame";
        EXPECT_TRUE(PumpUntil(step.followed, hangBound)) << CaptionOf(frame->hwnd);
        ASSERT_TRUE(child.RunAndWait([] {}));
        EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Tiled across, a child is as wide as the client, and it was not before.
bool TiledHorizontally(HWND client, HWND child)
{
    RECT area{};
    RECT place{};
    GetClientRect(client, &area);
    GetWindowRect(child, &place);
    return place.right - place.left == area.right - area.left;
}

// What an MDI window's thread tells the frame or asks its client and waits for, its activation, its close, whether it
// is still the active child (also as it shows a field's status, hides or maximizes) and the standard actions on the
// client, it tells as a thread that may hold the program's thread lock: it lets the lock go while it waits, so a
// frame's thread that has to take the lock before it answers takes it at once, and then carries the request out.
TEST(MdiThreads, AnMdiWindowThatWaitsForTheFrameLetsTheProgramsThreadLockGo)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread reporting{Window("Reporting", At(0, 0, 150, 80))};
    MdiThread closing{Window("Closing", At(20, 20, 150, 80))};
    MdiThread other{Window("Other", At(40, 40, 150, 80), Resize)};
    MdiThread hiding{Window("Hiding", At(60, 60, 150, 80))};
    ASSERT_TRUE(
        PumpUntil([&] { return reporting.Settled() && closing.Settled() && other.Settled() && hiding.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd(); }));
    struct Step {
        const char* what;
        MdiThread& acting;
        std::function<void(screen*)> act;
        std::function<bool(HWND)> followed;
    };
    const Step steps[] = {
        {"reports that it took the activation", reporting, [](screen* window) { window->Activated(); },
         [client](HWND window) { return ActiveChild(client) == window; }},
        // As the frame's put-off report comes back to a window that another child has passed meanwhile.
        {"asks the client whether it is still the active child", other,
         [](screen* window) {
             SendMessageA(window->hwnd, QUERY_REPORTACTIVATION, static_cast<WPARAM>(ActivationReport::Activated), 0);
         },
         [client](HWND window) { return ActiveChild(client) != window; }},
        // An MDI window's status is shown only while it is the client's active child, which it asks.
        {"shows a field's status", reporting, [](screen* window) { window->ShowFieldStatus(nullptr, false); },
         [client](HWND window) { return ActiveChild(client) == window; }},
        // A hidden window is left out of the tile below.
        {"hides itself", hiding, [](screen* window) { Set(window, Prop::Hide, 1); },
         [](HWND window) { return !IsWindowVisible(window); }},
        {"tiles the client's windows", other, [](screen* window) { window->DoStdAction(StdAction::TileHorizontal); },
         [client](HWND window) { return TiledHorizontally(client, window); }},
        // As the run-time closes a window that the program's close hook left open: CLOSE itself lets the lock go.
        {"closes", closing, [](screen* window) { window->Close(); },
         [client](HWND window) { return !IsWindow(window) && ActiveChild(client) != window; }},
        {"maximizes", other, [](screen* window) { window->Maximize(true); },
         [](HWND window) { return IsZoomed(window) != FALSE; }},
    };
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> frameWaits{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TimedThreadLock::ResetCounts();
        std::atomic<bool> done = false;
        const HWND hwnd = step.acting.Hwnd();
        step.acting.RunOnThread([&] {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            WaitAnsweringSent(frameWaits.get());
            step.act(step.acting.Window());
            Mor$UNLOCKTHREAD();
            done = true;
        });
        // The frame's thread enters the program's code of its own while the window's thread holds the lock. Until the
        // window's thread comes to the step it may still be answering what the steps before left it, a report put off
        // by the frame, say, which asks the frame's client: this thread answers meanwhile.
        ASSERT_TRUE(WaitAnsweringSent(holding.get()));
        SetEvent(frameWaits.get());
        Mor$LOCKTHREAD();
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the window's thread kept the lock while it waited";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(PumpUntil([&] { return done.load() && step.followed(hwnd); }));
    }
}

// A window on a thread of its own that is modal to the frame disables the frame, and enables it again as it stops being
// modal or closes, while it holds the program's thread lock and the frame's thread waits in the program's hook for that
// lock, where it answers nothing: the window's thread lets the lock go while the frame's thread changes the frame, and
// goes on once the frame is disabled or enabled.
TEST(MdiThreads, AWindowModalToTheFrameOnAnotherThreadDisablesAndEnablesTheFrameWhileTheFrameWaitsForTheThreadLock)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread modal{Window("Modal", At(40, 40, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return modal.Settled(); }));
    ASSERT_TRUE(IsWindowEnabled(frame->hwnd));
    const HWND modalWindow = modal.Hwnd();
    struct Step {
        const char* what;
        std::function<void(screen*)> act;
        bool frameEnabled;
    };
    const Step steps[] = {
        {"made modal to the frame", [](screen* window) { Set(window, Prop::ModalToFrame, 1); }, false},
        {"no longer modal to the frame", [](screen* window) { Set(window, Prop::ModalToFrame, 0); }, true},
        {"made modal to the frame again", [](screen* window) { Set(window, Prop::ModalToFrame, 1); }, false},
        {"closes", [](screen* window) { window->Close(); }, true},
    };
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TimedThreadLock::ResetCounts();
        std::atomic<bool> done = false;
        std::atomic<bool> frameWaited = false;
        modal.RunOnThread([&] {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            // The step begins only once the frame's thread waits for the lock in the hook.
            frameWaited = Eventually([] { return TimedThreadLock::waiting.load() > 0; });
            step.act(modal.Window());
            Mor$UNLOCKTHREAD();
            done = true;
        });
        ASSERT_TRUE(WaitAnsweringSent(holding.get()));
        Mor$LOCKTHREAD();
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the window's thread waited for the frame holding the lock";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        EXPECT_TRUE(frameWaited);
        EXPECT_EQ(IsWindowEnabled(frame->hwnd) != FALSE, step.frameEnabled);
    }
    EXPECT_FALSE(IsWindow(modalWindow));
    modal.Finish();
    EXPECT_TRUE(PumpUntil([&] { return modal.Ended(); }));
}

void MaximizeInTurnHoldingTheProgramsThreadLock(TimedThreadLock::IsLockedHook isLocked)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 150, 80), Max)};
    MdiThread second{Window("Second", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));

    const TimedThreadLock programLock{isLocked};
    TimedThreadLock::ResetCounts();
    const Owned<HANDLE> firstHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> firstDone = false;
    std::atomic<bool> secondDone = false;
    first.RunOnThread([&] {
        Mor$LOCKTHREAD();
        SetEvent(firstHolds.get());
        Eventually([] { return TimedThreadLock::waiting > 0; });
        Set(first.Window(), Prop::Maximize, 1);
        Mor$UNLOCKTHREAD();
        firstDone = true;
    });
    second.RunOnThread([&] {
        WaitForSingleObject(firstHolds.get(), hangBound);
        Mor$LOCKTHREAD();
        Set(second.Window(), Prop::Maximize, 1);
        Mor$UNLOCKTHREAD();
        secondDone = true;
    });
    // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
    EXPECT_TRUE(PumpUntil([&] { return firstDone && secondDone; }, 3 * hangBound));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "a thread waited for the program's lock while its holder waited "
                                                     "for the MDI lock";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(second.Hwnd()) && ActiveChild(client) == second.Hwnd(); }));
}

// Two MDI windows' threads that take the program's thread lock in turn maximize their windows: the first, holding the
// lock, has the frame maximize its window while it holds the MDI lock, and lets the thread lock go while it waits; the
// second, waiting for the thread lock already, takes it then and waits for the MDI lock to maximize its own. The holder
// takes the thread lock back before it lets the MDI lock go, so the waiter must let the thread lock go while it waits,
// or neither goes on. A program that installs no is-locked hook has it let go as well.
TEST(MdiThreads, TwoMdiWindowsMaximizedByThreadsThatTakeTheProgramsThreadLockInTurnBothGoOn)
{
    using enum TimedThreadLock::IsLockedHook;
    for (const TimedThreadLock::IsLockedHook isLocked : {Installed, Missing}) {
        SCOPED_TRACE(isLocked == Installed ? "with an is-locked hook" : "with only the lock and unlock hooks");
        MaximizeInTurnHoldingTheProgramsThreadLock(isLocked);
    }
}

// A step that has the frame tell every MDI window and wait for each, and what shows that it has been taken.
struct FrameTellingStep {
    const char* what;
    // Runs on the acting window's thread, or on the frame's when that thread is not given.
    MdiThread* on;
    std::function<void()> act;
    std::function<bool()> followed;
};

// The acting window's thread maximizes it and then restores it, and the system's palette changes, in that order.
std::vector<FrameTellingStep> StepsTellingEveryWindow(HWND frame, MdiThread& acting)
{
    const HWND actingWindow = acting.Hwnd();
    return {
        {"another window's thread maximizes it", &acting, [&acting] { Set(acting.Window(), Prop::Maximize, 1); },
         [actingWindow] { return IsZoomed(actingWindow) != FALSE; }},
        {"another window's thread restores it", &acting, [&acting] { Set(acting.Window(), Prop::Maximize, 0); },
         [actingWindow] { return !IsZoomed(actingWindow); }},
        {"the system's palette changes", nullptr,
         [frame, actingWindow] { SendMessageA(frame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(actingWindow), 0); },
         [] { return true; }},
    };
}

// Runs the step where it belongs; `acted` comes true once it has run.
void TakeStep(const FrameTellingStep& step, std::atomic<bool>& acted)
{
    if (!step.on) {
        step.act();
        acted = true;
        return;
    }
    step.on->RunOnThread([&step, &acted] {
        step.act();
        acted = true;
    });
}

// The frame's thread holds the program's thread lock and answers what other threads send it, as its program's code
// does in a DELAY, while an MDI window's thread waits for that lock in the program's hook, where it answers nothing.
// Another window's maximize and restore, and a change of the system's palette, have the frame tell every MDI window
// and wait for each: it must let the lock go while it waits, or it waits for the waiter until the hook gives up.
TEST(MdiThreads, TheFrameHoldingTheProgramsThreadLockTellsAWindowWhoseThreadWaitsForIt)
{
    using enum TimedThreadLock::IsLockedHook;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread acting{Window("Acting", At(0, 0, 150, 80), Max)};
    MdiThread waiting{Window("Waiting", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return acting.Settled() && waiting.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, acting));
    for (const TimedThreadLock::IsLockedHook isLocked : {Installed, Missing}) {
        SCOPED_TRACE(isLocked == Installed ? "with an is-locked hook" : "with only the lock and unlock hooks");
        const TimedThreadLock programLock{isLocked};
        for (const FrameTellingStep& step : StepsTellingEveryWindow(frame->hwnd, acting)) {
            SCOPED_TRACE(step.what);
            TimedThreadLock::ResetCounts();
            std::atomic<bool> acted = false;
            std::atomic<bool> waited = false;
            Mor$LOCKTHREAD();
            waiting.RunOnThread([&] {
                Mor$LOCKTHREAD();
                Mor$UNLOCKTHREAD();
                waited = true;
            });
            ASSERT_TRUE(Eventually([] { return TimedThreadLock::waiting > 0; }));
            TakeStep(step, acted);
            // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
            EXPECT_TRUE(PumpUntil([&] { return acted && waited && step.followed(); }, 3 * hangBound));
            Mor$UNLOCKTHREAD();
            EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame's thread kept the lock while it waited";
            EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        }
    }
}

// As above, but the window's thread that takes the lock in the frame's step moves and sizes its own window before it
// lets the lock go, as a handler of EVENT:Sized may, after the frame has come to the end of its step and waits in the
// program's hook to take the lock back, where it answers nothing. The move must not wait for the frame's thread to
// erase what it uncovers of the client, or each waits for the other until the hook gives up; the client erases that as
// it paints. Behind the maximized window nothing is uncovered.
TEST(MdiThreads, AWindowMovedByAThreadHoldingTheLockThatTheFrameTakesBackAfterItsStepDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread acting{Window("Acting", At(0, 0, 150, 80), Max)};
    MdiThread moving{Window("Moving", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return acting.Settled() && moving.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, acting));
    const HWND movingWindow = moving.Hwnd();
    const auto inClient = [client](HWND window) {
        RECT place;
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const auto shown = [client](POINT at) {
        const HDC dc = GetDC(client);
        const COLORREF colour = GetPixel(dc, at.x, at.y);
        ReleaseDC(client, dc);
        return colour;
    };
    const TimedThreadLock programLock;
    for (const FrameTellingStep& step : StepsTellingEveryWindow(frame->hwnd, acting)) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(moving.RunAndWait([] { Mor$SETPOSITION(0, 40, 40, 150, 80); }));
        TimedThreadLock::ResetCounts();
        std::atomic<bool> acted = false;
        std::atomic<bool> moved = false;
        std::atomic<bool> tookItBack = false;
        RECT before{};
        RECT after{};
        Mor$LOCKTHREAD();
        moving.RunOnThread([&] {
            Mor$LOCKTHREAD();
            // The frame's step sends to this thread; at its end the frame's thread waits for the lock.
            tookItBack = WaitServingSentMessages([] { return TimedThreadLock::waiting > 0; });
            before = inClient(movingWindow);
            Mor$SETPOSITION(0, 250, 200, 100, 60);
            after = inClient(movingWindow);
            Mor$UNLOCKTHREAD();
            moved = true;
        });
        ASSERT_TRUE(Eventually([] { return TimedThreadLock::waiting > 0; }));
        TakeStep(step, acted);
        // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
        EXPECT_TRUE(PumpUntil([&] { return acted && moved && step.followed(); }, 3 * hangBound));
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(tookItBack) << "the frame's thread did not come to take the lock back";
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0)
            << "the frame and the moving window's thread waited for each other";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        EXPECT_GT(after.left, before.left) << "the window did not move";
        if (IsZoomed(acting.Hwnd()))
            continue;
        // A point of its old place, clear of the acting window and of its new place, and one that nothing covered.
        RECT area;
        GetClientRect(client, &area);
        ASSERT_LT(before.bottom, after.top);
        const POINT uncovered{before.right - 4, before.bottom - 4};
        const POINT bare{2, area.bottom - 2};
        EXPECT_TRUE(PumpUntil([&] { return shown(uncovered) == shown(bare); }))
            << "the uncovered client was not erased";
    }
    acting.Finish();
    moving.Finish();
    ASSERT_TRUE(PumpUntil([&] { return acting.Ended() && moving.Ended(); }));
}

// The window's thread takes the program's thread lock, waits until the frame's thread, at the end of the palette round
// that this thread starts for `roundFor`, waits in the program's hook to take the lock back, and then makes the change
// of its own window before it lets the lock go. This thread holds the lock until `done` answers true, past the bound at
// which a thread gives up waiting for the lock, which ends a hang: the window's thread takes the lock back only once
// this thread lets it go.
void ChangeHoldingTheLockThatTheFrameTakesBack(HWND frameWindow, HWND roundFor, MdiThread& changing,
                                               const std::function<void(screen*)>& act,
                                               const std::function<bool()>& done)
{
    TimedThreadLock::ResetCounts();
    std::atomic<bool> changed = false;
    std::atomic<bool> tookItBack = false;
    Mor$LOCKTHREAD();
    changing.RunOnThread([&] {
        Mor$LOCKTHREAD();
        // The palette's round sends to this thread; at its end the frame's thread waits for the lock.
        tookItBack = WaitServingSentMessages([] { return TimedThreadLock::waiting > 0; });
        act(changing.Window());
        Mor$UNLOCKTHREAD();
        changed = true;
    });
    ASSERT_TRUE(PumpUntil([] { return TimedThreadLock::waiting > 0; }));
    SendMessageA(frameWindow, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(roundFor), 0);
    EXPECT_TRUE(PumpUntil(done, 3 * hangBound));
    Mor$UNLOCKTHREAD();
    EXPECT_TRUE(PumpUntil([&] { return changed.load(); }, 3 * hangBound));
    EXPECT_TRUE(tookItBack) << "the frame's thread did not come to take the lock back";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame and the changing window's thread waited for each other";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
}

// As above, but the window's thread that takes the lock in the frame's palette step iconizes its own window, the
// client's active child, before it lets the lock go (ICONIZE, or the system's command to minimize), or restores it
// from iconized (ICONIZE, or the system's command to restore): the system hands the focus to the client, and the
// window's return sends to the frame's thread too, by sends that wait for the answer while that thread waits in the
// program's hook to take the lock back. The window's thread must let the lock go around that call, or each waits for
// the other until the hook gives up.
TEST(MdiThreads, AWindowIconizedOrRestoredByAThreadHoldingTheLockThatTheFrameTakesBackDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread other{Window("Other", At(0, 0, 150, 80))};
    MdiThread changing{Window("Changing", At(40, 40, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && changing.Settled(); }));
    const HWND changingWindow = changing.Hwnd();
    struct Change {
        const char* what;
        bool iconizedBefore;
        bool iconizedAfter;
        std::function<void(screen*)> act;
    };
    const Change changes[] = {
        {"iconizes its window", false, true, [](screen* window) { Set(window, Prop::Iconize, 1); }},
        {"restores its window from iconized", true, false, [](screen* window) { Set(window, Prop::Iconize, 0); }},
        // As the program's own code may ask it of the window.
        {"minimizes its window by the system's command", false, true,
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
        {"restores its window from iconized by the system's command", true, false,
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    const TimedThreadLock programLock;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(MadeActive(frame->hwnd, changing));
        if (change.iconizedBefore) {
            ASSERT_TRUE(changing.RunAndWait([&] { Set(changing.Window(), Prop::Iconize, 1); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return bool(IsIconic(changingWindow)) == change.iconizedBefore; }));
        // What the activation left the window's thread to do, its report to the frame among it, is done.
        ASSERT_TRUE(changing.RunAndWait([] {}));
        ChangeHoldingTheLockThatTheFrameTakesBack(frame->hwnd, other.Hwnd(), changing, change.act, [&] {
            return bool(IsIconic(changingWindow)) == change.iconizedAfter;
        });
    }
    other.Finish();
    changing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended() && changing.Ended(); }));
}

// As above, but the window's thread maximizes its window, which is not the active child: the window without a maximize
// box that the client made active in its place keeps the other children maximized. The frame's protocol leaves that
// maximize to the system, and nothing on the way to it lets the lock go: the MDI lock is free, the group that stands
// spares the question which child is active, and with no child zoomed the activation asks the frame nothing either.
// The system activates the window as it maximizes it and moves the focus to the client, by sends to the frame's thread
// that wait for the answer while that thread waits in the program's hook to take the lock back. The window's thread
// must let the lock go around that call, or each waits for the other until the hook gives up.
TEST(MdiThreads, AWindowThatTheSystemMaximizesOnAThreadHoldingTheLockThatTheFrameTakesBackDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread boxless{Window("Boxless", At(0, 0, 150, 80))};
    MdiThread changing{Window("Changing", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return boxless.Settled() && changing.Settled(); }));
    const HWND changingWindow = changing.Hwnd();
    struct Change {
        const char* what;
        std::function<void(screen*)> act;
    };
    const Change changes[] = {
        {"maximizes its window", [](screen* window) { Set(window, Prop::Maximize, 1); }},
        // As the program's own code may ask it of the window.
        {"maximizes its window by the system's command",
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
    };
    const TimedThreadLock programLock;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(MadeActive(frame->hwnd, changing));
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(changingWindow), 0);
        ASSERT_TRUE(PumpUntil([&] { return IsZoomed(changingWindow) != FALSE; }));
        // The window without a maximize box has the maximized one restored as it takes the activation, and the other
        // children stay maximized: the maximized one's activation maximizes it again.
        ASSERT_TRUE(MadeActive(frame->hwnd, boxless));
        ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(changingWindow); }));
        // What the activation left the windows' threads to do, their reports to the frame among it, is done.
        ASSERT_TRUE(boxless.RunAndWait([] {}));
        ASSERT_TRUE(changing.RunAndWait([] {}));
        ChangeHoldingTheLockThatTheFrameTakesBack(frame->hwnd, boxless.Hwnd(), changing, change.act,
                                                  [&] { return IsZoomed(changingWindow) != FALSE; });
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == changingWindow; }));
        SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(changingWindow), 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(changingWindow); }));
    }
    boxless.Finish();
    changing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return boxless.Ended() && changing.Ended(); }));
}

// The frame looks for the MDI windows that it maximizes in the list of every thread's windows. A thread that holds that
// list may be waiting for the frame's thread, which therefore goes on answering while it waits for the list.
TEST(MdiThreads, TheFrameWaitingForTheListOfWindowsAnswersAThreadThatHoldsIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread holder{Window("Holder", At(0, 0, 120, 80), Max, Resize)};
    MdiThread other{Window("Other", At(40, 40, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return holder.Settled() && other.Settled(); }));
    std::atomic<int> otherNumber = 0;
    ASSERT_TRUE(other.RunAndWait([&] { otherNumber = Mor$THREAD(); }));

    const ListHolderWaitingForTheFrame stand{frame->hwnd};
    ASSERT_TRUE(stand.Diverted());
    // The holder waits for this thread, not for a message that it answers, so this thread takes no message from before
    // the holder takes the list: one of them could have the frame wait for the list, and neither would go on.
    const Owned<HANDLE> begun{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> frameStill{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    holder.RunOnThread([&] {
        SetEvent(begun.get());
        WaitAnsweringSent(frameStill.get());
        ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
        Mor$NOTIFY(1, otherNumber, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(begun.get(), 0) == WAIT_OBJECT_0; }));
    SetEvent(frameStill.get());
    ASSERT_TRUE(ListHolderWaitingForTheFrame::Holding(hangBound));
    // Nothing between here and the frame's looking for its windows takes a message.
    ListHolderWaitingForTheFrame::GoOn();
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load());
    EXPECT_TRUE(IsZoomed(other.Hwnd()));
    ASSERT_TRUE(holder.RunAndWait([] {}));
}

} // namespace
