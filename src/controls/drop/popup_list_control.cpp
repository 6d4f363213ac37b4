// The drop-down list, and how a DROP or COMBO builds it from its own record.
#include "controls/drop/popup_list_control.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>

#include <algorithm>
#include <string>
#include <utility>

PopupListControl::PopupListControl(const Dlist* record, FieldCreator& creator, int comboOwned)
    : ListControl(record, creator, comboOwned ? Making::ComboDropDown : Making::DropDown)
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
    if (control* owner = popup.Owner())
        owner->usechanged();
    else
        ListControl::usechanged();
}

DWORD PopupListControl::WindowStyle(bool asPopup)
{
    DWORD style = WS_CLIPCHILDREN | WS_BORDER;
    if (asPopup) {
        style |= WS_POPUP;
        listFlags |= ListFlag::DropDown;
        SetMode(Mode::Look3D, false);
        SetFlag(Attr::Trn, false);
        SetFlag(Attr::Skip, true);
    } else {
        style |= WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        mode |= Mode::KeyboardInput;
    }
    if (HasFlag(Attr::VScroll))
        style |= WS_VSCROLL;
    if (HasFlag(Attr::Trn))
        style &= ~WS_BORDER;
    return style;
}

void PopupListControl::AttachOwner(HWND window, control* vcrTargetControl, control* ownerControl)
{
    popup.Attach(window, ownerControl);
    SetFlag(Attr::Full, false);
    AttachVcrTarget(vcrTargetControl);
}

void PopupListControl::CreatePopupWindow(const Dlist* record, FieldCreator& creator, bool asPopup)
{
    DWORD style = WindowStyle(asPopup) & ~WS_TABSTOP;
    RECT rect{};
    GetClientRect(popup.NotifyWindow(), &rect);
    HWND parent = creator.parentHwnd;
    if (!asPopup) {
        parent = popup.NotifyWindow();
        style |= WS_CHILD;
    }
    CreateWithStyles(parent, record, creator, rect, WS_EX_NOPARENTNOTIFY, style);
    Refresh();
}

void PopupListControl::SelectedText(DynStr& out) const
{
    const int row = SelectedRow();
    if (!ValidRow(row))
        return;
    const ColumnModel& model = Columns();
    const int column = SelectionTextColumn();
    if (column < 0 || column >= static_cast<int>(model.columns.size())) {
        out.trunc(0);
        return;
    }
    const ColumnFormat& format = *model.columns[column];
    Rows().SetRecord(row);
    DynStr text;
    UseDesc::GetFormatted(Rows().GetField(std::max(format.fieldNumber - 1, 0)), text, format.PictureText());
    std::string shown = text.c_str();
    shown.erase(shown.find_last_not_of(' ') + 1);
    out.cat(shown.c_str());
}

void PopupListControl::PostEvent(unsigned event, bool conditional)
{
    if (control* owner = popup.Owner(); owner && !numbered)
        owner->PostEvent(event, conditional);
    else
        ListControl::PostEvent(event, conditional);
}

int PopupListControl::ModalEvent(unsigned event, bool conditional)
{
    if (control* owner = popup.Owner(); owner && !numbered)
        return owner->ModalEvent(event, conditional);
    return ListControl::ModalEvent(event, conditional);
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
