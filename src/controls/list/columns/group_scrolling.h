// What a group's horizontal scrolling needs of its list.
#pragma once

#include <windows.h>

struct GroupScrollView {
    HWND list = nullptr;
    RECT area{};          // the rows, in the list's client coordinates
    int rowsTop = 0;      // where the rows begin below the header
    int headerHeight = 0; // 0 without a header
    int charWidth = 8;    // the average character width of the list's font
    bool transparent = false;
};

class ColumnModel;

// The groups' own bars, in the band below the rows: made, placed and painted for every group of the model that has
// S(n).
void CreateGroupBars(ColumnModel& model, HWND list, const RECT& rows);
void PlaceGroupBars(ColumnModel& model, const RECT& rows);
// The band under the groups' bars, and the rest of it right of the last group.
void PaintScrollBand(const ColumnModel& model, HDC dc, const RECT& rows);
// A column that a group scrolls on a bar of its own comes into the group's view: its left edge when it is wider
// than the group or lies left of the view, else its right edge at the view's right.
void ScrollColumnIntoGroup(ColumnModel& model, const GroupScrollView& view, int column);
// WM_HSCROLL from a bar: the group whose own bar it is scrolls its columns; false when no group takes it.
bool GroupScrollCommand(ColumnModel& model, const GroupScrollView& view, WPARAM request, HWND bar);
