// What an MDI frame's menu bar and caption show, read from the system's menu and window as a user would see them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The window's caption, whole.
std::string CaptionOf(HWND window);

// The frame's own menus, as the bar shows them with no MDI window maximized: taken once, to compare with later. The
// library draws the entries itself, so the system knows no text for them: the caller names them, in order.
struct FrameMenus {
    std::vector<HMENU> menus;
    std::vector<std::string> names;

    static FrameMenus Of(HWND frame, std::vector<std::string> names);
};

// The bar's entries in order: the frame's own menus by name, "icon" for a maximized window's system menu,
// "minimize", "restore" and "close" for its buttons, and "other" for anything else.
std::vector<std::string> FrameBarEntries(HWND frame, const FrameMenus& own);

// Whether the bar and caption are as they must be once the MDI windows are at rest: the frame's own menus, all and in
// order; before them one icon and after them the three buttons if a window is maximized, and neither otherwise; the
// caption "Title - [Child]" for a maximized window and the frame's title otherwise. Empty when so, else what is wrong.
std::string FrameBarFault(HWND frame, HWND client, const FrameMenus& own, const std::string& title);
