// The look of the visual style's MENU parts. Colours that the program has set win over the theme's.
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_style.h"
#include "window/system/system_fonts.h"
#include "window/themes/themes.h"

#include "images/backgrounds/buffered_drawing.h"

#include "foundation/support/scopes.h"

#include <algorithm>

namespace {

// Measures and paints menu entries with the theme's MENU parts. The Read and Default overrides
// take sizes and colours from the theme, or hand over to the Classic methods of the base when
// there is no theme handle. The Layout overrides note in a MenuPaintRecord what is to be drawn and
// where, and DrawItem paints from that record. NoColour, or a brush without a colour, means that
// nothing was set, and the theme's own part or colour is used there.
class ThemedMenuPainter final : public MenuStylePainter {
public:
    explicit ThemedMenuPainter(const MenuStylePainter& source) : MenuStylePainter{source, Kind::Themed}
    {
        defaults_.lineStyle = MenuLine::Gutter;
        // A copy of a themed painter keeps the metrics and the line style that it copied. From a
        // painter of another kind they are replaced, since its metrics were not read from the
        // theme.
        if (source.kind() != Kind::Themed) {
            custom_.lineStyle = MenuLine::Gutter;
            DefaultMetrics();
        }
    }

    bool DrawItem(const DRAWITEMSTRUCT& request, MenuHandle& menu, MenuItemData* item, char kind) override;

private:
    // A themed menu counts as flat without asking the system's setting.
    void ReadFlatSetting() override { defaults_.flat = true; }
    void ReadCheckSize() override;
    void DefaultTextColours() override;
    void DefaultFills(bool flat) override;
    void DefaultMetrics() override;
    // The theme's menu font is loaded before the base hands out its font holder, on each call, so
    // that a change of theme is picked up.
    FontHolder& FontSource() override
    {
        ReloadMenuFontFromTheme(MenuThemeHandle());
        return MenuStylePainter::FontSource();
    }
    SIZE SmallIconSize() const override { return {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}; }
    // The width that a popup entry needs beyond its text. Room for the sub-menu arrow is always
    // counted, and a missing accelerator counts as 1. With gaps of 3 and 0, an arrow width of 13
    // and a right margin of 4, an accelerator of 40 gives 60 and none gives 21.
    int PopupAcceleratorExtra(int accelerator) const override
    {
        return M(MenuMetric::TextEndGap) + M(MenuMetric::AcceleratorGap) + std::max(accelerator, 1) +
               M(MenuMetric::SubmenuArrowWidth) + M(MenuMetric::PopupItemRightMargin);
    }

    void LayoutImage(MenuPaintRecord& record, const MenuItemData& item) override;
    void LayoutGutter(MenuPaintRecord& record) override;
    void LayoutSeparator(MenuPaintRecord& record, const MenuItemData& item, const MenuLayout& layout) override;
    void LayoutSelection(MenuPaintRecord& record) override;

    void PaintPopupBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item);
    void PaintPopupSelection(HDC dc, const MenuPaintRecord& record, MenuItemData* item);
    void PaintGutterLine(HDC dc, const MenuPaintRecord& record);
    void PaintSeparator(HDC dc, const MenuPaintRecord& record);
    void PaintThemedCheck(HDC dc, const MenuPaintRecord& record, MenuItemData& item);
    void PaintText(HDC dc, const MenuPaintRecord& record, MenuItemData& item);
    void PaintBarBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item);
    void PaintBarSelection(HDC dc, const MenuPaintRecord& record, MenuItemData* item);
    void PaintBand(HDC dc, const MenuPaintRecord& record, const RECT& rect);

    // Takes the entry's owner-draw state bits and translates them into the part's own state. The
    // clip keeps a part whose rectangle is larger than the entry inside it. Callers that already
    // have a theme state call ThemeDrawBackground directly.
    void Draw(HDC dc, int part, UINT state, const RECT& rect, const RECT& clip) const
    {
        ThemeDrawBackground(MenuThemeHandle(), dc, part, MenuThemePartState(part, state), &rect, &clip);
    }
};

// A theme that does not define the margins yields zeros, so the layout goes on without them.
MARGINS ContentMargins(HTHEME theme, int part)
{
    MARGINS margins{};
    if (FAILED(ThemeGetMargins(theme, nullptr, part, 0, TMT_CONTENTMARGINS, nullptr, &margins)))
        margins = {};
    return margins;
}

int BorderSize(HTHEME theme, int part)
{
    int size = 0;
    return SUCCEEDED(ThemeGetInt(theme, part, 0, TMT_BORDERSIZE, &size)) ? size : 0;
}

// The size at which the theme draws the part unstretched, or zeros if it cannot tell.
// PaintGutterLine takes zeros as a sign that it must draw a plain line.
SIZE PartSize(HTHEME theme, int part, int state = 0)
{
    SIZE size{};
    if (FAILED(ThemeGetPartSize(theme, nullptr, part, state, nullptr, TS_TRUE, &size)))
        size = {};
    return size;
}

void FillWith(HDC dc, const RECT& rect, ColourValue colour)
{
    const Owned<HBRUSH> brush{CreateSolidBrush(ResolveColour(colour))};
    FillRect(dc, &rect, brush.get());
}

// The check's size includes its content margins: a mark of 16 by 16 with margins of 3 on each side
// gives 22 by 22. PaintThemedCheck takes the margins off again to place the mark. If either value
// cannot be read, the classic size is used, not half of the theme's.
void ThemedMenuPainter::ReadCheckSize()
{
    const HTHEME theme = MenuThemeHandle();
    SIZE size{};
    if (theme && SUCCEEDED(ThemeGetPartSize(theme, nullptr, MENU_POPUPCHECK, 0, nullptr, TS_TRUE, &size))) {
        MARGINS margins{};
        if (SUCCEEDED(ThemeGetMargins(theme, nullptr, MENU_POPUPCHECK, 0, TMT_CONTENTMARGINS, nullptr, &margins))) {
            checkSize = {size.cx + margins.cxLeftWidth + margins.cxRightWidth,
                         size.cy + margins.cyTopHeight + margins.cyBottomHeight};
            return;
        }
    }
    ClassicCheckSize();
}

void ThemedMenuPainter::DefaultTextColours()
{
    if (!MenuThemeHandle())
        return ClassicTextColours();
    // With a theme the defaults stay unset on purpose: PaintText asks the theme for the colour
    // that fits the entry's state when it finds NoColour.
    defaults_.text.fill(NoColour);
}

void ThemedMenuPainter::DefaultFills(bool flat)
{
    if (!MenuThemeHandle())
        return ClassicFills(flat);
    // The brushes are emptied for the same reason: the paint methods draw the theme's part
    // wherever HasColour finds nothing.
    defaults_.fills.fill(BackgroundBrush{});
}

void ThemedMenuPainter::DefaultMetrics()
{
    const HTHEME theme = MenuThemeHandle();
    if (!theme) {
        // These three values are kept across ClassicMetrics, so that falling back to the classic
        // look leaves them as they were.
        const int systemMargin = M(MenuMetric::SystemItemMargin);
        const int request = thicknessRequest_;
        const int column = iconColumnWidth_;
        ClassicMetrics();
        M(MenuMetric::SystemItemMargin) = systemMargin;
        thicknessRequest_ = request;
        iconColumnWidth_ = column;
        return;
    }
    const MARGINS bar = ContentMargins(theme, MENU_BARITEM);
    const MARGINS popup = ContentMargins(theme, MENU_POPUPITEM);
    const MARGINS check = ContentMargins(theme, MENU_POPUPCHECKBACKGROUND);
    const MARGINS submenu = ContentMargins(theme, MENU_POPUPSUBMENU);
    const int background = BorderSize(theme, MENU_POPUPBACKGROUND);
    M(MenuMetric::BarItemLeftMargin) = bar.cxLeftWidth;
    M(MenuMetric::BarItemRightMargin) = bar.cxRightWidth;
    M(MenuMetric::PopupItemLeftMargin) = popup.cxLeftWidth;
    M(MenuMetric::PopupItemRightMargin) = popup.cxRightWidth;
    M(MenuMetric::CheckLeftMargin) = check.cxLeftWidth;
    M(MenuMetric::CheckRightMargin) = check.cxRightWidth;
    M(MenuMetric::IconTextGap) = background;
    M(MenuMetric::TextEndGap) = background;
    // TextEndGap and AcceleratorGap are added up in PopupAcceleratorExtra, so together they come
    // to the border of the popup item. With a background border of 3 and an item border of 5, the
    // gaps are 3 and 2.
    M(MenuMetric::AcceleratorGap) = BorderSize(theme, MENU_POPUPITEM) - background;
    // The arrow's column is the arrow itself with its content margins on both sides.
    M(MenuMetric::SubmenuArrowWidth) =
        PartSize(theme, MENU_POPUPSUBMENU).cx + submenu.cxLeftWidth + submenu.cxRightWidth;
    M(MenuMetric::GutterGap) = 0;
    M(MenuMetric::SeparatorThickness) = PartSize(theme, MENU_POPUPSEPARATOR).cy;
    M(MenuMetric::TextVerticalMargin) = popup.cyTopHeight;
    M(MenuMetric::SeparatorMargin) = popup.cyTopHeight;
    M(MenuMetric::TextLineMargin) = 3;
    M(MenuMetric::CheckVerticalMargin) = check.cyTopHeight;
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // A failed query leaves the height at 0.
    menuHeight_ = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) ? metrics.iMenuHeight : 0;
    // Empties the span over which PaintBarBackground and PaintBand draw the theme's bar; the
    // rectangles that they build from it have no width until it is set anew.
    barLeft_ = barWidth_ = 0;
}

void ThemedMenuPainter::LayoutImage(MenuPaintRecord& record, const MenuItemData& item)
{
    // In the bar the cell is the whole entry unless there is a picture. With the entry at 100, a
    // left margin of 8 and a picture 16 wide, the cell runs from 108 to 124. A fixed icon column
    // width goes before the picture's own.
    if (!record.dropDown) {
        record.cell = record.item;
        if (item.HasPicture()) {
            const int width = iconColumnWidth_ ? iconColumnWidth_ : item.PictureSize().cx;
            record.cell.left += M(MenuMetric::BarItemLeftMargin);
            record.cell.right = record.cell.left + width;
            record.draw |= MenuPaintRecord::Cell;
        }
        return;
    }
    // A menu without an icon column still needs room for the check mark, so the column becomes the
    // check's width with its margins.
    int width = IconColumnWidth(const_cast<MenuItemData&>(item));
    if (width == 0)
        width = M(MenuMetric::CheckLeftMargin) + checkSize.cx + M(MenuMetric::CheckRightMargin);
    const int left = record.item.left + M(MenuMetric::PopupItemLeftMargin);
    // The gutter spans the popup's whole height, not only this entry's; the clip in DrawItem cuts
    // out the entry's part, so the band runs on from entry to entry. With an item margin of 3,
    // check margins of 2 and a check 22 wide, the gutter runs from 3 to 29 and the cell from 5 to
    // 27.
    record.gutter = {left, 0, left + width, record.background.bottom};
    record.draw |= MenuPaintRecord::GutterBand;
    record.cell = {
        record.gutter.left + M(MenuMetric::CheckLeftMargin), record.item.top + M(MenuMetric::CheckVerticalMargin),
        record.gutter.right - M(MenuMetric::CheckRightMargin), record.item.bottom - M(MenuMetric::CheckVerticalMargin)};
    // A checkable entry gets its cell even while it is not checked; PaintThemedCheck then leaves
    // the drawing to the base painter.
    if (item.Checked() || item.Has(ItemFlag::Checkable) || item.HasPicture())
        record.draw |= MenuPaintRecord::Cell;
}

void ThemedMenuPainter::LayoutGutter(MenuPaintRecord& record)
{
    // The flag is cleared first, so that only the decision made here counts.
    record.draw &= ~MenuPaintRecord::GutterLine;
    if (!record.dropDown || (current_->lineStyle & MenuLine::Kinds) != MenuLine::Gutter)
        return;
    const BackgroundBrush& popup = current_->Fill(MenuFill::Popup);
    const BackgroundBrush& gutter = current_->Fill(MenuFill::Gutter);
    // The line is drawn where colours do not already mark the gutter's edge: when neither the
    // popup nor the gutter has a fill, or both have the same one. If the fills differ, or only one
    // is set, the change of colour shows the edge.
    if ((!HasColour(popup) && !HasColour(gutter)) || (HasColour(popup) && HasColour(gutter) && popup.Equals(&gutter)))
        record.draw |= MenuPaintRecord::GutterLine;
}

// The left end comes from the entry's own offset if it has one, else from the item margin if the
// line style says so, else from the layout's column. This reads the GutterLine flag, so
// LayoutGutter must have decided it before.
void ThemedMenuPainter::LayoutSeparator(MenuPaintRecord& record, const MenuItemData& item, const MenuLayout& layout)
{
    if (!record.dropDown || !item.Has(ItemFlag::Separator))
        return;
    record.line = record.item;
    record.draw |= MenuPaintRecord::SeparatorLine;
    record.line.right -= M(MenuMetric::PopupItemRightMargin);
    if (item.leftOffset != 0)
        record.line.left += item.leftOffset;
    else if ((current_->lineStyle & MenuLine::Kinds) == MenuLine::FromMargin)
        record.line.left += M(MenuMetric::PopupItemLeftMargin);
    else
        record.line.left +=
            layout.Register1() - ((record.draw & MenuPaintRecord::GutterLine) ? M(MenuMetric::IconTextGap) : 0);
}

void ThemedMenuPainter::LayoutSelection(MenuPaintRecord& record)
{
    // An entry under the mouse is laid out like a selected one; the state bits, passed on when the
    // part is drawn, tell the two apart.
    if (!(record.state & (ODS_SELECTED | ODS_HOTLIGHT)))
        return;
    record.draw |= MenuPaintRecord::Selection;
    record.selection = record.item;
    record.selection.left += M(MenuMetric::PopupItemLeftMargin);
    record.selection.right -= M(MenuMetric::PopupItemRightMargin);
}

bool ThemedMenuPainter::DrawItem(const DRAWITEMSTRUCT& request, MenuHandle& menu, MenuItemData* item, char kind)
{
    // Both cases answer true without painting anything, so the request counts as handled.
    if ((item && item->Has(ItemFlag::Hidden)) || !MenuThemeHandle())
        return true;
    const MenuPaintRecord record = BuildPaintRecord(request, item, kind, menu.layout);
    // The band lies outside the entry's own area and is buffered by itself. It is skipped when it
    // has no width.
    if (!record.dropDown && (record.draw & MenuPaintRecord::BarBand) && record.line.right > record.line.left) {
        MemDC band;
        MemDC_Begin(&band, request.hDC, &record.line, 0);
        PaintBand(band.dc, record, record.line);
        MemDC_Blit(&band, request.hDC, &record.line);
    }
    // The buffer covers the background as well as the entry, since the background may be larger.
    // Parts are drawn at their full extent and clipped to the entry, so that patterns and
    // gradients continue from one entry to the next.
    RECT area = record.background;
    UnionRect(&area, &area, &record.item);
    MemDC memory;
    MemDC_Begin(&memory, request.hDC, &area, 0);
    const HDC dc = memory.dc;
    IntersectClipRect(dc, record.item.left, record.item.top, record.item.right, record.item.bottom);
    if (record.dropDown) {
        PaintPopupBackground(dc, record, item);
        // Separators show no selection. The gutter line is therefore painted here, while for other
        // entries PaintPopupSelection paints it at the right moment.
        if (record.draw & MenuPaintRecord::SeparatorLine) {
            PaintGutterLine(dc, record);
            PaintSeparator(dc, record);
        } else {
            PaintPopupSelection(dc, record, item);
            if (item && (record.draw & MenuPaintRecord::Cell)) {
                // A checked entry shows the check mark in place of its picture, as both would use
                // the same cell.
                if (!item->Checked() && item->HasPicture())
                    PaintPicture(dc, record.cell, *item, record.state);
                else
                    PaintThemedCheck(dc, record, *item);
            }
            if (item)
                PaintText(dc, record, *item);
        }
    } else {
        PaintBarBackground(dc, record, item);
        PaintBarSelection(dc, record, item);
        // Entries of this kind show only the system picture, with no text, and may come without an
        // item.
        if (record.kind == 'S') {
            if (record.draw & MenuPaintRecord::Cell)
                PaintSystemPicture(dc, record.cell);
        } else if (item) {
            if (record.draw & MenuPaintRecord::Cell)
                PaintPicture(dc, record.cell, *item, record.state);
            PaintText(dc, record, *item);
        }
    }
    // Only the entry's rectangle is copied, since the buffer may also cover its neighbours. Source
    // and target positions are the same because the buffer keeps the coordinates of the request.
    BitBlt(request.hDC, record.item.left, record.item.top, record.item.right - record.item.left,
           record.item.bottom - record.item.top, dc, record.item.left, record.item.top, SRCCOPY);
    return true;
}

void ThemedMenuPainter::PaintPopupBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item)
{
    // The entry's own fill wins over the popup's, and the popup's over the theme. The gutter's
    // fill, if set, goes on top of whichever was used, so an entry's own colour does not cover the
    // gutter.
    if (item && item->Colour(ItemColour::Fill) != NoColour)
        FillWith(dc, record.background, item->Colour(ItemColour::Fill));
    else if (HasColour(current_->Fill(MenuFill::Popup)))
        current_->Fill(MenuFill::Popup).Fill(dc, &record.background);
    else
        Draw(dc, MENU_POPUPBACKGROUND, 0, record.background, record.item);
    if ((record.draw & MenuPaintRecord::GutterBand) && HasColour(current_->Fill(MenuFill::Gutter)))
        current_->Fill(MenuFill::Gutter).Fill(dc, &record.gutter);
}

void ThemedMenuPainter::PaintGutterLine(HDC dc, const MenuPaintRecord& record)
{
    if (!(record.draw & MenuPaintRecord::GutterLine))
        return;
    const SIZE size = PartSize(MenuThemeHandle(), MENU_POPUPGUTTER);
    if (size.cx == 0 && size.cy == 0)
        return PaintLine(dc, record.gutter, true);
    // The theme's line goes into the last two pixels of the gutter: for a gutter from 3 to 29, the
    // strip from 27 to 29.
    const RECT strip{record.gutter.right - 2, record.gutter.top, record.gutter.right, record.gutter.bottom};
    ThemeDrawBackground(MenuThemeHandle(), dc, MENU_POPUPGUTTER, 0, &strip, &record.item);
}

void ThemedMenuPainter::PaintSeparator(HDC dc, const MenuPaintRecord& record)
{
    if (!MenuThemeHandle())
        return PaintLine(dc, record.line, false);
    RECT line = record.line;
    line.top += M(MenuMetric::SeparatorMargin);
    line.bottom -= M(MenuMetric::SeparatorMargin);
    // Centres the line in what the margins leave. A line from 0 to 13 with margins of 3 leaves 3
    // to 10; with a thickness of 1 the inset is 3, and the line runs from 6 to 7. When the
    // difference is odd, the division rounds down and the line gets one pixel thicker.
    const int inset = (line.bottom - line.top - M(MenuMetric::SeparatorThickness)) / 2;
    line.top += inset;
    line.bottom -= inset;
    ThemeDrawBackground(MenuThemeHandle(), dc, MENU_POPUPSEPARATOR, 0, &line, &record.item);
}

void ThemedMenuPainter::PaintPopupSelection(HDC dc, const MenuPaintRecord& record, MenuItemData* item)
{
    const ColourValue own = item ? item->Colour(ItemColour::SelectedFill) : NoColour;
    const BackgroundBrush& fill = current_->Fill(MenuFill::BarSelection);
    // The order of painting depends on who gives the colour. A fill set by the program would cover
    // the gutter line, so the line follows it and the frame comes last; the theme's selection goes
    // over the line instead. On both paths the line is painted once.
    if ((record.draw & MenuPaintRecord::Selection) && (own != NoColour || HasColour(fill))) {
        if (own != NoColour)
            FillWith(dc, record.selection, own);
        else
            fill.Fill(dc, &record.selection);
        PaintGutterLine(dc, record);
        if (HasColour(current_->Fill(MenuFill::SelectionFrame)))
            current_->Fill(MenuFill::SelectionFrame).Frame(dc, &record.selection);
        return;
    }
    PaintGutterLine(dc, record);
    if ((record.draw & MenuPaintRecord::Selection) && !IsRectEmpty(&record.selection))
        Draw(dc, MENU_POPUPITEM, record.state, record.selection, record.item);
}

void ThemedMenuPainter::PaintThemedCheck(HDC dc, const MenuPaintRecord& record, MenuItemData& item)
{
    // An entry that is not checked gets here only when it has no picture to show.
    if (!item.Checked())
        return PaintCheck(dc, record.cell, item, record.state);
    const RECT& cell = record.cell;
    // Centres the box in the cell: in a cell from 20 to 46, a box 22 high starts at 22.
    RECT box{cell.left + (cell.right - cell.left - checkSize.cx) / 2,
             cell.top + (cell.bottom - cell.top - checkSize.cy) / 2, 0, 0};
    box.right = box.left + checkSize.cx;
    box.bottom = box.top + checkSize.cy;
    Draw(dc, MENU_POPUPCHECKBACKGROUND, record.state, box, record.item);
    const bool disabled = record.state & (ODS_INACTIVE | ODS_DISABLED);
    // Radio entries get a bullet instead of a check mark, each in a normal and a disabled form.
    // These are the part's own states, so the mark is drawn without the translation that Draw
    // makes.
    const bool radio = item.info.fType & MFT_RADIOCHECK;
    const int state = radio ? (disabled ? MC_BULLETDISABLED : MC_BULLETNORMAL)
                            : (disabled ? MC_CHECKMARKDISABLED : MC_CHECKMARKNORMAL);
    MARGINS margins{};
    if (FAILED(ThemeGetMargins(MenuThemeHandle(), dc, MENU_POPUPCHECK, state, TMT_CONTENTMARGINS, nullptr, &margins)))
        margins = {};
    // The box size included the content margins, so they come off again to leave the mark its own
    // size.
    const RECT mark{box.left + margins.cxLeftWidth, box.top + margins.cyTopHeight, box.right - margins.cxRightWidth,
                    box.bottom - margins.cyBottomHeight};
    ThemeDrawBackground(MenuThemeHandle(), dc, MENU_POPUPCHECK, state, &mark, &record.item);
}

void ThemedMenuPainter::PaintText(HDC dc, const MenuPaintRecord& record, MenuItemData& item)
{
    if (!(record.draw & MenuPaintRecord::TextPart) || item.Text().empty())
        return;
    const bool disabled = IsDisabled(record.state);
    // A disabled entry ignores the colours that the program has set, so that it still looks
    // disabled. For others the set colour wins, and the theme is asked only when there is none.
    ColourValue colour = disabled ? NoColour : TextColourFor(record, item);
    if (colour == NoColour) {
        const int part = record.dropDown ? MENU_POPUPITEM : MENU_BARITEM;
        COLORREF themed = 0;
        if (SUCCEEDED(ThemeGetColor(MenuThemeHandle(), part, MenuThemePartState(part, record.state), TMT_TEXTCOLOR,
                                    &themed))) {
            colour = themed & 0xFFFFFF;
        } else {
            // Used when the theme gives no text colour. The order matters, as several state bits
            // may be set at once: disabled goes before inactive, and inactive before selected.
            const int system = disabled                                         ? COLOR_GRAYTEXT
                               : (record.state & ODS_INACTIVE)                  ? COLOR_BTNSHADOW
                               : (record.state & (ODS_SELECTED | ODS_HOTLIGHT)) ? COLOR_HIGHLIGHTTEXT
                                                                                : COLOR_MENUTEXT;
            colour = ThemeGetSysColor(MenuThemeHandle(), system) & 0xFFFFFF;
        }
    }
    if (colour == NoColour && disabled)
        return PaintDisabledText(dc, record, item);
    DrawEntryText(dc, record, item, colour == NoColour ? SystemColour(COLOR_MENUTEXT) : colour);
}

void ThemedMenuPainter::PaintBarBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item)
{
    if (item && item->Colour(ItemColour::Fill) != NoColour)
        return FillWith(dc, record.background, item->Colour(ItemColour::Fill));
    if (HasColour(current_->Fill(MenuFill::Bar))) {
        // A stretched background goes through PaintBand, which treats some gradients differently
        // from a plain fill.
        if (record.stretched)
            PaintBand(dc, record, record.background);
        else
            current_->Fill(MenuFill::Bar).Fill(dc, &record.background);
        return;
    }
    // The theme's bar is drawn over its whole width and clipped to this entry, so that its image
    // runs on across the entries. With the bar from 8 to 808 and an entry from 100 to 150, only
    // that slice is painted.
    const RECT whole{barLeft_, record.item.top, barLeft_ + barWidth_, record.item.bottom};
    Draw(dc, MENU_BARBACKGROUND, record.state, whole, record.item);
}

void ThemedMenuPainter::PaintBarSelection(HDC dc, const MenuPaintRecord& record, MenuItemData* item)
{
    if (!(record.draw & MenuPaintRecord::Selection))
        return;
    // The entry's own colour goes first, then the painter's selection fill, then the theme's part.
    if (item && item->Colour(ItemColour::SelectedFill) != NoColour)
        return FillWith(dc, record.selection, item->Colour(ItemColour::SelectedFill));
    if (HasColour(current_->Fill(MenuFill::BarSelection)))
        return current_->Fill(MenuFill::BarSelection).Fill(dc, &record.selection);
    Draw(dc, MENU_BARITEM, record.state, record.selection, record.item);
}

void ThemedMenuPainter::PaintBand(HDC dc, const MenuPaintRecord& record, const RECT& rect)
{
    const BackgroundBrush& fill = current_->Fill(MenuFill::Bar);
    if (HasColour(fill)) {
        const int type = fill.GetGradientType();
        // These two gradient types are not run again inside the band: it gets their second colour
        // as a flat fill. Other fills are drawn into the rectangle as they are.
        if (fill.Kind() == BackgroundKind::Gradient &&
            (type == GradientType::Right || type == GradientType::HorizontalCylinder))
            BackgroundBrush{fill.GetSecondColour()}.Fill(dc, &rect);
        else
            fill.Fill(dc, &rect);
        return;
    }
    const RECT whole{barLeft_, rect.top, barLeft_ + barWidth_, rect.bottom};
    // Clipped to the given rectangle and not to the entry, since the band that DrawItem passes may
    // lie outside the entry.
    Draw(dc, MENU_BARBACKGROUND, record.state, whole, rect);
}

} // namespace

// The painter's class is local to these sources, so this is how others get one. The caller owns
// the copy, and the source is left unchanged.
std::unique_ptr<MenuStylePainter> CopyThemedPainter(const MenuStylePainter& source)
{
    return std::make_unique<ThemedMenuPainter>(source);
}
