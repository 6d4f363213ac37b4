// The lines and boxes of a tree column's outline.
#pragma once

#include <windows.h>

class TreeRows;

// Draws the glyphs of a visible row from the cell's left edge, one level `indent` wide, and moves the left edge past
// them. `options` are the column's tree option bits.
void PaintTreeGlyphs(HDC dc, const TreeRows& tree, int row, RECT& cell, unsigned options, int indent, COLORREF back);
