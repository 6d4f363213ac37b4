// The drop-down list of a DROP or COMBO: a LIST built from its owner's record, without a field number of its own,
// so that its events and notifications go to the owner.
#pragma once

#include "controls/list/control/list_control.h"

// The DROP or COMBO that shows a popup list's selection.
class PopupListOwner {
public:
    // The selection, or the text of its row, changed.
    virtual void ShowListSelection() = 0;
    // The rows took a new height: the list is sized again.
    virtual void FitList() = 0;

protected:
    ~PopupListOwner() = default;
};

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
    void NotifyOwner() override;
    void RefreshOwnerText() override;

private:
    // The owner that shows this list's selection, if it is of that kind; none while the list is being made.
    PopupListOwner* ShowingOwner() const;
};

// A copy of a part of a DROP or COMBO for a clone of it: under the given window, with a field number of its own,
// and with the creator as it was afterwards. Its window is made by createcopy.
control* CloneInnerControl(const control& source, FieldCreator& creator, HWND parent);

// Builds and attaches a drop-down list from the owner's record while the creator numbers no field.
PopupListControl* MakeDropDownList(const Dlist* record, FieldCreator& creator, int comboOwned, HWND notifyWindow,
                                   control* vcrTarget, control* owner, bool popup);
