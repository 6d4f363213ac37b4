// The LIST's steppers turn wheel, page and pan requests into scroll codes and values for the list, without a window.
#include "controls/list/control/list_steppers.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Rows of 16 pixels, group steps of 32; records what the stepper asks of the list.
class Host final : public ListStepperHost {
public:
    int VStepperUnits(int pixels) override { return pixels / 16; }
    int HStepperUnits(int pixels) override { return pixels / 32; }
    void VStepperScroll(int code, int amount) override { asked = {code, amount}; }
    void HStepperScroll(int code, int amount) override { asked = {code, amount}; }

    std::optional<std::pair<int, int>> asked;
};

struct Case {
    int amount;
    ScrollMode mode;
    int code; // -1: the list is asked nothing
    int value;
};

using Cases = std::vector<Case>;

void Expect(Host& host, ListStepper& stepper, const Cases& cases)
{
    for (const Case& c : cases) {
        host.asked.reset();
        const int answer = stepper.ScrollBy(c.amount, c.mode);
        if (c.code < 0) {
            EXPECT_EQ(answer, NoScrollPosition) << c.amount;
            EXPECT_FALSE(host.asked) << c.amount;
            continue;
        }
        ASSERT_TRUE(host.asked) << c.amount;
        EXPECT_EQ(*host.asked, std::make_pair(c.code, c.value)) << c.amount << " mode " << static_cast<int>(c.mode);
        EXPECT_EQ(answer, c.value);
    }
}

TEST(ListRowStepper, TurnsEachModeIntoACodeAndAValue)
{
    Host host;
    ListRowStepper rows{host};
    rows.top = 10;
    rows.maxTop = 90;
    rows.page = 5;
    EXPECT_EQ(rows.wheelDelta, 40);
    EXPECT_FALSE(rows.IsHorizontal());
    EXPECT_EQ(rows.PanGestureFlags(), 0x12u);
    Expect(host, rows,
           {
               {ScrollToStart, ScrollMode::Absolute, SB_TOP, 0},
               {ScrollToEnd, ScrollMode::Absolute, SB_BOTTOM, 90},
               {100, ScrollMode::Absolute, SB_THUMBTRACK, 6},
               {120, ScrollMode::Line, SB_LINEUP, 3},
               {-120, ScrollMode::Line, SB_LINEDOWN, 3},
               {59, ScrollMode::Line, SB_LINEUP, 1}, // 1.475 rounds to 1
               {60, ScrollMode::Line, SB_LINEUP, 2}, // 1.5 rounds up
               {0, ScrollMode::Line, -1, 0},
               {ScrollToStart, ScrollMode::Line, -1, 0},
               {120, ScrollMode::Page, SB_PAGEUP, 1},
               {-240, ScrollMode::Page, SB_PAGEDOWN, 1},
               {0, ScrollMode::Page, -1, 0},
           });

    // With PROP:WheelScroll 1000 a notch asks for no row at all.
    rows.wheelDelta = 1000;
    Expect(host, rows, {{120, ScrollMode::Line, SB_LINEUP, 0}});
    // A page of one row moves by lines.
    rows.page = 1;
    Expect(host, rows, {{120, ScrollMode::Page, SB_LINEUP, 1}, {-120, ScrollMode::Page, SB_LINEDOWN, 1}});
}

TEST(ListRowStepper, PansRelativeToWhereThePanBegan)
{
    Host host;
    ListRowStepper rows{host};
    rows.top = 20;
    rows.BeginPan();
    EXPECT_EQ(rows.panBase, 20);
    // The list has already moved to 22 when the finger is 48 pixels down from the start: 3 rows up from 20 is 17.
    rows.top = 22;
    Expect(host, rows,
           {
               {48, ScrollMode::Pan, SB_THUMBPOSITION, -5},
               {-40, ScrollMode::Pan, SB_THUMBPOSITION, 0}, // 20 + 2 - 22
               {0, ScrollMode::Pan, -1, 0},
           });
    rows.EndPan();
    EXPECT_EQ(rows.panBase, 0);
}

TEST(ListColumnStepper, StepsByGroupsFromTheFirstGroupShown)
{
    Host host;
    ListColumnStepper columns{host};
    EXPECT_EQ(columns.panBase, -1);
    EXPECT_TRUE(columns.IsHorizontal());
    EXPECT_EQ(columns.PanGestureFlags(), 0x14u);
    columns.groupCount = 6;
    columns.fixedGroups = 1;
    columns.firstGroup = 2;
    EXPECT_EQ(columns.LastGroupPosition(), 4);
    Expect(host, columns,
           {
               {ScrollToStart, ScrollMode::Absolute, SB_LEFT, 0},
               {ScrollToEnd, ScrollMode::Absolute, SB_RIGHT, 4},
               {70, ScrollMode::Absolute, SB_THUMBTRACK, 2},
               {-120, ScrollMode::Line, SB_LINERIGHT, 3},
               {120, ScrollMode::Line, SB_LINELEFT, 1},
               {0, ScrollMode::Line, -1, 0},
               {-120, ScrollMode::Page, SB_THUMBPOSITION, 4},
               {120, ScrollMode::Page, SB_THUMBPOSITION, 0},
               {0, ScrollMode::Page, -1, 0},
           });
    columns.column = 3;
    columns.BeginPan();
    EXPECT_EQ(columns.panBase, 3);
    Expect(host, columns, {{-64, ScrollMode::Pan, SB_THUMBPOSITION, 5}, {96, ScrollMode::Pan, SB_THUMBPOSITION, 0}});
    // Only the fixed groups: there is nowhere to go but 0.
    columns.groupCount = 1;
    EXPECT_EQ(columns.LastGroupPosition(), 0);
}

} // namespace
