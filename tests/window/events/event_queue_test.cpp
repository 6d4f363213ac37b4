/*
 * Posts events to a window, runs its loop and compares what the body saw with an expected list.
 * PostEvent and the built-ins fill the queue, while Play or PlayFromStart runs the loop and
 * returns the events seen. Body lambdas read details of the current event and often return 0
 * through the comma operator after adding to a counter. The last test runs in a child process,
 * because its program ends the process.
 */
#include "support/child_process.h"
#include "support/description/probe_control.h"
#include "support/window/window_script.h"

#include <morvane/close_down.h>
#include <morvane/foreign_calls.h>
#include <morvane/threads.h>
#include <morvane/screen.h>

namespace {

using namespace decl;

constexpr EventCode user1 = Event::Base + 0x400;
constexpr EventCode user2 = Event::Base + 0x401;

TEST(EventQueue, KeepsTheOrderAndMergesRepeats)
{
    // In the second row the later Sized joins the first past the user1 between them, while both
    // user1 stay.
    const struct {
        std::vector<EventCode> posted;
        Events seen;
    } cases[] = {
        {{user1, user2, Event::Moved, Event::Moved, Event::Moved}, {{user1}, {user2}, {Event::Moved}}},
        {{Event::Sized, user1, Event::Sized, user1}, {{Event::Sized}, {user1}, {user1}}},
        {{Event::Timer, user1}, {{user1}}},                // the window has no TIMER
        {{Event::BuildDone, user1}, {{Event::BuildDone}}}, // ends the loop
        {{Event::OpenFailed, user1}, {{Event::OpenFailed}}},
    };
    for (auto [posted, seen] : cases) {
        const Opened window{Window("T")};
        for (const EventCode code : posted)
            PostEvent(code);
        // The rows leave out the opening event, so it goes in front of this row's copy: the first
        // row then expects OpenWindow, user1, user2 and a single Moved for the three posted.
        seen.insert(seen.begin(), {Event::OpenWindow});
        EXPECT_EQ(PlayFromStart(), seen);
    }
}

TEST(EventQueue, NewSelectionMergesPerFieldAndARejectionCarriesItsCode)
{
    const Opened window{Window("T", Probe(Feq(1)), Probe(Feq(2)))};
    int rejectCodes = 0;
    const auto post = [&] {
        for (const int equate : {1, 2, 1})
            PostEvent(Event::NewSelection, equate);
        PostEvent(user1, 77);
        screen& target = ScreenOf(window);
        target.RunModalEvent(
            std::make_unique<EventRecordWithValue>(&target, Event::Rejected, target.GetFieldData(2), nullptr, 3));
    };
    // Rejected is run directly, so it comes before the events already queued. It carries 3, and a
    // code that lingered into the three later events would push the sum past 3.
    EXPECT_EQ(Play({post}, [&] { return rejectCodes += Mor$REJECTCODE(), 0; }),
              (Events{{Event::Rejected, 2}, {Event::NewSelection, 1}, {Event::NewSelection, 2}, {user1}}));
    EXPECT_EQ(rejectCodes, 3);
}

TEST(EventQueue, BuildProgressDoesNotMergeAcrossItsEnd)
{
    const Opened window{Window("T")};
    for (const EventCode code : {Event::BuildKey, Event::BuildKey, Event::BuildDone, Event::BuildKey})
        PostEvent(code);
    // It takes three loops to see everything: the first returns with BuildDone still queued, the
    // second sees BuildDone alone, and the third gets the BuildKey posted after it.
    EXPECT_EQ(PlayFromStart(), (Events{{Event::OpenWindow}, {Event::BuildKey}}));
    EXPECT_EQ(PlayFromStart(), (Events{{Event::BuildDone}}));
    EXPECT_EQ(PlayFromStart(), (Events{{Event::BuildKey}}));
}

TEST(EventQueue, DropsWhatDoesNotFitAndWakesTheLoopOnce)
{
    const Opened window{Window("T")};
    Play({});
    const auto flood = [] {
        // Posting only during user2 keeps the bodies run for user1 from flooding again. Of the
        // 5000 posts 4095 are seen, so 905 are dropped.
        for (int count = 0; CurrentEventCode() == user2 && count < 5000; ++count)
            PostEvent(user1);
        return 0;
    };
    EXPECT_EQ(Only(Play({[] { PostEvent(user2); }}, flood), {user1}).size(), 4095u);

    PostEvent(user1);
    PostEvent(user1);
    int wakes = 0;
    // Repeated user1 events do not merge, so two are queued here, yet only one wake message may be
    // found.
    for (MSG message; PeekMessageA(&message, window->hwnd, QUERY_WAKE, QUERY_WAKE, PM_REMOVE);)
        ++wakes;
    EXPECT_EQ(wakes, 1);
}

TEST(EventQueue, ANotificationJumpsTheQueueAndOutlivesItsWindow)
{
    const Opened lower{Window("Lower")};
    {
        const Opened upper{Window("Upper")};
        PostEvent(user1);
        Mor$NOTIFY(11, 0, 22);
    }
    std::uint32_t code = 0;
    std::int32_t thread = 0, parameter = 0;
    int notifications = 0;
    // The body runs twice but only Notify yields a notification. The later call during OpenWindow
    // must leave the three outputs as they were. The user1 posted to the upper window is not seen.
    EXPECT_EQ(PlayFromStart({}, [&] { return notifications += Mor$NOTIFICATION(&code, &thread, &parameter), 0; }),
              (Events{{Event::Notify}, {Event::OpenWindow}}));
    EXPECT_EQ(std::tuple(notifications, code, thread, parameter), std::tuple(1, 11u, 1, 22));
}

// The names that other languages can spell reach the same built-ins.
TEST(EventQueue, ANotificationSentUnderTheForeignNameArrivesTheSame)
{
    const Opened window{Window("Notified")};
    MorNotify(12, 0, -5);
    std::uint32_t code = 0;
    std::int32_t thread = 0, parameter = 0;
    int notifications = 0, outside = MorNotification(&code, &thread, &parameter);
    PlayFromStart({}, [&] { return notifications += MorNotification(&code, &thread, &parameter), 0; });
    EXPECT_EQ(std::tuple(outside, notifications, code, thread, parameter), std::tuple(0, 1, 12u, MorThread(), -5));
    EXPECT_EQ(MorThread(), Mor$THREAD());
}

TEST(EventQueue, TheTimerTicksUntilItIsStopped)
{
    const Opened window{Window("T", Timer(1))};
    int ticks = 0;
    // The empty steps come after the third tick, so a tick that still arrived once the timer was
    // stopped would raise the count above 3.
    Play({Until([&] { return ticks == 3; }), [] {}, [] {}, [] {}}, [&] {
        if (CurrentEventCode() == Event::Timer && ++ticks == 3)
            window->SetProperty(Prop::Timer, "0");
        return 0;
    });
    EXPECT_EQ(ticks, 3);
}

TEST(EventQueue, AfterCloseDownOnlyACloseEventGetsThrough)
{
    const auto program = [] {
        const Opened window{Window("T")};
        Wsl$CloseDown();
        PostEvent(user1);
        SendMessageA(window->hwnd, WM_CLOSE, 0, 0);
        // The body would trace an entry for the posted user1 if it were let through.
        Accept([] { return Trace("body "), 0; });
        Trace("ended");
        ExitProcess(0);
    };
    EXPECT_CHILD(program(), 0, "ended");
}

} // namespace
