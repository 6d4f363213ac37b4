// How a drop-down list reaches the DROP or COMBO that owns it.
#include "controls/list/control/list_popup.h"

#include <morvane/control.h>
#include <morvane/events.h>

void ListPopup::TellSelection(WPARAM kind) const
{
    if (notifyWnd_)
        SendMessageA(notifyWnd_, QUERY_NEWSELECTION, kind, 0);
}

void ListPopup::AskForFocus() const
{
    if (notifyWnd_)
        SendMessageA(notifyWnd_, QUERY_SETFOCUS, 0, 0);
}

PopupListOwner* ListPopup::Shower(bool made, bool dropsDown) const
{
    if (!owner_ || !made)
        return nullptr;
    const bool combo = owner_->type == ObjectType::Combo || owner_->type == ObjectType::DropCombo;
    // A LIST record with a drop count makes a DROP that keeps the LIST's type.
    const bool dropType = owner_->type == ObjectType::DropList || owner_->type == ObjectType::List;
    const bool drop = dropType && dropsDown;
    return combo || drop ? dynamic_cast<PopupListOwner*>(owner_) : nullptr;
}

void ListPopup::NotifyOwner(bool made, bool dropsDown) const
{
    if (PopupListOwner* shower = Shower(made, dropsDown))
        shower->ShowListSelection();
}

void ListPopup::FitList(bool made, bool dropsDown) const
{
    NotifyOwner(made, dropsDown);
    if (PopupListOwner* shower = Shower(made, dropsDown))
        shower->FitList();
}
