// The drop-down list, and how a DROP or COMBO builds it from its own record.
#include "controls/drop/popup_list_control.h"

#include <morvane/field_creator.h>
#include <morvane/reportscreen.h>

#include <utility>

PopupListControl::PopupListControl(const Dlist* record, FieldCreator& creator, int comboOwned)
    : ListControl(record, creator, comboOwned)
{
}

PopupListControl::PopupListControl(const PopupListControl& source, FieldCreator& creator) : ListControl(source, creator)
{
}

control* PopupListControl::Clone(FieldCreator& creator) const
{
    return new PopupListControl(*this, creator);
}

void PopupListControl::usechanged()
{
    if (owner && owner != this)
        owner->usechanged();
    else
        ListControl::usechanged();
}

// A COMBO, or a DROP whose list drops down.
PopupListOwner* PopupListControl::ShowingOwner() const
{
    if (!owner || owner == this || creating)
        return nullptr;
    const bool combo = owner->type == ObjectType::Combo || owner->type == ObjectType::DropCombo;
    const bool drop = owner->type == ObjectType::DropList && (listFlags & ListFlag::DropDown);
    return combo || drop ? dynamic_cast<PopupListOwner*>(owner) : nullptr;
}

void PopupListControl::NotifyOwner()
{
    if (PopupListOwner* shower = ShowingOwner())
        shower->ShowListSelection();
}

void PopupListControl::RefreshOwnerText()
{
    NotifyOwner();
    if (PopupListOwner* shower = ShowingOwner())
        shower->FitList();
}

control* CloneInnerControl(const control& source, FieldCreator& creator, HWND parent)
{
    const int recordFeq = creator.recordFeq;
    const ObjectType type = creator.type;
    const RecordParts parts = creator.parts;
    const bool cloneChildren = creator.cloneChildren;
    const HWND parentHwnd = std::exchange(creator.parentHwnd, parent);
    auto* copy =
        static_cast<control*>(creator.InitFromControl(&source, creator.parentList, creator.window->NextAutoEquate()));
    creator.recordFeq = recordFeq;
    creator.type = type;
    creator.parts = parts;
    creator.cloneChildren = cloneChildren;
    creator.parentHwnd = parentHwnd;
    return copy;
}

PopupListControl* MakeDropDownList(const Dlist* record, FieldCreator& creator, int comboOwned, HWND notifyWindow,
                                   control* vcrTarget, control* owner, bool popup)
{
    // The list gets no field number: the owner's record must not number it.
    const int recordFeq = std::exchange(creator.recordFeq, 0);
    const int numbering = std::exchange(creator.numberingOffset, 0);
    const ObjectType type = std::exchange(creator.type, ObjectType::List);
    auto* list = new PopupListControl(record, creator, comboOwned);
    list->AttachOwner(notifyWindow, vcrTarget, owner);
    list->CreatePopupWindow(record, creator, popup);
    creator.recordFeq = recordFeq;
    creator.numberingOffset = numbering;
    creator.type = type;
    return list;
}
