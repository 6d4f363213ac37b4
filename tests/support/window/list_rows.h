// How a LIST lays out its rows.
#pragma once

#include <windows.h>

// The height of a row: a line of the window's font and two pixels.
inline int RowHeightOf(HWND list)
{
    TEXTMETRICA metrics{};
    const HDC dc = GetDC(list);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(list), WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(list, dc);
    return metrics.tmHeight + 2;
}
