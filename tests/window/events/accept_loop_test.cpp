#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/protected_call.h"
#include "support/window/window_script.h"

#include <morvane/accept.h>
#include <morvane/errors.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

constexpr EventCode first = Event::Base + 0x400;
constexpr EventCode second = Event::Base + 0x401;

// A body that notes each event and answers what the table has for it.
AcceptBody Noting(Events& seen, std::map<EventCode, int> answers)
{
    return [&seen, answers] {
        seen.push_back({CurrentEventCode()});
        const auto answer = answers.find(CurrentEventCode());
        return answer == answers.end() ? 0 : answer->second;
    };
}

TEST(AcceptLoop, WhileTheSwitchIsSetADebuggerFindsTheEventInTheSnapshot)
{
    InstallProbeFactory();
    const Opened window{Window("T", Probe(Feq(1), Label("?Amount")), Probe(Feq(26)))};
    Wsl$EventSnapshotSwitch = 1;
    PostEvent(Event::Accepted, 1);
    PostEvent(first);
    EventSnapshotBlock block{};
    std::string unnamedEvent;
    int errorCode = 0;
    Play({}, [&] {
        if (CurrentEventCode() == Event::Accepted) {
            block = Wsl$EventSnapshot;
            errorCode = Mor$ERRORCODE();
        }
        if (CurrentEventCode() == first)
            unnamedEvent = Wsl$EventSnapshot.event;
        return 0;
    });
    Wsl$EventSnapshotSwitch = 0;

    EXPECT_STREQ(block.event, "EVENT:Accepted (1 (01H))");
    EXPECT_EQ(unnamedEvent, "1024 (0400H)");
    EXPECT_STREQ(block.accepted, "?Amount (1 (01H))");
    EXPECT_STREQ(block.field, "?Amount (1 (01H))");
    EXPECT_STREQ(block.firstField, "?Amount (1 (01H))");
    EXPECT_STREQ(block.lastField, "26 (01AH)");
    EXPECT_EQ(block.errorCode, errorCode);
    EXPECT_EQ(block.thread, Mor$THREAD());

    const std::string lastTaken = Wsl$EventSnapshot.event;
    PostEvent(second);
    Play({});
    EXPECT_EQ(Wsl$EventSnapshot.event, lastTaken) << "taken only while the switch is set";
}

TEST(AcceptLoop, NeedsAWindow)
{
    EXPECT_EQ(ReportedRuntimeError([] { Accept([] { return 0; }); }).number, 537);
    EXPECT_EQ(Wsl$DoEvent(first, 0), -1);
    Mor$EndEventLoops(0);
}

TEST(AcceptLoop, BreakEndsTheLoopAndLeavesTheRestForTheNext)
{
    const Opened window{Window("T")};
    PostEvent(first);
    PostEvent(second);
    Events seen;
    EXPECT_TRUE(AcceptNested(Noting(seen, {{first, Delivery::Break}}), {}));
    EXPECT_EQ(seen, (Events{{Event::OpenWindow}, {first}}));
    EXPECT_EQ(Mor$EVENT(), 0);
    EXPECT_EQ(PlayFromStart(), (Events{{second}}));
}

TEST(AcceptLoop, ReturnLeavesNestedLoopsAndEverythingWorksAfterwards)
{
    const Opened window{Window("T")};
    Events outer, inner;
    PostEvent(first);
    EXPECT_TRUE(AcceptNested(Noting(outer, {{Event::OpenWindow, EnterInnerLoop}}),
                             Noting(inner, {{first, ReturnFromProcedure}})));
    EXPECT_EQ(outer, (Events{{Event::OpenWindow}}));
    EXPECT_EQ(inner, (Events{{Event::NestedLoop}, {first}}));

    EXPECT_EQ(RaisedLong([] { RaiseLong(7); }), 7);
    PostEvent(second);
    EXPECT_EQ(PlayFromStart(), (Events{{second}}));
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(window->hwnd, nullptr);
}

TEST(AcceptLoop, ReturnKeepsTheOuterLoopsThatItIsAskedToAndThoseOfItsCaller)
{
    const Opened window{Window("T")};
    PostEvent(first);
    Events outer, inner;
    EXPECT_TRUE(AcceptNested(Noting(outer, {{Event::OpenWindow, EnterInnerLoop}, {first, Delivery::Break}}),
                             Noting(inner, {{Event::NestedLoop, ReturnFromProcedure}}), 1));
    EXPECT_EQ(outer, (Events{{Event::OpenWindow}, {first}}));

    const Events seen = Play({[] { PostEvent(first); }, [] { PostEvent(second); }}, [] {
        if (CurrentEventCode() == first)
            Accept([] { return ReturnFromProcedure; });
        return 0;
    });
    EXPECT_EQ(seen, (Events{{first}, {second}}));
}

TEST(AcceptLoop, ReturnWorksFromAnEventThatAWindowProcedureDelivers)
{
    const Opened window{Window("T", Imm, Max)};
    PostMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(AcceptNested([] { return CurrentEventCode() == Event::Maximize ? ReturnFromProcedure : 0; }, {}));

    // This one is delivered several callbacks deep.
    Play({});
    PostMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(AcceptNested([] { return CurrentEventCode() == Event::Sized ? ReturnFromProcedure : 0; }, {}));
    EXPECT_EQ(Only(Play({[] { PostEvent(first); }}), {first}), (Events{{first}}));
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(window->hwnd, nullptr);
}

TEST(AcceptLoop, AnExceptionEndsTheLoopsThatItPassesThrough)
{
    const Opened window{Window("T")};
    EXPECT_EQ(RaisedLong([] { AcceptNested([] { return EnterInnerLoop; }, [] { return RaiseLong(9), 0; }); }), 9);
    PostEvent(first);
    EXPECT_EQ(PlayFromStart(), (Events{{first}}));
}

TEST(AcceptLoop, ACloseEventEndsNestedLoopsUnlessItIsCycled)
{
    const Opened window{Window("T")};
    PostEvent(Event::CloseWindow);
    Events outer, inner;
    EXPECT_TRUE(AcceptNested(Noting(outer, {{Event::OpenWindow, EnterInnerLoop}}), Noting(inner, {})));
    EXPECT_EQ(inner, (Events{{Event::NestedLoop}, {Event::CloseWindow}}));
    EXPECT_TRUE(IsWindow(window->hwnd));

    const auto close = [&] { SendMessageA(window->hwnd, WM_CLOSE, 0, 0); };
    const auto quit = [] { PostQuitMessage(0); };
    EXPECT_EQ(Play({close, quit, [] { PostEvent(first); }}, [] { return Delivery::Taken; }),
              (Events{{Event::CloseWindow}, {first}}));
    EXPECT_EQ(Play({[] { user::Press(VK_ESCAPE); }, [] { PostEvent(first); }}), (Events{{Event::CloseWindow}}));
}

// A drag's drop reaches its target when the body's event is ended, however the body's level ends: when the body
// returns, when it leaves its procedure, and when a close ends a nested loop and takes over as the outer level's event.
TEST(AcceptLoop, TheDropFollowsWhereverTheLevelThatHeldTheDragEnds)
{
    const Opened window{Window("T", Pixels, At(20, 20, 300, 120), Probe(Feq(1), At(10, 10, 80, 30)),
                               Probe(Feq(2), At(150, 10, 80, 30), DropId("orders")))};
    ProbeOf(window, 1).dragIds.SetId(-1, "~ORDERS");
    Events inner;
    const auto closeNested = [&] {
        PostEvent(Event::CloseWindow);
        Accept(Noting(inner, {}));
        EXPECT_EQ(Only(inner, {Event::NestedLoop, Event::CloseWindow}),
                  (Events{{Event::NestedLoop}, {Event::CloseWindow}}));
        EXPECT_EQ(CurrentEventCode(), Event::CloseWindow);
        return +Delivery::NotTaken;
    };
    const struct {
        const char* name;
        std::function<int()> atDrag;
    } cases[] = {
        {"returning", [] { return +Delivery::NotTaken; }},
        {"leaving the procedure", [] { return ReturnFromProcedure; }},
        {"closed by a nested loop", closeNested},
    };
    const POINT from = user::CentreOf(HwndOf(window, 1));
    const POINT over = user::CentreOf(HwndOf(window, 2));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        bool dragged = false, dropped = false;
        const auto body = [&] {
            dropped |= CurrentEventCode() == Event::Drop;
            return CurrentEventCode() == Event::Drag && !std::exchange(dragged, true) ? row.atDrag()
                                                                                      : +Delivery::NotTaken;
        };
        std::vector<ScriptStep> drag{[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }};
        for (int step = 1; step <= 8; ++step)
            drag.push_back([=] { user::MoveTo({from.x + (over.x - from.x) * step / 8, from.y}); });
        drag.insert(drag.end(), {[] { user::ButtonUp(); }, Until([&] { return dragged; })});
        Play(drag, body);
        ASSERT_TRUE(dragged);
        Play({Until([&] { return dropped; })}, body);
        EXPECT_TRUE(dropped);
    }
}

TEST(AcceptLoop, CloseInsideTheBodyWaitsForTheEndOfThePass)
{
    const Opened window{Window("T")};
    const HWND hwnd = window->hwnd;
    Accept([&] {
        Mor$CLOSEwindow(window.get());
        EXPECT_TRUE(IsWindow(hwnd));
        return 0;
    });
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(WindowStatus(window.get()), WindowCondition::NotOpen);
}

TEST(AcceptLoop, TheBodyMayFreeItsOwnWindow)
{
    const Description description{Window("T")};
    for (const int answer : {+Delivery::NotTaken, ReturnFromProcedure}) {
        reportscreen* window = description.Declare();
        Mor$OPENwindow(window);
        const HWND hwnd = window->hwnd;
        const auto body = [&] {
            Mor$freewindow(window);
            EXPECT_FALSE(IsWindow(hwnd));
            return answer;
        };
        EXPECT_TRUE(AcceptNested(body, {}));
    }
}

TEST(AcceptLoop, DoEventRunsTheBodyAgainWithTheCallersErrorState)
{
    const Opened window{Window("T")};
    Events seen;
    Accept([&] {
        seen.push_back({CurrentEventCode(), Mor$ERRORCODE()});
        if (CurrentEventCode() != Event::OpenWindow)
            return 0;
        Mor$seterror(35);
        EXPECT_EQ(Wsl$DoEvent(Event::BuildKey, 1), 0);
        EXPECT_EQ(Mor$ERRORCODE(), 35);
        EXPECT_EQ(CurrentEventCode(), Event::OpenWindow);
        return +Delivery::Break;
    });
    EXPECT_EQ(seen, (Events{{Event::OpenWindow}, {Event::NestedLoop}, {Event::BuildKey, 35}}));
}

TEST(AcceptLoop, TheThreadLockIsHeldOnlyWhileTheProgramRuns)
{
    static int locks;
    locks = 1;
    const Opened window{Window("T")};
    systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { ++locks; }));
    systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { --locks; }));
    std::vector<int> held;
    Play({[&] { held.push_back(locks); }}, [&] { return held.push_back(locks), 0; });
    held.push_back(locks);
    PostEvent(first);
    Accept([] { return ReturnFromProcedure; });
    held.push_back(locks);
    systemSettings.SetHook(Hook::LockThread, nullptr);
    systemSettings.SetHook(Hook::UnlockThread, nullptr);
    EXPECT_EQ(held, (std::vector{1, 0, 1, 1}));
}

TEST(AcceptLoop, TheMessageHookMayConsumeMessages)
{
    const Opened window{Window("T")};
    SetASLMessageHook([](MSG* message) { return int{message->message == WM_CLOSE}; });
    EXPECT_EQ(Play({[&] { PostMessageA(window->hwnd, WM_CLOSE, 0, 0); }}), Events{});
    SetASLMessageHook(nullptr);
}

} // namespace
