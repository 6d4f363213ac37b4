// The small icon of an MDI window and of the frame, which the library draws itself: in their captions and, while an
// MDI window is maximized, in the frame's menu bar. The system's MDI code draws the frame's caption from the MDI
// windows' threads too, whenever a maximized window's title or state changes.
#pragma once

#include <windows.h>

// What the system keeps as such a window's small icon: a handle that it can never draw, so that the caption keeps the
// icon's room, its system-menu area and the title's place while the system leaves the drawing to the library.
HICON CaptionIconStandIn();

// The small icon that such a window shows and answers for: the one WM_SETICON gave it last, else its own.
HICON ShownCaptionIcon(HICON given, HICON ownSmall, HICON ownLarge);

// After the system has handled a message to such a window: draws the icon on the caption that a WM_NCPAINT drew, and
// after a message whose handling may have drawn the caption without it, has it drawn with the next WM_NCPAINT.
void FollowCaptionDrawing(HWND window, UINT id, HICON icon);

// Draws the icon where the system draws a caption's small icon, unless the window shows no such caption.
void PaintCaptionIcon(HWND window, HICON icon);
// Has the caption's icon drawn again with the next WM_NCPAINT, after the system has drawn the caption without it.
void InvalidateCaptionIcon(HWND window);

// DrawIconEx into a window's DC, with none of the system's locks held while the DC meets the display driver.
void DrawIconOffWindow(HDC dc, POINT at, HICON icon, SIZE size, UINT flags);
