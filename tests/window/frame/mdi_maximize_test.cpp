// The frame's record of maximized children, which no export reads, kept by every way that a program maximizes a window.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"

#include "foundation/system/system_settings.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace decl;

// A program's maximize of an MDI window that is not the active one, or that is hidden, takes the system's own way;
// the frame still counts its children as maximized, as the rules for sizing, scroll bars and activation ask. A hidden
// window stays hidden through its maximize and its restore, and its restore still ends the maximized group.
TEST(MdiMaximize, OfAWindowThatIsNotTheActiveOneOrHiddenCountsTheChildrenAsMaximized)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "not the active one");
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread maximized{Window("Maximized", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return maximized.Settled(); }));
        MdiThread active{Window("Active", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return active.Settled(); }));
        ASSERT_FALSE(ApplicationFrame::Current()->ChildrenMaximized());
        ASSERT_TRUE(maximized.RunAndWait([&] {
            if (hidden)
                Set(maximized.Window(), Prop::Hide, 1);
            Set(maximized.Window(), Prop::Maximize, 1);
        }));
        ASSERT_TRUE(IsZoomed(maximized.Hwnd()));
        EXPECT_TRUE(ApplicationFrame::Current()->ChildrenMaximized());
        EXPECT_NE(IsWindowVisible(maximized.Hwnd()) != FALSE, hidden) << "the maximize";

        ASSERT_TRUE(maximized.RunAndWait([&] { Set(maximized.Window(), Prop::Maximize, 0); }));
        EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(maximized.Hwnd()); }));
        EXPECT_TRUE(PumpUntil([&] { return !ApplicationFrame::Current()->ChildrenMaximized(); }));
        EXPECT_NE(IsWindowVisible(maximized.Hwnd()) != FALSE, hidden) << "the restore";
    }
}

// A thread of the language with two MDI windows: "First", and "Second", which it opens next and which disables First
// below it. The thread runs `whileAbove` while Second is open, and plays the steps that `afterwards` gives once Second
// has closed; both are given First.
class FirstBelowSecond {
public:
    FirstBelowSecond(std::function<void(reportscreen* below)> whileAbove,
                     std::function<std::vector<ScriptStep>(reportscreen* below)> afterwards)
        : thread{[this, whileAbove = std::move(whileAbove), afterwards = std::move(afterwards)] {
              const Opened below{Window("First", At(10, 10, 120, 70), Resize, Max), Mor$pmopen};
              first = below->hwnd;
              std::vector<ScriptStep> steps{[&] {
                  const Opened above{Window("Second", At(60, 60, 120, 70), Resize, Max), Mor$pmopen};
                  second = above->hwnd;
                  whileAbove(below.get());
              }};
              const std::vector<ScriptStep> after = afterwards(below.get());
              steps.insert(steps.end(), after.begin(), after.end());
              Play(steps);
          }}
    {
    }
    FirstBelowSecond(const FirstBelowSecond&) = delete;

    // Second is shown, and First is disabled below it.
    bool Shown() const { return second.load() && IsWindowVisible(second) && !IsWindowEnabled(first); }
    HWND First() const { return first.load(); }
    HWND Second() const { return second.load(); }
    bool Ended() const { return thread.ended.load(); }

private:
    std::atomic<HWND> first = nullptr;
    std::atomic<HWND> second = nullptr;
    LanguageThread thread;
};

// The window that a thread opened first is disabled below the one it opened next, and the system cannot give it the
// activation that its maximize gives the maximized child. Maximized all the same, it stood zoomed behind an active
// window that the client reported as not maximized, and the frame's caption named that other window. A maximize asked
// for it now fills the client without the system's maximize, so that the window, the client, the bar and the caption
// agree that no window is maximized; a restore meanwhile takes it back, and once the window is enabled and active
// again it is the maximized child.
TEST(MdiMaximize, OfADisabledWindowBelowAnotherOfItsThreadWaitsForItsActivation)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File"});
    const HWND client = systemSettings.mdiClientWindow;
    // The steps that this thread asks of the windows' thread, the steps done there, and what Maximize read after each.
    std::atomic<int> asked = 0;
    std::atomic<int> done = 0;
    std::atomic<long> maximizeReads = -1;
    const auto step = [&](int number, std::function<void()> action) {
        return std::vector<ScriptStep>{UntilTold([&asked, number] { return asked.load() >= number; }),
                                       [&done, number, action] {
                                           action();
                                           done = number;
                                       }};
    };
    const FirstBelowSecond windows{[&](reportscreen* below) {
                                       const auto maximize = [&](int on) {
                                           Set(below, Prop::Maximize, on);
                                           maximizeReads = GetNumber(below, Prop::Maximize);
                                       };
                                       std::vector<ScriptStep> steps;
                                       for (auto& part : {step(1, [&] { maximize(1); }), step(2, [&] { maximize(0); }),
                                                          step(3, [&] { maximize(1); }), step(4, [] {})})
                                           steps.insert(steps.end(), part.begin(), part.end());
                                       Play(steps);
                                   },
                                   [&](reportscreen* below) {
                                       return std::vector<ScriptStep>{
                                           UntilTold([&] { return asked.load() >= 5; }), [&maximizeReads, below] {
                                               maximizeReads = GetNumber(below, Prop::Maximize);
                                           }};
                                   }};
    ASSERT_TRUE(PumpUntil([&] { return windows.Shown(); }));
    const HWND first = windows.First();
    const HWND second = windows.Second();
    const auto clientState = [&] {
        BOOL maximized = FALSE;
        const auto active =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
        return std::pair{active, maximized != FALSE};
    };
    const auto rectOf = [&](HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rect), 2);
        return std::tuple{rect.left, rect.top, rect.right, rect.bottom};
    };
    const auto normal = rectOf(first);
    RECT area{};
    GetClientRect(client, &area);
    // The bar and caption follow what the client reports; the frame's part of a window's new size comes after it.
    std::string fault;
    const auto settled = [&] {
        return PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); });
    };

    for (const int maximizeStep : {1, 3}) {
        SCOPED_TRACE("maximize, step " + std::to_string(maximizeStep));
        asked = maximizeStep;
        ASSERT_TRUE(PumpUntil([&] { return done.load() == maximizeStep; }));
        EXPECT_EQ(maximizeReads.load(), 1);
        EXPECT_FALSE(IsZoomed(first));
        EXPECT_EQ(clientState(), std::pair(second, false));
        EXPECT_TRUE(settled()) << fault;
        RECT filled{};
        GetWindowRect(first, &filled);
        EXPECT_GE(filled.right - filled.left, area.right - area.left);
        EXPECT_GE(filled.bottom - filled.top, area.bottom - area.top);
        if (maximizeStep == 1) {
            asked = 2;
            ASSERT_TRUE(PumpUntil([&] { return done.load() == 2; }));
            EXPECT_EQ(maximizeReads.load(), 0);
            EXPECT_EQ(rectOf(first), normal);
        }
    }

    asked = 4;
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(first) && clientState().first == first; }));
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(first) && clientState() == std::pair(first, true); }));
    EXPECT_TRUE(settled()) << fault;
    // An activation that the frame's thread carried out notes it there, among the frame's messages.
    EXPECT_TRUE(PumpUntil([] { return ApplicationFrame::Current()->ChildrenMaximized(); }));
    asked = 5;
    ASSERT_TRUE(PumpUntil([&] { return windows.Ended(); }));
    EXPECT_EQ(maximizeReads.load(), 1);
}

// The same window, enabled while the one above it stays open, and activated by the frame's thread, which sends it the
// activation without holding the MDI lock: the frame learns on its own thread that the window is now the maximized
// child.
TEST(MdiMaximize, OfADisabledWindowThatTheFrameActivatesCountsTheChildrenAsMaximized)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                       Mor$paopen};
    Play({});
    std::atomic<bool> maximizeAsked = false;
    std::atomic<bool> maximized = false;
    std::atomic<bool> finish = false;
    std::atomic<bool> innerDone = false;
    const FirstBelowSecond windows{
        [&](reportscreen* below) {
            Play({UntilTold([&] { return maximizeAsked.load(); }),
                  [&] {
                      Set(below, Prop::Maximize, 1);
                      maximized = true;
                  },
                  UntilTold([&] { return finish.load(); })});
            innerDone = true;
        },
        [&](reportscreen*) { return std::vector<ScriptStep>{UntilTold([&] { return innerDone.load(); })}; }};
    ASSERT_TRUE(PumpUntil([&] { return windows.Shown(); }));
    const HWND first = windows.First();
    const HWND second = windows.Second();
    maximizeAsked = true;
    ASSERT_TRUE(PumpUntil([&] { return maximized.load(); }));
    ASSERT_FALSE(IsZoomed(first));
    ASSERT_FALSE(ApplicationFrame::Current()->ChildrenMaximized());

    // As the system's MDI code may, the frame's thread sends the window its activation, holding no MDI lock.
    EnableWindow(first, TRUE);
    SendMessageA(first, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), reinterpret_cast<LPARAM>(first));
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(first); }));
    EXPECT_TRUE(PumpUntil([] { return ApplicationFrame::Current()->ChildrenMaximized(); }));
    finish = true;
    ASSERT_TRUE(PumpUntil([&] { return windows.Ended(); }));
}

LRESULT CALLBACK PlainChildProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The whole client lies inside the window, as inside a maximized one.
bool FillsTheClient(HWND window)
{
    RECT area;
    GetClientRect(Wsl$GetHClient(), &area);
    const RECT rect = InClient(window);
    return rect.left <= 0 && rect.top <= 0 && rect.right >= area.right && rect.bottom >= area.bottom;
}

// While another thread destroys a window, the frame cannot list a child that the program made with a class of its own
// among those that it maximizes and restores, and leaves it for then. Once no thread destroys a window, the plain child
// fills the client behind the maximized window, and after the restore it is back at its place, with nothing kept for
// it any more. Left out for good, it stayed at its place behind the maximized window, and filled the client after the
// restore, its rectangle still kept.
TEST(MdiMaximize, OfTheLibrarysWindowWhileAnotherThreadDestroysAWindowBringsAPlainChildAlongOnceItIsDone)
{
    const PlainChildClass plainClass{"PlainChildInTurn", PlainChildProcedure};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = Wsl$GetHClient();
    MdiThread library{Window("Library", At(0, 0, 60, 40), Resize, Max)};
    ASSERT_TRUE(PumpUntil([&] { return library.Settled(); }));
    const HWND plain = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 30, 40, 150, 100,
                                        client, GetModuleHandleA(nullptr), 0);
    ASSERT_TRUE(plain);
    const RECT place = InClient(plain);
    ASSERT_TRUE(MadeActive(frame->hwnd, library));

    // The plain child stays as it is while the turn is held.
    const auto inTurnOfAnother = [&](UINT message) {
        const TurnHeldElsewhere turn;
        ASSERT_TRUE(turn.Taken());
        const RECT before = InClient(plain);
        SendMessageA(client, message, reinterpret_cast<WPARAM>(library.Hwnd()), 0);
        const RECT after = InClient(plain);
        EXPECT_TRUE(EqualRect(&before, &after)) << "listed while another thread held the turn";
    };
    inTurnOfAnother(WM_MDIMAXIMIZE);
    ASSERT_TRUE(IsZoomed(library.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(plain) && FillsTheClient(plain); })) << "behind the maximized child";
    inTurnOfAnother(WM_MDIRESTORE);
    ASSERT_FALSE(IsZoomed(library.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] {
        const RECT now = InClient(plain);
        return EqualRect(&now, &place) != FALSE;
    })) << "restored with the library's child";
    EXPECT_FALSE(HasKeptPlacement(plain));

    DestroyWindow(plain);
    library.Finish();
    ASSERT_TRUE(PumpUntil([&] { return library.Ended(); }));
}

} // namespace
