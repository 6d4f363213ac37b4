// The records of a FORMAT and the operations that need no text.
#include "controls/list/format/format_records.h"

#include "controls/list/sources/tree_rows.h"

#include <morvane/reportscreen.h>

#include <algorithm>

int FormatScaleX(const reportscreen* window, int units)
{
    return window ? ScaleX(window, units) : units;
}

int FormatUnscaleX(const reportscreen* window, int pixels)
{
    return window ? UnscaleX(window, pixels) : pixels;
}

int FormatBorder()
{
    return GetSystemMetrics(SM_CXBORDER);
}

void FormatItem::SetDataAlignment(Alignment alignment)
{
    flags = (flags & ~FormatFlag::Justification) | static_cast<std::uint32_t>(alignment);
}

void FormatItem::SetHeaderAlignment(Alignment alignment)
{
    // The header's alignment uses the same values as the data's, two bits higher: Decimal is 3
    // there and 0xC here.
    flags = (flags & ~FormatFlag::HeaderJustification) | (static_cast<std::uint32_t>(alignment) << 2);
}

void FormatItem::SetHeader(std::string_view text)
{
    header.Assign(text);
    // Lines are counted by line feeds, so a header with one of them has 2 lines and an empty
    // header has 0.
    headerLines = text.empty() ? 0 : 1 + static_cast<int>(std::ranges::count(text, '\n'));
}

ColumnFormat::ColumnFormat()
{
    itemBits = ItemBit::IsColumn;
}

// Defined here because the header only declares TreeRows, and deleting the tree needs the complete
// type.
ColumnFormat::~ColumnFormat() = default;

void ColumnFormat::SetWidth(int pixels)
{
    width = pixels + ((itemBits & ItemBit::BorderAdded) ? FormatBorder() : 0);
}

void ColumnFormat::SetColour(int index, int colour)
{
    if (index < 0 || index > 3)
        return;
    // The array exists only while at least one colour is set. Clearing a colour that was never set
    // allocates nothing, and clearing the last one frees the array, after which Colour answers -1
    // for each index.
    if (!colours) {
        if (colour == -1)
            return;
        colours = std::make_unique<std::array<int, 4>>(std::array<int, 4>{-1, -1, -1, -1});
    }
    (*colours)[index] = colour;
    if (std::ranges::all_of(*colours, [](int c) { return c == -1; }))
        colours.reset();
}

int ColumnFormat::FieldIndex(Field kind) const
{
    struct Extra {
        Field field;
        std::uint32_t bits;
        int count;
    };
    // The order of this table is the order of the extra fields behind a column's own field, and
    // each takes up room only when its option is on. With field number 3 and Colours and Icon on,
    // the colours start at index 3, the icon is at 7 and After gives 8.
    static constexpr Extra Extras[] = {
        {Field::Colours, FormatFlag::Colours, 4}, {Field::Icon, FormatFlag::Icon, 1},
        {Field::TreeLevel, FormatFlag::Tree, 1},  {Field::Style, FormatFlag::Style, 1},
        {Field::Tip, FormatFlag::TipField, 1},
    };
    // The field number counts from 1, so taken as an index from 0 it already points to the field
    // after the column's own.
    int index = fieldNumber;
    for (const Extra& extra : Extras) {
        if (extra.field == kind)
            break;
        if (Has(extra.bits))
            index += extra.count;
    }
    return index;
}

int ColumnFormat::NextFieldNumber(int defaultNumber)
{
    if (fieldNumber == 0)
        fieldNumber = defaultNumber;
    return FieldIndex(Field::After) + 1;
}

void ColumnFormat::SetLineHeight(int newHeight, int oldHeight)
{
    lineTop = MulDiv(lineTop, newHeight, oldHeight);
    // The bottom is set anew from the top, so the underline's border has to be taken off again, as
    // ParseOptions did.
    lineBottom = lineTop + newHeight - (Has(FormatFlag::Underline) ? FormatBorder() : 0);
    headerTop = MulDiv(headerTop, newHeight, oldHeight);
    headerBottom = headerTop + headerSpan * newHeight;
}

void ColumnFormat::InitDefault(const reportscreen* window, int x, unsigned justificationStyle, int areaWidth,
                               int columnCount, int lineHeight)
{
    left = 0;
    // The area left from x is shared evenly, but no column falls below 20 units. Without a window,
    // 300 pixels for 3 columns give 100 each, and for 30 columns 20 instead of 10. A count of 0 is
    // taken as 1.
    width = std::max((areaWidth - x) / std::max(columnCount, 1), FormatScaleX(window, 20));
    right = left + width;
    lineTop = 0;
    lineBottom = lineHeight;
    headerTop = 0;
    headerBottom = lineHeight;
    SetDefaultJustification(window, 0, justificationStyle);
}

void ColumnFormat::SetDefaultJustification(const reportscreen* window, int offsetUnits, unsigned justificationStyle)
{
    dataIndent = FormatScaleX(window, offsetUnits);
    Alignment alignment = Alignment::Left;
    switch (justificationStyle & 0x1C) {
    case 0x08: alignment = Alignment::Right; break;
    case 0x10: alignment = Alignment::Centre; break;
    case 0x0C: alignment = Alignment::Decimal; break;
    }
    SetDataAlignment(alignment);
    SetHeaderAlignment(alignment);
}

GroupFormat::GroupFormat()
{
    // Value 2 in both justification fields: data and header start out centred.
    flags = 0x0A;
}

GroupFormat::~GroupFormat()
{
    // A shared bar belongs to the list and is left alone. The group's own bar may already be gone
    // with its parent window, hence IsWindow.
    if (scrollBar && !HasGroupFlag(GroupBit::SharedScrollBar) && IsWindow(scrollBar))
        DestroyWindow(scrollBar);
}

void GroupFormat::SetWidth(int pixels)
{
    // Only the flag goes; the width itself keeps its last value.
    if (pixels == -1) {
        groupFlags &= ~GroupBit::ExplicitWidth;
        return;
    }
    width = pixels;
    groupFlags |= GroupBit::ExplicitWidth;
}

void GroupFormat::AdoptColumn(const ColumnFormat& column)
{
    // The column's bits are added to those the group has, while its scroll width replaces the
    // group's.
    flags |= column.flags & (FormatFlag::Fixed | FormatFlag::Scroll | FormatFlag::Resizable | FormatFlag::RightBorder);
    scrollWidth = column.scrollWidth;
    groupFlags |= GroupBit::SingleColumn;
}

void GroupFormat::StretchLineEnds(std::vector<std::unique_ptr<ColumnFormat>>& columns)
{
    if (width == 0)
        return;
    for (unsigned c = firstColumn; c < endColumn && c < columns.size(); ++c) {
        ColumnFormat& column = *columns[c];
        if (!column.Has(FormatFlag::LineEnd))
            continue;
        // A column that starts past the group's width is reached by scrolling: moving its right edge back to the
        // width would turn it inside out, and it would never paint.
        if (column.left < width)
            column.right = width;
        // Reads the group's LineEnd bit, which MarkLast sets, so the result depends on whether
        // MarkLast has run. For a left-aligned column this border alone decides about
        // RepaintOnScroll.
        const bool bordered =
            column.Has(FormatFlag::RightBorder) && !Has(FormatFlag::LineEnd | FormatFlag::RightBorder);
        if (column.DataAlignment() != Alignment::Left || bordered)
            groupFlags |= GroupBit::RepaintOnScroll;
    }
}

void GroupFormat::MarkLast(std::vector<std::unique_ptr<GroupFormat>>& groups)
{
    // Goes from the back, so groups without width at the end are passed over. If no group has a
    // width, none is marked.
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if ((*group)->width != 0) {
            (*group)->flags |= FormatFlag::LineEnd;
            return;
        }
    }
}
