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
