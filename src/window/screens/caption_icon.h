// The small icon in the caption of the library's windows, which the library draws itself, and, while an MDI window
// is maximized, in the frame's menu bar. The system draws a caption whenever a window's title, icon or activation
// changes, on whatever thread changed it: the system's MDI code, for one, titles the frame from the MDI windows'
// threads.
#pragma once

#include <windows.h>

class screen;
struct WINMSG;

// What the system keeps as such a window's small icon: a handle that it can never draw, so that the caption keeps the
// icon's room, its system-menu area and the title's place while the system leaves the drawing to the library.
HICON CaptionIconStandIn();

// Gives the system the stand-in as the window's small icon, through the window's default procedure, and keeps the
// window's CaptionIcon on its handle for other threads (KeptCaptionIcon); for WM_CREATE, and whenever that icon
// changes.
void GiveCaptionStandIn(screen& window);
// WM_SETICON for the small icon, which the window keeps while the system gets the stand-in, and WM_GETICON for the
// small icons, answered with the window's CaptionIcon; leaves other messages unhandled.
void HandleCaptionIconMessage(screen& window, WINMSG& msg);

// After the system has handled a message to such a window: draws the icon on the caption that a WM_NCPAINT drew, and
// after a message whose handling may have drawn the caption without it, has it drawn with the next WM_NCPAINT.
void FollowCaptionDrawing(HWND window, UINT id);

// Draws the icon where the system draws a caption's small icon, unless the window shows no such caption.
void PaintCaptionIcon(HWND window, HICON icon);
// Has the caption's icon drawn again with the next WM_NCPAINT, after the system has drawn the caption without it.
void InvalidateCaptionIcon(HWND window);

// DrawIconEx into a window's DC, with none of the system's locks held while the DC meets the display driver.
void DrawIconOffWindow(HDC dc, POINT at, HICON icon, SIZE size, UINT flags);
