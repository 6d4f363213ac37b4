// The caption of a LIST's header under the pointer: a column's, or a group's that fills the header. With visual styles
// it is drawn hot; the part keeps which one it is and repaints the captions that change.
#pragma once

#include <windows.h>

class ListControl;

class ListHeaderHover {
public:
    explicit ListHeaderHover(ListControl& list) : list_(list) {}
    ListHeaderHover(const ListHeaderHover&) = delete;
    ListHeaderHover& operator=(const ListHeaderHover&) = delete;

    void UpdateHotHeader(POINT point);
    // kind 0 a column's caption, 1 a group's.
    void InvalidateHeaderItem(int index, int kind);
    void ClearHotHeader();

    int hotColumn = -1;
    int hotGroup = -1;

private:
    ListControl& list_;
};
