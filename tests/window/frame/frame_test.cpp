#include "window/frame/frame_support.h"

#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"

#include <morvane/diagnostics.h>
#include <morvane/open_close.h>
#include <morvane/system.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using namespace decl;

TEST(ApplicationFrame, OpensWithAnMdiClientAndRefusesASecondOne)
{
    const Opened frame{Application("Orders", At(0, 0, 400, 300)), Mor$paopen};
    const HWND hwnd = frame->hwnd;
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(frame->IsFrame());
    const HWND client = MdiClientOf(hwnd);
    ASSERT_TRUE(client);
    EXPECT_EQ(ScreenOf(frame).clientHwnd, client);
    EXPECT_EQ(Only(PlayFromStart(), {Event::OpenWindow}), (Events{{Event::OpenWindow}}));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindowVisible(client));

    const Description second{Application("Second")};
    reportscreen* other = second.Declare(Mor$paopen);
    EXPECT_EQ(ReportedRuntimeError([&] { Mor$OPENwindow(other); }).number, 526);
    Mor$freewindow(other);
}

TEST(ApplicationFrame, AfterTheFrameClosesAnotherOpens)
{
    for (int round = 0; round < 2; ++round) {
        {
            const Opened frame{Application("Round", At(0, 0, 300, 200)), Mor$paopen};
            EXPECT_TRUE(MdiClientOf(frame->hwnd));
            EXPECT_EQ(std::pair(Wsl$GetHFrame(), Wsl$GetHClient()), std::pair(frame->hwnd, MdiClientOf(frame->hwnd)));
            Play({});
        }
        EXPECT_EQ(std::pair(Wsl$GetHFrame(), Wsl$GetHClient()), std::pair(HWND{}, HWND{}));
    }
}

// Makes Windows refuse the first destruction of one window of the thread, as it does when it gives up part-way.
class RefusedDestruction {
public:
    explicit RefusedDestruction(HWND window) { refused = window, done = false; }
    ~RefusedDestruction() { UnhookWindowsHookEx(hook); }
    bool Done() const { return done; }

private:
    static LRESULT CALLBACK Decide(int code, WPARAM window, LPARAM)
    {
        return code == HCBT_DESTROYWND && reinterpret_cast<HWND>(window) == refused && !std::exchange(done, true);
    }

    static inline HWND refused;
    static inline bool done;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, Decide, nullptr, GetCurrentThreadId());
};

TEST(ApplicationFrame, AWindowThatTheSystemFailsToDestroyIsReported)
{
    CaughtDiagnostics log{"destroy_failure.log"};
    const struct {
        const char* what;
        Node structure;
        DeclaringBuiltIn builtIn;
    } cases[] = {
        {"the frame", Application("Orders", At(0, 0, 300, 200)), Mor$paopen},
        {"a plain window", Window("Customers", At(0, 0, 200, 100)), Mor$pwopen},
    };
    for (const auto& [what, structure, builtIn] : cases) {
        const Description description{structure};
        reportscreen* window = description.Declare(builtIn);
        Mor$OPENwindow(window);
        Play({});
        const HWND hwnd = window->hwnd;
        {
            const RefusedDestruction refusing{hwnd};
            Mor$CLOSEwindow(window);
            EXPECT_TRUE(refusing.Done()) << what;
        }
        Mor$freewindow(window);
        const std::string written = log.SoFar();
        char expected[64];
        wsprintfA(expected, "Error: window %p stays", static_cast<void*>(hwnd));
        EXPECT_NE(written.find(expected), std::string::npos) << what << ": " << written;
        DestroyWindow(hwnd);
    }
}

TEST(MdiWindow, NeedsAnApplicationAndAThreadOfItsOwn)
{
    const Description child{Window("Child", At(0, 0, 100, 60))};
    reportscreen* orphan = child.Declare(Mor$pmopen);
    const RuntimeErrorReport withoutFrame = ReportedRuntimeError([&] { Mor$OPENwindow(orphan); });
    EXPECT_EQ(withoutFrame.number, 530);
    EXPECT_NE(withoutFrame.text.find("No APPLICATION active"), std::string::npos);

    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const RuntimeErrorReport onFrameThread = ReportedRuntimeError([&] { Mor$OPENwindow(orphan); });
    EXPECT_EQ(onFrameThread.number, 532);
    EXPECT_NE(onFrameThread.text.find("APPLICATION's thread"), std::string::npos);
    Mor$freewindow(orphan);

    MdiThread worker{Window("Child", At(10, 10, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return worker.Opened(); }));
    EXPECT_EQ(worker.OpenError(), 0);
    const HWND hwnd = worker.Hwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetParent(hwnd), MdiClientOf(frame->hwnd));
    EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd); }));
    worker.Finish();
    EXPECT_TRUE(PumpUntil([&] { return worker.Ended(); }));
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace

namespace {

// Makes Windows refuse the client windows that the thread creates.
LRESULT CALLBACK RefuseClients(int code, WPARAM window, LPARAM)
{
    char name[32]{};
    GetClassNameA(reinterpret_cast<HWND>(window), name, sizeof name);
    return code == HCBT_CREATEWND && std::string_view{name} == "MorChildClient";
}

TEST(MdiWindow, WithoutItsClientWindowTheOpenFails)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    HHOOK hook = nullptr;
    {
        MdiThread refused{Window("Refused", At(0, 0, 100, 60)),
                          [&] { hook = SetWindowsHookExA(WH_CBT, RefuseClients, nullptr, GetCurrentThreadId()); }};
        ASSERT_TRUE(PumpUntil([&] { return refused.Opened(); }));
        EXPECT_EQ(refused.OpenError(), 533);
        EXPECT_EQ(GetWindow(ScreenOf(frame).clientHwnd, GW_CHILD), nullptr) << "no child is left behind";
    }
    UnhookWindowsHookEx(hook);
}

TEST(MdiWindow, TheFrameShowsScrollBarsWhileAChildLiesOutsideTheClient)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = ScreenOf(frame).clientHwnd;
    MdiThread child{Window("Moving", At(0, 0, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const auto bars = [&] { return GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    EXPECT_TRUE(PumpUntil([&] { return bars() == 0; }));

    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(child.Hwnd(), nullptr, area.right - 30, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return bars() == WS_HSCROLL; })) << "only the horizontal one";
    SetWindowPos(child.Hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return bars() == 0; }));

    // A child that reaches below the client but ends at its right edge needs the vertical bar only, even though
    // that bar then covers the child's right side.
    RECT place;
    GetWindowRect(child.Hwnd(), &place);
    SetWindowPos(child.Hwnd(), nullptr, area.right - (place.right - place.left), area.bottom - 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return bars() == WS_VSCROLL; })) << "both bars";
}

// Both bars go when the frame asks for neither or the children are maximized, whoever showed them. The system's own
// MDI code works out bars too, when it posts itself a message for that and when a scroll ends; the test keeps both
// from it, standing in for a system that leaves the bars alone, and sets their styles as such a system would. And a
// bar that went with a maximize comes back once the restored child lies outside again.
WNDPROC clientProcedure = nullptr;

LRESULT CALLBACK WithoutTheSystemsBars(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    constexpr UINT systemsScrollCalculation = 0x003F;
    const bool scrollEnds = (message == WM_HSCROLL || message == WM_VSCROLL) && LOWORD(wParam) == SB_ENDSCROLL;
    if (message == systemsScrollCalculation || scrollEnds)
        return 0;
    return CallWindowProcA(clientProcedure, window, message, wParam, lParam);
}

void DropTheSystemsBars(HWND client)
{
    clientProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WithoutTheSystemsBars)));
}

TEST(MdiWindow, TheFrameHidesBothScrollBarsWithMaximizedChildrenOrWithoutScrollFlags)
{
    const auto bars = [](HWND client) { return GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    const auto leaveBars = [](HWND client) {
        SetWindowLongA(client, GWL_STYLE, GetWindowLongA(client, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
    };
    const auto recompute = [](HWND client) {
        RECT area;
        GetClientRect(client, &area);
        SendMessageA(client, WM_SIZE, SIZE_RESTORED, MAKELPARAM(area.right, area.bottom));
    };
    {
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        const HWND client = ScreenOf(frame).clientHwnd;
        DropTheSystemsBars(client);
        MdiThread child{Window("Plain", At(0, 0, 100, 60))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        leaveBars(client);
        recompute(client);
        EXPECT_TRUE(PumpUntil([&] { return bars(client) == 0; })) << "no scroll flags";
    }

    const Opened frame{Application("Frame", At(0, 0, 400, 300), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = ScreenOf(frame).clientHwnd;
    DropTheSystemsBars(client);
    MdiThread child{Window("Outside", At(0, 0, 100, 60), Resize, Max)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(child.Hwnd(), nullptr, area.right - 30, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return bars(client) == WS_HSCROLL; }));

    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()) != 0; }));
    leaveBars(client);
    recompute(client);
    EXPECT_TRUE(PumpUntil([&] { return bars(client) == 0; })) << "children maximized";

    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(child.Hwnd()); }));
    SetWindowPos(child.Hwnd(), nullptr, area.right - 40, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return bars(client) == WS_HSCROLL; })) << "restored and moved outside again";
}

// A double click on an MDI window's system-menu icon closes the window. Where the system menu's loop takes the second
// press as a plain one, the window's mouse hook turns it into the double click; where the system makes the double
// click itself, as here, the hook sees no such press and leaves it to the system.
TEST(MdiWindow, ADoubleClickOnTheSystemMenuIconClosesTheWindow)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    MdiThread child{Window("Closing", At(20, 20, 150, 80), System)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    RECT outer;
    GetWindowRect(child.Hwnd(), &outer);
    const POINT icon{outer.left + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSMICON) / 2,
                     outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessageA(child.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(icon.x, icon.y)), HTSYSMENU);
    Play({[&] { user::DoubleClick(icon); }});
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The library's double-click time in the test below: long enough that no arming of a window ends by its timer while the
// test acts, so that only the hook's own rules decide.
UINT WINAPI LongDoubleClickTime()
{
    return hangBound;
}

// Counts the presses on the non-client area and the double clicks of the left button that reach a window, which its
// thread dispatches to it.
class LeftButtonWatch : public StaticWatch<LeftButtonWatch> {
public:
    // On the window's thread.
    static void Watch(HWND window)
    {
        nonClientPresses = doubleClicks = 0;
        StaticWatch::Watch(window);
    }

    static inline std::atomic<int> nonClientPresses = 0;
    static inline std::atomic<int> doubleClicks = 0;

private:
    friend StaticWatch;
    static LRESULT Watched(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_NCLBUTTONDOWN)
            ++nonClientPresses;
        else if (id == WM_LBUTTONDBLCLK)
            ++doubleClicks;
        return Previous(window, id, wParam, lParam);
    }
};

// What the window answers to a press on its system-menu icon, which arms the double click there.
void PressOnTheIcon(HWND window)
{
    SendMessageA(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetAncestor(window, GA_ROOT)),
                 MAKELPARAM(HTSYSMENU, WM_LBUTTONDOWN));
}

bool InMenuLoop(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && (info.flags & GUI_INMENUMODE);
}

// Two windows of one thread armed for the double click on their icons, one after the other; the one armed last is
// closed. Then a click on the first one's icon opens its system menu, and a second one there, which the system does not
// take for a double click, reaches the menu's loop as a plain press: the first window's hook takes it for the window's
// double click and posts the window that in its place. (What the loop makes of it, the window's close, is the
// system's.) The hook once acted only for the window armed last, and once that had closed, read what was left of it:
// the press went on to the menu's loop as a plain one, and no double click came.
TEST(MdiWindow, TheDoubleClickOnTheIconOfAWindowIsItsOwnWhenAnotherOfItsThreadArmedAfterItHasClosed)
{
    const LibraryImportDiversion longArming{"user32.dll", "GetDoubleClickTime",
                                            reinterpret_cast<void*>(&LongDoubleClickTime)};
    ASSERT_TRUE(longArming.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    std::atomic<HWND> first = nullptr;
    std::atomic<bool> finish = false;
    const LanguageThread thread{[&] {
        const Opened below{Window("First", At(10, 10, 150, 80), System), Mor$pmopen};
        Play({[&] {
                  LeftButtonWatch::Watch(below->hwnd);
                  PressOnTheIcon(below->hwnd);
                  const Opened above{Window("Second", At(60, 60, 150, 80), System), Mor$pmopen};
                  PressOnTheIcon(above->hwnd);
              },
              [&] { first = below->hwnd; }, UntilTold([&] { return finish.load(); }), [] { EndMenu(); }});
    }};
    ASSERT_TRUE(PumpUntil([&] { return (first.load() && IsWindowEnabled(first)) || thread.ended.load(); }));
    ASSERT_FALSE(thread.ended.load());
    RECT outer;
    GetWindowRect(first, &outer);
    const POINT icon{outer.left + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSMICON) / 2,
                     outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessageA(first, WM_NCHITTEST, 0, MAKELPARAM(icon.x, icon.y)), HTSYSMENU);

    user::Click(icon);
    EXPECT_TRUE(PumpUntil([&] { return InMenuLoop(first); })) << "the system menu did not open";
    user::Click(icon);
    EXPECT_TRUE(PumpUntil([] { return LeftButtonWatch::doubleClicks > 0; }));
    EXPECT_EQ(LeftButtonWatch::doubleClicks.load(), 1);
    EXPECT_EQ(LeftButtonWatch::nonClientPresses.load(), 1);
    finish = true;
    EXPECT_TRUE(PumpUntil([&] { return thread.ended.load(); }));
}

// The maximize command of an MDI window answers what the system's handling of the command answers, 0, as for any other
// window: on the active window, which the client maximizes, and on one that is not, which the system maximizes itself.
TEST(MdiWindow, TheMaximizeCommandAnswersAsTheSystemDoes)
{
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "the active window" : "a window that is not the active one");
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread back{Window("Back", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return back.Settled(); }));
        MdiThread front{Window("Front", At(20, 20, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return front.Settled(); }));
        MdiThread& maximized = active ? front : back;
        std::atomic<LRESULT> answer = -1;
        ASSERT_TRUE(
            maximized.RunAndWait([&] { answer = SendMessageA(maximized.Hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0); }));
        EXPECT_TRUE(IsZoomed(maximized.Hwnd()));
        EXPECT_EQ(answer.load(), 0);
    }
}

// The user's restore of an iconized MDI window, by the system menu's command or by a double click on its icon, brings
// it back to where it stood before the minimize, and its program hears EVENT:Restore and EVENT:Restored. Beside a
// maximized sibling it comes back maximized in the sibling's place, as the client's restore of an iconized child does
// while its children are maximized, and as when the program sets the window's iconized state off.
TEST(MdiWindow, TheUsersRestoreOfAnIconizedWindowBringsItBackToItsNormalPlace)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread sibling{Window("Sibling", At(0, 0, 150, 80), Resize, Max)};
    MdiThread child{Window("Iconized", At(40, 40, 150, 80), System, Resize, Max, Imm)};
    ASSERT_TRUE(PumpUntil([&] { return sibling.Settled() && child.Settled(); }));
    const HWND window = child.Hwnd();
    RECT normal;
    GetWindowRect(window, &normal);
    const auto icon = [window] {
        RECT outer;
        GetWindowRect(window, &outer);
        return POINT{outer.left + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSMICON) / 2,
                     outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    };
    struct Way {
        const char* what;
        bool siblingMaximized;
        std::function<void()> restore;
    };
    const Way ways[] = {
        {"the system menu's command", false, [&] { PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"a double click on its icon", false, [&] { Play({[&] { user::DoubleClick(icon()); }}); }},
        {"the system menu's command beside a maximized sibling", true,
         [&] { PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.siblingMaximized) {
            ASSERT_TRUE(MadeActive(frame->hwnd, sibling));
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(sibling.Hwnd()), 0);
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(sibling.Hwnd()) != FALSE; }));
        }
        ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Iconize, 1); }));
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(window) != FALSE; }));
        ASSERT_TRUE(child.RunAndWait([] {}));
        const std::size_t before = child.Heard().size();
        way.restore();
        ASSERT_TRUE(PumpUntil([&] { return !IsIconic(window); })) << "the window stayed iconized";
        const auto heard = [&](EventCode code) {
            const Events events = child.Heard();
            return std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), SeenEvent{code}) !=
                   events.end();
        };
        EXPECT_TRUE(PumpUntil([&] { return heard(Event::Restore); })) << "no EVENT:Restore";
        EXPECT_TRUE(PumpUntil([&] { return heard(Event::Restored); })) << "no EVENT:Restored";
        if (!way.siblingMaximized) {
            RECT now;
            GetWindowRect(window, &now);
            EXPECT_TRUE(EqualRect(&now, &normal))
                << now.left << "," << now.top << " " << now.right - now.left << "x" << now.bottom - now.top;
            EXPECT_FALSE(IsZoomed(window));
            continue;
        }
        // The window comes back as the maximized group's active child, and the sibling leaves the group as a
        // maximized child does that loses the activation.
        EXPECT_TRUE(PumpUntil([&] {
            return IsZoomed(window) && !IsZoomed(sibling.Hwnd()) && ActiveChild(client) == window;
        })) << "zoomed "
            << IsZoomed(window) << ", sibling zoomed " << IsZoomed(sibling.Hwnd());
        SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(window); }));
    }
    sibling.Finish();
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return sibling.Ended() && child.Ended(); }));
}

// The wheel moves the children as the client's scroll bar would: a notch towards the user brings the lower ones into
// view by a line, and a notch the other way brings back the one that went out at the top.
TEST(MdiWindow, TheWheelOverTheClientScrollsTheChildren)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = ScreenOf(frame).clientHwnd;
    MdiThread upper{Window("Upper", At(0, 0, 100, 60))};
    MdiThread lower{Window("Lower", At(0, 0, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return upper.Settled() && lower.Settled(); }));
    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(upper.Hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(lower.Hwnd(), nullptr, 10, area.bottom + 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return (GetWindowLongA(client, GWL_STYLE) & WS_VSCROLL) != 0; }));
    GetClientRect(client, &area);
    const auto top = [&](const MdiThread& child) {
        RECT place;
        GetWindowRect(child.Hwnd(), &place);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
        return static_cast<int>(place.top);
    };
    const int upperStart = top(upper);
    const int lowerStart = top(lower);
    const POINT empty = user::PointIn(client, area.right - 20, area.bottom / 2);

    user::Wheel(empty, -1);
    ASSERT_TRUE(PumpUntil([&] { return top(lower) < lowerStart; })) << "nothing scrolled";
    const int moved = lowerStart - top(lower);
    EXPECT_LT(moved, area.bottom / 4) << "by a line, not a page";
    EXPECT_EQ(top(upper), upperStart - moved) << "the children move together";

    user::Wheel(empty, 1);
    EXPECT_TRUE(PumpUntil([&] { return top(upper) == upperStart && top(lower) == lowerStart; }))
        << top(upper) << " and " << top(lower) << " after going back";
}

} // namespace
