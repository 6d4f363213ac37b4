// Drives an open window through a list of steps, and tells which events its ACCEPT loop saw:
//
//     const Opened window{Window("Orders", Entry("@s20", Feq(1), Use(name)), Button("OK", Feq(2)))};
//     const Events seen = Play({[] { user::Type("Ann"); }, [&] { user::Click(user::CentreOf(HwndOf(window, 2))); }});
//     EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 1}, {Event::Accepted, 2}}));
//
// A step runs once the input and the events of the one before have been dealt with. It runs outside the ACCEPT body,
// as the user's actions do, so events that are delivered at once reach the body too. While a step or the window is in
// a menu or a dialog box, the next steps run inside that.
#pragma once

#include "support/description/description.h"
#include "support/window/accept_loop.h"
#include "support/window/user_input.h"

#include <morvane/event_builtins.h>

#include <initializer_list>
#include <iosfwd>
#include <source_location>
#include <vector>

class screen;

struct SeenEvent {
    EventCode code;
    int field = 0;

    bool operator==(const SeenEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SeenEvent& event);

using Events = std::vector<SeenEvent>;

struct ScriptStep {
    enum class Outcome { NotYet, Done, Failed };

    template <std::invocable Action>
    ScriptStep(Action action) : attempt{[action]() mutable { return static_cast<void>(action()), Outcome::Done; }}
    {
    }

    std::function<Outcome()> attempt;
    // The script ends in the look that finds this step done, when it is the last, rather than at the loop's next look.
    bool endsAtOnce = false;
};

// A step that lets the loop run until the condition holds. A condition that has not held within the bound against a
// hang fails the test at the place where the step was written, and the script ends there: the steps after it count on
// what did not happen.
ScriptStep Until(std::function<bool()> condition, std::source_location where = std::source_location::current());
// A step that lets the loop run until the condition holds, however long that takes: for a loop that serves a window
// for as long as its test wants, where the test bounds the wait for its end. Last, it ends the script in the look
// that finds the condition holding: the next look comes only once the thread's queue rests, which another thread that
// keeps the thread answering what it sends may hold off for as long as it goes on.
ScriptStep UntilTold(std::function<bool()> condition);

// Runs an ACCEPT loop for the thread's current window until the steps are done or the loop ends by itself, and answers
// the events from the first step on. The body, if given, sees every event and answers for it. The window stays open.
Events Play(const std::vector<ScriptStep>& steps, const AcceptBody& body = {});
// The same, with the events that came before the first step.
Events PlayFromStart(const std::vector<ScriptStep>& steps = {}, const AcceptBody& body = {});

Events Only(Events events, std::initializer_list<EventCode> codes);
Events Without(Events events, std::initializer_list<EventCode> codes);

inline EventCode CurrentEventCode()
{
    return Mor$EVENT() + Event::Base;
}

inline void PostEvent(EventCode code, int equate = 0, int thread = 0)
{
    Mor$POST(code - Event::Base, equate, thread);
}

screen& ScreenOf(const Opened& window);
// The window of the control with that number, or for 0 the client window.
HWND HwndOf(const Opened& window, int equate = 0);
