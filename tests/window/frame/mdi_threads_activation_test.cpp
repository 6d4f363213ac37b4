// The activation of MDI windows on threads of their own, the focus inside them and what the frame routes to them.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/window/frame_bar.h"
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

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace decl;

TEST(MdiThreads, ActivationGoesToTheChildThatTheUserPicks)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    MdiThread second{Window("Second", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Opened() && second.Opened(); }));
    // Each takes the activation once when its loop first runs.
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));

    for (MdiThread* picked : {&first, &second, &first}) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(picked->Hwnd()), 0);
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == picked->Hwnd(); }, hangBound))
            << (picked == &first ? "first " : "second ") << ActiveChild(client) << " " << first.Hwnd() << " "
            << second.Hwnd();
    }
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return second.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
}

// Notes each call by which the library brings an MDI window of the client to the top, makes it topmost or makes it
// the foreground window, from whichever thread: the child is to be activated through the client only.
class ForcedChildren {
public:
    explicit ForcedChildren(HWND mdiClient) : library{GetModuleHandleA("MorRUN.dll")}
    {
        client = mdiClient;
        for (const Diversion& diversion : diversions)
            diverted += DivertImport(library, "user32.dll", diversion.name, diversion.standIn) ? 1 : 0;
    }
    ~ForcedChildren()
    {
        for (const Diversion& diversion : diversions)
            RestoreImport(library, "user32.dll", diversion.name, diversion.standIn);
        client = nullptr;
    }
    ForcedChildren(const ForcedChildren&) = delete;

    bool Diverted() const { return diverted == std::size(diversions); }
    // The calls noted since the last time.
    std::vector<std::string> Take() const
    {
        const std::scoped_lock held{lock};
        return std::exchange(calls, {});
    }

private:
    struct Diversion {
        const char* name;
        void* standIn;
    };

    static void Note(const char* call, HWND window)
    {
        if (!window || GetParent(window) != client)
            return;
        char text[80];
        std::snprintf(text, sizeof text, "%s(%p) on thread %lu", call, static_cast<void*>(window),
                      GetCurrentThreadId());
        const std::scoped_lock held{lock};
        calls.emplace_back(text);
    }
    static BOOL WINAPI BringToTop(HWND window)
    {
        Note("BringWindowToTop", window);
        return BringWindowToTop(window);
    }
    static BOOL WINAPI Foreground(HWND window)
    {
        Note("SetForegroundWindow", window);
        return SetForegroundWindow(window);
    }
    static BOOL WINAPI Place(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
    {
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST)
            Note("SetWindowPos(topmost)", window);
        return SetWindowPos(window, after, x, y, width, height, flags);
    }

    static inline const Diversion diversions[] = {{"BringWindowToTop", reinterpret_cast<void*>(BringToTop)},
                                                  {"SetForegroundWindow", reinterpret_cast<void*>(Foreground)},
                                                  {"SetWindowPos", reinterpret_cast<void*>(Place)}};
    static inline std::mutex lock;
    static inline std::vector<std::string> calls;
    static inline HWND client = nullptr;
    HMODULE library;
    std::size_t diverted = 0;
};

// However an MDI window on a thread of its own comes to be the active one, by opening, by its own thread asking for it,
// or by the active one's thread letting the activation go, the frame's client activates it, the frame is the foreground
// window, and nothing brings the child itself forward or makes it the foreground window.
TEST(MdiThreads, AChildIsActivatedThroughTheClientAndNeverForcedForward)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const ForcedChildren forced{client};
    ASSERT_TRUE(forced.Diverted());
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    std::unique_ptr<MdiThread> second;

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<HWND()> becomesActive;
    };
    const Step steps[] = {
        {"the first window opens", [] {}, [&] { return first.Hwnd(); }},
        {"a second window opens",
         [&] {
             second = std::make_unique<MdiThread>(Window("Second", At(40, 40, 120, 80)));
             ASSERT_TRUE(PumpUntil([&] { return second->Settled(); }));
         },
         [&] { return second->Hwnd(); }},
        {"the first window's thread activates it",
         [&] { ASSERT_TRUE(first.RunAndWait([&] { Set(first.Window(), Prop::Active, 1); })); },
         [&] { return first.Hwnd(); }},
        {"the second window's thread activates it again",
         [&] { ASSERT_TRUE(second->RunAndWait([&] { Set(second->Window(), Prop::Active, 1); })); },
         [&] { return second->Hwnd(); }},
        {"the second window's thread lets the activation go",
         [&] { ASSERT_TRUE(second->RunAndWait([&] { Set(second->Window(), Prop::Active, 0); })); },
         [&] { return first.Hwnd(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure())
            return;
        const HWND expected = step.becomesActive();
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == expected; }, hangBound));
        // Nothing shows that a child is not brought forward later, so this is a pause; a busy machine can only make
        // the check weaker.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(GetForegroundWindow(), frame->hwnd);
        EXPECT_EQ(forced.Take(), std::vector<std::string>{});
    }
}

// The frame routes a command for a field of an MDI window's own (an entry of the window's bar that the frame shows, a
// button of the window's toolbar that the frame shows, a button in the window) to the window's thread without waiting
// for it: that thread may answer nothing for a long time, held in a wait of the program's, suspended or in long code,
// and the frame's thread goes on with its next command meanwhile. Once free, the window runs the commands in the order
// routed, and its loop has each field's event once.
TEST(MdiThreads, TheFrameRoutesCommandsForAnMdiWindowsOwnFieldsWithoutWaitingForItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Own", At(10, 10, 220, 150), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                           ToolBar(At(0, 0, 100, 20), Button("Print", Feq(22), At(2, 2, 40, 14))),
                           Button("Go", Feq(23), At(4, 30, 40, 14)))};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HMENU bar = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { bar = child.Window()->menuBar->winmenu(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == bar; })) << "the frame does not show the window's bar";
    ASSERT_TRUE(child.RunAndWait([] {}));
    const auto accepted = [&] { return Only(child.Heard(), {Event::Accepted}); };
    ASSERT_EQ(accepted(), Events{});

    const struct {
        int equate;
        WORD code;
    } commands[] = {
        {21, 0},          // the entry of the window's bar
        {22, BN_CLICKED}, // the button of the window's toolbar
        {23, BN_CLICKED}, // the button in the window
    };
    EXPECT_TRUE(child.StepDoesNotWaitForIt([&] {
        for (const auto& command : commands)
            SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + command.equate, command.code), 0);
    })) << "the frame waited for the window's thread";
    const Events expected{{Event::Accepted, 21}, {Event::Accepted, 22}, {Event::Accepted, 23}};
    EXPECT_TRUE(PumpUntil([&] { return accepted().size() >= expected.size(); }));
    // The window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_EQ(accepted(), expected);
}

// Two windows of one procedure, with the same equates, and the first one active: the second one's code changes its
// copy of the frame's toolbar, and the frame is told that its bars changed. That leaves the frame's active window, and
// with it the window whose fields its commands reach, where it was: the entry of the active window's bar, picked
// in the frame, is the active window's event, and neither window's bars are shown for the other.
TEST(MdiThreads, AWindowWhoseBarsChangeWhileAnotherIsActiveTakesNoneOfThatOnesCommands)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const auto structure = [](const char* name, int at) {
        return Window(name, At(at, at, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))));
    };
    MdiThread active{structure("Active", 10)};
    MdiThread other{structure("Other", 40)};
    ASSERT_TRUE(PumpUntil([&] { return active.Settled() && other.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, active));
    HMENU activeBar = nullptr;
    ASSERT_TRUE(active.RunAndWait([&] { activeBar = active.Window()->menuBar->winmenu(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == activeBar; }));

    // The report is told to the frame before the window's thread sends it the next message, which is answered after it.
    ASSERT_TRUE(other.RunAndWait([&] {
        Mor$DISABLE(10, 10);
        SendMessageA(frame->hwnd, WM_NULL, 0, 0);
    }));
    EXPECT_EQ(GetMenu(frame->hwnd), activeBar);

    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + 21, 0), 0);
    const auto accepted = [](const MdiThread& window) { return Only(window.Heard(), {Event::Accepted}); };
    EXPECT_TRUE(PumpUntil([&] { return !accepted(active).empty() || !accepted(other).empty(); }));
    // Each window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(active.RunAndWait([] {}));
    ASSERT_TRUE(other.RunAndWait([] {}));
    EXPECT_EQ(accepted(active), (Events{{Event::Accepted, 21}}));
    EXPECT_EQ(accepted(other), Events{});
    other.Finish();
    active.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended() && active.Ended(); }));
}

// The steps of a user moving the focus between the fields of a window, each run once the window's loop has dealt with
// what the one before caused: SELECT, typing into an entry and leaving it with TAB, back with Shift+TAB, SELECT of the
// first entry, and TAB on to the second.
const std::vector<std::function<void()>> focusMoves = {
    [] { Mor$SELECT(2, 0, 0); }, [] { user::Type("ab"); },
    [] { user::Press(VK_TAB); }, [] { user::Press(Key::Shift | VK_TAB); },
    [] { Mor$SELECT(1, 0, 0); }, [] { user::Press(VK_TAB); },
};

decl::Node FieldsWindow(std::array<char, 10>& first, std::array<char, 10>& second)
{
    return Window("Fields", At(10, 10, 220, 150),
                  Entry("@s8", Feq(1), At(4, 4, 60, 12), Use(first), Msg("The first entry")),
                  Entry("@s8", Feq(2), At(4, 24, 60, 12), Use(second), Msg("The second entry, longer")),
                  Button("Go", Feq(3), At(4, 44, 40, 14)));
}

// Zone 0 of the frame's status bar, as the frame paints it.
std::vector<COLORREF> FrameZoneZero(HWND frame, const WindowStatusBar& bar)
{
    UpdateWindow(frame);
    RECT client;
    GetClientRect(frame, &client);
    std::vector<COLORREF> pixels;
    const HDC dc = GetDC(frame);
    for (int y = client.bottom - bar.Height(); y < client.bottom; ++y)
        for (int x = 0; x < 160; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(frame, dc);
    return pixels;
}

// The events that a program sees as the focus moves.
Events FocusEvents(const Events& heard)
{
    return Only(heard, {Event::Selecting, Event::Selected, Event::Accepted, Event::NewSelection, Event::Rejected});
}

// An MDI window's thread moves the focus between its own controls while the frame's thread answers nothing: the focus
// moves, and the window's loop has the same events as a window alone on one thread has for the same moves. The frame
// shows the MSG of the entry that has the focus once it answers again.
TEST(MdiThreads, AnMdiWindowMovesTheFocusBetweenItsControlsWithoutWaitingForTheFrame)
{
    std::array<char, 10> first{};
    std::array<char, 10> second{};
    Events onOneThread;
    {
        const Opened alone{FieldsWindow(first, second)};
        Play({});
        const std::vector<ScriptStep> steps(focusMoves.begin(), focusMoves.end());
        onOneThread = FocusEvents(Play(steps));
        EXPECT_EQ(GetFocus(), HwndOf(alone, 2));
    }
    ASSERT_FALSE(onOneThread.empty());
    first = {};
    second = {};

    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const WindowStatusBar* frameBar = ScreenOf(frame).statusBar;
    ASSERT_TRUE(frameBar);
    const auto zoneShown = [&] { return FrameZoneZero(frame->hwnd, *frameBar); };
    MdiThread child{FieldsWindow(first, second)};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HWND secondEntry = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { secondEntry = GetControlByEquate(child.Window(), 2)->hwnd; }));
    // What the frame shows for each entry, with the frame answering.
    const auto shownFor = [&](int equate) {
        EXPECT_TRUE(child.RunAndWait([equate] { Mor$SELECT(equate, 0, 0); }));
        EXPECT_TRUE(child.RunAndWait([] {}));
        Play({});
        return zoneShown();
    };
    const std::vector<COLORREF> shownForSecond = shownFor(2);
    ASSERT_NE(shownFor(1), shownForSecond);
    const std::size_t before = child.Heard().size();

    // Each step runs on the window's thread once the window's loop has been idle since the one before, and the last
    // tells this thread, which meanwhile waits answering nothing, with a bound of 30 s against a hang.
    const Owned<HANDLE> moved{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HWND focusedAtEnd = nullptr;
    std::function<void(std::size_t)> runFrom = [&](std::size_t step) {
        if (step == focusMoves.size()) {
            focusedAtEnd = GetFocus();
            SetEvent(moved.get());
            return;
        }
        focusMoves[step]();
        child.RunOnThread([&runFrom, step] { runFrom(step + 1); });
    };
    child.RunOnThread([&] { runFrom(0); });
    const bool inTime = WaitForSingleObject(moved.get(), hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "the window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(moved.get(), 0) == WAIT_OBJECT_0; }));
    }
    EXPECT_EQ(focusedAtEnd, secondEntry);
    const Events heard = child.Heard();
    EXPECT_EQ(FocusEvents({heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end()}), onOneThread);
    EXPECT_EQ(std::string_view(second.data(), second.size()), "ab        ");

    EXPECT_TRUE(PumpUntil([&] { return zoneShown() == shownForSecond; }));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The mouse goes over an entry that the focus skips, which shows its MSG while the mouse is over it, as the frame's
// thread answers nothing: the window's thread deals with the move at once, and the frame shows that MSG once it
// answers again, as it shows it for the same move while it answers.
TEST(MdiThreads, AnMdiWindowShowsTheMessageOfTheControlUnderTheMouseWithoutWaitingForTheFrame)
{
    std::array<char, 10> first{};
    std::array<char, 10> skipped{};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const WindowStatusBar* frameBar = ScreenOf(frame).statusBar;
    ASSERT_TRUE(frameBar);
    const auto zoneShown = [&] { return FrameZoneZero(frame->hwnd, *frameBar); };
    MdiThread child{Window("Hover", At(10, 10, 220, 150),
                           Entry("@s8", Feq(1), At(4, 4, 60, 12), Use(first), Msg("The first entry")),
                           Entry("@s8", Feq(2), At(4, 24, 60, 12), Use(skipped), Skip, Msg("WWWWWWWWWWWW")))};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HWND skippedEntry = nullptr;
    HWND client = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        skippedEntry = GetControlByEquate(child.Window(), 2)->hwnd;
        client = child.Window()->clientHwnd;
    }));
    const POINT over = user::CentreOf(skippedEntry);
    const POINT away = user::PointIn(client, 200, 150);
    ASSERT_EQ(WindowFromPoint(away), client);

    // With the frame answering: the first entry's MSG, for the focus, and the skipped entry's over it.
    user::MoveTo(away);
    ASSERT_TRUE(child.RunAndWait([] {}));
    Play({});
    const std::vector<COLORREF> focusShown = zoneShown();
    user::MoveTo(over);
    ASSERT_TRUE(PumpUntil([&] { return zoneShown() != focusShown; }));
    const std::vector<COLORREF> hoverShown = zoneShown();
    user::MoveTo(away);
    ASSERT_TRUE(PumpUntil([&] { return zoneShown() == focusShown; }));

    // The window's thread tells this one, which meanwhile waits answering nothing, once the entry has had the move
    // and the window's loop has dealt with it; with a bound of 30 s against a hang.
    std::unique_ptr<Listener> moves;
    ASSERT_TRUE(child.RunAndWait([&] { moves = std::make_unique<Listener>(skippedEntry, WM_MOUSEMOVE); }));
    const Owned<HANDLE> moved{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::function<void()> untilMoved = [&] {
        if (moves->heard.empty())
            child.RunOnThread([&untilMoved] { untilMoved(); });
        else
            SetEvent(moved.get());
    };
    user::MoveTo(over);
    child.RunOnThread([&untilMoved] { untilMoved(); });
    const bool inTime = WaitForSingleObject(moved.get(), hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "the window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(moved.get(), 0) == WAIT_OBJECT_0; }));
    }
    EXPECT_TRUE(child.RunAndWait([&] { moves.reset(); }));

    EXPECT_TRUE(PumpUntil([&] { return zoneShown() == hoverShown; }));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Each MDI window's thread asks whether its window is active, as a program reads PROP:Active, first with the frame's
// thread answering and then while it answers nothing: each answers at once, the client's active child 1 and the other
// 0, both times alike.
TEST(MdiThreads, AnMdiWindowTellsWhetherItIsActiveWithoutWaitingForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread active{Window("Active", At(0, 0, 120, 80))};
    MdiThread other{Window("Other", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return active.Settled() && other.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, active));
    ASSERT_EQ(ActiveChild(MdiClientOf(frame->hwnd)), active.Hwnd());

    struct Asked {
        MdiThread& window;
        long expected;
    };
    const std::array<Asked, 2> asked{{{active, 1}, {other, 0}}};
    for (const Asked& each : asked) {
        long answer = -1;
        EXPECT_TRUE(each.window.RunAndWait([&] { answer = GetNumber(each.window.Window(), Prop::Active); }));
        EXPECT_EQ(answer, each.expected) << "with the frame answering";
    }

    // Each thread tells this one by an event once it has its answer, while this one waits answering nothing; with a
    // bound of 30 s against a hang.
    std::array<long, 2> answers{-1, -1};
    const std::array<Owned<HANDLE>, 2> told{Owned<HANDLE>{CreateEventA(nullptr, TRUE, FALSE, nullptr)},
                                            Owned<HANDLE>{CreateEventA(nullptr, TRUE, FALSE, nullptr)}};
    for (std::size_t index = 0; index < asked.size(); ++index) {
        asked[index].window.RunOnThread([&, index] {
            answers[index] = GetNumber(asked[index].window.Window(), Prop::Active);
            SetEvent(told[index].get());
        });
    }
    const std::array<HANDLE, 2> events{told[0].get(), told[1].get()};
    const bool inTime = WaitForMultipleObjects(2, events.data(), TRUE, hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "a window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForMultipleObjects(2, events.data(), TRUE, 0) == WAIT_OBJECT_0; }));
    }
    for (std::size_t index = 0; index < asked.size(); ++index)
        EXPECT_EQ(answers[index], asked[index].expected) << "while the frame answers nothing";

    other.Finish();
    active.Finish();
    ASSERT_TRUE(PumpUntil([&] { return active.Ended() && other.Ended(); }));
}

// The threads that ended a batch of moves in the library, in their order.
class BatchEnds {
public:
    BatchEnds() : diversion{"user32.dll", "EndDeferWindowPos", reinterpret_cast<void*>(&Ended)} { Take(); }
    bool Diverted() const { return diversion.Diverted(); }
    static std::vector<DWORD> Take()
    {
        const std::scoped_lock held{lock};
        return std::exchange(threads, {});
    }

private:
    static BOOL WINAPI Ended(HDWP batch)
    {
        {
            const std::scoped_lock held{lock};
            threads.push_back(GetCurrentThreadId());
        }
        return EndDeferWindowPos(batch);
    }

    static inline std::mutex lock;
    static inline std::vector<DWORD> threads;
    LibraryImportDiversion diversion;
};

// A window's controls and its pending moves are its own thread's, which answers other threads' messages while it
// waits for the frame to carry its activation out: the moves are applied there, once the frame is done, never by the
// frame's thread meanwhile.
TEST(MdiThreads, AWindowThatTakesTheActivationAppliesItsPendingMovesOnItsOwnThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Moves", At(0, 0, 120, 80), Probe(Feq(1), At(0, 0, 20, 10)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const DWORD childThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    const BatchEnds ends;
    ASSERT_TRUE(ends.Diverted());

    int atOnce = -1;
    std::vector<DWORD> appliedBy;
    POINT placed{-1, -1};
    ASSERT_TRUE(child.RunAndWait([&] {
        THREAD* thread = CurrentThreadRecord();
        control* moved = GetControlByEquate(child.Window(), 1);
        THREAD$SetDeferMove(thread, 3);
        atOnce = THREAD$DeferWindowPos(thread, moved, moved->hwnd, nullptr, 7, 0, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        child.Window()->Activated();
        appliedBy = BatchEnds::Take();
        RECT area{};
        GetWindowRect(moved->hwnd, &area);
        MapWindowPoints(nullptr, GetParent(moved->hwnd), reinterpret_cast<POINT*>(&area), 1);
        placed = {area.left, area.top};
        THREAD$SetDeferMove(thread, 0);
    }));
    EXPECT_EQ(atOnce, 0) << "the move was not kept for the batch";
    EXPECT_EQ(appliedBy, std::vector<DWORD>{childThread})
        << "the window's thread is " << childThread << ", the frame's " << GetCurrentThreadId();
    EXPECT_EQ(placed.x, 7);
    EXPECT_FALSE(child.Window()->activationPending);

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// An MDI window that gains the focus while another thread destroys a window holds its move of the focus to its field
// back until that window is gone, and then posts the move to its client. The move comes after whatever its thread
// does first, and by then the activation may have left the window: the program let the frame's activation go, or
// another MDI window took the MDI activation while the frame stayed active. The system's focus change would take the
// activation back for the frame, or put the focus into a window that is not the active one; the move waits instead
// until the window is activated again. The window's thread is held inside a run of the test's until the activation
// has gone, answering what is sent to it meanwhile, so that the move comes last.
TEST(MdiThreads, AFocusMoveHeldBackWhileAnotherThreadDestroysAWindowTakesNoActivationBack)
{
    reportscreen* frameObject = nullptr;
    HWND cover = nullptr;
    struct Case {
        const char* name;
        // Takes the activation from the window, once its move is posted.
        std::function<void(MdiThread& other, HWND client)> leave;
        // The activation stayed where `leave` put it, and the focus with it.
        std::function<bool(MdiThread& other, HWND client, HWND otherProbe)> kept;
        std::function<void(MdiThread& staying, HWND client)> activateAgain;
    };
    const Case cases[] = {
        {"frame's activation let go",
         [&](MdiThread&, HWND) {
             Set(frameObject, Prop::Active, 0);
             ASSERT_EQ(GetActiveWindow(), cover);
         },
         [&](MdiThread&, HWND, HWND) { return GetActiveWindow() == cover && IsAbove(cover, frameObject->hwnd); },
         [&](MdiThread&, HWND) { SetActiveWindow(frameObject->hwnd); }},
        {"another MDI window activated",
         [&](MdiThread& other, HWND client) {
             SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
             const HWND otherProbe = GetControlByEquate(other.Window(), 2)->hwnd;
             ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd() && GetFocus() == otherProbe; }));
             ASSERT_EQ(GetActiveWindow(), frameObject->hwnd);
         },
         [&](MdiThread& other, HWND client, HWND otherProbe) {
             // Whatever the other window's thread does with the focus, it has done.
             return other.RunAndWait([] {}) && ActiveChild(client) == other.Hwnd() && GetFocus() == otherProbe;
         },
         [&](MdiThread& staying, HWND client) {
             SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        frameObject = frame.get();
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(200, 0, 120, 80), Probe(Feq(2), At(10, 10, 60, 24)))};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Probe(Feq(1), At(10, 10, 60, 24)))};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        const HWND probe = GetControlByEquate(staying.Window(), 1)->hwnd;
        const HWND otherProbe = GetControlByEquate(other.Window(), 2)->hwnd;
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == probe; }));

        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
        const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        // Whatever fails below, the window's thread and the held one go on, and the cover goes.
        const struct LetAllGo {
            HANDLE release;
            HWND& cover;
            ~LetAllGo()
            {
                SetEvent(release);
                HeldInLastMessage::LetGo();
                if (cover)
                    DestroyWindow(std::exchange(cover, nullptr));
            }
        } letAllGo{release.get(), cover};
        // The activation leaves the frame and comes back, and the window's focus with it.
        cover =
            CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(GetActiveWindow(), cover);
        SetActiveWindow(frame->hwnd);
        ASSERT_EQ(GetActiveWindow(), frame->hwnd);
        ASSERT_NE(staying.Window()->hotControl, nullptr) << "the focus move was not held back";

        std::atomic<bool> holding = false;
        std::atomic<bool> moveWaits = false;
        staying.RunOnThread([&, handle = release.get(), dialog = staying.Window()->clientHwnd] {
            holding = true;
            MSG queued;
            while (MsgWaitForMultipleObjects(1, &handle, FALSE, hangBound, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
                // The peek answers what was sent; a move that that posts stays in the queue.
                if (PeekMessageA(&queued, dialog, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_NOREMOVE))
                    moveWaits = true;
            }
        });
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        HeldInLastMessage::LetGo();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended() && moveWaits; })) << "the held move was not posted";
        row.leave(other, client);
        if (HasFatalFailure())
            return;

        SetEvent(release.get());
        ASSERT_TRUE(staying.RunAndWait([] {}));
        EXPECT_TRUE(row.kept(other, client, otherProbe)) << "the window's focus move undid the later activation; focus "
                                                         << GetFocus() << ", active child " << ActiveChild(client);

        row.activateAgain(staying, client);
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == probe; })) << "the focus did not come back to the field";
    }
}

// The window's look at the activation and the system's change of the focus are two steps, and the frame's thread may
// let the frame's activation go between them, as it does when a request put off while another thread destroyed a
// window comes due as that window's thread lets the window's held-back move go. The change would then activate the
// frame again and bring it back in front of the window that the program gave the activation to. The look of the
// window's thread is held until a popup of this thread has taken the activation; the move then waits for the frame's
// next activation, as one that came after the activation had gone.
class ActivationLookHeld {
public:
    ActivationLookHeld() : diversion{"user32.dll", "GetActiveWindow", reinterpret_cast<void*>(&Look)}
    {
        ResetEvent(looked.get());
        ResetEvent(goOn.get());
    }
    ~ActivationLookHeld() { SetEvent(goOn.get()); }
    ActivationLookHeld(const ActivationLookHeld&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    // The next look that the calling thread takes is held.
    static void HoldNextLookHere() { heldThread = GetCurrentThreadId(); }
    static bool Looked() { return WaitForSingleObject(looked.get(), 0) == WAIT_OBJECT_0; }
    void GoOn() const { SetEvent(goOn.get()); }

private:
    static HWND WINAPI Look()
    {
        const HWND active = GetActiveWindow();
        DWORD here = GetCurrentThreadId();
        if (heldThread.compare_exchange_strong(here, 0)) {
            SetEvent(looked.get());
            EXPECT_TRUE(WaitAnsweringSent(goOn.get())) << "the look was never let go";
        }
        return active;
    }
    static inline std::atomic<DWORD> heldThread = 0;
    static inline Owned<HANDLE> looked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    LibraryImportDiversion diversion;
};

TEST(MdiThreads, AFocusMoveWhoseWindowLosesTheActivationAsItIsMadeTakesNoActivationBack)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread window{
        Window("Fields", At(0, 0, 160, 100), Probe(Feq(1), At(10, 10, 60, 24)), Probe(Feq(2), At(10, 40, 60, 24)))};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    screen& fields = *window.Window();
    control* second = GetControlByEquate(&fields, 2);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == GetControlByEquate(&fields, 1)->hwnd; }));
    ASSERT_EQ(GetActiveWindow(), frame->hwnd);

    const ActivationLookHeld look;
    ASSERT_TRUE(look.Diverted());
    // The window posts its move to the second field, as it does once another thread's destroying is over.
    ASSERT_TRUE(window.RunAndWait([&fields, second] {
        fields.focusedField = second;
        ActivationLookHeld::HoldNextLookHere();
        EXPECT_TRUE(fields.RestoreFocus(nullptr, true));
    }));
    ASSERT_TRUE(PumpUntil([] { return ActivationLookHeld::Looked(); })) << "the move never looked at the activation";
    const Owned<HWND> cover{
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)};
    ASSERT_EQ(GetActiveWindow(), cover.get());
    look.GoOn();
    ASSERT_TRUE(window.RunAndWait([] {}));
    EXPECT_EQ(GetActiveWindow(), cover.get()) << "the focus move activated the frame again";
    EXPECT_TRUE(IsAbove(cover.get(), frame->hwnd));
    EXPECT_NE(GetFocus(), second->hwnd);

    SetActiveWindow(frame->hwnd);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == second->hwnd; })) << "the move was lost";
}

// The system's dialog code, which moves the focus for a window's posted move and sends the fields WM_KILLFOCUS and
// WM_SETFOCUS: the next move on the armed thread runs what it is given before and after the system's change, where the
// program's code that answers those messages would run. Wine would swallow what a window procedure raises while the
// system calls it back, so the stand-in raises where that code would have run.
class DialogCodeDiverted {
public:
    DialogCodeDiverted() : diversion{"user32.dll", "DefDlgProcA", reinterpret_cast<void*>(&Move)} {}
    DialogCodeDiverted(const DialogCodeDiverted&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    static void OnNextMoveHere(std::function<void()> before, std::function<void()> after)
    {
        runBefore = std::move(before);
        runAfter = std::move(after);
        armedThread = GetCurrentThreadId();
    }
    static constexpr int fault = 0x0F3B;

private:
    static LRESULT WINAPI Move(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        static const auto dialogDefault = reinterpret_cast<decltype(&DefDlgProcA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DefDlgProcA")));
        DWORD here = GetCurrentThreadId();
        const bool armed = id == WM_NEXTDLGCTL && armedThread.compare_exchange_strong(here, 0);
        if (armed && runBefore)
            std::exchange(runBefore, nullptr)();
        const LRESULT answer = dialogDefault(window, id, wParam, lParam);
        if (armed && runAfter)
            std::exchange(runAfter, nullptr)();
        return answer;
    }
    static inline std::atomic<DWORD> armedThread = 0;
    static inline std::function<void()> runBefore;
    static inline std::function<void()> runAfter;
    LibraryImportDiversion diversion;
};

// Has the window post its move of the focus to the field and carries that move out at once, on the window's thread.
void MakePostedMove(screen& window, control* to)
{
    window.focusedField = to;
    ASSERT_TRUE(window.RestoreFocus(nullptr, true));
    MSG posted{};
    ASSERT_TRUE(PeekMessageA(&posted, window.clientHwnd, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_REMOVE));
    const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window.clientHwnd, GWLP_WNDPROC));
    CallWindowProcA(procedure, posted.hwnd, posted.message, posted.wParam, posted.lParam);
}

// An MDI window of two fields on a thread of its own, the first holding the focus, in the active frame.
class FocusMoveOnItsThread : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        fields = window.Window();
        first = GetControlByEquate(fields, 1);
        second = GetControlByEquate(fields, 2);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == first->hwnd; }));
        ASSERT_EQ(GetActiveWindow(), frame->hwnd);
    }

    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    const bool played = (Play({}), true);
    MdiThread window{
        Window("Fields", At(0, 0, 160, 100), Probe(Feq(1), At(10, 10, 60, 24)), Probe(Feq(2), At(10, 40, 60, 24)))};
    screen* fields = nullptr;
    control* first = nullptr;
    control* second = nullptr;
};

TEST_F(FocusMoveOnItsThread, AMoveThatTheProgramsCodeUnwindsOutOfLeavesItsThreadFreeToActivateTheFrame)
{

    std::optional<int> raised;
    {
        const DialogCodeDiverted diverted;
        ASSERT_TRUE(diverted.Diverted());
        ASSERT_TRUE(window.RunAndWait([this, &raised] {
            DialogCodeDiverted::OnNextMoveHere(nullptr, [] { RaiseLong(DialogCodeDiverted::fault); });
            raised = RaisedLong([this] { MakePostedMove(*fields, second); });
        }));
    }
    ASSERT_EQ(raised, DialogCodeDiverted::fault);
    EXPECT_EQ(GetFocus(), second->hwnd);

    const Owned<HWND> cover{
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)};
    ASSERT_EQ(GetActiveWindow(), cover.get());
    // The window's own change of the focus activates its frame, as a click in it would.
    ASSERT_TRUE(window.RunAndWait([this] { SetFocus(first->hwnd); }));
    EXPECT_EQ(GetActiveWindow(), frame->hwnd) << "the frame's activation stayed refused on the window's thread";
}

// A move made while another is being made, by the program's code that answers what the first one's change sends, leaves
// the first one's top-level window refused the activation until the first one's change is over.
TEST_F(FocusMoveOnItsThread, AMoveMadeInsideAnotherLeavesTheOuterOneTakingNoActivationBack)
{

    HWND activeAfter = nullptr;
    HWND cover = nullptr;
    {
        const DialogCodeDiverted diverted;
        ASSERT_TRUE(diverted.Diverted());
        ASSERT_TRUE(window.RunAndWait([&] {
            // Inside the move to the second field, before the system changes the focus: a move to the first field,
            // and then a window of this thread takes the activation from the frame.
            DialogCodeDiverted::OnNextMoveHere(
                [&] {
                    MakePostedMove(*fields, first);
                    cover = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                            nullptr, nullptr);
                },
                nullptr);
            MakePostedMove(*fields, second);
            activeAfter = GetActiveWindow();
        }));
    }
    ASSERT_TRUE(cover);
    EXPECT_EQ(activeAfter, cover) << "the outer move activated the frame again";
    EXPECT_NE(GetFocus(), second->hwnd);
    ASSERT_TRUE(window.RunAndWait([cover] { DestroyWindow(cover); }));
}

// Counts the times that a window of this thread is moved in the z-order, from Watch on.
class ZOrderMoves {
public:
    static void Watch(HWND window)
    {
        count = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ZOrderMoves::Procedure)));
    }
    static inline int count = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_WINDOWPOSCHANGED && !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER))
            ++count;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    static inline WNDPROC previous = nullptr;
};

// A request for the activation that had to wait while another thread destroyed a window is done only if no later
// request has undone it, whichever threads made them: the last one wins. A later request for the same window undoes
// it, and so does a later activation of another window when both bring a window to the front. The frame brought to the
// front leaves its MDI window to let the activation go, as that would have done first.
TEST(MdiThreads, ARequestForTheActivationThatWaitedGivesWayToALaterOne)
{
    struct Windows {
        reportscreen* frame;
        HWND client;
        MdiThread& staying;
        MdiThread& other;
        MdiThread& plain;
    };
    struct Case {
        const char* name;
        // Made while another thread destroys a window, so that it waits; true when it was made so.
        std::function<bool(Windows&)> waiting;
        // Made after it, before the destroying ends; answers whether the request has been made, which may have to wait
        // for the destroying to end.
        std::function<std::function<bool()>(Windows&)> later;
        std::function<bool(Windows&)> kept;
    };
    // The waiting requests are made on this thread: the script that a window's thread runs would move on, and end its
    // loop, while that thread answered a message inside one of its steps.
    const auto childLetsGoWhileAnswering = [](Windows& on) {
        return RunWhileAnswering([&on] { Set(on.staying.Window(), Prop::Active, 0); });
    };
    const auto frameActivatedWhileAnswering = [](Windows& on) {
        return RunWhileAnswering([&on] { Set(on.frame, Prop::Active, 1); });
    };
    // This thread, the frame's, carries out what is posted to it only as it takes its posted messages.
    const auto takePosted = [] {
        for (MSG posted; PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE);)
            DispatchMessageA(&posted);
    };
    // Runs the action on the window's thread while this thread answers only what is sent to it.
    const auto runServingSent = [](MdiThread& thread, std::function<void()> action) {
        const auto done = std::make_shared<std::atomic<bool>>(false);
        thread.RunOnThread([action = std::move(action), done] {
            action();
            *done = true;
        });
        return WaitServingSentMessages([done] { return done->load(); });
    };
    // As the child's thread sees it once it has taken its posted messages, after all that it asked of the frame's
    // thread before. What it asked as it took them (the request that hands the activation on, posted to the client) is
    // carried out once this thread takes its own posted messages, not while it only answers what is sent to it, as it
    // answers the child's question: asked first, it would answer before carrying the request out. So the child takes
    // its posted messages, this thread then takes its own, and the child is asked only then.
    const auto activeChildIs = [takePosted, runServingSent](Windows& on, MdiThread& expected) {
        HWND active = nullptr;
        if (!runServingSent(on.staying, [] {}))
            return false;
        takePosted();
        return runServingSent(on.staying, [&] { active = ActiveChild(on.client); }) && active == expected.Hwnd();
    };
    const auto madeIf = [](bool made) { return [made] { return made; }; };
    const Case cases[] = {
        {"MDI window let go, then activated from another thread", childLetsGoWhileAnswering,
         [&](Windows& on) -> std::function<bool()> {
             return madeIf(on.other.RunAndWait([&on] { Set(on.staying.Window(), Prop::Active, 1); }));
         },
         [&](Windows& on) { return activeChildIs(on, on.staying); }},
        {"frame activated, then a window of another thread", frameActivatedWhileAnswering,
         [](Windows& on) -> std::function<bool()> {
             ZOrderMoves::Watch(on.frame->hwnd);
             // That thread, giving the window the focus, lists the window's controls, which waits for the destroying.
             const auto step = std::make_shared<std::atomic<int>>(0);
             on.plain.RunOnThread([&plain = on.plain, step] {
                 *step = 1;
                 Set(plain.Window(), Prop::Active, 1);
                 *step = 2;
             });
             if (!WaitServingSentMessages([&] { return *step > 0; }))
                 return [] { return false; };
             return [step] { return *step == 2; };
         },
         // The window that the frame then covered may take the activation back at once, but the user has seen the
         // frame come to the front.
         [](Windows& on) { return ZOrderMoves::count == 0 && IsAbove(on.plain.Hwnd(), on.frame->hwnd); }},
        {"MDI window let go, then the frame activated", childLetsGoWhileAnswering,
         [&](Windows& on) -> std::function<bool()> { return madeIf(frameActivatedWhileAnswering(on)); },
         [&](Windows& on) { return activeChildIs(on, on.other); }},
    };
    // The child's thread may take what waited for the destroying at once, before this thread takes its own posted
    // messages, or only after it: the outcome is the same.
    for (const bool childLate : {false, true})
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(childLate ? "the child's thread late" : "the child's thread prompt");
            // Opened first, the plain window has no owner, and the frame can come in front of it.
            MdiThread plain{Window("Plain", At(300, 250, 160, 100)), {}, Mor$pwopen};
            ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
            const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
            Play({});
            const HWND client = MdiClientOf(frame->hwnd);
            MdiThread other{Window("Other", At(20, 20, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
            MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
            MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
            // Only a window in the foreground has to list the windows above it, or those below it, to be activated or
            // to let the activation go.
            ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame->hwnd; }));
            ASSERT_TRUE(IsAbove(frame->hwnd, plain.Hwnd()));
            ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
            going.Finish();
            ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

            Windows on{frame.get(), client, staying, other, plain};
            const bool waited = row.waiting(on);
            const std::function<bool()> laterMade = row.later(on);
            // Late, the child's thread answers only what is sent to it until this thread has taken its posted messages.
            const auto late = std::make_shared<std::atomic<bool>>(childLate);
            const Finally lateNoMore{[late] { *late = false; }};
            if (childLate) {
                const auto holding = std::make_shared<std::atomic<bool>>(false);
                on.staying.RunOnThread([late, holding] {
                    *holding = true;
                    WaitServingSentMessages([late] { return !*late; });
                });
                ASSERT_TRUE(WaitServingSentMessages([holding] { return holding->load(); }));
            }
            HeldInLastMessage::LetGo();
            // Until then this thread takes no posted message, and so nothing that waited for it.
            ASSERT_TRUE(waited && WaitServingSentMessages(laterMade, hangBound));
            ASSERT_TRUE(WaitServingSentMessages([&] { return going.Ended(); }));
            // What waited was posted as the destroying ended. This thread takes it now; the child's thread, before it
            // answers what it is asked next.
            takePosted();
            *late = false;
            EXPECT_TRUE(row.kept(on));
        }
}

// Controls in an MDI window on a thread of its own take the keyboard and the mouse as in any window: typed text lands
// in the focused ENTRY and reaches its USE variable when Tab moves the focus on, and a click picks a LIST's row.
TEST(MdiThreads, ControlsInAChildTakeTypingTabAndClicks)
{
    std::array<char, 10> name{};
    std::array<char, 10> other{};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 120), Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)),
                           Entry("@s10", Feq(2), At(4, 20, 60, 12), Use(other)),
                           List(Feq(3), At(80, 4, 60, 60), FromText("one|two|three")))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    HWND first = nullptr, second = nullptr, list = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        first = GetControlByEquate(child.Window(), 1)->hwnd;
        second = GetControlByEquate(child.Window(), 2)->hwnd;
        list = GetControlByEquate(child.Window(), 3)->hwnd;
        SetFocus(first);
    }));
    user::Type("Ann\t");
    EXPECT_TRUE(PumpUntil([&] { return std::string_view(name.data(), name.size()) == "Ann       "; }, hangBound))
        << std::string(name.data(), name.size());
    HWND focused = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { focused = GetFocus(); }));
    EXPECT_EQ(focused, second) << "Tab moved on";

    // The second row, whatever the font's height.
    user::Click(user::PointIn(list, 10, 20));
    int chosen = 0;
    EXPECT_TRUE(PumpUntil([&] { return child.RunAndWait([&] { chosen = Mor$CHOICE(3); }) && chosen == 2; }, hangBound))
        << chosen;
}

// A window's thread sets the window's PROP:Hide, and notes when the set has returned and what PROP:Hide reads then.
struct HiddenOnItsThread {
    HiddenOnItsThread(MdiThread& window, bool hide)
    {
        window.RunOnThread([this, &window, hide] {
            Set(window.Window(), Prop::Hide, hide ? 1 : 0);
            hidden = GetNumber(window.Window(), Prop::Hide);
            returned = true;
        });
    }
    // The window's thread writes here until the set returns, also after a test that stopped early has stopped waiting.
    ~HiddenOnItsThread()
    {
        PumpUntil([this] { return returned.load(); });
    }
    HiddenOnItsThread(const HiddenOnItsThread&) = delete;

    std::atomic<bool> returned = false;
    std::atomic<long> hidden = -1;
};

// An MDI window that its own thread hides goes out of sight at once and stays out, maximized and active, maximized
// behind the active one, or minimized; when it was the active one, the other window takes the activation, maximized in
// its place where it can be, and the frame's bar and caption follow. Its thread's unhide brings it back, as it was and
// as the client's active child again. The system's restore of the hidden window, which the library runs as the window
// gives up the activation while it is maximized, showed it again for good. Neither step waits for another thread past
// a bound, which the library would report in its log: the test waits only for the set to return, and then looks.
TEST(MdiThreads, AWindowHiddenByItsOwnThreadStaysHiddenAndTheOtherTakesTheActivation)
{
    enum class Before { MaximizedAndActive, MaximizedBehind, Minimized };
    struct Row {
        const char* what;
        Before before;
        bool otherHasMax;
    };
    const Row rows[] = {
        {"maximized and active", Before::MaximizedAndActive, true},
        {"maximized and active, the other without a maximize box", Before::MaximizedAndActive, false},
        {"maximized behind the active one", Before::MaximizedBehind, true},
        {"minimized", Before::Minimized, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CaughtDiagnostics log{"mdi_hide.log"};
        const Opened frame{Application("Frame", At(0, 0, 500, 400), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                           Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File"});
        const auto barFollows = [&] {
            std::string fault;
            const bool follows = PumpUntil([&] {
                fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                return fault.empty();
            });
            return follows ? testing::AssertionSuccess() : testing::AssertionFailure() << fault;
        };
        Node otherWindow = Window("Other", At(0, 0, 120, 80));
        if (row.otherHasMax)
            Max(otherWindow);
        MdiThread other{otherWindow};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread hiding{Window("Hiding", At(40, 40, 120, 80), Max)};
        ASSERT_TRUE(PumpUntil([&] { return hiding.Settled() && ActiveChild(client) == hiding.Hwnd(); }));
        const auto active = [&](MdiThread& window) {
            long answer = -1;
            return window.RunAndWait([&] { answer = GetNumber(window.Window(), Prop::Active); }) && answer == 1;
        };
        switch (row.before) {
        case Before::MaximizedAndActive:
        case Before::MaximizedBehind:
            ASSERT_TRUE(hiding.RunAndWait([&] { Set(hiding.Window(), Prop::Maximize, 1); }));
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hiding.Hwnd()) && ActiveChild(client) == hiding.Hwnd(); }));
            if (row.before == Before::MaximizedBehind) {
                ASSERT_TRUE(MadeActive(frame->hwnd, other));
                ASSERT_TRUE(PumpUntil([&] { return IsZoomed(other.Hwnd()); }));
            }
            break;
        case Before::Minimized:
            ASSERT_TRUE(hiding.RunAndWait([&] { Set(hiding.Window(), Prop::Iconize, 1); }));
            // The other window takes the activation as this one goes to an icon, as with the user's minimize.
            ASSERT_TRUE(PumpUntil([&] { return IsIconic(hiding.Hwnd()) != FALSE; }));
            break;
        }

        HiddenOnItsThread hide{hiding, true};
        ASSERT_TRUE(PumpUntil([&] { return hide.returned.load(); }));
        EXPECT_EQ(hide.hidden.load(), 1);
        EXPECT_FALSE(IsWindowVisible(hiding.Hwnd())) << "shown as the hide returned";
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd(); }));
        EXPECT_TRUE(active(other));
        if (row.before != Before::Minimized) {
            EXPECT_EQ(IsZoomed(other.Hwnd()) != FALSE, row.otherHasMax)
                << "the window that took the activation is maximized only where it can be";
        }
        // Once the other window's thread has answered what the activation asked of it, and the hidden window's thread
        // too, nothing is left that could show the hidden window again.
        ASSERT_TRUE(other.RunAndWait([] {}));
        ASSERT_TRUE(hiding.RunAndWait([] {}));
        EXPECT_FALSE(IsWindowVisible(hiding.Hwnd())) << "shown again after the hide";
        EXPECT_TRUE(barFollows());

        HiddenOnItsThread unhide{hiding, false};
        ASSERT_TRUE(PumpUntil([&] { return unhide.returned.load(); }));
        EXPECT_EQ(unhide.hidden.load(), 0);
        EXPECT_TRUE(IsWindowVisible(hiding.Hwnd()));
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == hiding.Hwnd(); }));
        EXPECT_TRUE(active(hiding));
        // It comes back as it went: iconized, or among the maximized children.
        EXPECT_TRUE(PumpUntil([&] {
            return row.before == Before::Minimized ? IsIconic(hiding.Hwnd()) != FALSE
                                                   : IsZoomed(hiding.Hwnd()) != FALSE;
        }));
        EXPECT_TRUE(barFollows());
        EXPECT_EQ(log.Text(), "");
        other.Finish();
        hiding.Finish();
        EXPECT_TRUE(PumpUntil([&] { return other.Ended() && hiding.Ended(); }));
    }
}

// A window that lets the activation go hands it to the window below, which may be another thread's that answers nothing
// for now, as a thread does that waits in the program's hook for the thread lock that the letting thread holds: the
// letting thread goes on at once, and the window below comes to the top and takes the activation once its thread runs.
TEST(MdiThreads, AWindowThatLetsTheActivationGoDoesNotWaitForTheThreadOfTheWindowBelow)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread below{Window("Below", At(40, 40, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return below.Settled(); }));
    MdiThread leaving{Window("Leaving", At(120, 100, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return leaving.Settled() && GetForegroundWindow() == leaving.Hwnd(); }));
    const auto shownBelow = [](HWND window) {
        do
            window = GetWindow(window, GW_HWNDNEXT);
        while (window && !IsWindowVisible(window));
        return window;
    };
    ASSERT_EQ(shownBelow(leaving.Hwnd()), below.Hwnd());

    std::atomic<bool> letGo = false;
    EXPECT_TRUE(below.StepDoesNotWaitForIt([&] {
        letGo = leaving.RunAndWait([&] { Set(leaving.Window(), Prop::Active, 0); });
    })) << "the letting thread waited for the thread of the window below";
    EXPECT_TRUE(letGo);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == below.Hwnd(); }))
        << "the window below did not take the activation";
    EXPECT_EQ(shownBelow(below.Hwnd()), leaving.Hwnd()) << "the window below did not come to the top";
    leaving.Finish();
    below.Finish();
    EXPECT_TRUE(PumpUntil([&] { return leaving.Ended() && below.Ended(); }));
}

} // namespace
