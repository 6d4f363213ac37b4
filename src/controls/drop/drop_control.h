// DROP: a box that shows the chosen row of a list, and opens the list below itself to choose another.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/list/format/list_format.h"
#include "foundation/support/owned.h"

#include <morvane/list_contents.h>

#include <memory>
#include <string>
#include <vector>

class DropControl : public BorderedControl {
public:
    static constexpr int DefaultDropCount = 4;

    DropControl(const Dlist* record, FieldCreator& creator);
    DropControl(const DropControl& source, FieldCreator& creator);
    ~DropControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "DROPLIST"; }

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned row, unsigned column) override;
    int choice() const override;

    bool GetProperty(int prop) const override;
    bool SetProperty(int prop, const char* value) override;

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void WindowProc(WINMSG& event) override;

    // ---- What the popup list asks ----

    int RowCount() const { return contents_->RecordCount(); }
    int Selected() const { return selected_; }
    // The text of a row as the list shows it.
    std::string RowText(int row) const;
    int RowHeight() const { return std::max(charHeight, 1) + 2; }
    // A click in the list: the choice is complete.
    void Choose(int row);
    void Open(bool on);
    bool IsOpen() const { return open_; }

private:
    void TakeSource(std::unique_ptr<ListContents> source);
    int LocatorField() const;
    int FindValue(const Ufo& value) const;
    // NewSelection and the USE variable; Accepted waits for the choice to be complete.
    void MoveSelection(int row);
    void CommitChange();
    void StoreSelection();
    RECT ButtonRect() const;
    int ListHeight() const;
    void OnKey(WINMSG& event);

    std::unique_ptr<ListContents> contents_; // never null
    std::vector<ListColumn> columns_;
    std::string format_;
    Owned<HWND> popup_;
    int selected_ = -1;
    int dropCount_ = DefaultDropCount;
    int dropWidth_ = 0; // pixels; 0 is the box's width
    bool open_ = false;
    bool alwaysDrop_ = true;
    bool changed_ = false;
    bool focused_ = false;
};

// The window of the open list, a popup that never takes the focus.
HWND CreateDropPopup(DropControl& drop, HWND owner);
