// The rich-text editor: the object through which the control, its properties, its document source and the program
// reach the rich-edit window, with the four small parts it embeds.
#pragma once

#include <morvane/rich_text.h>
#include <morvane/scrolling.h>

#include <richedit.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// Wraps a rich-edit window in one editor object and splits its selection, scroll bars, page setup
// and tab stops into small parts. A part points back to its editor and reaches the window, the
// host and the unit conversion through it, so it stores only what it must remember itself. Page
// and tab measures are kept in twips and converted as they enter or leave. Two further adapters,
// ScrollSide and MoveSide, let shared scrolling code drive the same editor without the editor
// deriving from those interfaces. RtfWindowlessEditor derives from the editor and overrides the
// calls that depend on line layout.
class RichEditor;
class RichFormat;

// Units of the editor's measures; the internal one is the twip.
namespace RtfUnit {
// Own is not a measure: it stands for the unit the editor holds in unitMode_, and
// RichEditor::UnitMode replaces it before a conversion.
enum : int { Own = 0, HundredthMillimetre = 1, ThousandthInch = 2, Twip = 3 };
}

// Both conversions take a resolved mode. The parts go through RichEditor::ToUnits and ToTwips,
// which deal with Own first.
std::int32_t TwipsToUnits(std::int32_t value, int unitMode);
std::int32_t UnitsToTwips(std::int32_t value, int unitMode);

// SEL_ bits of a range.
std::uint16_t SelectionTypeOf(std::int32_t start, std::int32_t end);

// A selection as the window reports it; a cleared one is all zero.
struct RtfSelRecord {
    // Character positions as EM_EXGETSEL gives them; start equals end when there is only a caret.
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::uint16_t type = 0;
    // The type counts as well as the positions, so two records with the same range but different
    // SEL_ bits are unequal.
    bool operator==(const RtfSelRecord&) const = default;
};

// Works on the live selection and also keeps one remembered record, which Save fills, Changed
// compares with, and Get falls back on when there is no window.
class RichSelection final : public RtfSelection {
public:
    explicit RichSelection(RichEditor& owner) : owner_(owner) {}

    void MOR_CDECL Save() override;
    bool MOR_CDECL Changed() override;
    void MOR_CDECL Get(std::int32_t* start, std::int32_t* end) override;
    void MOR_CDECL Set(std::int32_t start, std::int32_t end) override;
    void MOR_CDECL SelectAll() override;
    void MOR_CDECL Collapse() override;
    std::uint16_t MOR_CDECL GetType() override;
    std::int32_t MOR_CDECL GetText(char* buffer, int size) override;

    // After this, Changed answers false only for a caret at position 0, because that is the one
    // live state that is all zero.
    void Reset() { remembered_ = {}; }

private:
    // Does not check for a window itself; Save and Changed do so before they call it.
    RtfSelRecord Current() const;

    RichEditor& owner_;
    RtfSelRecord remembered_;
};

// One object serves two callers: the program through RtfScrollBar, and the wheel and pan handling
// through ScrollAxis. The bases differ in constness for calls of the same name, which is why
// IsHorizontal and PanGestureFlags appear twice.
class RichScrollBar final : public RtfScrollBar, public ScrollAxis {
public:
    RichScrollBar(RichEditor& owner, int bar);

    void MOR_CDECL Hide() override;
    void MOR_CDECL Show() override;
    bool MOR_CDECL IsShown() override;
    void MOR_CDECL GetRange(std::int32_t* low, std::int32_t* high) override;
    void MOR_CDECL SetRange(std::int32_t low, std::int32_t high) override;
    std::int32_t MOR_CDECL GetPos() override;
    void MOR_CDECL SetPos(std::int32_t position) override;
    bool MOR_CDECL IsHorizontal() override { return bar_ == SB_HORZ; }
    bool MOR_CDECL AcceptsPanMode(int mode) override;
    std::int32_t MOR_CDECL PanPosition(int delta, int mode) override;
    void MOR_CDECL SavePosition() override;
    // The cast to const picks the ScrollAxis overload below. A plain call from this non-const
    // method would choose itself and recurse without end.
    std::uint32_t MOR_CDECL PanGestureFlags() override { return std::as_const(*this).PanGestureFlags(); }

    // As an axis of the shared pan and wheel handling, which the slots above answer from.
    bool IsHorizontal() const override { return bar_ == SB_HORZ; }
    bool CanScroll(ScrollMode mode) const override;
    int ScrollBy(int delta, ScrollMode mode) override;
    // A pan is measured from where it began, so its start must store the position before
    // PanPosition is asked for a target.
    void BeginPan() override { SavePosition(); }
    DWORD PanGestureFlags() const override { return IsHorizontal() ? HorizontalPanFlags : VerticalPanFlags; }

    // Takes over the two limits only. The saved pan position, the bar's direction and the owner
    // stay those of this object.
    void CopyRange(const RichScrollBar& source);

private:
    RichEditor& owner_;
    // The limits the program counts in, not the pixels of the window; GetPos and SetPos scale
    // between the two. Both values may be equal, which means there is nothing to scroll, and the
    // low one may exceed the high one.
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 255;
    // Scroll position in pixels, written by SavePosition and used as the base in PanPosition.
    std::int32_t savedPosition_ = 0;
    // The three forms of the same axis, chosen once in the constructor: window style bit,
    // rich-edit option bit and scroll message.
    DWORD styleBit_;
    DWORD optionBit_;
    UINT scrollMessage_;
    int bar_;
};

// Holds page measures for one editor. It may be the editor's own member or a separate heap copy
// made by Clone, and only the latter may be destroyed through Destroy.
class RichPageSetup final : public RtfPageSetup {
public:
    // Zero means no page size was given, so IsSet can be tested as a flag while still telling a
    // program's size from one read from a device.
    enum State : std::uint8_t { Unset = 0, ByProgram = 1, FromDeviceState = 2 };

    explicit RichPageSetup(RichEditor& owner) : owner_(&owner) {}

    RtfPageSetup* MOR_CDECL Clone() override;
    void MOR_CDECL Destroy() override;
    void MOR_CDECL SetPageSize(std::int32_t width, std::int32_t height, int unit) override;
    void MOR_CDECL GetPageSize(std::int32_t* width, std::int32_t* height, int unit) override;
    void MOR_CDECL SetMargins(std::int32_t left, std::int32_t top, std::int32_t right, int unit,
                              std::int32_t bottom) override;
    void MOR_CDECL GetMargins(std::int32_t* left, std::int32_t* top, std::int32_t* right, int unit,
                              std::int32_t* bottom) override;
    void MOR_CDECL FromDevice(int kind) override;

    void Reset();
    std::uint8_t IsSet() const { return state_; }
    void CopyFrom(const RichPageSetup& source);
    // In twips; RtfNotGiven when not set.
    std::int32_t width = RtfNotGiven, height = RtfNotGiven;
    // Each margin can be missing on its own, as when FromDevice finds only a left and a top
    // offset.
    std::int32_t left = RtfNotGiven, top = RtfNotGiven, right = RtfNotGiven, bottom = RtfNotGiven;

private:
    std::int32_t ToUnits(std::int32_t value, int unit) const;
    std::int32_t ToTwips(std::int32_t value, int unit) const;

    // Used for every unit conversion, so a clone must not be used for one after its editor is
    // gone.
    RichEditor* owner_;
    std::uint8_t state_ = Unset;
};

// A list edited in memory. Add, Set, Delete and Clear leave the window as it is until Apply sends
// the whole list, and Read replaces the list with that of the window.
class RichTabStops final : public RtfTabStops {
public:
    // Equals the length of rgxTabs in PARAFORMAT2 (MAX_TAB_STOPS), so the copies in Apply and Read
    // stay within both arrays. Raising it alone would overrun the structure.
    static constexpr int Capacity = 32;

    explicit RichTabStops(RichEditor& owner) : owner_(owner) {}

    bool MOR_CDECL Add(std::int32_t position, int unit) override;
    void MOR_CDECL Set(int index, std::int32_t position, int unit) override;
    void MOR_CDECL Delete(int index) override;
    void MOR_CDECL Clear() override { count_ = 0; }
    int MOR_CDECL Count() override { return count_; }
    std::int32_t MOR_CDECL Get(int index, int unit) override;
    void MOR_CDECL Apply() override;
    bool MOR_CDECL Read() override;

    void CopyFrom(const RichTabStops& source);

private:
    RichEditor& owner_;
    // In twips, in the order they were added. Only the first count_ entries are valid; Clear and
    // Delete leave old values behind them.
    std::array<std::int32_t, Capacity> positions_{};
    int count_ = 0;
};

class RichEditor : public RtfEditor {
public:
    RichEditor();
    RichEditor(const RichEditor& source);
    // Assignment cannot work member by member, because the embedded parts hold references to their
    // owner and a reference cannot be bound anew.
    RichEditor& operator=(const RichEditor&) = delete;

    void MOR_CDECL Attach(RtfHost* host, HWND window, RtfEditor* source) override;
    RtfEditor* MOR_CDECL Clone() override;
    void MOR_CDECL Destroy() override;
    HWND MOR_CDECL Window() override { return window_; }
    void MOR_CDECL GetFileName(int size, char* buffer) override;
    std::int32_t MOR_CDECL GetTextLength() override;
    void MOR_CDECL GetTextString(char* buffer, int size, int format) override;
    void MOR_CDECL GetTextCString(char* buffer, int size, int format) override;
    void MOR_CDECL GetTextPString(char* buffer, int size, int format) override;
    void MOR_CDECL PushText(int format) override;
    void MOR_CDECL SaveDocument() override;
    void MOR_CDECL SetReadOnly(bool on) override;
    bool MOR_CDECL IsReadOnly() override;
    bool MOR_CDECL CanUndo() override;
    void MOR_CDECL Undo() override;
    std::uint8_t MOR_CDECL GetUndoName() override;
    void MOR_CDECL EmptyUndoBuffer() override;
    void MOR_CDECL SetUndoLimit(int limit) override;
    bool MOR_CDECL CanRedo() override;
    void MOR_CDECL Redo() override;
    std::uint8_t MOR_CDECL GetRedoName() override;
    bool MOR_CDECL IsModified() override;
    void MOR_CDECL SetModified(bool on) override;
    void MOR_CDECL SetSaveFormat(int format) override;
    int MOR_CDECL GetSaveFormat() override;
    bool MOR_CDECL IsRichTextMode() override;
    RtfFormat* MOR_CDECL CharFormat(bool defaultFormat) override;
    RtfTabStops* MOR_CDECL TabStops() override { return tabStops_.get(); }
    // Points into the editor itself, as do ScrollBar's and PageSetup's parts, so the pointer is
    // not the caller's to free and ends with the editor.
    RtfSelection* MOR_CDECL Selection() override { return &selection_; }
    RtfScrollBar* MOR_CDECL ScrollBar(bool vertical) override;
    RtfPageSetup* MOR_CDECL PageSetup() override { return &page_; }
    void MOR_CDECL SetAlignment(std::uint8_t alignment) override;
    std::uint8_t MOR_CDECL GetAlignment() override;
    void MOR_CDECL SetNumbering(std::uint8_t numbering) override;
    std::uint8_t MOR_CDECL GetNumbering() override;
    void MOR_CDECL Clear() override;
    void MOR_CDECL Cut() override;
    void MOR_CDECL Copy() override;
    void MOR_CDECL Paste() override;
    bool MOR_CDECL CanPaste(UINT format) override;
    void MOR_CDECL PasteSpecial() override;
    bool MOR_CDECL InsertObject() override;
    void MOR_CDECL SetWrapMode(std::uint8_t mode) override;
    std::uint8_t MOR_CDECL GetWrapMode() override { return wrapMode_; }
    void MOR_CDECL SetLineWidth(std::int32_t width, int unit) override;
    std::int32_t MOR_CDECL GetLineWidth(int unit) override;
    void MOR_CDECL SetTargetDevice(std::uint8_t kind) override;
    std::uint8_t MOR_CDECL GetTargetDevice() override { return targetDevice_; }
    void MOR_CDECL RefreshTarget() override;
    void MOR_CDECL SetBoxed(bool on) override;
    bool MOR_CDECL IsBoxed() override;
    void MOR_CDECL SetFlat(bool on) override;
    bool MOR_CDECL IsFlat() override { return flat_ != 0; }
    void MOR_CDECL SetTransparent(bool on) override;
    bool MOR_CDECL IsTransparent() override;
    void MOR_CDECL SetAutoURLDetect(bool on) override;
    bool MOR_CDECL GetAutoURLDetect() override;
    void MOR_CDECL SetUnits(std::uint8_t unit) override;
    std::uint8_t MOR_CDECL GetUnits() override { return unitMode_; }
    void MOR_CDECL SetIndents(std::int32_t offset, std::int32_t right, std::int32_t start, int unit) override;
    void MOR_CDECL GetIndents(std::int32_t* offset, std::int32_t* right, std::int32_t* start, int unit) override;
    bool MOR_CDECL IsVisible() override;
    bool MOR_CDECL IsEnabled() override;
    void MOR_CDECL SetPosition(int x, int y, int width, int height) override;
    void MOR_CDECL GetPosition(int* x, int* y, int* width, int* height) override;
    std::int32_t MOR_CDECL GetLineCount() override;
    void MOR_CDECL GetLineText(int line, char* buffer, int size) override;
    char* MOR_CDECL GetLine(int line) override;
    void MOR_CDECL GotoLineColumn(int line, int column) override;
    std::int32_t MOR_CDECL GetCaretColumn() override;
    std::int32_t MOR_CDECL GetCaretLine() override;
    bool MOR_CDECL IsCaretVisible() override;
    void MOR_CDECL ScrollCaret() override;
    std::int32_t MOR_CDECL GetVisibleLineCount() override;
    std::int32_t MOR_CDECL GetFirstVisibleLine() override;
    std::int32_t MOR_CDECL GetLastVisibleLine() override;
    void* MOR_CDECL BarAt(const POINT* point, int kind, bool horizontal) override;
    void MOR_CDECL ScrollBy(RtfScrollBar* bar, int delta, int mode) override;
    // The scroll bars pass RtfNotGiven for the axis they do not mean to move.
    void MOR_CDECL SetScrollPos(std::int32_t x, std::int32_t y) override;

    // Not in the table.
    RtfHost* Host() const { return host_; }
    bool HasWindow() const;
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // With the default unitMode_, a unit of 0 becomes 1, hundredths of a millimetre, while 3 stays
    // 3 and means twips whatever the editor is set to.
    int UnitMode(int unit) const { return unit == RtfUnit::Own ? unitMode_ : unit; }
    std::int32_t ToUnits(std::int32_t twips, int unit) const { return TwipsToUnits(twips, UnitMode(unit)); }
    std::int32_t ToTwips(std::int32_t value, int unit) const { return UnitsToTwips(value, UnitMode(unit)); }
    void ApplyTargetDevice(HDC device, std::int32_t width);
    bool GetLineRange(int line, CHARRANGE& range);
    // The text of a range, as the control reads it.
    std::string ReadRange(const CHARRANGE& range);
    // A pan gesture of the control: the point, the move since the last input and the input flags.
    void Pan(POINT point, int dx, int dy, unsigned flags);
    RichScrollBar& Bar(bool vertical) { return vertical ? verticalBar_ : horizontalBar_; }
    RichPageSetup& Page() { return page_; }
    RichFormat* DefaultFormat() const { return defaultFormat_.get(); }
    RichFormat* SelectionFormat() const { return selectionFormat_.get(); }

    // The scroll interface that the control hands to the wheel and pan handling.
    ScrollInterface* Scrolling() { return &scrolling_; }
    MoveTarget* Moving() { return &moving_; }

protected:
    // Protected, so outside code cannot delete an editor through this class and has to end it
    // through Destroy.
    virtual ~RichEditor();
    bool ParaFormat(PARAFORMAT2& format, bool set);
    bool CanStep(UINT question);
    void Step(UINT message);
    std::uint8_t StepName(UINT question, UINT message);
    bool EnsureAdvancedTypography();

    RtfHost* host_ = nullptr;
    HWND window_ = nullptr;
    std::int32_t lineWidth_ = 0;
    std::uint8_t targetDevice_ = 0;
    std::uint8_t wrapMode_ = 1;
    // Starts as a real measure rather than Own, so that UnitMode has something to resolve to.
    std::uint8_t unitMode_ = RtfUnit::HundredthMillimetre;
    std::uint8_t numbering_ = 0;
    std::uint8_t flat_ = 0;

private:
    // Keeps the ScrollInterface apart from the editor's own table of virtual methods; the editor
    // hands out a pointer to this member through Scrolling.
    class ScrollSide final : public ScrollInterface {
    public:
        explicit ScrollSide(RichEditor& owner) : owner_(owner) {}
        ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;

    private:
        RichEditor& owner_;
    };
    class MoveSide final : public MoveTarget {
    public:
        explicit MoveSide(RichEditor& owner) : owner_(owner) {}
        // Passes through the virtual SetScrollPos, so an override in a derived editor takes effect
        // here too.
        void ScrollToPoint(int x, int y) override { owner_.SetScrollPos(x, y); }

    private:
        RichEditor& owner_;
    };

    // RichFormat is only declared in this header. The constructors and the destructor must
    // therefore be defined where its full definition is known, or unique_ptr cannot delete it.
    std::unique_ptr<RichFormat> defaultFormat_;
    std::unique_ptr<RichFormat> selectionFormat_;
    std::unique_ptr<RichTabStops> tabStops_;
    // The parts below receive the editor while it is still being built. That works because their
    // constructors just store the reference or pointer; one that called into the editor would meet
    // members not yet initialised.
    RichSelection selection_{*this};
    RichScrollBar verticalBar_{*this, SB_VERT};
    RichScrollBar horizontalBar_{*this, SB_HORZ};
    RichPageSetup page_{*this};
    ScrollSide scrolling_{*this};
    MoveSide moving_{*this};
};

// The editor of a control printed into report pages: it lays the text out for the report's device.
class RtfWindowlessEditor final : public RichEditor {
public:
    RtfWindowlessEditor();
    RtfWindowlessEditor(const RtfWindowlessEditor& source);

    RtfEditor* MOR_CDECL Clone() override;
    // Wrapping and target device cannot be changed from outside in this editor: both calls are
    // accepted and ignored, and the getters keep answering from the inherited fields.
    void MOR_CDECL SetWrapMode(std::uint8_t) override {}
    void MOR_CDECL SetTargetDevice(std::uint8_t) override {}
    void MOR_CDECL SetLineWidth(std::int32_t width, int unit) override;
    std::int32_t MOR_CDECL GetLineWidth(int unit) override;
    void MOR_CDECL RefreshTarget() override;
    std::int32_t MOR_CDECL GetLineCount() override;
    void MOR_CDECL GetLineText(int line, char* buffer, int size) override;
    char* MOR_CDECL GetLine(int line) override;

private:
    void Prepare();
};
