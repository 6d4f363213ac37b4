// An event shared by several waiters, closed by the last of its uses.
#include "foundation/threads/counted_event.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ResetCase {
    const char* name;
    CountedEvent::Reset reset;
    // What a second look finds once a first has found the event set.
    DWORD secondLook;
};

const ResetCase resets[] = {
    {"Auto", CountedEvent::Reset::Auto, WAIT_TIMEOUT},
    {"Manual", CountedEvent::Reset::Manual, WAIT_OBJECT_0},
};

class CountedEventReset : public testing::TestWithParam<ResetCase> {};

TEST_P(CountedEventReset, IsMadeUnsetAndResetsAsItsMakerAsked)
{
    CountedEvent* const event = CountedEvent::Make(GetParam().reset);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event->Event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(event->Event());
    EXPECT_EQ(WaitForSingleObject(event->Event(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event->Event(), 0), GetParam().secondLook);
    event->LetGo();
}

INSTANTIATE_TEST_SUITE_P(Kinds, CountedEventReset, testing::ValuesIn(resets),
                         [](const testing::TestParamInfo<ResetCase>& info) { return std::string{info.param.name}; });

// The maker's use goes first, as the place's holder's does while a thread still waits: the event stays open, and set,
// for the use that is left.
TEST(CountedEvent, StaysOpenForTheLastUseAfterItsMakersUseGoes)
{
    CountedEvent* const event = CountedEvent::Make(CountedEvent::Reset::Manual);
    ASSERT_NE(event, nullptr);
    event->TakeUse();
    const HANDLE handle = event->Event();
    SetEvent(handle);
    event->LetGo();
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
    EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    event->LetGo();
}

} // namespace
