// What a column reads from the row on show: its colours, icon, tree level, style and tip, and its hit test.
#include "controls/list/columns/column_cells.h"
#include "controls/list/format/format_records.h"
#include "controls/list/sources/tree_rows.h"
#include "controls/list/columns/style_table.h"

#include <morvane/dynstr.h>
#include <morvane/ufo.h>

namespace {

long FieldNumber(ListContents* rows, int index)
{
    // Without rows the answer is -1, which the colour lookups treat as not set.
    return rows ? rows->GetField(index)->Long() : -1;
}

std::string ClippedText(std::string text)
{
    // For a text of blanks alone the search gives npos, and adding 1 wraps it to 0, so the whole
    // text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

COLORREF CellColour(ColourValue colour)
{
    return colour == NoColour ? CLR_INVALID : ResolveColour(colour);
}

// The row's own colour field comes before the column's fixed colours. The index is 0 for the text,
// 1 for the background, and 2 and 3 for the same pair when selected, as CellColours uses them.
int ColumnFormat::ColumnColour(ListContents* rows, int index) const
{
    int colour = -1;
    if (Has(FormatFlag::Colours) && rows)
        colour = static_cast<int>(FieldNumber(rows, FieldIndex(Field::Colours) + index));
    if (colour == -1 && colours)
        colour = (*colours)[index];
    return colour;
}

int ColumnFormat::StyleOf(ListContents* rows) const
{
    if (Has(FormatFlag::Style) && rows) {
        const long style = FieldNumber(rows, FieldIndex(Field::Style));
        // A style of 0 in the row means none of its own, and the column's default applies.
        if (style != 0)
            return static_cast<int>(style);
    }
    return defaultStyle;
}

int ColumnFormat::IconOf(ListContents* rows) const
{
    return Has(FormatFlag::Icon) && rows ? static_cast<int>(FieldNumber(rows, FieldIndex(Field::Icon))) : -1;
}

std::string ColumnFormat::TipText(ListContents* rows) const
{
    std::string out;
    if (Has(FormatFlag::TipField) && rows) {
        DynStr text;
        text.cat(rows->GetField(FieldIndex(Field::Tip)));
        out = ClippedText(text.c_str());
    }
    // The fixed tip steps in when the row's tip field is empty or holds blanks alone, since
    // clipping has already run.
    if (out.empty() && Has(FormatFlag::Tip))
        out = ClippedText(tip);
    return out;
}

bool ColumnFormat::PrepareTree(ListContents& rows)
{
    // Dropped first, so an outline from earlier rows does not linger when the column no longer
    // shows one.
    tree.reset();
    if (!Has(FormatFlag::Tree))
        return false;
    tree = std::make_unique<TreeRows>(rows, FieldIndex(Field::TreeLevel), Has(FormatFlag::TreeOffset) ? 1 : 0);
    return true;
}

// Each colour is looked for in the column, then the style, then the list, and the first that is
// not -1 wins. The plain background is worked out even for a selected cell, because the cell
// carries both.
void ColumnFormat::CellColours(const ListCellColours& list, const StyleElement* style, ListContents* rows,
                               CellInfo& cell, bool selected) const
{
    int background = ColumnColour(rows, 1);
    if (background == -1)
        background = StyleTable::GetColor(style, 1);
    if (background == -1)
        background = list.background;
    int text = -1;
    int back = background;
    int border = -1;
    if (selected) {
        text = ColumnColour(rows, 2);
        back = ColumnColour(rows, 3);
        border = selectionBorderColour;
        if (text == -1)
            text = StyleTable::GetColor(style, 2);
        if (back == -1)
            back = StyleTable::GetColor(style, 3);
        if (border == -1 && style)
            border = style->FrameColor;
        if (text == -1)
            text = list.selectedText;
        if (back == -1)
            back = list.selectedBack;
        if (border == -1)
            border = list.selectionBorder;
    } else {
        text = ColumnColour(rows, 0);
        if (text == -1)
            text = StyleTable::GetColor(style, 0);
        if (text == -1)
            text = list.fontColour;
    }
    cell.textColour = CellColour(text);
    cell.backColour = CellColour(back);
    cell.plainBackColour = CellColour(background);
    cell.selectionBorderColour = CellColour(border);
    cell.style = style;
    cell.cellFormat = style ? style->CellFormat.get() : nullptr;
}

int ColumnFormat::GlyphCell() const
{
    // A glyph is a quarter wider than its line is high. An underline's border is added back first,
    // so a 15 pixel cell with a border of 1 still gives 16 * 5 / 4 = 20. Multiplying before
    // dividing keeps the fraction.
    return (lineBottom - lineTop + (Has(FormatFlag::Underline) ? FormatBorder() : 0)) * 5 / 4;
}

int ColumnFormat::GlyphRoom(int mode, const FormatItem* other, int row) const
{
    std::uint32_t bits = flags | (other ? other->flags : 0);
    if (mode == 1 && (bits & FormatFlag::TransparentIcon))
        bits &= ~FormatFlag::Icon;
    int count = 0;
    // No row, as before the first is chosen, has no outline.
    if ((bits & FormatFlag::Tree) && !(bits & FormatFlag::TreeNoIndent) && row >= 0)
        count = tree ? tree->VisibleLevel(row) : row % 3;
    if (bits & FormatFlag::Icon)
        ++count;
    return count * GlyphCell();
}

int ColumnFormat::HitTest(int x, int y, int line, int row) const
{
    const int border = FormatBorder();
    // Tested before anything else, so the edge can be gripped in the header and the rows alike.
    // With right at 100 and a border of 1, x from 97 to 103 counts, which reaches into the next
    // column.
    if (Has(FormatFlag::Resizable) && x >= right - 3 * border && x <= right + 3 * border)
        return 1;
    const bool across = x >= left && x < right;
    if (line == -1)
        return y >= headerTop && y < headerBottom && across ? 2 : 6;
    // A line-ending column accepts any x on its line, since it may be shown wider than its own
    // right edge.
    if (y < lineTop || y >= lineBottom || !(Has(FormatFlag::LineEnd) || across))
        return 6;
    if (!Has(FormatFlag::Tree | FormatFlag::Icon))
        return 0;
    const int glyph = GlyphCell();
    int level = 0;
    if (Has(FormatFlag::Tree) && tree && tree->Indented(flags)) {
        const int real = tree->RealRecord(row);
        const TreeZone zone = tree->HitTest(real, x - left, glyph, flags);
        if (zone != TreeZone::Nowhere)
            return static_cast<int>(zone);
        // The level is needed only when the outline was not hit; it tells how many glyphs stand
        // before the icon.
        level = tree->VisibleLevel(row);
    }
    // At level 2 with glyphs 20 wide, the icon's range ends 60 pixels from the column's left edge.
    if (Has(FormatFlag::Icon) && x - left < glyph * (level + 1))
        return 5;
    return 0;
}
