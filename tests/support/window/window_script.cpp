/*
 * Runs an ACCEPT loop while a timer carries out a script's steps from within it, and collects the
 * events that the loop gives. Player does all its work in its constructor: it starts the timer and
 * enters Accept, until the end event that Advance posts makes OnEvent break the loop. Play drops
 * the events from before the first step, and PlayFromStart keeps them.
 */
#include "support/window/window_script.h"

#include "foundation/support/owned.h"
#include "support/test_failure.h"
#include "support/test_thread.h"

#include <morvane/control.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>

#include <algorithm>
#include <ostream>

namespace {

constexpr EventCode scriptEnds = Event::Base + 0xFFE;

// Windows makes a timer message only when the thread has no input, posted message or painting left.
class Player {
public:
    Player(const std::vector<ScriptStep>& steps, const AcceptBody& body) : steps{steps}, body{body}
    {
        // The timer's id is the player's address, from which OnTimer finds its way back to the
        // object.
        SetTimer(clock.get(), reinterpret_cast<UINT_PTR>(this), USER_TIMER_MINIMUM, OnTimer);
        Accept([this] { return OnEvent(); });
    }

    Events events;
    std::size_t eventsBeforeFirstStep = 0;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR self, DWORD) { reinterpret_cast<Player*>(self)->Advance(); }

    int OnEvent()
    {
        // Checked first, so that neither the recorded events nor the body sees the script's own
        // end event.
        if (CurrentEventCode() == scriptEnds)
            return Delivery::Break;
        events.push_back({CurrentEventCode(), Mor$FIELD()});
        return body ? body() : Delivery::NotTaken;
    }

    void Advance()
    {
        // At steps.size() the end is still to be posted; one beyond that it has been, and later
        // ticks do nothing.
        if (!KeyInjector::IsIdle() || next > steps.size())
            return;
        // Taken once only, as a first step that answers NotYet comes through here again on later
        // ticks.
        if (!std::exchange(started, true))
            eventsBeforeFirstStep = events.size();
        // Moved on before the step runs, so that a tick arriving while the step itself takes
        // messages does not enter the same step again.
        const std::size_t step = next++;
        if (step == steps.size())
            return PostEvent(scriptEnds);
        switch (steps[step].attempt()) {
        case ScriptStep::Outcome::NotYet: next = step; break;
        // Skips the remaining steps; the next tick that gets through posts the end.
        case ScriptStep::Outcome::Failed: next = steps.size(); break;
        case ScriptStep::Outcome::Done:
            // Posted now, the end is taken as this look returns to the loop.
            if (next == steps.size() && steps[step].endsAtOnce) {
                next = steps.size() + 1;
                PostEvent(scriptEnds);
            }
            break;
        }
    }

    const std::vector<ScriptStep>& steps;
    const AcceptBody& body;
    const Owned<HWND> clock{CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    std::size_t next = 0;
    bool started = false;
};

Events Filtered(Events events, std::initializer_list<EventCode> codes, bool keepListed)
{
    // An event is erased when being listed differs from keepListed, so one test serves both Only
    // and Without.
    std::erase_if(events,
                  [&](const SeenEvent& event) { return (std::ranges::count(codes, event.code) != 0) != keepListed; });
    return events;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const SeenEvent& event)
{
    out << "event 0x" << std::hex << event.code << std::dec;
    return event.field != 0 ? out << " of " << event.field : out;
}

ScriptStep Until(std::function<bool()> condition, std::source_location where)
{
    ScriptStep step{[] {}};
    // The start is set at the first attempt, so the bound counts from the step's turn and not from
    // the making of the script. The unsigned difference stays right when the tick count wraps.
    step.attempt = [condition, where, start = std::optional<DWORD>{}]() mutable {
        start = start.value_or(GetTickCount());
        if (condition())
            return ScriptStep::Outcome::Done;
        if (GetTickCount() - *start <= hangBound)
            return ScriptStep::Outcome::NotYet;
        FailTest("the condition of this Until did not hold within the bound against a hang", where);
        return ScriptStep::Outcome::Failed;
    };
    return step;
}

ScriptStep UntilTold(std::function<bool()> condition)
{
    ScriptStep step{[] {}};
    // Has no time bound, unlike Until: the script waits here for as long as the condition does not
    // hold.
    step.attempt = [condition] { return condition() ? ScriptStep::Outcome::Done : ScriptStep::Outcome::NotYet; };
    step.endsAtOnce = true;
    return step;
}

Events Play(const std::vector<ScriptStep>& steps, const AcceptBody& body)
{
    const Player player{steps, body};
    // If the body ends the loop before the first tick, the count is still 0 and all events are
    // returned.
    return {player.events.begin() + player.eventsBeforeFirstStep, player.events.end()};
}

Events PlayFromStart(const std::vector<ScriptStep>& steps, const AcceptBody& body)
{
    return Player{steps, body}.events;
}

Events Only(Events events, std::initializer_list<EventCode> codes)
{
    return Filtered(std::move(events), codes, true);
}

Events Without(Events events, std::initializer_list<EventCode> codes)
{
    return Filtered(std::move(events), codes, false);
}

screen& ScreenOf(const Opened& window)
{
    // The cast is not checked at run time, so the window has to be a screen.
    return static_cast<screen&>(*window.get());
}

HWND HwndOf(const Opened& window, int equate)
{
    // Equate 0 means the window itself, answered by its client window; an equate without a control
    // gives null.
    if (equate == 0)
        return ScreenOf(window).clientHwnd;
    const control* found = GetControlByEquate(window.get(), equate);
    return found ? found->hwnd : nullptr;
}
