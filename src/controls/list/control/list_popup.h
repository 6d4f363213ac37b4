// What the drop-down list of a DROP or COMBO keeps of its owner: the control that takes the list's events and lends
// it its USE binding, and the window that is told of the list's selections and takes the focus in its place. A LIST
// of its own has no owner, and tells nobody.
#pragma once

#include <windows.h>

class control;

// The DROP or COMBO that shows a drop-down list's selection.
class PopupListOwner {
public:
    // The selection, or the text of its row, changed.
    virtual void ShowListSelection() = 0;
    // The rows took a new height: the list is sized again.
    virtual void FitList() = 0;

protected:
    ~PopupListOwner() = default;
};

class ListPopup {
public:
    void Attach(HWND notifyWnd, control* owner)
    {
        notifyWnd_ = notifyWnd;
        owner_ = owner;
    }
    // The DROP or COMBO; null for a LIST of its own.
    control* Owner() const { return owner_; }
    HWND NotifyWindow() const { return notifyWnd_; }

    // The notify window learns of a new selection; the kind says how it was made.
    void TellSelection(WPARAM kind) const;
    // The notify window takes the focus, as a drop-down list never keeps it.
    void AskForFocus() const;
    // A COMBO, or a DROP whose list drops down, shows the selection again; a list still being made tells nobody.
    void NotifyOwner(bool made, bool dropsDown) const;
    // The same, and the owner then fits its list to the height that the rows now take.
    void FitList(bool made, bool dropsDown) const;

private:
    PopupListOwner* Shower(bool made, bool dropsDown) const;

    control* owner_ = nullptr;
    HWND notifyWnd_ = nullptr;
};
