// COMBO: an ENTRY joined to a list of choices. In the drop form a drop button in the frame opens the list below the
// entry, through a DROP that the COMBO owns; in the simple form the list lies for good below the entry line.
#pragma once

#include "controls/drop/drop_control.h"
#include "controls/entry/entry_control.h"

#include <morvane/scrolling.h>

class ComboControl final : public EntryControl, public DropPartOwner, public PopupListOwner {
public:
    // Bits of the COMBO's flags.
    enum : std::uint8_t {
        KeysToEntry = 0x01, // else the keys that the COMBO does not handle go to the list
        DropForm = 0x02,
        LocateAsTyped = 0x04,
        NotAuto = 0x08,
        ButtonSuspended = 0x10, // the button is not placed meanwhile
    };

    ComboControl(const Dcombo* record, FieldCreator& creator, bool dropForm);
    ComboControl(const ComboControl& source, FieldCreator& creator);
    ~ComboControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "COMBO"; }

    // ---- Value and list ----

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned start, unsigned end) override;
    int choice() const override;
    void ValueStored() override;

    // 1 when the typed text was taken as the value; 0 when the list's item is the one meant, the typed text being a
    // prefix of its text; 2 when the picture cannot read the typed text.
    int CommitTypedText();
    bool IsDropped() const;
    void RepositionDrop();
    void RepaintFrame() override;
    control& PartOwnerControl() override { return *this; }
    void ShowListSelection() override { ShowListText(); }
    void FitList() override { RepositionDrop(); }
    // False when the picture cannot read the item's text, which is then not taken.
    bool TakeListText();
    // TakeListText when the list's item holds another value than the entry: a row whose data changed under it.
    void ShowListText();
    PopupListControl* List() const { return list_; }

    // ---- Properties and state ----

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

    // ---- Looks and input ----

    void FontChanged() override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    int DefaultMargin() const override;
    void ClipPaint(HDC dc) override;
    // The simple form frames its entry line and its list itself.
    bool PaintNonClient(HRGN update) override;
    void PaintButton(HDC dc) override;
    void ButtonClick(WINMSG& event) override;
    void SetButtonHot(bool on) override;
    void WindowProc(WINMSG& event) override;
    // Enter, Escape and Tab close an open list before the window sees them.
    bool TranslateAccel(MSG& input) override;
    ScrollInterface* Scrollable() override;

    std::uint8_t comboFlags = KeysToEntry | LocateAsTyped;

private:
    // The wheel: the list's while it shows, else one row of the closed list for each turn.
    class Scroller final : public ScrollInterface, public ScrollAxis {
    public:
        explicit Scroller(ComboControl& combo) : combo_{combo} {}
        ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;
        void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override;
        bool IsHorizontal() const override { return false; }
        bool CanScroll(ScrollMode mode) const override { return mode == ScrollMode::Line; }
        int ScrollBy(int delta, ScrollMode mode) override;

    private:
        ComboControl& combo_;
    };

    DropControl* Drop() const;
    HWND DropWindow() const { return dropControl_ ? dropControl_->hwnd : nullptr; }
    // True when the key went no further.
    bool OnKey(WINMSG& event);
    void CloseAndCommit();
    void OnNewSelection(WPARAM complete);
    void OnCalcSize(WINMSG& event);
    void OnWindowPosChanging(const WINDOWPOS& place);
    bool OnSetCursor();
    void OnFocusLost();
    void OnPlaced();
    void CutClientToEntryLine();
    // The simple form's entry line and list, each with its frame, in client coordinates.
    RECT EntryPart() const;
    RECT ListPart() const;
    void PaintSimpleFrames(HRGN update);

    // The simple form's list leaves room at its left for the entry's indent.
    static constexpr int SimpleListIndent = 18;
    int EntryLineHeight();

    control* dropControl_ = nullptr; // the DROP, or in the simple form the list
    PopupListControl* list_ = nullptr;
    int fullHeight_ = 0;
    int fullWidth_ = 0;
    Scroller scroller_{*this};
};
