/*
 * Registers callbacks that see an event before the loop's body and checks their order, how they
 * hide an event and how they are removed. Each Handler appends its name and the event's offset
 * from wanted to the shared string, and the body adds its own entry. Deliver clears the string,
 * posts both events and returns the trace, which therefore reads in call order.
 */
#include "support/window/window_script.h"

#include <morvane/accept.h>
#include <morvane/errors.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

// Counted from zero, not from Event::Base, as the built-ins expect.
constexpr int wanted = 0x400;
constexpr int other = 0x401;

std::string calls;

struct Handler {
    static std::uint8_t Call(void* self)
    {
        const auto& handler = *static_cast<Handler*>(self);
        calls += handler.name + std::to_string(Mor$EVENT() - wanted) + " ";
        if (handler.action)
            handler.action();
        return handler.answer;
    }

    void Register(int event) { Mor$REGISTEREVENT(event, Call, this, nullptr, true, 0); }
    void Unregister(int event) { Mor$UNREGISTEREVENT(event, Call, this, false, true, 0, nullptr); }

    std::string name;
    std::uint8_t answer = 0;
    std::function<void()> action{};
};

class Handlers : public testing::Test {
protected:
    // The window member is open before this body runs. Playing the loop once takes the opening
    // events out of the way, so they do not show up in the first trace.
    Handlers() { Play({}); }

    // Who sees the two events, in order.
    static std::string Deliver()
    {
        calls.clear();
        Mor$POST(wanted, 0, 0);
        Mor$POST(other, 0, 0);
        Play({}, [] { return calls += "body" + std::to_string(Mor$EVENT() - wanted) + " ", 0; });
        return calls;
    }

    const Opened window{Window("T")};
};

TEST_F(Handlers, RunLatestFirstAndMayHideTheEvent)
{
    Handler early{"early"}, late{"late"};
    early.Register(wanted);
    late.Register(wanted);
    EXPECT_EQ(Deliver(), "late0 early0 body0 body1 ");
    // With any of these answers the event stops at late: neither early nor the body sees wanted,
    // while other still reaches the body.
    for (const int answer : {1, 3, 5}) {
        late.answer = answer;
        EXPECT_EQ(Deliver(), "late0 body1 ") << answer;
    }
    late.Unregister(wanted);
    EXPECT_EQ(Deliver(), "early0 body0 body1 ");
}

TEST_F(Handlers, MinusOneSeesEveryEvent)
{
    Handler all{"all"};
    all.Register(-1);
    EXPECT_TRUE(Deliver().starts_with("all0 body0 all1 body1 "));
    // A registration for -1 is not removed by naming a single event, so the handler still runs.
    all.Unregister(wanted);
    EXPECT_TRUE(Deliver().starts_with("all0"));
    all.Unregister(-1);
    EXPECT_EQ(Deliver(), "body0 body1 ");
}

TEST_F(Handlers, WhatIsOmittedInARemovalMatchesAnything)
{
    Handler one{"one"}, two{"two"}, ofField{"field"};
    one.Register(wanted);
    two.Register(other);
    Mor$REGISTEREVENT(wanted, Handler::Call, &ofField, nullptr, false, 7);
    Mor$UNREGISTEREVENT(wanted, Handler::Call, nullptr, false, true, 0, nullptr);
    EXPECT_EQ(Deliver(), "one0 body0 two1 body1 ");
    // With the first flag true this removes both one and two, although they were registered for
    // different events.
    Mor$UNREGISTEREVENT(0, Handler::Call, nullptr, true, true, 0, window.get());
    EXPECT_EQ(Deliver(), "body0 body1 ");
}

TEST_F(Handlers, MayChangeTheListWhileItIsWalked)
{
    Handler kept{"kept"}, removed{"removed"}, added{"added"}, changer{"changer"};
    // The walk meets changer first, as the latest registered. The removed handler is then skipped
    // although its turn had not come, and added waits for the next delivery.
    changer.action = [&] {
        changer.Unregister(wanted);
        removed.Unregister(wanted);
        added.Register(wanted);
    };
    for (Handler* handler : {&kept, &removed, &changer})
        handler->Register(wanted);
    EXPECT_EQ(Deliver(), "changer0 kept0 body0 body1 ");
    EXPECT_EQ(Deliver(), "added0 kept0 body0 body1 ");
}

TEST_F(Handlers, RunWithoutALoopAndLeaveTheErrorStateAlone)
{
    Handler veto{"veto", 5, [] { Mor$seterror(40); }};
    veto.Register(Event::Maximize - Event::Base);
    window->SetProperty(Prop::Imm, "1");
    // The handler sets 40 while it runs, so reading 35 afterwards shows that the earlier error was
    // put back.
    Mor$seterror(35);
    SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(window->hwnd));
    EXPECT_EQ(Mor$ERRORCODE(), 35);
}

} // namespace
