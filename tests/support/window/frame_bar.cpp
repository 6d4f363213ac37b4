/*
 * Reads an MDI frame's menu bar and caption from Windows and compares them with what the MDI
 * client's state calls for. FrameMenus::Of records the handles of the frame's submenus, by which
 * FrameBarEntries later tells them from what a maximized child adds. FrameBarFault puts together
 * the expected words and caption from the active child and answers each difference as text.
 */
#include "support/window/frame_bar.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

std::string Joined(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : " ") + part;
    return "[" + joined + "]";
}

} // namespace

std::string CaptionOf(HWND window)
{
    // With room for the whole text as it stands; one set meanwhile may be cut.
    std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

// Entries without a submenu are skipped, and names is brought to the length of menus: with three
// menus and two names the third is called "menu 2", and surplus names are dropped.
FrameMenus FrameMenus::Of(HWND frame, std::vector<std::string> names)
{
    FrameMenus own{.menus = {}, .names = std::move(names)};
    const HMENU bar = GetMenu(frame);
    for (int at = 0; bar && at < GetMenuItemCount(bar); ++at) {
        if (const HMENU menu = GetSubMenu(bar, at))
            own.menus.push_back(menu);
    }
    // Names for menus that the caller did not expect, so that a fault shows them.
    for (std::size_t extra = own.names.size(); extra < own.menus.size(); ++extra)
        own.names.push_back("menu " + std::to_string(extra));
    own.names.resize(own.menus.size());
    return own;
}

std::vector<std::string> FrameBarEntries(HWND frame, const FrameMenus& own)
{
    std::vector<std::string> entries;
    const HMENU bar = GetMenu(frame);
    for (int at = 0; bar && at < GetMenuItemCount(bar); ++at) {
        const HMENU menu = GetSubMenu(bar, at);
        // The position of the handle in menus picks the name, so both lists must keep the same
        // order and length.
        if (const auto found = std::ranges::find(own.menus, menu); menu && found != own.menus.end()) {
            entries.push_back(own.names[std::distance(own.menus.begin(), found)]);
            continue;
        }
        // GetMenuItemID has no command for an item that opens a submenu, so a submenu that is not
        // the frame's own goes in as 0 and comes out as "icon" in the default case.
        switch (menu ? 0 : GetMenuItemID(bar, at)) {
        case SC_MINIMIZE: entries.push_back("minimize"); break;
        case SC_RESTORE: entries.push_back("restore"); break;
        case SC_CLOSE: entries.push_back("close"); break;
        default: entries.push_back(menu ? "icon" : "other"); break;
        }
    }
    return entries;
}

std::string FrameBarFault(HWND frame, HWND client, const FrameMenus& own, const std::string& title)
{
    BOOL maximized = FALSE;
    const auto active =
        reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    std::vector<std::string> expected;
    std::string caption = title;
    if (active && maximized) {
        expected.push_back("icon");
        caption += " - [" + CaptionOf(active) + "]";
    }
    expected.insert(expected.end(), own.names.begin(), own.names.end());
    if (active && maximized)
        expected.insert(expected.end(), {"minimize", "restore", "close"});
    const std::vector<std::string> entries = FrameBarEntries(frame, own);
    std::string fault;
    // Comparing whole lists catches a wrong order and a doubled entry as well as a lacking one.
    if (entries != expected)
        fault += "the bar shows " + Joined(entries) + " instead of " + Joined(expected) + "; ";
    if (const std::string shown = CaptionOf(frame); shown != caption)
        fault += "the caption reads \"" + shown + "\" instead of \"" + caption + "\"; ";
    return fault;
}
