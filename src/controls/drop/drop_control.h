// DROP: a box that shows the chosen row of a list, and opens the list below itself to choose another.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/list/format/list_format.h"
#include "foundation/support/owned.h"

#include <morvane/list_contents.h>

#include <memory>
#include <string>
#include <vector>

// What the open list of a DROP or COMBO shows, and where its clicks go.
class PopupRows {
public:
    virtual int RowCount() const = 0;
    virtual int Selected() const = 0;
    virtual std::string RowText(int row) const = 0;
    virtual int RowHeight() const = 0;
    // A click in the list: the choice is complete.
    virtual void Choose(int row) = 0;
    // The window whose font the list uses.
    virtual HWND FontWindow() const = 0;

protected:
    ~PopupRows() = default;
};

// The rows of a source as a FORMAT's first column shows them, and which of them is chosen.
class DropRows {
public:
    DropRows(std::unique_ptr<ListContents> source, const std::string& format);

    int Count() const { return contents->RecordCount(); }
    std::string Text(int row) const;
    int LocatorField() const;
    int Find(const Ufo& value) const;
    // The value that goes into the USE variable.
    Ufo* ValueOf(int row) const;

    std::unique_ptr<ListContents> contents; // never null
    std::vector<ListColumn> columns;
};

class DropControl : public BorderedControl, public PopupRows {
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
    // Enter, Escape and Tab close an open list before the window sees them.
    bool TranslateAccel(MSG& input) override;

    // ---- What the popup list asks ----

    int RowCount() const override { return rows_ ? rows_->Count() : 0; }
    int Selected() const override { return selected_; }
    std::string RowText(int row) const override { return rows_ ? rows_->Text(row) : std::string{}; }
    int RowHeight() const override { return std::max(charHeight, 1) + 2; }
    void Choose(int row) override;
    HWND FontWindow() const override { return hwnd; }
    void Open(bool on);
    bool IsOpen() const { return open_; }

private:
    void TakeSource(std::unique_ptr<ListContents> source);
    // NewSelection and the USE variable; Accepted waits for the choice to be complete.
    void MoveSelection(int row);
    void CommitChange();
    void StoreSelection();
    RECT ButtonRect() const;
    void OnKey(WINMSG& event);

    std::unique_ptr<ListContents> contents_; // until the window is made
    std::unique_ptr<DropRows> rows_;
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
HWND CreateDropPopup(PopupRows& rows, HWND owner);
// A list shows as many rows as it has, but no more than the drop count; an empty one as many as the count.
int DropListHeight(const PopupRows& rows, int dropCount);
// Puts the list right-aligned below the box, or above it when the screen has no room below.
void PlaceDropPopup(HWND popup, HWND box, int width, int height);
void ShowDropPopup(HWND popup, bool show);
