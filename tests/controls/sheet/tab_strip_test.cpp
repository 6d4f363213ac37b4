// The geometry of the tab strip, without a window. Expected places are worked out by hand from the strip's rules.
#include "controls/sheet/tab_strip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tabs {
    Tabs(std::vector<int> widths, int height = 20)
    {
        places.resize(widths.size());
        for (std::size_t n = 0; n < widths.size(); ++n) {
            places[n].tabWidth = widths[n];
            places[n].tabHeight = height;
        }
        for (TabPlace& place : places)
            strip.tabs.push_back(&place);
        strip.rowThickness = height;
        strip.arrowSize = 16;
    }

    std::vector<int> Rows() const
    {
        std::vector<int> rows;
        for (const TabPlace& place : places)
            rows.push_back(place.row);
        return rows;
    }
    std::vector<int> Xs() const
    {
        std::vector<int> xs;
        for (const TabPlace& place : places)
            xs.push_back(place.tabX);
        return xs;
    }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (const TabPlace& place : places)
            widths.push_back(place.tabWidth);
        return widths;
    }

    std::vector<TabPlace> places;
    TabStrip strip;
};

constexpr RECT Client{0, 0, 420, 200}; // a strip of 416 pixels between the insets

TEST(TabStrip, RowsAreBalancedWithTheExtraTabsInTheFirstRow)
{
    const struct {
        int count, width;
        std::vector<int> rows;
    } cases[] = {
        {10, 50, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},  // eight fit: two rows of five, as six and four
        {9, 50, {0, 0, 0, 0, 0, 0, 1, 1, 1}},      // six and three
        {10, 100, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}}, // four fit: four, four and two
        {3, 50, {0, 0, 0}},
    };
    for (const auto& each : cases) {
        Tabs tabs(std::vector<int>(each.count, each.width));
        tabs.strip.Layout(Client, each.width, 0);
        EXPECT_EQ(tabs.Rows(), each.rows) << each.count << " of " << each.width;
        const int rows = each.rows.back() + 1;
        EXPECT_EQ(tabs.strip.rowCount, rows);
        EXPECT_EQ(tabs.strip.stripRect.top, 2);
        EXPECT_EQ(tabs.strip.stripRect.bottom, 2 + 20 * rows);
        EXPECT_EQ(tabs.strip.pageRect.top, 2 + 20 * rows);
    }
}

TEST(TabStrip, SeveralRowsAreStretchedToTheEndAndTheLastTabTakesTheRemainder)
{
    Tabs tabs(std::vector<int>(10, 50));
    tabs.strip.Layout(Client, 50, 0);
    // Six tabs end at 302: 116 more, 19 each and 2 over; four end at 202: 216 more, 54 each.
    EXPECT_EQ(tabs.Xs(), (std::vector<int>{2, 71, 140, 209, 278, 347, 2, 106, 210, 314}));
    EXPECT_EQ(tabs.Widths(), (std::vector<int>{69, 69, 69, 69, 69, 71, 104, 104, 104, 104}));
    // Row 0 lies farthest from the page.
    EXPECT_EQ(tabs.places[0].tabY, 2);
    EXPECT_EQ(tabs.places[6].tabY, 22);

    // A single row keeps its widths unless SPREAD is set.
    Tabs single({50, 60});
    single.strip.Layout(Client, 60, 0);
    EXPECT_EQ(single.Widths(), (std::vector<int>{50, 60}));
    Tabs spread({50, 60});
    spread.strip.spread = true;
    spread.strip.Layout(Client, 60, 0);
    // 416 - 110 = 306 more: 153 each.
    EXPECT_EQ(spread.Xs(), (std::vector<int>{2, 205}));
    EXPECT_EQ(spread.Widths(), (std::vector<int>{203, 213}));
}

TEST(TabStrip, SelectingATabInABackRowBringsItsRowNextToThePage)
{
    Tabs tabs(std::vector<int>(10, 100));
    tabs.strip.Layout(Client, 100, 0);
    ASSERT_EQ(tabs.Rows(), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2}));
    EXPECT_TRUE(tabs.strip.BringRowToFront(1));
    EXPECT_EQ(tabs.Rows(), (std::vector<int>{2, 2, 2, 2, 0, 0, 0, 0, 1, 1}));
    // The strip runs from 2 to 62; the front row is the last above the page.
    EXPECT_EQ(tabs.places[0].tabY, 42);
    EXPECT_EQ(tabs.places[4].tabY, 2);
    EXPECT_EQ(tabs.places[8].tabY, 22);
    EXPECT_FALSE(tabs.strip.BringRowToFront(2));
}

TEST(TabStrip, ATabLongerThanTheStripIsCut)
{
    Tabs multi({500});
    multi.strip.Layout(Client, 500, 0);
    EXPECT_EQ(multi.places[0].tabWidth, 416);

    // With HSCROLL each end keeps room for an arrow of 16 and 4 more: the strip runs from 22 to 398.
    Tabs single({500, 40});
    single.strip.hscroll = true;
    single.strip.Layout(Client, 500, 0);
    EXPECT_EQ(single.places[0].tabWidth, 376);
    EXPECT_EQ(single.places[0].tabX, 22);
    EXPECT_EQ(single.places[1].tabX, 522);
    EXPECT_EQ(single.strip.rowCount, 1);
}

TEST(TabStrip, HorizontalCaptionsOnTheLeftFormOneColumnAsWideAsTheWidest)
{
    Tabs tabs({40, 70, 55});
    tabs.strip.tabSide = 0;
    tabs.strip.Layout({0, 0, 300, 200}, 70, 0);
    EXPECT_EQ(tabs.Widths(), (std::vector<int>{70, 70, 70}));
    EXPECT_EQ(tabs.Xs(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(tabs.places[1].tabY, 22);
    EXPECT_EQ(tabs.places[2].tabY, 42);
    EXPECT_EQ(tabs.strip.rowCount, 1);
    EXPECT_EQ(tabs.strip.pageRect.left, 72);

    // On the right the strip ends two pixels in from the right edge.
    Tabs right({40, 70});
    right.strip.tabSide = 2;
    right.strip.Layout({0, 0, 300, 200}, 70, 0);
    EXPECT_EQ(right.strip.stripRect.left, 228);
    EXPECT_EQ(right.strip.stripRect.right, 298);
    EXPECT_EQ(right.strip.pageRect.right, 228);
}

TEST(TabStrip, TabsBelowAndOnTheRightStackTowardsThePage)
{
    Tabs below(std::vector<int>(10, 100));
    below.strip.tabSide = 3;
    below.strip.Layout(Client, 100, 0);
    // Three rows from 198 upwards: the strip is 138 to 198, row 0 at the bottom.
    EXPECT_EQ(below.strip.stripRect.top, 138);
    EXPECT_EQ(below.strip.pageRect.bottom, 138);
    EXPECT_EQ(below.places[0].tabY, 178);
    EXPECT_EQ(below.places[8].tabY, 138);
}

TEST(TabStrip, WithoutASheetTheStripLiesAgainstTheFarSide)
{
    Tabs tabs({60});
    tabs.strip.noSheet = true;
    tabs.strip.Layout({0, 0, 300, 200}, 60, 0);
    EXPECT_EQ(tabs.strip.stripRect.top, 180);
    EXPECT_EQ(tabs.strip.stripRect.bottom, 200);
    EXPECT_EQ(tabs.places[0].tabY, 180);
    EXPECT_EQ(tabs.strip.pageRect.top, 200);
    EXPECT_EQ(tabs.strip.pageRect.bottom, 200);
}

TEST(TabStrip, ASingleRowScrollsBetweenItsArrows)
{
    Tabs tabs(std::vector<int>(6, 100));
    tabs.strip.hscroll = true;
    tabs.strip.Layout(Client, 100, 0);
    EXPECT_EQ(tabs.strip.firstShown, 0);
    EXPECT_EQ(tabs.strip.lastShown, 2);
    EXPECT_TRUE(tabs.strip.ArrowsVisible());
    EXPECT_FALSE(tabs.strip.ArrowEnabled(0, 0));
    EXPECT_TRUE(tabs.strip.ArrowEnabled(1, 0));
    EXPECT_FALSE(tabs.strip.ArrowEnabled(1, 5));
    const RECT first = tabs.strip.ArrowRect(0);
    const RECT second = tabs.strip.ArrowRect(1);
    EXPECT_EQ(first.left, 2);
    EXPECT_EQ(first.top, 4);
    EXPECT_EQ(second.left, 402);
    EXPECT_EQ(second.right, 418);

    tabs.strip.ScrollIntoView(4);
    EXPECT_EQ(tabs.strip.firstShown, 2);
    EXPECT_EQ(tabs.strip.lastShown, 4);
    EXPECT_EQ(tabs.strip.scrollX, 200);
    EXPECT_EQ(tabs.strip.HitTestTab({30, 10}), 2);
    EXPECT_EQ(tabs.strip.HitTestTab({230, 10}), 4);
    EXPECT_EQ(tabs.strip.TabRect(2).left, 22);
    tabs.strip.ScrollIntoView(0);
    EXPECT_EQ(tabs.strip.firstShown, 0);
    EXPECT_EQ(tabs.strip.scrollX, 0);

    // JOIN puts both arrows side by side at the far end: 2 * 20 - 4 come off, then the inset of 2.
    Tabs joined(std::vector<int>(6, 100));
    joined.strip.join = true;
    joined.strip.Layout(Client, 100, 0);
    EXPECT_EQ(joined.strip.stripRect.left, 2);
    EXPECT_EQ(joined.strip.stripRect.right, 382);
    EXPECT_EQ(joined.strip.ArrowRect(0).left, 386);
    EXPECT_EQ(joined.strip.ArrowRect(1).left, 402);

    // Everything fits: no arrows.
    Tabs few({50, 50});
    few.strip.hscroll = true;
    few.strip.Layout(Client, 50, 0);
    EXPECT_FALSE(few.strip.ArrowsVisible());
}

TEST(TabStrip, HiddenAndDisabledTabs)
{
    Tabs tabs({50, 50, 50, 50});
    tabs.places[1].tabFlags = TabFlag::Hidden;
    tabs.places[1].tabWidth = 0;
    tabs.places[2].tabFlags = TabFlag::Disabled;
    tabs.strip.Layout(Client, 50, 0);
    EXPECT_EQ(tabs.strip.OrdinalOfTab(3), 2);
    EXPECT_EQ(tabs.strip.OrdinalOfTab(1), -1);
    EXPECT_EQ(tabs.strip.OrdinalOfTab(4), -1);
    EXPECT_EQ(tabs.strip.TabFromOrdinal(1), 2);
    EXPECT_EQ(tabs.strip.TabFromOrdinal(3), -1);
    EXPECT_EQ(tabs.strip.NextTab(0, 1, true), 3);
    EXPECT_EQ(tabs.strip.NextTab(0, 1, false), 2);
    EXPECT_EQ(tabs.strip.NextTab(4, -1, true), 3);
    EXPECT_EQ(tabs.strip.ShownTabCount(), 3);
    EXPECT_EQ(tabs.strip.EnabledTabCount(), 2);
    // The disabled tab lies at 52 to 102 and is never hit.
    EXPECT_EQ(tabs.places[2].tabX, 52);
    EXPECT_EQ(tabs.strip.HitTestTab({60, 10}), -1);
    EXPECT_EQ(tabs.strip.HitTestTab({110, 10}), 3);
    EXPECT_EQ(tabs.strip.HitTestTab({10, 10}), 0);
}

} // namespace
