// Removes the separators that hiding or merging items has left with nothing to separate.
#include <morvane/window_utilities.h>

namespace {

bool IsSeparator(HMENU menu, int position)
{
    // The state of a sub-menu holds its item count where that of an item holds MF_SEPARATOR.
    return (GetMenuState(menu, position, MF_BYPOSITION) & (MF_POPUP | MF_SEPARATOR)) == MF_SEPARATOR;
}

} // namespace

void TidyMenuSeparators(HMENU menu)
{
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        if (const HMENU subMenu = GetSubMenu(menu, position))
            TidyMenuSeparators(subMenu);
        else if (IsSeparator(menu, position) &&
                 (position == 0 || position == GetMenuItemCount(menu) - 1 || IsSeparator(menu, position - 1)))
            DeleteMenu(menu, position, MF_BYPOSITION);
    }
}

void RemoveSeparatorBefore(HMENU menu, UINT id)
{
    for (int position = GetMenuItemCount(menu) - 1; position > 0; --position) {
        if (GetMenuItemID(menu, position) == id && IsSeparator(menu, position - 1))
            DeleteMenu(menu, --position, MF_BYPOSITION);
    }
}
