// What docked and floating bars draw their drag rectangles with, and the growing array that their rows are kept in.
#pragma once

#include <windows.h>

#include <vector>

// An array that grows, with zeros, to wherever something is stored.
class DWordArray {
public:
    void SetSize(int size) { values.resize(size); }
    void SetAtGrow(int index, DWORD value);
    void InsertAt(int index, DWORD value, int count = 1);
    void RemoveAt(int index, int count = 1);

    std::vector<DWORD> values;
};

// Every other pixel. It belongs to the library; null when it cannot be made.
HBRUSH HalftoneBrush();

// Inverts a frame of the given thickness and, in the same step, the one drawn before, if any. A null `brush` is the
// halftone brush; a null `lastBrush` is `brush`. The DC is left without a clip region.
void DrawDragRect(HDC dc, const RECT* area, const SIZE* thickness, const RECT* lastArea, HBRUSH lastBrush, HBRUSH brush,
                  const SIZE* lastThickness);
