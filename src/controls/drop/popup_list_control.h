// The drop-down list of a DROP or COMBO: a LIST built from its owner's record, without a field number of its own,
// so that its events and notifications go to the owner, and what the owner asks of it.
#pragma once

#include "controls/list/control/list_control.h"

class PopupListControl final : public ListControl {
public:
    // With comboOwned the COMBO's USE binding serves the list.
    PopupListControl(const Dlist* record, FieldCreator& creator, int comboOwned);
    PopupListControl(const PopupListControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    // The owner reloads, and the list with it.
    void usechanged() override;
    // Never painted transparent, whatever Trn says.
    bool drawtransparent() const override { return false; }
    // The list as its owner reloads it.
    void Reload() { ListControl::usechanged(); }

    // Where notifications go, who takes the list's events, and the VCR's target when it has none.
    void AttachOwner(HWND window, control* vcrTargetControl, control* ownerControl);
    // A popup window under the creator's parent, or else a child of the notify window.
    void CreatePopupWindow(const Dlist* record, FieldCreator& creator, bool asPopup);
    // Appends the selected row's text as the locator's column shows it; nothing without a selection.
    void SelectedText(DynStr& out) const;
    // Shows or hides the focus as the owner gains or loses it.
    void FocusChanged(bool gained) { ShowOwnerFocus(gained); }
    // The list reports its events as its owner's.
    void PostEvent(unsigned event, bool conditional) override;
    int ModalEvent(unsigned event, bool conditional) override;

private:
    DWORD WindowStyle(bool asPopup);
};

// A copy of a part of a DROP or COMBO for a clone of it: under the given window, with a field number of its own,
// and with the creator as it was afterwards. Its window is made by createcopy.
control* CloneInnerControl(const control& source, FieldCreator& creator, HWND parent);

// Builds and attaches a drop-down list from the owner's record while the creator numbers no field.
PopupListControl* MakeDropDownList(const Dlist* record, FieldCreator& creator, int comboOwned, HWND notifyWindow,
                                   control* vcrTarget, control* owner, bool popup);
