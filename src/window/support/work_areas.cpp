// The room that monitors leave to windows.
#include "foundation/os/system_function.h"

#include <morvane/window_utilities.h>

namespace {

// Windows without several monitors lacks these; then the work area of the system is the one.
struct MonitorFunctions {
    MonitorFunctions()
    {
        const HMODULE user = GetModuleHandleA("USER32.DLL");
        FindFunction(EnumDisplayMonitors, user, "EnumDisplayMonitors");
        FindFunction(GetMonitorInfoA, user, "GetMonitorInfoA");
        FindFunction(MonitorFromPoint, user, "MonitorFromPoint");
        FindFunction(MonitorFromRect, user, "MonitorFromRect");
        FindFunction(MonitorFromWindow, user, "MonitorFromWindow");
    }

    decltype(&::EnumDisplayMonitors) EnumDisplayMonitors;
    decltype(&::GetMonitorInfoA) GetMonitorInfoA;
    decltype(&::MonitorFromPoint) MonitorFromPoint;
    decltype(&::MonitorFromRect) MonitorFromRect;
    decltype(&::MonitorFromWindow) MonitorFromWindow;
};

const MonitorFunctions& Monitors()
{
    static const MonitorFunctions functions;
    return functions;
}

void WorkAreaOf(HMONITOR monitor, RECT* workArea)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && Monitors().GetMonitorInfoA && Monitors().GetMonitorInfoA(monitor, &info))
        *workArea = info.rcWork;
    else
        SystemWorkArea(workArea);
}

HMONITOR MonitorAt(POINT point, DWORD fallback)
{
    return Monitors().MonitorFromPoint ? Monitors().MonitorFromPoint(point, fallback) : nullptr;
}

} // namespace

void SystemWorkArea(RECT* workArea)
{
    SystemParametersInfoA(SPI_GETWORKAREA, 0, workArea, 0);
}

void MonitorWorkAreaAtPoint(POINT point, RECT* workArea)
{
    WorkAreaOf(MonitorAt(point, MONITOR_DEFAULTTOPRIMARY), workArea);
}

void MonitorWorkAreaOfWindow(HWND window, RECT* workArea)
{
    const bool found = window && IsWindow(window) && Monitors().MonitorFromWindow;
    WorkAreaOf(found ? Monitors().MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY) : nullptr, workArea);
}

void WorkAreaSizeAtPoint(int x, int y, int* width, int* height)
{
    RECT area{};
    MonitorWorkAreaAtPoint({x, y}, &area);
    *width = area.right - area.left;
    *height = area.bottom - area.top;
}

void FitRectToWorkArea(int x, int y, RECT* popup)
{
    RECT area{};
    WorkAreaOf(MonitorAt({x, y}, MONITOR_DEFAULTTONEAREST), &area);
    if (popup->bottom > area.bottom) {
        const bool fitsAbove = y - (popup->bottom - popup->top) >= area.top;
        OffsetRect(popup, 0, (fitsAbove ? y : area.bottom) - popup->bottom);
    }
    if (popup->right > area.right)
        OffsetRect(popup, area.right - popup->right, 0);
    if (popup->left < area.left)
        popup->left = area.left;
}
