// COMBO: an ENTRY with a drop button. The user types a value or chooses one from the list that the button opens.
#pragma once

#include "controls/drop/drop_control.h"
#include "controls/entry/entry_control.h"

class ComboControl final : public EntryControl, public PopupRows {
public:
    ComboControl(const Dcombo* record, FieldCreator& creator);
    ComboControl(const ComboControl& source, FieldCreator& creator);
    ~ComboControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "COMBO"; }

    int choice() const override;
    void checkqueuechanged() override;
    void ValueStored() override;
    void PaintButton(HDC dc) override;
    void ButtonClick(WINMSG& event) override;
    void WindowProc(WINMSG& event) override;
    // Enter, Escape and Tab close an open list before the window sees them.
    bool TranslateAccel(MSG& input) override;

    int RowCount() const override { return rows_ ? rows_->Count() : 0; }
    int Selected() const override { return selected_; }
    std::string RowText(int row) const override { return rows_ ? rows_->Text(row) : std::string{}; }
    int RowHeight() const override { return std::max(charHeight, 1) + 2; }
    void Choose(int row) override;
    HWND FontWindow() const override { return hwnd; }

    void Open(bool on);
    bool IsOpen() const { return open_; }

private:
    enum class Commit { Item, Typed, Refused };

    void TakeSource(std::unique_ptr<ListContents> source);
    // The typed text, unless it begins the chosen item's text, which is then taken whole.
    Commit CommitTypedText();
    void TakeItem(int row, bool complete);
    void MoveInList(int row);
    bool OnKey(WPARAM key);
    void OnCalcSize(WINMSG& event);

    std::unique_ptr<ListContents> contents_; // until the window is made
    std::unique_ptr<DropRows> rows_;
    std::string format_;
    Owned<HWND> popup_;
    int selected_ = -1;
    int dropCount_ = DropControl::DefaultDropCount;
    bool open_ = false;
};
