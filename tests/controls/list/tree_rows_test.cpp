// The outline of a tree column over a source of levels, without a window.
#include "controls/list/sources/list_sources.h"
#include "controls/list/sources/tree_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One column of levels, as a FROM text.
FromContents Levels(const std::vector<int>& levels)
{
    std::string text;
    for (const int level : levels)
        text += (text.empty() ? "" : "|") + std::to_string(level);
    return FromContents{text.c_str(), '#'};
}

std::vector<TreeWord> Words(const TreeRows& tree, int count)
{
    std::vector<TreeWord> words;
    for (int row = 0; row < count; ++row)
        words.push_back(tree.WordOf(row));
    return words;
}

std::vector<int> VisibleRows(TreeRows& tree)
{
    std::vector<int> rows;
    for (int row = 0; row < tree.RecordCount(); ++row)
        rows.push_back(tree.RealRecord(row));
    return rows;
}

TEST(TreeRows, WordsOfEachRow)
{
    const std::pair<std::vector<int>, std::vector<TreeWord>> cases[] = {
        {{1, 2, 2, 1}, {0x20000001, 0x00000003, 0x80000003, 0x80000001}},
        {{1}, {0xA0000001}},
        {{1, -2, 3, 2}, {0xA0000001, 0x40000002, 0x80000006, 0x80000002}},
    };
    for (const auto& [levels, words] : cases) {
        FromContents source = Levels(levels);
        TreeRows tree{source, 0, 0};
        EXPECT_EQ(Words(tree, levels.size()), words);
    }
}

TEST(TreeRows, AContractedRowHidesItsChildrenUntilTheyAreWanted)
{
    FromContents source = Levels({1, -2, 3, 2});
    TreeRows tree{source, 0, 0};
    EXPECT_EQ(VisibleRows(tree), (std::vector{0, 1, 3}));
    EXPECT_EQ(tree.VisibleRecord(2), -1);
    EXPECT_EQ(tree.VisibleRecord(3), 2);
    int row = 2;
    EXPECT_TRUE(tree.EnsureVisible(row));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(VisibleRows(tree), (std::vector{0, 1, 2, 3}));
    row = 9;
    EXPECT_FALSE(tree.EnsureVisible(row));
    EXPECT_EQ(row, 9);
}

TEST(TreeRows, ToggleKeepsTheTrackedRow)
{
    FromContents source = Levels({1, 2, 2, 1, 2});
    TreeRows tree{source, 0, 0};
    ASSERT_EQ(tree.RecordCount(), 5);
    EXPECT_EQ(tree.Toggle(0, 2), 0) << "a hidden selection goes to the contracted row";
    EXPECT_EQ(VisibleRows(tree), (std::vector{0, 3, 4}));
    EXPECT_EQ(tree.Toggle(0, 2), 4) << "rows revealed above the selection move it down";
    EXPECT_EQ(tree.Toggle(3, 1), 1);
    EXPECT_EQ(VisibleRows(tree), (std::vector{0, 1, 2, 3}));
    EXPECT_EQ(tree.RowState(3), TreeRows::State::Contracted);
    EXPECT_EQ(tree.RowState(1), TreeRows::State::Leaf);
}

TEST(TreeRows, UnderTwoContractedAncestors)
{
    FromContents source = Levels({-1, -2, 3});
    TreeRows tree{source, 0, 0};
    EXPECT_EQ(VisibleRows(tree), (std::vector{0}));
    int row = 2;
    EXPECT_TRUE(tree.EnsureVisible(row));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(VisibleRows(tree), (std::vector{0, 1, 2}));
}

TEST(TreeRows, LevelOffsetAndHitTest)
{
    FromContents source = Levels({1, 2, 2});
    TreeRows offset{source, 0, 1};
    EXPECT_EQ(offset.RowLevel(0), 0);
    EXPECT_EQ(offset.RowLevel(1), 1);

    FromContents boxed = Levels({1, 2, 3});
    TreeRows tree{boxed, 0, 0};
    ASSERT_EQ(tree.RowLevel(1), 2);
    EXPECT_EQ(tree.HitTest(1, 25, 20, 0), TreeZone::ExpandBox);
    EXPECT_EQ(tree.HitTest(1, 5, 20, 0), TreeZone::Indent);
    EXPECT_EQ(tree.HitTest(1, 45, 20, 0), TreeZone::Nowhere);
    EXPECT_EQ(tree.HitTest(1, 25, 20, TreeOption::NoBoxes), TreeZone::Indent);
}

TEST(TreeRows, IsIndentedWhenItHasRowsAndNoIndentIsNotAsked)
{
    FromContents rows = Levels({1, 2});
    FromContents empty{"", '#'};
    const TreeRows full{rows, 0, 0};
    const TreeRows none{empty, 0, 0};
    EXPECT_TRUE(full.Indented(0));
    EXPECT_TRUE(full.Indented(TreeOption::NoBoxes | TreeOption::NoLines));
    EXPECT_FALSE(full.Indented(TreeOption::NoIndent));
    EXPECT_FALSE(none.Indented(0));
}

// Row height 16 and indent 20: q = 5, the box 11 wide at x 5 to 15 and y 2 to 12, its bar at y 7 from x 8 to 13.
TEST(TreeRows, DrawsTheSampleOutlineWithoutRows)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 80, 16);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    struct Case {
        int row;
        int left; // where the cell's text begins afterwards
        int boxLeft;
    };
    for (const Case& c : {Case{0, 0, -1}, Case{1, 20, 5}, Case{2, 40, 25}, Case{4, 20, 5}}) {
        const RECT all{0, 0, 80, 16};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT cell = all;
        TreeRows::DrawRow(dc, nullptr, c.row, 20, 16, cell, 0, CLR_INVALID);
        EXPECT_EQ(cell.left, c.left) << c.row;
        if (c.boxLeft < 0) {
            EXPECT_EQ(GetPixel(dc, 5, 2), 0xFFFFFFu) << "level 0 draws nothing";
            continue;
        }
        EXPECT_EQ(GetPixel(dc, c.boxLeft, 2), 0x808080u) << c.row << ": the box's corner";
        EXPECT_EQ(GetPixel(dc, c.boxLeft + 10, 12), 0x808080u) << c.row << ": the opposite corner";
        EXPECT_EQ(GetPixel(dc, c.boxLeft + 3, 7), 0u) << c.row << ": the bar";
        EXPECT_EQ(GetPixel(dc, c.boxLeft + 5, 4), 0xFFFFFFu) << c.row << ": expanded, so no stem";
        EXPECT_EQ(GetPixel(dc, c.boxLeft + 12, 7), 0x808080u) << c.row << ": the connector to the text";
        EXPECT_EQ(GetPixel(dc, c.boxLeft + 5, 14), 0xFFFFFFu) << c.row << ": last of its level, no line below";
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(TreeRows, InstallsItselfAndGivesThePlaceBack)
{
    FromContents source = Levels({1, -2, 3});
    ListContents* slot = &source;
    {
        TreeRows tree{source, 0, 0};
        tree.Install(&slot);
        EXPECT_EQ(slot, &tree);
        EXPECT_EQ(slot->RecordCount(), 2);
    }
    EXPECT_EQ(slot, &source);
    FromContents empty{"", '#'};
    TreeRows none{empty, 0, 0};
    EXPECT_EQ(none.RecordCount(), 0);
    EXPECT_EQ(none.RowState(0), TreeRows::State::Leaf);
}

} // namespace
