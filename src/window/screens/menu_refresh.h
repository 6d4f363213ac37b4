// Keeping a window's menu bar and frame up to date, and following the user through its menus.
#pragma once

#include <windows.h>

class screen;

// Rebuilds and redraws the bar that the window shows, if it has changed or `force` is set.
void RefreshMenuBar(screen* window, bool force);
// The same, when the window next takes its messages.
void PostRefreshMenu(screen* window, bool force);
// For an MDI child, the bar in question is the frame's.
void PostRefreshMenuOfFrame(screen* window);
void RefreshMenusOfAllThreads();
void RefreshAfterSystemChange(screen* window);

// WM_MENUSELECT: shows the item's message, and runs EVENT:Selected for an IMM item.
void HandleMenuSelect(screen* window, WPARAM wParam, HMENU menu);
