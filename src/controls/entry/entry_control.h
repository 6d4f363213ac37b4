// ENTRY: one line of data entry through a picture. It is also the base of COMBO and SPIN.
//
// The system's edit window keeps the text, the selection and the undo buffer, and does the free editing. The control
// paints the text itself, places the caret over it, and in masked editing has the picture's key editor do the typing.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/entry/edit_window.h"
#include "controls/entry/script_text.h"
#include "controls/input_pictures/input_picture.h"
#include "foundation/support/scopes.h"

#include <optional>

class ContextMenuState;

// What the records of ENTRY, SPIN and COMBO hold in different places.
struct EntryDeclaration {
    template <class Record>
    static EntryDeclaration Of(const Record* record)
    {
        if (!record)
            return {};
        return {record->picture.get(), record->indent, record->options, record->extraOptions};
    }

    const char* picture = nullptr;
    std::int32_t indent = 0;
    std::uint8_t options = 0;      // EditOption
    std::uint8_t extraOptions = 0; // EditExtra
};

struct EntryState {
    bool focused = false;
    bool modified = false;       // by the user, since the value was shown
    bool touched = false;        // PROP:Touched was set
    bool allSelected = false;    // stays so when the text is replaced
    bool overwrite = false;      // typing replaces characters
    bool maskAllowed = false;    // by the control's or the window's MASK
    bool masked = false;         // and the picture has cells
    bool valueShown = false;     // the text came from the value, and was not rejected since
    bool valueFits = true;       // the picture can show the value
    bool templateShown = false;  // the text is the key editor's
    bool accepting = false;      // leaving the field will post EVENT:Accepted
    bool keepSelection = false;  // the focus is lent to a control with a standard action
    bool focusSuspended = false; // the focus is away during a system command, or while the window is replaced
    bool hasButton = false;      // in the frame, at buttonRect
    bool buttonHot = false;
};

class EntryControl : public BorderedControl {
public:
    static constexpr DWORD EntryStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

    // Hides the caret and holds painting back during a change, and then repaints. It nests. The caret shows again
    // once the field has painted, or at once when no paint is on its way.
    class Updating : Pinned {
    public:
        explicit Updating(EntryControl& entry);
        ~Updating();

    private:
        EntryControl& entry_;
        LifeWatch watch_;
        bool wasOn_;
    };

    EntryControl(const Dentry* record, FieldCreator& creator);
    EntryControl(const EntryControl& source, FieldCreator& creator);
    ~EntryControl() override;

    control* Clone(FieldCreator& creator) const override;
    void createcopy(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "ENTRY"; }

    bool SetProperty(int prop, const char* text) override;
    bool SetVarProperty(int prop, Ufo* variable) override;
    bool GetProperty(int prop) const override;
    // The text of an ENTRY is its picture.
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    void getvalue(DynStr& out) const override;
    char DecimalChar() const override { return picture->GetDecimalMark(); }
    bool enableSTD(int action) override;

    void checkusechanged() override;
    void usechanged() override;
    void update() override;
    bool incomplete() override;
    void select(unsigned start, unsigned end) override;

    void resize() override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    bool SetLayoutStyles() override;
    void FontChanged() override;
    void ApplyBorder(bool repaint) override;
    BorderStyle WantedBorderKind() const override;
    BrushDescriptor* getcolorbrush(int kind, bool useDefault) const override;
    void redraw() override;
    using BorderedControl::redraw;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    bool PaintNonClient(HRGN update) override;
    void WindowProc(WINMSG& event) override;

    // Asked when the value has been written to the USE variable; a Reject code undoes that.
    virtual int ValidateValue() { return Reject::None; }
    virtual void ValueStored() {}
    virtual void ClipPaint(HDC /*dc*/) {}
    // The DC is in client coordinates and clipped to buttonRect.
    virtual void PaintButton(HDC /*dc*/) {}
    // A non-client message of the left mouse button within buttonRect.
    virtual void ButtonClick(WINMSG& /*event*/) {}
    virtual void SetButtonHot(bool on);

    // Takes the text as the value and stores it, as if the user had typed it. It beeps and answers false if the
    // picture refuses it.
    bool SetValueText(std::string_view text);
    // The region is that of WM_NCPAINT; null stands for all.
    void PaintButtonArea(HRGN update);
    // The state in which the EDIT theme draws the border.
    int ThemeState() const;
    // Sends the text to a list, as QUERY_LOCATE.
    LRESULT LocateInList(HWND list) const;

    // SetSelection changes the system's window only; SyncSelection then takes the selection from there, and with
    // `quiet` tells nobody. An end of -1 is that of the text.
    void SetSelection(int start, int end);
    void SyncSelection(bool quiet = false);
    void SelectAll(bool quiet = false);

    bool HasOption(std::uint8_t option) const { return (options & option) != 0; }

    EntryState state;
    std::uint8_t options; // EditOption
    int rejectCode = Reject::None;
    std::string screenText;
    EditSelection selection; // the caret is at its end, which may lie before its start
    RECT clientRect{};       // in which the text is laid out
    RECT buttonRect{};       // in client coordinates

protected:
    // For a derived class, whose constructor then calls CreateEntryWindow.
    EntryControl(const Dgenctrl* record, FieldCreator& creator, const EntryDeclaration& declaration);
    void CreateEntryWindow(const Dgenctrl* record, FieldCreator& creator, DWORD style = EntryStyle);

    // Text to `value`, and `value` to the USE variable. Both answer a Reject code.
    int ParseText();
    int StoreValue();
    bool IsModified() const;

    std::unique_ptr<InputPicture> picture;
    UfoPtr value;

private:
    void BindOwnVariable(UfoPtr variable);
    void SetPicture(const char* text);
    void SetOption(std::uint8_t option, bool on);
    void SetPassword(bool on);
    void SetAlignment(unsigned alignment, int indentPixels);
    bool UsesKeyEditor() const { return picture->GetKeyEditor() != nullptr; }
    void SetOverwrite(bool on);

    void LoadValue();
    void ShowValue(bool forEditing);
    void SetScreenText(const char* text);
    void ReadScreenText();
    void SelectQuietly(EditSelection wanted);
    void OnSetFocus(WINMSG& event);
    void OnKillFocus(WINMSG& event);
    bool AcceptText();

    void PassToSystem(WINMSG& event);
    bool OnWindowMessage(WINMSG& event);
    bool OnEditMessage(WINMSG& event);
    bool OnMenuMessage(WINMSG& event);
    void OnFontMessage(WINMSG& event);
    void OnLayoutStyles(WINMSG& event);
    void OnContextMenu(WINMSG& event);

    bool OnInputMessage(WINMSG& event);
    void OnKeyDown(WINMSG& event);
    void OnChar(WINMSG& event);
    WPARAM FilterChar(WPARAM character);
    bool AtStartOfWord() const;
    void HandleEdit(WINMSG& event);
    void FreeEdit(WINMSG& event);
    void PictureEdit(const WINMSG& event);
    void ShowTemplate(EditSelection wanted);
    void PushSelection(EditSelection wanted);

    bool OnMouseMessage(WINMSG& event);
    void OnButtonDown(WINMSG& event);
    void TrackMouse(WINMSG& event);
    std::optional<int> DraggedCaret(int x);
    void PassTranslated(WINMSG& event);
    int CaretAt(int x);
    void TestButtonHot(bool over);

    void EnsureLayout();
    void Layout(HDC dc);
    void PlaceText();
    RECT TextArea() const;
    void AlignText(unsigned alignment, int offset, const RECT& area);
    void ScrollText();
    int ScrollStep() const;
    std::vector<RECT> SelectedRuns(const RECT& band) const;
    void PaintText(HDC dc, const RECT& band);
    void ShowCaret();
    void PlaceCaret();
    void ShowCaretNow();
    void CaretAfterPaint();
    void ForgetCaret();

    UfoPtr ownVariable; // stands in for a USE variable that was not given
    unsigned maxLength = 0;
    std::optional<int> anchor;      // the fixed end of a selection that is being made
    std::optional<POINT> dragPoint; // where the mouse last moved the selection to, while a button is held
    std::optional<TEXTMETRICA> fontRange_;
    std::unique_ptr<ContextMenuState> contextMenu;

    ScriptText line_;
    bool lineValid_ = false;
    bool realign_ = true; // a text too long for the field shows its beginning
    RECT textRect{};
    int textOrigin = 0;
    int textTop = 0;
    int caretX = 0;
    static constexpr int FrameLookUnknown = -1;
    int frameLook_ = FrameLookUnknown; // the ThemeState that the frame was last asked to show
    int updates_ = 0;                  // open Updating scopes
    bool repaintAsked_ = false;        // by the last redraw, and no paint has come since
    bool caretHidden_ = false;         // by an Updating, and not shown since
    bool caretAwaitsPaint_ = false;    // it is placed, and shows after the coming paint
    std::optional<POINT> caretPlaced_; // where the field put the caret, while the system's window cannot have moved it
};
