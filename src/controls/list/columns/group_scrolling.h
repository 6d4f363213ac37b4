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
