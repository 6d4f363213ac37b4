// The list of a DROP or COMBO. It is built from its owner's record but has no field number, so that its events and
// alert keys are the owner's. A new selection is told to the owner's window as QUERY_NEWSELECTION.
#pragma once

#include "controls/list/control/list_control.h"

// Construct it with the creator's field number and numbering offset cleared, then AttachOwner and CreatePopupWindow.
// A clone needs AttachOwner and createcopy.
class PopupListControl final : public ListControl {
public:
    PopupListControl(const Dlist* record, FieldCreator& creator, bool forCombo) : ListControl{record, creator, forCombo}
    {
    }
    PopupListControl(const PopupListControl& source, FieldCreator& creator) : ListControl{source, creator} {}

    // `locator` is the control whose text the VCR locate button looks for when the record names none; it may be null.
    // The owner should also be a ListOwner.
    void AttachOwner(HWND ownerWindow, control* locator, control* ownerControl);
    // A hidden popup, or else a visible child of the owner's window.
    void CreatePopupWindow(const Dlist* record, FieldCreator& creator, bool popup);

    control* Clone(FieldCreator& creator) const override { return new PopupListControl{*this, creator}; }
    // Goes to the owner, which calls ListControl::usechanged when it wants the row found.
    void usechanged() override { owner->usechanged(); }
    bool drawtransparent() const override { return false; }
};
