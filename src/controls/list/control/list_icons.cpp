// The pictures that an icon column shows: PROP:IconList, by icon number from 1.
#include "controls/list/control/list_control.h"

#include <morvane/resources.h>

image* ListControl::IconImage(int icon) const
{
    return icon >= 1 && icon <= static_cast<int>(icons_.size()) ? icons_[icon - 1].get() : nullptr;
}

bool ListControl::SetIconProperty(int index, const char* name)
{
    if (index < 1)
        return true;
    if (static_cast<std::size_t>(index) > icons_.size()) {
        icons_.resize(index);
        iconNames_.resize(index);
    }
    iconNames_[index - 1] = name ? name : "";
    icons_[index - 1].reset(name && *name
                                ? graphicfilterlist::Create().loadimage(
                                      window, FileModule, name, ImageFlag::DropSource | ImageFlag::SmallIcon, nullptr)
                                : nullptr);
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

bool ListControl::GetIconProperty(int index) const
{
    const bool known = index >= 1 && static_cast<std::size_t>(index) <= iconNames_.size();
    return AnswerText(known ? iconNames_[index - 1] : std::string{});
}
