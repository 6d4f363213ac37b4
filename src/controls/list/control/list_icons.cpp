// The pictures that an icon column shows: PROP:IconList, by icon number from 1.
#include "controls/list/control/list_icons.h"

#include <morvane/resources.h>

// Keeps pictures and their names in two vectors that grow together, so that number n stands at
// index n - 1 in both, and answers null or an empty name outside their range.
image* IconList::Image(int icon) const
{
    return icon >= 1 && icon <= static_cast<int>(images_.size()) ? images_[icon - 1].get() : nullptr;
}

bool IconList::Set(ImageHost* window, int icon, const char* name)
{
    if (icon < 1)
        return false;
    // Setting number 5 in a list of 2 makes 5 slots, with 3 and 4 left without a picture.
    if (static_cast<std::size_t>(icon) > images_.size()) {
        images_.resize(icon);
        names_.resize(icon);
    }
    names_[icon - 1] = name ? name : "";
    images_[icon - 1].reset(name && *name
                                ? graphicfilterlist::Create().loadimage(
                                      window, FileModule, name, ImageFlag::DropSource | ImageFlag::SmallIcon, nullptr)
                                : nullptr);
    return true;
}

std::string IconList::Name(int icon) const
{
    const bool known = icon >= 1 && static_cast<std::size_t>(icon) <= names_.size();
    return known ? names_[icon - 1] : std::string{};
}
