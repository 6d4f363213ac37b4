// Drawing a cell of a row or of the header, its justified text and its header lines.
#include "controls/list/columns/column_cells.h"
#include "controls/list/columns/style_table.h"
#include "controls/list/sources/tree_rows.h"
#include "controls/list/format/format_records.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <morvane/brushes.h>
#include <morvane/image.h>

#include <algorithm>
#include <vector>

namespace {

// Measures in the font now selected in the device context, so that font has to be selected first.
// An empty text, or a failed measurement, gives 0.
int TextWidth(HDC dc, std::string_view text)
{
    SIZE size{};
    if (!text.empty())
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// With a brush: what a report records of it is no text.
void FillStrip(HDC dc, RECT rect, COLORREF colour)
{
    // Callers may pass an empty strip or an unset colour; nothing is drawn then.
    if (rect.right <= rect.left || rect.bottom <= rect.top || colour == CLR_INVALID)
        return;
    const Owned<HBRUSH> brush{CreateSolidBrush(colour)};
    FillRect(dc, &rect, brush.get());
}

// Where the decimal alignment splits the text: after its last decimal character, else after its rightmost digit,
// else after the whole text.
std::size_t DecimalSplit(std::string_view text, char decimalChar)
{
    // "12.50" with '.' splits at 3, so "12." stands before the alignment line and "50" behind it.
    // "12 kg" without a decimal character splits at 2, behind the last digit.
    if (decimalChar != '\0') {
        if (const std::size_t at = text.rfind(decimalChar); at != std::string_view::npos)
            return at + 1;
    }
    if (const std::size_t at = text.find_last_of("0123456789"); at != std::string_view::npos)
        return at + 1;
    return text.size();
}

} // namespace

// Finds the start of the text from the alignment, then fills and draws in a single call clipped to
// the cell. The caller sets the font and the colours; the background mode and text alignment are
// put back at the end.
void FormatItem::DrawAlignedText(HDC dc, std::string_view text, const RECT& cell, int y, unsigned options,
                                 std::uint32_t moreFlags) const
{
    const bool header = options & TextOption::Header;
    const bool mirrored = options & TextOption::Mirrored;
    const int indent = header ? headerIndent : dataIndent;
    // The extra flags are added to the column's own, and only for data; a header goes by its own
    // alignment alone.
    Alignment alignment =
        header ? HeaderAlignment() : static_cast<Alignment>((flags | moreFlags) & FormatFlag::Justification);
    bool mirroredDecimal = false;
    // Mirroring swaps left and right and keeps the centre. Decimal alignment keeps its name but is
    // measured from the left edge.
    if (mirrored) {
        switch (alignment) {
        case Alignment::Left: alignment = Alignment::Right; break;
        case Alignment::Right: alignment = Alignment::Left; break;
        case Alignment::Decimal: mirroredDecimal = true; break;
        default: break;
        }
    }
    int x = cell.left;
    if (!text.empty()) {
        switch (alignment) {
        case Alignment::Left: x = cell.left + indent; break;
        case Alignment::Right: x = cell.right - indent - TextWidth(dc, text); break;
        // The indent shifts the centred text to the right: in a cell from 10 to 110, a text 40
        // wide starts at 40, or at 45 with an indent of 5.
        case Alignment::Centre: x = (cell.left + cell.right - TextWidth(dc, text)) / 2 + indent; break;
        case Alignment::Decimal: {
            const std::size_t split = DecimalSplit(text, decimalChar);
            // Only the part before the split is measured here. With a right edge of 100, an indent
            // of 10 and "12." 15 wide, the text starts at 75 and its split falls on 90 in every
            // row.
            x = mirroredDecimal ? cell.left + indent - TextWidth(dc, text.substr(split))
                                : cell.right - indent - TextWidth(dc, text.substr(0, split));
            break;
        }
        }
    }
    // Header text never fills its background, so the caller has to do that beforehand.
    const bool transparent = header || (options & TextOption::Transparent);
    // An empty text only ever fills the cell.
    if (transparent && text.empty())
        return;
    const int oldMode = SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    // The opaque option fills the whole cell with the current background colour, not just the area
    // behind the letters.
    UINT flags = ETO_CLIPPED | (transparent ? 0 : ETO_OPAQUE) | (mirrored ? ETO_RTLREADING : 0);
    ExtTextOutA(dc, x, y, flags, &cell, text.data(), static_cast<UINT>(text.size()), nullptr);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}

void FormatItem::PaintHeaderText(HDC dc, const RECT& cell, const RECT& clip, int minLineHeight, unsigned options) const
{
    const char* text = HeaderText();
    // Nothing is drawn without a header text or when the cell lies outside the painted area.
    RECT shown{};
    if (!text || !IntersectRect(&shown, &cell, &clip))
        return;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int lineHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, minLineHeight);
    const int lines = std::max(headerLines, 1);
    // The block is centred by the declared number of lines, not by the line breaks found. Two
    // lines of 15 in a height of 40 start 5 below the top; three would start above it, so they are
    // held at the top.
    int y = std::max<int>(cell.top, cell.top + (cell.bottom - cell.top - lines * lineHeight) / 2);
    std::string_view rest = text;
    while (y < cell.bottom) {
        // Without a further line break the search result is cut to the text's length, which marks
        // the last line.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const RECT line{cell.left, y, cell.right, std::min<int>(y + lineHeight, cell.bottom)};
        DrawAlignedText(dc, rest.substr(0, end), line, y, options | TextOption::Header);
        if (end >= rest.size())
            break;
        rest.remove_prefix(end + 1);
        y += lineHeight;
    }
}

RECT ColumnFormat::CellRect(const GroupFormat& group, POINT origin, bool header, int groupRight) const
{
    RECT cell{left, header ? headerTop : lineTop, right, header ? headerBottom : lineBottom};
    // The group's right edge is still relative to the group here, so it must be applied before the
    // offset. It can widen the column but never narrow it.
    if (Has(FormatFlag::LineEnd))
        cell.right = std::max<int>(cell.right, groupRight);
    // A cell at 20 in a group at 100 scrolled by 30 lands at 90, plus the row's origin.
    OffsetRect(&cell, origin.x + group.x - group.scrollPos, origin.y);
    return cell;
}

// The last group ends at the list's edge, so only the lines inside it are drawn there.
bool ColumnFormat::HasRightLine(std::uint32_t moreFlags, const GroupFormat& group) const
{
    const bool own = ((flags | moreFlags) & FormatFlag::RightBorder) != 0;
    // In the group that ends the line, the column that ends the line gets no right line, even if
    // its own flags ask for one. In other groups such a column also takes over the group's border.
    if (group.Has(FormatFlag::LineEnd))
        return own && !Has(FormatFlag::LineEnd);
    return own || (Has(FormatFlag::LineEnd) && group.Has(FormatFlag::RightBorder));
}

void ColumnFormat::PaintCell(const CellPainting& paint, const CellInfo& info) const
{
    const HDC dc = paint.dc;
    const GroupFormat& group = *info.group;
    const std::uint32_t styleFlags = info.cellFormat ? info.cellFormat->flags : 0;
    const std::uint32_t bits = flags | group.flags | styleFlags;
    const HFONT styleFont = StyleTable::GetFont(info.style);
    // The font is selected before anything is measured, because the alignment and line heights
    // below depend on it.
    const Selected font{dc, styleFont};
    RECT cell = CellRect(group, paint.origin, paint.header, paint.groupRight);
    const int border = FormatBorder();

    // The line lies just left of the cell's right edge, hence the bounds: with a clip from 0 to
    // 100, an edge at 100 is drawn and one at 0 is not.
    const bool inside = cell.right > paint.clip.left && cell.right <= paint.clip.right;
    const bool rightBorder = inside && HasRightLine(styleFlags, group);
    const bool underline = !paint.header && (bits & FormatFlag::Underline);
    // Text and fills keep to this smaller area, which leaves room for the grid lines.
    RECT textArea = cell;
    if (rightBorder)
        textArea.right -= border;
    if (underline)
        textArea.bottom -= border;

    const unsigned textOptions = (paint.mirrored ? unsigned{TextOption::Mirrored} : 0u) |
                                 (paint.transparent ? unsigned{TextOption::Transparent} : 0u);
    if (paint.header) {
        if (!paint.transparent)
            FillStrip(dc, textArea, info.backColour);
        SetTextColor(dc, info.textColour == CLR_INVALID ? GetSysColor(COLOR_BTNTEXT) : info.textColour);
        PaintHeaderText(dc, textArea, paint.clip, paint.minLineHeight, textOptions);
        if (Has(FormatFlag::Resizable) && !paint.transparent) {
            // This is the same strip as that of the right border, so where both apply, the grid
            // line drawn at the end covers the divider.
            const RECT divider{cell.right - border, cell.top, cell.right, cell.bottom};
            FillStrip(dc, divider, GetSysColor(COLOR_WINDOWFRAME));
        }
    } else {
        int x = textArea.left;
        if (Has(FormatFlag::Tree)) {
            // Without an outline yet the column shows the sample one. The highlight begins at the text, as the focus
            // mark does, so the outline of a selected row stands on the row's own background.
            RECT glyphs{x, textArea.top, textArea.right, textArea.bottom};
            TreeRows::DrawRow(dc, tree.get(), paint.row, GlyphCell(), textArea.bottom - textArea.top, glyphs, flags,
                              paint.selected ? info.plainBackColour : info.backColour);
            // The icon and text start wherever the drawn outline ends.
            x = glyphs.left;
        }
        if (Has(FormatFlag::Icon)) {
            const int glyph = GlyphCell();
            const RECT iconCell{x, textArea.top, std::min<int>(x + glyph, textArea.right), textArea.bottom};
            // The icon stands on the row's plain background, unless the column wants it
            // transparent or no plain colour is set.
            const bool plain = !Has(FormatFlag::TransparentIcon) && info.plainBackColour != CLR_INVALID;
            if (!paint.transparent)
                FillStrip(dc, iconCell, plain ? info.plainBackColour : info.backColour);
            if (info.icon)
                DrawImage(info.icon, dc, &iconCell, ImageEffect::Plain, ImageLayout::Centred);
            // The room is used up even when the cell has no icon, so the texts of all rows stay in
            // line.
            x += glyph;
        }
        int y = textArea.top + paint.textOffsetY;
        // The given offset does not take a style's own font into account, so such text is centred
        // by its own height: 14 in a height of 20 starts 3 below the top.
        if (styleFont) {
            TEXTMETRICA metrics{};
            GetTextMetricsA(dc, &metrics);
            y = textArea.top + (textArea.bottom - textArea.top - metrics.tmHeight) / 2;
        }
        // Outline and icon can be wider than the column, so the start is held at the right edge
        // and the text area becomes empty at worst.
        const RECT textCell{std::min<int>(x, textArea.right), textArea.top, textArea.right, textArea.bottom};
        if (info.backColour != CLR_INVALID)
            SetBkColor(dc, info.backColour);
        if (info.textColour != CLR_INVALID)
            SetTextColor(dc, info.textColour);
        // Without a background colour the text must not fill, or it would use whatever colour the
        // device context still holds.
        const unsigned fill = info.backColour == CLR_INVALID ? unsigned{TextOption::Transparent} : 0u;
        DrawAlignedText(dc, info.text.view(), textCell, y, textOptions | fill, styleFlags);
        // The frame comes after the text, whose opaque fill would otherwise cover it.
        if (paint.selected && !paint.suppressFrame && info.selectionBorderColour != CLR_INVALID) {
            const SharedBrush frame{static_cast<ColourValue>(info.selectionBorderColour)};
            if (frame)
                FrameRect(dc, &textArea, *frame.get());
        }
    }
    // The grid lines come last and are measured from the full cell, in the room that the text area
    // left free.
    if (rightBorder)
        FillStrip(dc, {cell.right - border, cell.top, cell.right, cell.bottom}, paint.gridColour);
    if (underline)
        FillStrip(dc, {cell.left, cell.bottom - border, cell.right, cell.bottom}, paint.gridColour);
}
