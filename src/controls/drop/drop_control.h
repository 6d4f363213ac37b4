// DROP: a box that shows the chosen row of its list, and opens the list below itself to choose another. As the drop
// part of a COMBO it shows no box of its own: it sits on the COMBO's button, and opens, places and closes the list
// for the COMBO.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/drop/popup_list_control.h"

#include <morvane/image.h>
#include <morvane/scrolling.h>

#include <string>

// The control whose drop part a DROP is, a COMBO: the DROP's events and focus are its, and it draws the drop button in
// its frame.
class DropPartOwner {
public:
    virtual control& PartOwnerControl() = 0;
    virtual void RepaintFrame() = 0;

protected:
    ~DropPartOwner() = default;
};

class DropControl : public BorderedControl, public PopupListOwner, private graphictarget {
public:
    static constexpr int DefaultDropCount = 4;

    // Bits of dropFlags.
    enum : unsigned {
        Owned = 0x01,              // the drop part of a COMBO
        Dropped = 0x02,            // the list is open
        Focused = 0x04,            // the DROP's window has the focus
        Pressed = 0x08,            // the left button went down on it and the pointer is over the button
        Changed = 0x10,            // a new selection was taken since the last EVENT:Accepted
        AlwaysDrop = 0x20,         // the arrow keys open the closed list
        PaintingBackground = 0x40, // QUERY_COLOR answers nothing meanwhile
    };

    // The owner is the COMBO whose drop part this is, or null.
    DropControl(const Dlist* record, FieldCreator& creator, DropPartOwner* owner);
    DropControl(const DropControl& source, FieldCreator& creator);
    ~DropControl() override;

    control* Clone(FieldCreator& creator) const override;
    void createcopy(const control& source, FieldCreator& creator) override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "DROPLIST"; }

    // ---- The list ----

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned start, unsigned end) override;
    int choice() const override;

    PopupListControl* List() const { return list_; }
    // For the clone of a COMBO, before its window is made.
    void SetOwner(DropPartOwner* owner) { owner_ = owner; }
    bool IsOpen() const { return (dropFlags & Dropped) != 0; }
    bool HasIcon() const { return icon_.get() != nullptr; }
    // Sizes the list as it opens, without moving it.
    void PlaceList();
    void CloseList();
    // In pixels; 0 when nothing would show.
    int ListHeight() const;
    void TakeText();
    void RefreshText();
    void ShowListSelection() override { RefreshText(); }
    void FitList() override { PlaceList(); }
    void RedrawText();
    void CommitChange();

    // ---- Properties ----

    bool GetProperty(int prop) const override;
    bool SetProperty(int prop, const char* value) override;
    bool GetIndexProperty(int prop, int index) const override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool SetQueueProperty(int prop, QueueBlock* queue) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;

    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void attach3d(bool on) override;
    void copyfeq(screen* other, bool add) override;

    // ---- Looks ----

    // 2 for a 3D button, 1 for a flat one.
    int ButtonStyle() const;
    // The hot state is the owner's to say for an owned DROP.
    void PaintButton(HDC dc, bool hot);
    void TextRect(RECT& rect) const;
    void ButtonRect(RECT& rect) const;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void FontChanged() override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    void ThemeChanged() override;
    BorderStyle WantedBorderKind() const override;
    void ApplyBorder(bool repaint) override;

    // ---- Input ----

    void WindowProc(WINMSG& event) override;
    // Enter, Escape and Tab close an open list before the window sees them.
    bool TranslateAccel(MSG& input) override;
    ScrollInterface* Scrollable() override;

    unsigned dropFlags = AlwaysDrop;

private:
    // What the wheel finds: the list's axis while it is open, else the box's, which moves the selection.
    class ScrollSource final : public ScrollInterface {
    public:
        explicit ScrollSource(DropControl& drop) : drop_{drop} {}
        ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;
        void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override;

    private:
        DropControl& drop_;
    };

    // One row for each turn of the wheel, whatever its size: down for a negative amount.
    class WheelScroller final : public ScrollAxis {
    public:
        explicit WheelScroller(DropControl& drop) : drop_{drop} {}
        bool IsHorizontal() const override { return false; }
        bool CanScroll(ScrollMode mode) const override { return mode == ScrollMode::Line; }
        int ScrollBy(int delta, ScrollMode mode) override;

    private:
        DropControl& drop_;
    };

    void MakeList(const Dlist* record, FieldCreator& creator);
    void ShowList(bool open);
    void OnWindowPosChanging(WINDOWPOS& place);
    void OnKey(WINMSG& event);
    void OnNewSelection(WPARAM complete, LPARAM extra);
    void OnButtonDown();
    void OnMouseMove(WINMSG& event);
    void OnButtonUp();
    void OnSetFocus();
    void OnKillFocus(HWND gaining);
    bool OnColour(WINMSG& event);
    bool OnCaptureChanged(WINMSG& event);
    bool OnWindowPosChanged();
    void OnFocusRequest(WPARAM wParam, LPARAM lParam);
    bool OnNonClientPaint(HRGN update);
    void OnCalcSize(RECT& proposed);
    void SetPressed(bool on);
    void RepaintButton();
    HWND ReferenceWindow() const;
    bool SetIcon(const char* name);
    // The icon repaints the button and is sized to it: an animated one shows its frames.
    void HoldIcon(ImagePtr icon);
    void invalidate(const RECT* area, BOOL erase) override;
    void getsize(int* cx, int* cy) override;
    bool SetBorderFlag(unsigned flag, const char* value);
    // The properties that stay with the box and never go to the list.
    static bool IsOwnProperty(int prop);

    PopupListControl* list_ = nullptr;
    // The COMBO as a control; null for a DROP of its own.
    control* PartOwner() const { return owner_ ? &owner_->PartOwnerControl() : nullptr; }
    DropPartOwner* owner_ = nullptr;
    ImagePtr icon_;
    std::string iconName_;
    std::string text_;
    int height_ = 0;
    int listWidth_ = 0;
    int width_ = 0;
    int dropWidth_ = 0; // pixels; 0 is not set
    int dropCount_ = DefaultDropCount;
    ThemeHandle buttonTheme_{ThemeClass::ComboBox};
    ScrollSource scrollSource_{*this};
    WheelScroller wheelScroller_{*this};
    bool ownRecord_ = false; // made from a record of its own, with a field number
    bool choosing_ = false;
};
