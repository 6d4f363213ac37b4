// The room that monitors leave to windows.
#include <morvane/window_utilities.h>

namespace {

void WorkAreaOf(HMONITOR monitor, RECT* workArea)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        *workArea = info.rcWork;
    else
        SystemWorkArea(workArea);
}

} // namespace

void SystemWorkArea(RECT* workArea)
{
    SystemParametersInfoA(SPI_GETWORKAREA, 0, workArea, 0);
}

void MonitorWorkAreaAtPoint(POINT point, RECT* workArea)
{
    WorkAreaOf(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY), workArea);
}

void MonitorWorkAreaOfRect(const RECT* area, RECT* workArea)
{
    WorkAreaOf(MonitorFromRect(area, MONITOR_DEFAULTTOPRIMARY), workArea);
}

void MonitorWorkAreaOfWindow(HWND window, RECT* workArea)
{
    WorkAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), workArea);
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
    WorkAreaOf(MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST), &area);
    if (popup->bottom > area.bottom) {
        const bool fitsAbove = y - (popup->bottom - popup->top) >= area.top;
        OffsetRect(popup, 0, (fitsAbove ? y : area.bottom) - popup->bottom);
    }
    if (popup->right > area.right)
        OffsetRect(popup, area.right - popup->right, 0);
    if (popup->left < area.left)
        popup->left = area.left;
}
