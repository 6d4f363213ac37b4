// A LIST's rows: how high the control lays them out, and the events that choosing one raises.
#pragma once

#include "support/window/window_script.h"

#include <morvane/events.h>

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

// Of the events, those of a new choice and of its acceptance.
inline Events Choices(const Events& events)
{
    return Only(events, {Event::NewSelection, Event::Accepted});
}
