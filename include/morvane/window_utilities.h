// Small services around window handles, the tab order, monitors and menus.
#pragma once

#include <morvane/api.h>

#include <windows.h>

class BrushDescriptor;
class control;
class screen;
struct WINMSG;

// The window property that leads from a window to its control, and the registered messages with which a window is
// asked for its control and for its screen.
constexpr char FieldPropertyName[] = "mor_pfield";
MOR_API UINT QueryFieldMessage();
MOR_API UINT QueryScreenMessage();

// The control that a window of this process stands for, or null. The first looks at the window property only.
MOR_API control* ObjectFromFieldProp(HWND window);
MOR_API control* WslObjectFromHwnd(HWND window);

MOR_API bool IsOwnProcessWindow(HWND window);

// Whether the window is of one of the library's classes, in whichever process.
MOR_API bool IsMorClassWindow(HWND window);

// An outer window keeps its screen in the first of its extra bytes, a client window after those of the dialog manager.
// All of these do nothing, or answer null, for a window that does not exist. The setters ignore a null object.
// OwnClassObject answers null too for a window of a control class, or of another copy of the library in the process.
MOR_API screen* OwnClassObject(HWND window);
MOR_API void SetOwnClassObject(HWND window, screen* object);
MOR_API void ClearOwnClassObject(HWND window);
MOR_API screen* GetExtraObject(HWND window);
MOR_API void SetExtraObject(HWND window, screen* object);
MOR_API void ClearExtraObject(HWND window);

// The thread's current window, else the application frame, else what Windows takes for the active window.
MOR_API HWND Wsl$GetActiveWindow();

// The answer to a WM_CTLCOLOR message: the child's own brush when it has one, else that of `colour` or, when that is
// null, of `fallback`, whose colour then becomes the DC's background.
MOR_API HBRUSH CtlColorRelay(const WINMSG& message, BrushDescriptor* colour, BrushDescriptor* fallback);

namespace TabSearch {
enum : unsigned { Backward = 1, NoWrap = 2, Nested = 4 };
}

// Enabled, visible and WS_TABSTOP; or, with `consultObject`, the window of a control that takes the focus.
MOR_API bool IsTabStopChild(HWND window, bool consultObject);

// The tab stop after or before `current` among the parent's children, or null. Without `current`, the first or last.
MOR_API HWND NextTabStopChild(HWND parent, HWND current, unsigned flags);
MOR_API HWND PrevTabStopChild(HWND parent, HWND current);

// The next child after the window's focus that can take it.
MOR_API HWND NextFocusChild(HWND parent, screen* window);

// Moves a pop-up that opens at (x, y) into that monitor's work area: above the point when there is no room below.
MOR_API void FitRectToWorkArea(int x, int y, RECT* popup);

// Work areas. Each falls back on the primary monitor's.
MOR_API void WorkAreaSizeAtPoint(int x, int y, int* width, int* height);
MOR_API void MonitorWorkAreaAtPoint(POINT point, RECT* workArea);
MOR_API void MonitorWorkAreaOfWindow(HWND window, RECT* workArea);
MOR_API void SystemWorkArea(RECT* workArea);

// Deletes leading, trailing and doubled separators, in sub-menus too.
MOR_API void TidyMenuSeparators(HMENU menu);

// Deletes the separator right before each item with this command id.
MOR_API void RemoveSeparatorBefore(HMENU menu, UINT id);
