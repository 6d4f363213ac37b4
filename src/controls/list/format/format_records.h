// The columns and groups into which a FORMAT string is parsed. All sizes are in pixels.
#pragma once

#include "controls/list/format/format_text.h"
#include "foundation/support/owned.h"

#include <morvane/control.h>
#include <morvane/scrolling.h>

#include <array>
#include <span>

class ListContents;
class TreeRows;

// The options of a column or group, with their letters.
namespace FormatFlag {
enum : std::uint32_t {
    NewLine = 0x10,              // "/"
    Underline = 0x20,            // "_"
    Fixed = 0x40,                // F
    Scroll = 0x80,               // S
    Resizable = 0x100,           // M
    RightBorder = 0x200,         // "|"
    Locator = 0x400,             // "?"
    Icon = 0x800,                // I or J
    LineEnd = 0x4000,            // a column that ends a line of its group; the last group that has a width
    Tree = 0x8000,               // T
    Colours = 0x10000,           // "*"
    HeaderHeight = 0x20000,      // H(n), which has no effect
    NoTreeLines = 0x40000,       // T(L)
    NoTreeBoxes = 0x80000,       // T(B)
    NoTreeIndent = 0x100000,     // T(I)
    TreeOffset = 0x200000,       // T(1)
    NoRootLines = 0x400000,      // T(R)
    Style = 0x800000,            // Y
    TransparentIcon = 0x1000000, // J
    TipField = 0x2000000,        // P
    Tip = 0x4000000,             // Q
};
} // namespace FormatFlag

struct FormatLetter {
    char letter;
    std::uint32_t flags;
};

// The letters within T(...), in the order in which they are written.
inline constexpr FormatLetter TreeOptions[] = {
    {'L', FormatFlag::NoTreeLines}, {'1', FormatFlag::TreeOffset},   {'R', FormatFlag::NoRootLines},
    {'B', FormatFlag::NoTreeBoxes}, {'I', FormatFlag::NoTreeIndent},
};

// In the order of JustificationLetters.
enum class Justification { Left, Right, Centre, Decimal };

struct TextAlignment {
    Justification justification = Justification::Left;
    int indent = 0;
};

// The four colours of a cell, in the order of E(...) and of the fields of "*".
enum CellColour { PlainText, PlainBack, SelectedText, SelectedBack, CellColourCount };
using CellColourSet = std::array<ColourValue, CellColourCount>;
inline constexpr CellColourSet NoCellColours{NoColour, NoColour, NoColour, NoColour};

// What lies under a point of a LIST. Programs read these numbers.
enum class HitZone : std::uint8_t { Cell, ResizeEdge, Caption, ExpandBox, TreeIndent, Icon, Nowhere, GroupCaption };

// The thickness of grid lines.
int BorderUnit();
// A width or indent in pixels, limited so that sums of them cannot overflow.
int FormatPixels(const reportscreen* window, int units);

// What columns, groups and styles have in common.
struct FormatItem {
    bool Has(std::uint32_t mask) const { return (flags & mask) != 0; }
    void Set(std::uint32_t mask, bool on) { flags = on ? flags | mask : flags & ~mask; }

    // False when the next character starts none of them.
    bool ParseCommonOptions(const reportscreen* window, FormatReader& reader);
    // The reader stands after the opening "~".
    void ParseHeader(const reportscreen* window, FormatReader& reader);
    void WriteCommonOptions(const reportscreen* window, std::string& out) const;

    std::uint32_t flags = 0; // FormatFlag
    TextAlignment dataAlignment;
    TextAlignment headerAlignment;
    std::string header;
    int headerLines = 0;
    int headerSpan = 0; // the lines of the list's header that the item's caption cell takes
    ColourValue headerTextColour = NoColour;
    ColourValue headerBackColour = NoColour;
    int scrollWidth = 0;
    char decimalChar = '.';
    bool borderAdded = false; // the width includes room for a grid line

protected:
    // The options that make a column read further fields; false when the next character is none of them.
    bool ParseFieldOption(FormatReader& reader);
};

// The control that edits a column in place. The program may destroy it at any time.
class CellEditor {
public:
    explicit CellEditor(control* editor = nullptr) : editor_{editor}, watch_{editor} {}
    control* get() const { return watch_.alive() ? editor_ : nullptr; }

private:
    control* editor_;
    LifeWatch watch_;
};

// The fields that may follow a column's data field, in their order.
enum class FieldKind { Colours, Icon, TreeLevel, Style, Tip, End };

struct ColumnFormat : FormatItem {
    // ---- Text ----

    // Width, justification and indent.
    void ParseHead(const reportscreen* window, FormatReader& reader);
    void ParseOptions(const reportscreen* window, FormatReader& reader);
    // With or without its "@"; an empty text is none.
    void SetPicture(std::string_view text);
    void Write(const reportscreen* window, std::string& out, int writtenWidth) const;

    // ---- Geometry ----

    // Without the room for a grid line.
    int NetWidth() const { return borderAdded && width > 0 ? width - BorderUnit() : width; }
    void SetWidth(int netWidth) { width = borderAdded && netWidth > 0 ? netWidth + BorderUnit() : netWidth; }
    void Place(int x, int top, int lineHeight);
    void SetLineHeight(int height, int oldHeight);
    // From the control's Attr justification.
    void SetDefaultJustification(int indent, std::uint32_t attributes);
    // The width of one tree level or icon.
    int GlyphWidth() const;
    int TreeDepth(int realRow) const;
    // What tree and icon take before the text. The focus mark encloses a transparent icon.
    int GlyphRoom(int realRow, bool forFocusMark = false) const;
    // The point is relative to the group's contents and to the row; row -1 is the header.
    HitZone HitTest(int x, int y, int realRow) const;

    // ---- The fields of the source's current row ----

    // Counts from 0.
    int FieldIndex(FieldKind kind) const;
    // Takes the default unless it has a number of its own, and answers the default for the next column.
    int NextFieldNumber(int defaultNumber);
    ColourValue ColumnColour(ListContents& source, CellColour which) const;
    int StyleOf(ListContents& source) const;
    // -1 without an icon field.
    int IconOf(ListContents& source) const;
    bool HasTip() const { return Has(FormatFlag::Tip | FormatFlag::TipField); }
    std::string TipText(ListContents& source) const;
    const char* Picture() const { return picture.empty() ? nullptr : picture.c_str(); }
    // Builds the outline of a tree column anew, and drops that of any other.
    bool PrepareTree(ListContents& source);
    // Whether PrepareTree would read other levels now.
    bool TreeIsStale() const;

    int left = 0; // within the group
    int right = 0;
    int lineTop = 0; // within the row
    int lineBottom = 0;
    int headerTop = 0; // below the group's caption
    int headerBottom = 0;
    int width = 20;
    std::string picture;
    int fieldNumber = 0; // from 1
    bool explicitNumber = false;
    CellColourSet colours = NoCellColours;
    ColourValue selectionBorderColour = NoColour;
    int defaultStyle = 0;
    std::string tip;
    std::shared_ptr<TreeRows> tree;
    CellEditor cellControl;

private:
    bool ParseColumnOption(FormatReader& reader);
};

// One element of a FORMAT: columns in brackets, or a single column. As an axis it scrolls its own columns.
struct GroupFormat final : FormatItem, ScrollAxis {
    static constexpr int NotPlaced = -1;

    GroupFormat();

    void ParseTrailer(const reportscreen* window, FormatReader& reader);
    void WriteTrailer(const reportscreen* window, std::string& out) const;
    void AdoptColumn(const ColumnFormat& column);

    int Count() const { return endColumn - firstColumn; }
    bool IsPlaced() const { return x != NotPlaced; }
    bool IsLast() const { return Has(FormatFlag::LineEnd); }
    bool HasWidth() const { return declaredWidth > 0; }
    // Whether it stays in place, or out of sight, whatever the list's horizontal position.
    bool NeverScrolls() const { return !HasWidth() || Has(FormatFlag::Fixed); }
    int NetWidth() const { return borderAdded && HasWidth() ? declaredWidth - BorderUnit() : declaredWidth; }
    void SetWidth(int pixels);
    // The height of its own caption, above those of its columns.
    int CaptionHeight(int lineHeight) const { return header.empty() ? 0 : headerSpan * lineHeight; }
    void StretchLineEnds(std::span<ColumnFormat> columns) const;
    bool IsColumnVisible(const ColumnFormat& column) const;
    // Where a column shows, relative to the group's left edge. It may reach beyond the group.
    int LeftOf(const ColumnFormat& column) const { return column.left - scrollPos; }
    int RightOf(const ColumnFormat& column) const;
    // `extra` holds the options of the cell's style.
    bool HasRightLine(const ColumnFormat& column, std::uint32_t extra = 0) const;
    // The position is relative to the left edge of the rows.
    bool HitTestResize(int position) const;

    void CreateScrollBar(HWND list);
    // Scrolls with the list's own bar, over ten times its width.
    void UseSharedScrollBar(HWND bar);
    void PlaceScrollBar(const RECT& rowArea) const;
    // For a WM_HSCROLL of its bar; true when the position changed.
    bool OnScroll(int code, int thumb, int visibleWidth, int lineStep);

    bool IsHorizontal() const override { return true; }
    bool CanScroll(ScrollMode) const override { return IsWindow(scrollBar); }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override { panStart = scrollPos; }
    void EndPan() override { panStart = 0; }
    DWORD PanGestureFlags() const override { return HorizontalPanFlags; }

    int firstColumn = 0;
    int endColumn = 0;
    bool singleColumn = false; // no brackets
    bool explicitWidth = false;
    bool afterResizable = false;
    std::uint32_t ownEdge = 0; // Resizable and RightBorder as written after the bracket; `flags` adds the columns'
    int declaredWidth = 0;
    int width = 0; // as shown: the last group takes whatever is left
    int x = NotPlaced;
    int scrollPos = 0;
    int panStart = 0;
    HWND scrollBar = nullptr;
    Owned<HWND> ownScrollBar;
};
