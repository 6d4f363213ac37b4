// The statements of one MDI window's thread aimed at another thread's window with SETTARGET: drawing and fields.
#include "window/frame/frame_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/records.h"
#include "support/values.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/drawing.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>
#include <morvane/graphic_object.h>
#include <morvane/keyboard.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace decl;

constexpr ColourValue Red = RGB(255, 0, 0);

int MarkerCount(reportscreen* window)
{
    int count = 0;
    window->getmetatarget()->ForEachMarker([&](const ObjectMarker&) { ++count; });
    return count;
}

// What the statements draw and set lands in the target's drawing, and what they read comes from it, not from the
// drawing thread's own window.
TEST(MdiTarget, DrawingStatementsAimedAtAnotherThreadsWindowDrawInThatWindow)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread drawing{Window("Drawing", At(0, 0, 120, 80))};
    MdiThread drawn{Window("Drawn", At(40, 40, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return drawing.Settled() && drawn.Settled(); }));

    std::atomic<int> penRead = 0;
    std::atomic<int> ownMarkers = -1;
    ASSERT_TRUE(drawing.RunAndWait([&, target = drawn.Window(), own = drawing.Window()] {
        Mor$SETTARGET(target, 0);
        Mor$SETPENCOLOR(Red);
        Mor$PushCString("box");
        Mor$BOX(10, 10, 40, 20, NoColour, 0);
        Mor$PushCString("text");
        Mor$PushCString("shown");
        Mor$SHOW(10, 40);
        penRead = Mor$PENCOLOR();
        ownMarkers = MarkerCount(own);
        Mor$SETTARGET(nullptr, 0);
    }));
    EXPECT_EQ(penRead.load(), Red);
    EXPECT_EQ(ownMarkers.load(), 0);

    std::atomic<int> markers = 0;
    std::atomic<int> pen = 0;
    ASSERT_TRUE(drawn.RunAndWait([&, window = drawn.Window()] {
        markers = MarkerCount(window);
        pen = window->getmetatarget()->pen.colour;
    }));
    EXPECT_EQ(markers.load(), 2);
    EXPECT_EQ(pen.load(), Red);

    drawing.Finish();
    drawn.Finish();
    EXPECT_TRUE(PumpUntil([&] { return drawing.Ended() && drawn.Ended(); }));
}

// The field statements reach the fields of the target, and what they read comes from there.
TEST(MdiTarget, FieldStatementsAimedAtAnotherThreadsWindowWorkOnItsFields)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80), Probe("own", Feq(1), At(5, 5, 30, 10)))};
    int otherValue = 0;
    MdiThread worked{Window("Worked", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20), Use(otherValue)),
                            Probe("next", Feq(2), At(10, 40, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled() && worked.Settled(); }));
    const auto probe = [](screen* window, int feq) -> ProbeControl& {
        return dynamic_cast<ProbeControl&>(*GetControlByEquate(window, feq));
    };
    ASSERT_TRUE(worked.RunAndWait([&, window = worked.Window()] {
        probe(window, 1).shownOn = 0;
        probe(window, 2).hiddenOn = 0;
    }));

    std::array<int, 4> place{}, windowPlace{};
    std::atomic<int> first = 0, last = 0, contents = 0, frozen = -1;
    // Read into the reader's own variables, as the field's font and as none for a number that names no field.
    DeclaredRecord font{Declare::String("Face", 32), Declare::Long("Size"), Declare::Long("Colour"),
                        Declare::Long("Style")};
    std::string fontRead, noFontRead;
    ASSERT_TRUE(working.RunAndWait([&, target = worked.Window()] {
        const auto readFont = [&](int equate) {
            Mor$GETFONT(equate, font.View("Face").get(), font.View("Size").get(), font.View("Colour").get(),
                        font.View("Style").get());
            return font.Get("Face") + " " + font.Get("Size") + " " + font.Get("Colour") + " " + font.Get("Style");
        };
        Mor$SETTARGET(target, 0);
        Push("Tahoma");
        Mor$SETFONT(1, 14, 255, FW_BOLD, DEFAULT_CHARSET);
        fontRead = readFont(1);
        noFontRead = readFont(9);
        Mor$HIDE(2, 0);
        Mor$SETPOSITION(1, 20, 30, 40, 12);
        Mor$GETPOSITION(1, &place[0], &place[1], &place[2], &place[3]);
        first = Mor$FIRSTFIELD();
        last = Mor$LASTFIELD();
        Mor$PushLong(42);
        Mor$CHANGE(1);
        Mor$StackCONTENTS(1);
        contents = Mor$PopLong();
        frozen = Mor$FREEZEcontrol(1);
        Mor$UNFREEZEcontrol(1, frozen);
        Mor$SETPOSITIONw(nullptr, 30, 20, 180, 140);
        Mor$GETPOSITIONw(nullptr, &windowPlace[0], &windowPlace[1], &windowPlace[2], &windowPlace[3]);
        Mor$SETTARGET(nullptr, 0);
    }));
    EXPECT_EQ(fontRead, "Tahoma 14 255 " + std::to_string(FW_BOLD));
    EXPECT_EQ(noFontRead, " 0 -1 0");
    EXPECT_EQ(place, (std::array{20, 30, 40, 12}));
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(last.load(), 2);
    EXPECT_EQ(contents.load(), 42);
    EXPECT_EQ(frozen.load(), 1); // its drawing was on
    EXPECT_EQ(windowPlace, (std::array{30, 20, 180, 140}));

    std::atomic<bool> hidden = false, ownMoved = true, redrawLocked = true, hiddenThere = false, shownThere = false;
    std::atomic<int> used = 0;
    ASSERT_TRUE(worked.RunAndWait([&, window = worked.Window()] {
        hidden = !IsWindowVisible(GetControlByEquate(window, 2)->hwnd);
        // Made by the window's own thread, not merely seen there.
        hiddenThere = probe(window, 2).hiddenOn == GetCurrentThreadId();
        shownThere = probe(window, 1).shownOn == GetCurrentThreadId();
        redrawLocked = GetControlByEquate(window, 1)->IsRedrawLocked();
        used = otherValue;
    }));
    EXPECT_FALSE(redrawLocked.load());
    EXPECT_EQ(used.load(), 42);
    ASSERT_TRUE(working.RunAndWait([&, window = working.Window()] {
        int x = 0, y = 0, width = 0, height = 0;
        FindFieldByEquate(window, 1)->GetPosition(x, y, width, height);
        ownMoved = x != 5 || y != 5;
    }));
    EXPECT_TRUE(hidden.load());
    EXPECT_TRUE(hiddenThere.load());
    EXPECT_TRUE(shownThere.load());
    EXPECT_FALSE(ownMoved.load());

    working.Finish();
    worked.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended() && worked.Ended(); }));
}

std::atomic<WPARAM> charForwarded = 0;
WNDPROC forwardedTo = nullptr;

LRESULT WINAPI HearForwardedChar(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CHAR)
        charForwarded = wParam;
    return CallWindowProcA(forwardedTo, window, id, wParam, lParam);
}

// FORWARDKEY aimed at another thread's window passes on the key of that window's event, with the key character that
// goes with it on that window's thread, not the forwarding thread's.
TEST(MdiTarget, AKeyForwardedToAnotherThreadsWindowKeepsItsOwnCharacter)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread forwarding{Window("Forwarding", At(0, 0, 120, 80))};
    MdiThread keyed{Window("Keyed", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return forwarding.Settled() && keyed.Settled(); }));

    std::atomic<bool> held = false, letGo = false;
    keyed.RunOnThread([&, window = keyed.Window()] {
        const HWND receiver = GetControlByEquate(window, 1)->hwnd;
        forwardedTo = reinterpret_cast<WNDPROC>(
            SetWindowLongA(receiver, GWL_WNDPROC, reinterpret_cast<LONG>(&HearForwardedChar)));
        Mor$SETKEYCODE('Q');
        Mor$SETKEYCHAR('q');
        held = true;
        WaitServingSentMessages([&] { return letGo.load(); }, hangBound);
        SetWindowLongA(receiver, GWL_WNDPROC, reinterpret_cast<LONG>(forwardedTo));
    });
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));
    EXPECT_TRUE(forwarding.RunAndWait([target = keyed.Window()] {
        Mor$SETKEYCODE('X');
        Mor$SETKEYCHAR('x');
        Mor$SETTARGET(target, 0);
        Mor$FORWARDKEY(1);
        Mor$SETTARGET(nullptr, 0);
    }));
    letGo = true;
    EXPECT_EQ(charForwarded.load(), WPARAM{'q'});

    forwarding.Finish();
    keyed.Finish();
    EXPECT_TRUE(PumpUntil([&] { return forwarding.Ended() && keyed.Ended(); }));
}

// A thread works on another thread's window in a loop while that window repaints itself over and over and then
// closes. The window's thread plays its drawing as it paints and frees it, with its fields, as it closes, so the
// statements must reach them on that thread: made on the working thread they record into a drawing that is being
// played, replaced or freed, and change fields that are being freed. Once the window has closed, the statements work
// on the working thread's own window.
TEST(MdiTarget, StatementsAimedAtAnotherThreadsWindowWhileItRepaintsAndClosesAreSafe)
{
    const struct {
        const char* name;
        std::function<void(int)> statements;
    } rows[] = {
        {"drawing",
         [](int n) {
             Mor$PushCString("box");
             Mor$BOX(n % 150, n % 100, 30, 20, Red, 0);
             Mor$PushCString("text");
             Mor$PushCString("shown");
             Mor$SHOW(n % 120, n % 90);
             if (n % 7 == 0)
                 Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
             else if (n % 5 == 0)
                 Mor$BLANK(20, 0, 20, 0, 60, 0, 40, 0);
         }},
        {"fields",
         [](int n) {
             n % 2 ? Mor$HIDE(1, 0) : Mor$UNHIDE(1, 0);
             Mor$SETPOSITION(1, n % 100, n % 80, 40, 12);
             int x = 0, y = 0, width = 0, height = 0;
             Mor$GETPOSITION(1, &x, &y, &width, &height);
             Mor$DISPLAY(0, 0);
             Mor$FIRSTFIELD();
         }},
        {"field values",
         [](int n) {
             Mor$PushLong(n);
             Mor$CHANGE(1);
             Mor$StackCONTENTS(1);
             Mor$STACKpop();
             Mor$FORWARDKEY(1);
         }},
        {"freezing", [](int) { Mor$UNFREEZEcontrol(1, Mor$FREEZEcontrol(1)); }},
        {"the window itself",
         [](int n) {
             Mor$PushCString("Arial");
             Mor$SETFONTEX(nullptr, 8 + n % 4, NoColour, 0, DEFAULT_CHARSET);
             Mor$SETPOSITIONw(nullptr, 40 + n % 20, 40, 200, 150);
             int x = 0, y = 0, width = 0, height = 0;
             Mor$GETPOSITIONw(nullptr, &x, &y, &width, &height);
             Mor$SETLAYOUT(nullptr, static_cast<std::uint8_t>(n % 2));
         }},
        {"event handlers",
         [](int n) {
             Mor$REGISTEREVENT(1 + n % 8, IgnoreEvent, nullptr, nullptr, 0, 1);
             Mor$UNREGISTEREVENT(1 + n % 8, IgnoreEvent, nullptr, 1, 0, 1, nullptr);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        MdiThread working{Window("Working", At(0, 0, 120, 80), Probe("own", Feq(1), At(5, 5, 30, 10)))};
        int otherValue = 0;
        MdiThread worked{
            Window("Worked", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20), Use(otherValue)))};
        ASSERT_TRUE(PumpUntil([&] { return working.Settled() && worked.Settled(); }));

        std::atomic<bool> mayClose = false;
        std::atomic<int> paints = 0;
        std::atomic<int> rounds = 0;
        std::atomic<bool> inStatement = false;
        std::atomic<bool> over = false;
        std::atomic<reportscreen*> targetAfter = nullptr;
        // However the row is left, both threads are let go and the working thread's loop is waited for: a wait below
        // that fails would otherwise leave the worked thread repainting and the working thread aiming at it for good,
        // neither ending, while both go on using these variables after they have gone.
        const Finally letGo{[&] {
            worked.Finish();
            mayClose = true;
            PumpUntil([&] { return over.load(); });
        }};
        worked.RunOnThread([&, window = worked.Hwnd()] {
            while (!mayClose) {
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                ++paints;
                // Answers what the working thread sends.
                MSG sent;
                PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
            }
        });

        working.RunOnThread([&, target = worked.Window()] {
            Mor$SETTARGET(target, 0);
            for (int n = 0; !worked.Ended(); ++n) {
                inStatement = true;
                row.statements(n);
                inStatement = false;
                ++rounds;
                // Answers what is sent to this thread, as a window's thread must while it waits for another: once the
                // target has lost its window the statements send nothing, and the frame, which takes the target out of
                // its client while the target's close waits, may activate this thread's window in its place.
                MSG sent;
                PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            targetAfter = Wsl$GetTargetWindow();
            over = true;
        });

        ASSERT_TRUE(PumpUntil([&] { return rounds >= 300 && paints >= 100; }))
            << "the working thread has made " << rounds << " rounds and is " << (inStatement ? "inside" : "between")
            << " its statements, its thread " << working.Whereabouts() << "; the worked thread has painted " << paints
            << " times and is " << worked.Whereabouts();
        const int roundsBefore = rounds;
        const HWND workedWindow = worked.Hwnd();
        // Told to finish before its repainting ends, the worked thread's loop ends in the same look: the working
        // thread's statements keep it answering them, and its next look might never come.
        worked.Finish();
        mayClose = true;
        ASSERT_TRUE(PumpUntil([&] { return over.load(); }))
            << "the working thread has made " << rounds - roundsBefore << " rounds since the worked window was let "
            << "close, and is " << (inStatement ? "inside" : "between") << " its statements; the worked thread is "
            << worked.Whereabouts() << ", and its window is "
            << (!IsWindow(workedWindow)         ? "gone"
                : IsWindowVisible(workedWindow) ? "shown"
                                                : "hidden");
        EXPECT_EQ(targetAfter.load(), working.Window());

        working.Finish();
        EXPECT_TRUE(PumpUntil([&] { return working.Ended(); }));
    }
}

// A window of another thread has no handle while it is closing, from the end of its windows until it has forgotten
// that it is any thread's target; here its close is held there, waiting for a window that it owns, whose thread does
// not answer yet. The statements of a thread whose target it is then have no target: they do not fall back on the
// application frame's fields.
TEST(MdiTarget, StatementsAimedAtAnotherThreadsWindowThatHasNoHandleLeaveTheFrameAlone)
{
    constexpr int button = 10;
    const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                   ToolBar(Feq(5), At(0, 0, 400, 20), Button("New", Feq(button), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80))};
    MdiThread closing{Window("Closing", At(40, 40, 200, 150), Probe("other", Feq(button), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled() && closing.Settled(); }));
    const HWND closingHwnd = closing.Hwnd();

    const Owned<HANDLE> letDependentGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> dependentOpen = false;
    LanguageThread dependent{[&, owner = closing.Window()] {
        const Description description{Window("Owned", At(300, 0, 100, 50))};
        reportscreen* own = description.Declare();
        Mor$OPENowned(own, owner);
        dependentOpen = true;
        // Answers nothing, so that the owner's close waits for it.
        WaitForSingleObject(letDependentGo.get(), hangBound);
        Accept([] { return 0; });
        Mor$freewindow(own);
    }};
    ASSERT_TRUE(PumpUntil([&] { return dependentOpen.load(); }));
    ASSERT_TRUE(working.RunAndWait([&, target = closing.Window()] { Mor$SETTARGET(target, 0); }));

    const std::string hiddenBefore = Get({button, frame.get()}, Prop::Hide);
    const std::string disabledBefore = Get({button, frame.get()}, Prop::Disable);
    closing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(closingHwnd); }));
    ASSERT_FALSE(closing.Ended());

    std::atomic<int> first = -1;
    ASSERT_TRUE(working.RunAndWait([&] {
        Mor$HIDE(button, 0);
        Mor$DISABLE(button, 0);
        Mor$ERASE(0, 0);
        first = Mor$FIRSTFIELD();
    }));
    EXPECT_EQ(Get({button, frame.get()}, Prop::Hide), hiddenBefore);
    EXPECT_EQ(Get({button, frame.get()}, Prop::Disable), disabledBefore);
    EXPECT_EQ(first.load(), 0);

    SetEvent(letDependentGo.get());
    EXPECT_TRUE(PumpUntil([&] { return closing.Ended() && dependent.ended.load(); }));
    working.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended(); }));
}

constexpr int programFault = 0x0F3B;
std::atomic<DWORD> raisingThread = 0;

// The send that waits for another thread's window, which answers what other threads send meanwhile: on the armed
// thread the message is left in the window's queue, and the program's code in what the wait answers raises, once.
// Wine would swallow what a window procedure raises while the system calls it back, so the stand-in raises where the
// answered message would have.
LRESULT WINAPI RaisingSend(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    DWORD self = GetCurrentThreadId();
    if (raisingThread.compare_exchange_strong(self, 0)) {
        SendNotifyMessageA(window, id, wParam, lParam);
        RaiseLong(programFault);
    }
    return SendMessageA(window, id, wParam, lParam);
}

// Fills the stack below the caller, where an unwound read's frame was, with a value that no access holds.
[[gnu::noinline]] void OverwriteStack()
{
    volatile unsigned char filler[16384];
    std::ranges::fill(filler, 0xA5);
}

// A read of another thread's window waits for that thread, answering what others send it, and the program's code in
// one of those raises: the reader unwinds out of its wait while its read is still in the window's queue. The window's
// thread, let go afterwards, must not run what the reader's stack held.
TEST(MdiTarget, AReadWhoseCallerUnwindsBeforeTheWindowTakesItIsNotRun)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread reading{Window("Reading", At(0, 0, 120, 80))};
    MdiThread read{Window("Read", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return reading.Settled() && read.Settled(); }));
    const LibraryImportDiversion diversion{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&RaisingSend)};
    ASSERT_TRUE(diversion.Diverted());

    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> held = false, over = false;
    read.RunOnThread([&] {
        held = true;
        WaitForSingleObject(letGo.get(), hangBound);
        over = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));

    std::atomic<bool> unwound = false;
    std::optional<int> raised;
    reading.RunOnThread([&, target = read.Window()] {
        Mor$SETTARGET(target, 0);
        raisingThread = GetCurrentThreadId();
        raised = RaisedLong([] { Mor$FIRSTFIELD(); });
        raisingThread = 0;
        OverwriteStack();
        unwound = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return unwound.load(); }));
    EXPECT_EQ(raised, programFault);

    SetEvent(letGo.get());
    ASSERT_TRUE(PumpUntil([&] { return over.load(); }));
    std::atomic<int> first = -1;
    ASSERT_TRUE(reading.RunAndWait([&] { first = Mor$FIRSTFIELD(); }));
    EXPECT_EQ(first.load(), 1);

    reading.Finish();
    read.Finish();
    EXPECT_TRUE(PumpUntil([&] { return reading.Ended() && read.Ended(); }));
}

// The send that waits for another thread's window, on the armed thread: the message is left in the window's queue, and
// once the window's thread has begun it, the program's code in what the wait answers takes the program's thread lock,
// which the wait let go, and raises, once.
std::atomic<DWORD> takingThread = 0;
HANDLE accessBegun = nullptr;
std::atomic<bool> takenAndRaised = false;

LRESULT WINAPI TakingAndRaisingSend(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    DWORD self = GetCurrentThreadId();
    if (takingThread.compare_exchange_strong(self, 0)) {
        SendNotifyMessageA(window, id, wParam, lParam);
        WaitForSingleObject(accessBegun, hangBound);
        Mor$LOCKTHREAD();
        takenAndRaised = true;
        RaiseLong(programFault);
    }
    return SendMessageA(window, id, wParam, lParam);
}

// A statement aimed at another thread's window is running there when its caller is unwound out of its wait with the
// program's thread lock held again; the statement then needs that lock, as one that sends to a thread waiting for it
// in the program's hook does. The caller waits for the statement to end before it leaves, and must let the lock go
// for that wait: kept, the window's thread waits for it until it gives up.
TEST(MdiTarget, ACallerUnwoundWhileItsStatementRunsLetsTheThreadLockGoUntilTheStatementEnds)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread calling{Window("Calling", At(0, 0, 120, 80))};
    MdiThread called{Window("Called", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return calling.Settled() && called.Settled(); }));
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    const Owned<HANDLE> begun{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    accessBegun = begun.get();
    takenAndRaised = false;
    std::atomic<bool> hadTheLock = false;
    ASSERT_TRUE(called.RunAndWait([&, window = called.Window()] {
        dynamic_cast<ProbeControl&>(*GetControlByEquate(window, 1)).whenHidden = [&] {
            SetEvent(accessBegun);
            Eventually([] { return takenAndRaised.load(); });
            Mor$LOCKTHREAD();
            hadTheLock = Mor$THREADLOCKED() != 0;
            Mor$UNLOCKTHREAD();
        };
    }));
    const LibraryImportDiversion diversion{"user32.dll", "SendMessageA",
                                           reinterpret_cast<void*>(&TakingAndRaisingSend)};
    ASSERT_TRUE(diversion.Diverted());

    std::optional<int> raised;
    std::atomic<bool> heldAfter = false;
    ASSERT_TRUE(calling.RunAndWait([&, target = called.Window()] {
        Mor$LOCKTHREAD();
        Mor$SETTARGET(target, 0);
        takingThread = GetCurrentThreadId();
        raised = RaisedLong([] { Mor$HIDE(1, 0); });
        takingThread = 0;
        heldAfter = Mor$THREADLOCKED() != 0;
        Mor$SETTARGET(nullptr, 0);
        Mor$UNLOCKTHREAD();
    }));
    EXPECT_EQ(raised, programFault);
    EXPECT_TRUE(hadTheLock.load());
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the unwound caller kept the thread lock from the window's thread";
    EXPECT_TRUE(heldAfter.load()) << "the unwound caller did not have the thread lock back";

    ASSERT_TRUE(called.RunAndWait([window = called.Window()] {
        dynamic_cast<ProbeControl&>(*GetControlByEquate(window, 1)).whenHidden = nullptr;
    }));
    calling.Finish();
    called.Finish();
    EXPECT_TRUE(PumpUntil([&] { return calling.Ended() && called.Ended(); }));
}

std::atomic<DWORD> handingThread = 0;
std::atomic<HWND> handedTo = nullptr;
std::atomic<bool> handed = false;

// Notes that the watched thread has handed something to the watched window's thread.
LRESULT WINAPI NoticedSend(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == QUERY_PROPERTY && window == handedTo && GetCurrentThreadId() == handingThread)
        handed = true;
    return SendMessageA(window, id, wParam, lParam);
}

// A statement given another thread's window, rather than aimed at it with SETTARGET, is that window's thread's to make
// too, since that thread changes, walks and frees the window's fields, its place and its handlers meanwhile: while it
// is busy in its own code, the caller waits for it, and does not make the statement itself.
TEST(MdiTarget, StatementsGivenAnotherThreadsWindowWaitForThatWindowsThread)
{
    const struct {
        const char* name;
        std::function<void(reportscreen*)> statement;
    } rows[] = {
        {"SETFONT",
         [](reportscreen* window) {
             Mor$PushCString("Arial");
             Mor$SETFONTEX(window, 10, NoColour, 0, DEFAULT_CHARSET);
         }},
        {"SETPOSITION", [](reportscreen* window) { Mor$SETPOSITIONw(window, 30, 20, 180, 140); }},
        {"GETPOSITION",
         [](reportscreen* window) {
             int x = 0, y = 0, width = 0, height = 0;
             Mor$GETPOSITIONw(window, &x, &y, &width, &height);
         }},
        {"SETLAYOUT", [](reportscreen* window) { Mor$SETLAYOUT(window, 0); }},
        {"REGISTEREVENT", [](reportscreen* window) { Mor$REGISTEREVENT(3, IgnoreEvent, nullptr, window, 0, 1); }},
        {"UNREGISTEREVENT",
         [](reportscreen* window) { Mor$UNREGISTEREVENT(3, IgnoreEvent, nullptr, 1, 0, 1, window); }},
        {"SETTARGET with a field",
         [](reportscreen* window) {
             Mor$SETTARGET(window, 1);
             Mor$SETTARGET(nullptr, 0);
         }},
    };
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80))};
    MdiThread worked{Window("Worked", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled() && worked.Settled(); }));
    handingThread = GetWindowThreadProcessId(working.Hwnd(), nullptr);
    handedTo = worked.Hwnd();
    const LibraryImportDiversion diversion{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&NoticedSend)};
    ASSERT_TRUE(diversion.Diverted());

    // What a row's two threads write is theirs to hold, also once a failed wait has left the loop.
    struct RowState {
        Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> held = false, over = false, done = false;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto state = std::make_shared<RowState>();
        worked.RunOnThread([state] {
            state->held = true;
            WaitForSingleObject(state->letGo.get(), hangBound);
            state->over = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return state->held.load(); }));
        handed = false;
        working.RunOnThread([state, statement = row.statement, window = worked.Window()] {
            statement(window);
            state->done = true;
        });
        // The statement has been handed to the window's thread, or has been made without it.
        ASSERT_TRUE(PumpUntil([&] { return handed || state->done; }));
        EXPECT_FALSE(state->done.load()) << "made on the calling thread while the window's thread was busy";
        SetEvent(state->letGo.get());
        ASSERT_TRUE(PumpUntil([&] { return state->done && state->over; }));
    }

    std::array<int, 4> place{};
    ASSERT_TRUE(working.RunAndWait(
        [&, window = worked.Window()] { Mor$GETPOSITIONw(window, &place[0], &place[1], &place[2], &place[3]); }));
    EXPECT_EQ(place, (std::array{30, 20, 180, 140}));

    working.Finish();
    worked.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended() && worked.Ended(); }));
}

// A thread with no window of its own works on the application frame, whose fields are the frame's thread's: the
// statements are made there.
TEST(MdiTarget, StatementsOfAThreadWithoutAWindowAreMadeOnTheFramesThread)
{
    constexpr int probe = 10;
    int value = 0;
    const Opened frame{
        Application("Frame", At(0, 0, 500, 400),
                    ToolBar(Feq(5), At(0, 0, 400, 20), Probe("tool", Feq(probe), At(2, 2, 40, 14), Use(value)))),
        Mor$paopen};
    Play({});
    ProbeControl& tool = ProbeOf(frame, probe);
    tool.hiddenOn = 0;
    tool.shownOn = 0;
    LanguageThread worker{[] {
        Mor$HIDE(probe, 0);
        Mor$UNHIDE(probe, 0);
        Mor$DISPLAY(probe, 0);
    }};
    ASSERT_TRUE(PumpUntil([&] { return worker.ended.load(); }));
    EXPECT_EQ(tool.hiddenOn.load(), GetCurrentThreadId());
    EXPECT_EQ(tool.shownOn.load(), GetCurrentThreadId());
}

} // namespace
