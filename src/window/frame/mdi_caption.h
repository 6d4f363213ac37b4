// The small icon of an MDI window, which the library draws itself: in the window's caption and, while the window is
// maximized, in the frame's menu bar.
#pragma once

#include <windows.h>

// What the system keeps as an MDI window's small icon: a handle that it can never draw, so that the caption keeps the
// icon's room, its system-menu area and the title's place while the system leaves the drawing to the library.
HICON CaptionIconStandIn();

// Draws the icon where the system draws a caption's small icon, unless the window shows no such caption.
void PaintCaptionIcon(HWND window, HICON icon);
// Has the caption's icon drawn again with the next WM_NCPAINT, after the system has drawn the caption without it.
void InvalidateCaptionIcon(HWND window);

// DrawIconEx into a window's DC, with none of the system's locks held while the DC meets the display driver.
void DrawIconOffWindow(HDC dc, POINT at, HICON icon, SIZE size, UINT flags);
