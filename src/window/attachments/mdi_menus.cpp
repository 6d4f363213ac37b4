// How the MDI client learns which pop-up lists its children.
#include "window/attachments/menu_support.h"

#include "foundation/threads/plain_data_mutex.h"

#include <morvane/events.h>

#include <mutex>

namespace {

PlainDataMutex leftMenusLock{"the frame that takes closing windows' menus"};
HWND takingFrame = nullptr;

} // namespace

void GiveMdiClientMenus(HWND client, HMENU bar, HMENU windowList)
{
    SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(windowList));
    if (!windowList)
        return;
    // Given the bar that it has already, the client may go no further and keep its old list; a message without a bar
    // changes only the list. A list that is new to it starts empty, so it is filled afresh.
    SendMessageA(client, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(windowList));
    SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
}

void StartTakingLeftMenus(HWND frame)
{
    const std::lock_guard held{leftMenusLock};
    takingFrame = frame;
}

void StopTakingLeftMenus(HWND frame)
{
    const std::lock_guard held{leftMenusLock};
    if (takingFrame == frame)
        takingFrame = nullptr;
}

bool PostLeftMenu(HWND heir, HMENU menu)
{
    const std::lock_guard held{leftMenusLock};
    return heir && heir == takingFrame && PostMessageA(heir, QUERY_DESTROYMENU, reinterpret_cast<WPARAM>(menu), 0);
}
