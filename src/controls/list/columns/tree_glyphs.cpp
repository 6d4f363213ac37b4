/*
 * Draws the outline in front of a tree row's text, one column of the given indent per level, and
 * moves the cell's left edge past it so that the text can follow. A word of bits per row drives
 * it: one bit per level tells whether something is drawn there, and further bits describe the
 * row's own box and line. Outer levels get at most a vertical line passing through, and the row's
 * own level gets the box or the branch.
 */
#include "controls/list/sources/tree_rows.h"

#include <morvane/colours.h>

// Lines in grey and boxes with a black sign, all of them filled rectangles.
void TreeRows::DrawRow(HDC dc, const TreeRows* tree, int row, int indent, int height, RECT& cell, unsigned options,
                       COLORREF back)
{
    // Without a tree, made-up sample rows are drawn. With one, the visible row is first turned
    // into its record.
    const TreeWord word = tree ? tree->WordOf(tree->RealRecord(row)) : TreeSampleWord(row);
    const int level = TreeLevelCount(word);
    if (level == 0 || (options & TreeOption::NoIndent))
        return;
    const int q = indent / 4;
    // Odd, so that the sign has a middle pixel. An indent of 16 gives q 4 and box 9; in a height
    // of 20 top is 5, and the centre lies at 8, 9.
    const int box = 2 * q + 1;
    const int top = (height - box) / 2;
    const int inset = box < 7 ? 0 : box < 11 ? 1 : 2;
    const int xc = q + box / 2;
    const int yc = top + box / 2;
    const COLORREF grey = 0x808080;
    if (back != CLR_INVALID)
        FillWithColour(
            dc, {cell.left, cell.top, std::min<LONG>(cell.left + level * indent, cell.right), cell.top + height}, back);
    const auto fill = [&](int left, int y1, int right, int y2, COLORREF colour) {
        RECT part{cell.left + left, cell.top + y1, cell.left + right, cell.top + y2};
        // Narrow columns cut the glyphs off at the cell's right edge, and a part wholly beyond it
        // is skipped.
        part.right = std::min(part.right, cell.right);
        if (part.right > part.left)
            FillWithColour(dc, part, colour);
    };
    // The step is in the loop header, so a level that draws nothing still takes its indent. As
    // fill reads cell.left afresh, its coordinates are relative to the current level.
    for (int k = 1; k <= level; ++k, cell.left += indent) {
        if (!(word & (TreeWord{1} << (k - 1))))
            continue;
        const bool lines = TreeLinesShown(options, k);
        if (k < level) {
            if (lines)
                fill(xc, 0, xc + 1, height, grey);
            continue;
        }
        // The last row of a level ends its line at the branch, and others carry it on to the row
        // below.
        const int lineBottom = word & TreeBit::LastOfLevel ? yc + 1 : height;
        if ((word & TreeBit::Box) && !(options & TreeOption::NoBoxes)) {
            fill(q + 1 + inset, yc, q + box - 1 - inset, yc + 1, 0);
            if (word & TreeBit::Contracted)
                fill(xc, top + 1 + inset, xc + 1, top + box - 1 - inset, 0);
            fill(q, top, q + box, top + 1, grey);
            fill(q, top + 1, q + 1, top + box - 1, grey);
            fill(q + box - 1, top + 1, q + box, top + box - 1, grey);
            fill(q, top + box - 1, q + box, top + box, grey);
            if (!(options & TreeOption::NoLines))
                fill(q + box, yc, indent, yc + 1, grey);
            if (lines && row != 0)
                fill(xc, 0, xc + 1, top, grey);
            if (lines && !(word & TreeBit::LastOfLevel))
                fill(xc, top + box, xc + 1, height, grey);
        } else if (lines) {
            // Nothing lies above row 0, so its line starts at the branch.
            fill(xc, row == 0 ? yc : 0, xc + 1, lineBottom, grey);
            fill(xc + 1, yc, indent, yc + 1, grey);
        }
    }
}
