// The records into which a LIST reads its FORMAT: one ColumnFormat per column, one GroupFormat per top-level
// element (a bracketed group, or a single column). Widths are pixels inside the records and window units in the text.
#pragma once

#include "controls/list/format/shared_atoms.h"

#include <morvane/scrolling.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class control;
class CellInfo;
class ListContents;
class StyleElement;
struct CellPainting;
struct GroupScrollView;
struct ListCellColours;
class reportscreen;
class TreeRows;

// The option bits of FormatItem::flags.
namespace FormatFlag {
enum : std::uint32_t {
    Justification = 0x3, // 0 left, 1 right, 2 centred, 3 decimal
    HeaderJustification = 0xC,
    NewLine = 0x10,
    Underline = 0x20,
    Fixed = 0x40,
    Scroll = 0x80,
    Resizable = 0x100,
    RightBorder = 0x200,
    Locator = 0x400,
    Icon = 0x800,
    Duplicate = 0x1000, // the next rebuild writes the column twice
    Omitted = 0x2000,   // the next rebuild leaves the column out
    LineEnd = 0x4000,
    Tree = 0x8000,
    Colours = 0x10000,
    HeaderHeight = 0x20000,
    TreeNoLines = 0x40000,      // L
    TreeNoBoxes = 0x80000,      // B
    TreeNoIndent = 0x100000,    // I
    TreeOffset = 0x200000,      // 1
    TreeNoRootLines = 0x400000, // R
    TreeOptions = 0x7C0000,
    Style = 0x800000,
    TransparentIcon = 0x1000000,
    TipField = 0x2000000,
    Tip = 0x4000000,
};
} // namespace FormatFlag

namespace ItemBit {
enum : std::uint8_t { ExplicitNumber = 1, BorderAdded = 2, IsColumn = 4, InGroup = 8, LastLine = 16 };
} // namespace ItemBit

namespace GroupBit {
enum : std::uint32_t {
    ExplicitWidth = 0x1,
    NoWidth = 0x2,
    SingleColumn = 0x4,
    SharedScrollBar = 0x8,
    RepaintOnScroll = 0x10,
    AfterResizable = 0x20,
    Resizable = 0x100,
    RightBorder = 0x200,
};
} // namespace GroupBit

enum class Alignment { Left, Right, Centre, Decimal };

// Window units to pixels and back; without a window the units are pixels.
int FormatScaleX(const reportscreen* window, int units);
int FormatUnscaleX(const reportscreen* window, int pixels);
// One border width, SM_CXBORDER.
int FormatBorder();

class FormatItem {
public:
    FormatItem() = default;
    FormatItem(const FormatItem&) = delete;
    FormatItem& operator=(const FormatItem&) = delete;
    virtual ~FormatItem() = default;

    Alignment DataAlignment() const { return static_cast<Alignment>(flags & FormatFlag::Justification); }
    Alignment HeaderAlignment() const { return static_cast<Alignment>((flags & FormatFlag::HeaderJustification) >> 2); }
    void SetDataAlignment(Alignment alignment);
    void SetHeaderAlignment(Alignment alignment);
    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }
    void Set(std::uint32_t bits, bool on) { flags = on ? flags | bits : flags & ~bits; }
    bool IsColumn() const { return (itemBits & ItemBit::IsColumn) != 0; }

    // The header text, or null.
    const char* HeaderText() const { return header.Text(); }
    void SetHeader(std::string_view text);

    // A run of the options that columns and groups share; false when the first character is none of them, and the
    // position is then unchanged.
    bool ParseCommonOptions(const reportscreen* window, std::string_view text, std::size_t& at);
    // At the character after the opening "~".
    void ParseHeader(const reportscreen* window, std::string_view text, std::size_t& at);
    void WriteCommonOptions(const reportscreen* window, std::string& out, int givenDataIndent) const;

    // Justified by the item's data alignment and indent, or with TextOption::Header by its header's; clipped to the
    // cell, whose background is filled unless the text is transparent.
    // The justification of moreFlags joins the item's own: a row's style can add one.
    void DrawAlignedText(HDC dc, std::string_view text, const RECT& cell, int y, unsigned options,
                         std::uint32_t moreFlags = 0) const;
    // The header's lines, centred as a block in the cell.
    void PaintHeaderText(HDC dc, const RECT& cell, const RECT& clip, int minLineHeight, unsigned options) const;

    std::uint32_t flags = 0;
    int headerIndent = 0;
    int headerLines = 0;
    int headerSpan = 0;
    int headerTextColour = -1;
    int headerBackColour = -1;
    SharedAtom header;
    int scrollWidth = 0;
    int dataIndent = 0;
    char decimalChar = '.';
    std::uint8_t itemBits = 0;
};

// The attributes of a cell style: a bare item.
class ListStyleEntry final : public FormatItem {};

class GroupFormat;

class ColumnFormat final : public FormatItem {
public:
    // The fields that an option reads, for FieldIndex.
    enum class Field { After, Colours, Icon, TreeLevel, Style, Tip };

    ColumnFormat();
    ~ColumnFormat() override;

    void SetWidth(int pixels);
    // One E colour, 0 text, 1 background, 2 selected text, 3 selected background; -1 clears it.
    void SetColour(int index, int colour);
    int Colour(int index) const { return colours ? (*colours)[index] : -1; }
    // The 0-based index of the row field that the option reads.
    int FieldIndex(Field kind) const;
    // Numbers the column when it has no number yet, and answers the default number of the next column.
    int NextFieldNumber(int defaultNumber);
    const char* PictureText() const { return picture.Text(); }
    // Null or empty clears it. With onlyValid a text that is no picture leaves the column without one, and false.
    bool SetPicture(const char* text, bool onlyValid);

    // Whether the text is exactly one valid column, as the FORMAT of a single column must be.
    static bool IsValidText(std::string_view text);

    // The tip bits, TipField and Tip; 0 for a column without a tip.
    std::uint32_t HasTip() const { return flags & (FormatFlag::TipField | FormatFlag::Tip); }
    // Whether the cell ends in a line along its right edge; moreFlags are the cell attributes of the row's style.
    bool HasRightLine(std::uint32_t moreFlags, const GroupFormat& group) const;

    // Per row, with the row source on the row; a null source reads no fields.
    int ColumnColour(ListContents* rows, int index) const;
    int StyleOf(ListContents* rows) const;
    int IconOf(ListContents* rows) const;
    std::string TipText(ListContents* rows) const;
    // A new outline over the rows for a tree column; false for any other.
    bool PrepareTree(ListContents& rows);
    void CellColours(const ListCellColours& list, const StyleElement* style, ListContents* rows, CellInfo& cell,
                     bool selected) const;
    // The width of one tree level or icon: 5/4 of the line's height.
    int GlyphCell() const;
    // What tree and icon glyphs take before the text of a row (-1 none); in mode 1 a transparent icon takes nothing.
    int GlyphRoom(int mode, const FormatItem* other, int row) const;
    // 1 resize edge, 2 header, 5 glyph area, 0 cell, 6 nothing, or the outline's zone; line -1 is the header. x and y
    // are relative to the group and the row.
    int HitTest(int x, int y, int line, int row) const;
    // The cell in client coordinates for a row or header whose top left is `origin`.
    RECT CellRect(const GroupFormat& group, POINT origin, bool header, int groupRight) const;
    // The info names the column's group.
    void PaintCell(const CellPainting& paint, const CellInfo& info) const;

    // Width, justification and indent; answers the left edge of the next column.
    int ParseHead(const reportscreen* window, std::string_view text, std::size_t& at, int x, int top, int headerY,
                  int lineHeight);
    void ParseOptions(const reportscreen* window, std::string_view text, std::size_t& at);
    void Write(const reportscreen* window, std::string& out, int widthPixels) const;

    // Scales the line and the header cell from one line height to another.
    void SetLineHeight(int newHeight, int oldHeight);

    // The columns of a list without a valid FORMAT.
    void InitDefault(const reportscreen* window, int x, unsigned justificationStyle, int areaWidth, int columnCount,
                     int lineHeight);
    void SetDefaultJustification(const reportscreen* window, int offsetUnits, unsigned justificationStyle);

    int left = 0;
    int right = 0;
    int lineTop = 0;
    int lineBottom = 0;
    int headerTop = 0;
    int headerBottom = 0;
    int width = 20;
    SharedAtom picture; // "@" and the picture, without the closing "@"
    int fieldNumber = 0;
    std::unique_ptr<TreeRows> tree;
    control* cellControl = nullptr;
    std::unique_ptr<std::array<int, 4>> colours;
    int selectionBorderColour = -1;
    int defaultStyle = 0;
    std::string tip;
    // Where its caption stands in the header, in lines from the top.
    int headerLine = 0;
};

// Its scroll axis is the group's own horizontal range, S(n).
class GroupFormat final : public FormatItem, public ScrollAxis {
public:
    GroupFormat();
    ~GroupFormat() override;

    // -1 clears ExplicitWidth.
    void SetWidth(int pixels);
    void ParseTrailer(const reportscreen* window, std::string_view text, std::size_t& at);
    void WriteTrailer(const reportscreen* window, std::string& out) const;
    void AdoptColumn(const ColumnFormat& column);
    void StretchLineEnds(std::vector<std::unique_ptr<ColumnFormat>>& columns);
    // Sets LineEnd on the last group that has a width: it fills the rest of the row.
    static void MarkLast(std::vector<std::unique_ptr<GroupFormat>>& groups);
    bool HasGroupFlag(std::uint32_t bit) const { return (groupFlags & bit) != 0; }
    unsigned ColumnCount() const { return endColumn - firstColumn; }
    bool Holds(unsigned column) const { return column >= firstColumn && column < endColumn; }
    bool Placed() const { return x != -1; }

    // The panning and wheel requests of the window layer, sent to the group's scroll bar as WM_HSCROLL.
    bool IsHorizontal() const override { return true; }
    bool CanScroll(ScrollMode) const override { return true; }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override { panStart = scrollPos; }
    void EndPan() override { panStart = 0; }
    DWORD PanGestureFlags() const override { return HorizontalPanFlags; }
    bool HasScrollBar() const;
    // Mode 0 a position over the group's width, 1 wheel units, 2 pages, 3 pixels from where the pan began. Answers
    // the request sent, or 0x80000000.
    unsigned Pan(int amount, int mode);
    static constexpr unsigned NothingSent = 0x80000000;

    // Scrolling by S(n), in the list's client coordinates; x positions of a row start at the area's left.
    void CreateScrollBar(HWND parent, const RECT& area);
    void PlaceScrollBar(const RECT& area);
    // The list's own horizontal bar scrolls the group's one column over ten times its width.
    void UseSharedScrollBar(HWND bar);
    // WM_HSCROLL: false when it is not the group's bar.
    bool OnScroll(const GroupScrollView& view, unsigned code, int thumb, HWND from);
    bool IsColumnVisible(const ColumnFormat& column) const;
    // 1 on the right edge of a resizable group, else 6; x is in row coordinates.
    int HitTestResize(int pointX) const;
    // The band below the rows in which the group's scroll bar stands.
    void PaintScrollBand(HDC dc, const RECT& area) const;
    // A line one border wide inside the group's right edge, from the top of `row` to its bottom, in the DC's pen, so
    // that a printed page records lines and no fills. `row` starts where the groups do. Nothing for the last group.
    void DrawRightBorder(HDC dc, const RECT& row) const;
    // Fills, with the DC's background colour, what no cell of the group covers in the row whose top left is the
    // painting's origin, up to its groupRight and within its clip.
    void FillGaps(const CellPainting& paint, const std::vector<std::unique_ptr<ColumnFormat>>& columns) const;

    std::uint32_t groupFlags = 0;
    unsigned firstColumn = 0;
    unsigned endColumn = 0;
    int width = 0;
    int x = -1;
    int scrollPos = 0;
    int panStart = 0;
    HWND scrollBar = nullptr; // a window of its own unless SharedScrollBar
};

// "0", the colour in upper-case hexadecimal digits and "H"; nothing for -1.
void FormatColour(std::string& out, int colour);
// Between single quotes, each single quote doubled.
void AppendQuoted(std::string& out, std::string_view text);
