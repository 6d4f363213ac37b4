/*
 * Keeps the outline of a tree column in two tables: words_ has a word for each real row, and
 * visible_ lists the real rows on show in ascending order. The constructor reads the levels from
 * the wrapped source and lets Expand build the first list. Afterwards Expand and Contract insert
 * into or erase from visible_, and change the state bits in words_ only when asked to mark; the
 * line bits stay as built. Row 0 is never erased, so a search in a filled outline has a row to
 * fall back on.
 */
#include "controls/list/sources/tree_rows.h"

#include <bit>

int TreeLevelCount(TreeWord word)
{
    // The highest line bit is the row's own level: lines at levels 1 and 3, binary 101, give 3,
    // and no lines give 0.
    return std::bit_width(word & TreeBit::Lines);
}

TreeWord TreeSampleWord(int row)
{
    constexpr TreeWord samples[] = {0, TreeBit::Expanded | TreeBit::LastOfLevel | 1,
                                    TreeBit::Expanded | TreeBit::LastOfLevel | 2};
    // The second remainder brings negative rows into 0..2 as well: row -1 gives (-1 + 3) % 3 = 2.
    return samples[(row % 3 + 3) % 3];
}

TreeWord TreeRowWord(TreeWord below, int level, int belowLevel, int row)
{
    TreeWord word = below & TreeBit::Lines;
    if (level < 0) {
        level = -level;
        word |= TreeBit::Contracted;
    } else if (level < belowLevel || (belowLevel == 0 && row == 0)) {
        word |= TreeBit::Expanded;
    }
    // Beyond the line bits a level has no line of its own.
    const TreeWord own = level >= 1 && level <= 29 ? TreeWord{1} << (level - 1) : TreeBit::LastOfLevel;
    if (!(word & own))
        word |= own | TreeBit::LastOfLevel;
    // Lines deeper than the row's own level must not reach up past it; 0xE0000000 keeps the three
    // state bits.
    const TreeWord below_mask = level >= 29 ? TreeBit::Lines : (TreeWord{1} << level) - 1;
    return word & (below_mask | 0xE0000000);
}

bool TreeLinesShown(unsigned options, int level)
{
    if (options & TreeOption::NoLines)
        return false;
    return level != 1 || !(options & TreeOption::NoRootLines);
}

TreeRows::TreeRows(ListContents& inner, int levelColumn, int levelOffset) : inner_(inner)
{
    const int count = inner_.RecordCount();
    if (count <= 0)
        return;
    words_.resize(count);
    TreeWord below = 0;
    int belowLevel = 0;
    // Each word is derived from the one below it, so the walk has to run upwards.
    for (int row = count - 1; row >= 0; --row) {
        inner_.SetRecord(row);
        int level = static_cast<int>(inner_.GetField(levelColumn)->Long());
        // The offset shrinks the level on either side of zero and keeps the sign that marks a
        // contracted row: with offset 1, 3 becomes 2 and -3 becomes -2.
        level = level > 0 ? level - levelOffset : level + levelOffset;
        below = TreeRowWord(below, level, belowLevel, row);
        belowLevel = level < 0 ? -level : level;
        words_[row] = below;
    }
    visible_.push_back(0);
    // With only row 0 listed, the next visible row counts as the end of the data, so this one call
    // goes through all rows and leaves out those under contracted ones.
    Expand(0, 0, false);
}

void TreeRows::Install(ListContents** slot)
{
    // An earlier slot gets the wrapped source back before the new one is taken. The slot is
    // written again on Uninstall, so it must still exist then.
    Uninstall();
    slot_ = slot;
    *slot = this;
}

void TreeRows::Uninstall()
{
    if (slot_)
        *std::exchange(slot_, nullptr) = &inner_;
}

int TreeRows::VisibleRecord(int real)
{
    if (real < 0)
        return real;
    const int visible = FindVisible(real);
    // FindVisible answers a row above when the wanted one is hidden, so the match has to be
    // checked.
    return RealRow(visible) == real ? visible : -1;
}

int TreeRows::RealRow(int visible) const
{
    return static_cast<unsigned>(visible) < visible_.size() ? visible_[visible] : static_cast<int>(words_.size());
}

// A binary search for the last entry not above `real`. With visible rows 0, 1, 4 and real row 3,
// it probes entry 1 (row 1), entry 2 (row 4), then entry 1 again and answers 1.
int TreeRows::FindVisible(int real) const
{
    if (visible_.empty())
        return 0;
    int lo = 0;
    int hi = static_cast<int>(visible_.size());
    for (;;) {
        const int mid = (lo + hi) / 2;
        const int found = RealRow(mid);
        if (found == real)
            return mid;
        if (found > real) {
            hi = mid;
            if (hi == lo)
                return lo;
        } else if (lo == mid) {
            return lo;
        } else {
            lo = mid;
        }
    }
}

TreeWord TreeRows::WordOf(int real) const
{
    return static_cast<unsigned>(real) < words_.size() ? words_[real] : 0;
}

int TreeRows::VisibleLevel(int visible) const
{
    return static_cast<unsigned>(visible) < visible_.size() ? RowLevel(RealRow(visible)) : 0;
}

TreeRows::State TreeRows::RowState(int visible) const
{
    if (words_.empty() || visible < 0)
        return State::Leaf;
    const TreeWord word = WordOf(RealRow(visible));
    if (word & TreeBit::Expanded)
        return State::Expanded;
    return word & TreeBit::Contracted ? State::Contracted : State::Leaf;
}

int TreeRows::Toggle(int visible, int tracked)
{
    switch (RowState(visible)) {
    case State::Expanded: return Contract(visible, tracked, true);
    case State::Contracted: return Expand(visible, tracked, true);
    default: return tracked;
    }
}

int TreeRows::Expand(int visible, int tracked, bool mark)
{
    const int real = RealRow(visible);
    if (static_cast<unsigned>(real) >= words_.size())
        return tracked;
    if (mark)
        words_[real] = (words_[real] | TreeBit::Expanded) & ~TreeBit::Contracted;
    // Taken before anything is inserted: the real rows between this one and the next visible one
    // are the hidden ones.
    const int end = RealRow(visible + 1);
    int skip = !mark && (words_[real] & TreeBit::Contracted) ? RowLevel(real) : 0;
    std::vector<int> revealed;
    // A revealed row that is itself contracted keeps its deeper rows hidden. With levels 1, 2
    // contracted, 3, 2, expanding the first row reveals the second and the fourth.
    for (int row = real + 1; row < end; ++row) {
        const int level = RowLevel(row);
        if (skip != 0 && level > skip)
            continue;
        revealed.push_back(row);
        skip = words_[row] & TreeBit::Contracted ? level : 0;
    }
    if (tracked > visible)
        tracked += static_cast<int>(revealed.size());
    visible_.insert(visible_.begin() + visible + 1, revealed.begin(), revealed.end());
    return tracked;
}

int TreeRows::Contract(int visible, int tracked, bool mark)
{
    const int real = RealRow(visible);
    if (static_cast<unsigned>(real) >= words_.size())
        return tracked;
    if (mark)
        words_[real] = (words_[real] | TreeBit::Contracted) & ~TreeBit::Expanded;
    const int level = VisibleLevel(visible);
    auto last = visible_.begin() + visible + 1;
    // What belongs to the row ends at the first visible row that is not deeper than it.
    while (last != visible_.end() && RowLevel(*last) > level)
        ++last;
    const int removed = static_cast<int>(last - (visible_.begin() + visible + 1));
    visible_.erase(visible_.begin() + visible + 1, last);
    // With row 2 contracted and 3 rows removed, a tracked row 7 moves to 4, and a tracked row 4
    // was hidden and becomes 2.
    if (tracked > visible + removed)
        tracked -= removed;
    else if (tracked > visible)
        tracked = visible;
    return tracked;
}

bool TreeRows::EnsureVisible(int& row)
{
    if (static_cast<unsigned>(row) >= words_.size())
        return false;
    bool expanded = false;
    // Contracted rows may be nested, so each pass opens the nearest visible row above. A marked
    // Expand reveals at least the next real row, so the loop ends. `row` goes in as a real row and
    // comes out as a visible one.
    for (;;) {
        const int visible = FindVisible(row);
        if (RealRow(visible) >= row) {
            row = visible;
            return expanded;
        }
        Expand(visible, 0, true);
        expanded = true;
    }
}

bool TreeRows::Indented(unsigned options) const
{
    return !words_.empty() && !(options & TreeOption::NoIndent);
}

TreeZone TreeRows::HitTest(int real, int x, int indent, unsigned options) const
{
    const TreeWord word = WordOf(real);
    const int level = TreeLevelCount(word);
    // The box lies in the column of the row's own level: at level 3 with an indent of 16 it takes
    // x from 32 to 47.
    if (!(options & TreeOption::NoBoxes) && (word & TreeBit::Box) && (level - 1) * indent <= x && x < level * indent)
        return TreeZone::ExpandBox;
    return x < level * indent ? TreeZone::Indent : TreeZone::Nowhere;
}
