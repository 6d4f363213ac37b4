// The settings of a menu style, and the measuring of entries, which both styles share.
#include "window/menus/menu_style.h"

#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_owner.h"
#include "window/system/system_fonts.h"

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>

#include <algorithm>
#include <cstring>

// Holds the colours, fills, font and metrics a menu is drawn with, and measures entries from them.
// There are two sets of settings, defaults_ from the system and custom_ with what was set on top,
// and current_ points at the one that readers get. Initialise settles the flat setting, then
// colours, then font, then check size; the refresh methods can be run again later and carry custom
// values over. Measuring starts at MeasureItem, which adds the left part, the text and the
// margins, and stores the result in the entry's own data for later use.
bool HasColour(const BackgroundBrush& fill)
{
    return fill.Kind() != BackgroundKind::None;
}

// Only the system font handle is noted here. The painter's own copy in font_ is made by the first
// RefreshFont.
MenuStylePainter::MenuStylePainter(Kind kind) : current_{&custom_}, kind_{kind}
{
    if (FontInstance* system = SystemMenuFontHolder().font)
        defaults_.font = system->GetFont();
}

// current_ is pointed at this object's own set that matches the source's choice; copying the
// pointer would leave it aimed into the source. The kind comes from the caller, not from the
// source.
MenuStylePainter::MenuStylePainter(const MenuStylePainter& source, Kind kind)
    : checkSize{source.checkSize}, defaults_{source.defaults_}, custom_{source.custom_},
      current_{source.current_ == &source.custom_ ? &custom_ : &defaults_}, metrics_{source.metrics_},
      iconColumnWidth_{source.iconColumnWidth_}, menuHeight_{source.menuHeight_},
      thicknessRequest_{source.thicknessRequest_}, flatMode_{source.flatMode_},
      barFillMode_{source.barFillMode_}, kind_{kind}
{
    // Each painter releases font_ in its destructor, so the copy takes a clone instead of sharing
    // the pointer.
    if (source.font_)
        font_ = source.font_->Clone();
}

MenuStylePainter::~MenuStylePainter()
{
    if (font_)
        font_->Release();
}

void MenuStylePainter::Initialise()
{
    M(MenuMetric::BarExtraWidth) = MenuBarExtraWidth();
    ReadFlatSetting();
    // Mode 2 follows the system's flat setting. It has to be settled before RefreshColours, which
    // passes custom_.flat to DefaultFills.
    if (flatMode_ == 2)
        custom_.flat = defaults_.flat;
    RefreshColours();
    RefreshFont();
    ReadCheckSize();
}

// A custom value equal to the old default counts as following the default. It is blanked before
// the defaults are read again and filled from the new ones after. With a default of black, a
// custom red survives a change of system colours, while a custom black takes on the new default.
void MenuStylePainter::RefreshColours()
{
    for (int index = 1; index <= MenuText::Count; ++index) {
        if (custom_.Text(index) == defaults_.Text(index))
            custom_.Text(index) = NoColour;
    }
    DefaultTextColours();
    for (int index = 1; index <= MenuText::Count; ++index) {
        if (custom_.Text(index) == NoColour)
            custom_.Text(index) = defaults_.Text(index);
    }
    // Fills go through the same three steps, with an empty brush as the blank. A default that is
    // itself empty, such as the classic gutter, leaves the custom fill empty too.
    for (int index = 1; index <= MenuFill::Count; ++index) {
        if (custom_.Fill(index).Equals(&defaults_.Fill(index)))
            custom_.Fill(index) = BackgroundBrush{};
    }
    DefaultFills(custom_.flat);
    for (int index = 1; index <= MenuFill::Count; ++index) {
        if (!HasColour(custom_.Fill(index)))
            custom_.Fill(index) = defaults_.Fill(index);
    }
}

void MenuStylePainter::RefreshFont()
{
    FontHolder& source = FontSource();
    const HFONT held = source.font ? source.font->GetFont() : nullptr;
    // An unchanged handle ends the refresh early, which matters because Font() comes through here
    // on each call. Without font_ the work goes on even when the handles match, as they can after
    // construction.
    if (font_ && held == defaults_.font)
        return;
    defaults_.font = held;
    // The member is cleared before the release, so it stays null when the source has no font to
    // copy.
    if (font_)
        std::exchange(font_, nullptr)->Release();
    if (source.font)
        font_ = source.CopyFrom(source.font);
    custom_.font = defaults_.font;
}

FontHolder& MenuStylePainter::FontSource()
{
    return SystemMenuFontHolder();
}

// The pointer remains the painter's. A later refresh that finds another system font releases it,
// so fetch it anew for each use rather than keep it.
FontInstance* MenuStylePainter::Font()
{
    RefreshFont();
    return font_;
}

void MenuStylePainter::ClassicCheckSize()
{
    checkSize = {GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)};
}

void MenuStylePainter::ClassicTextColours()
{
    defaults_.Text(MenuText::Normal) = SystemColour(COLOR_MENUTEXT);
    defaults_.Text(MenuText::Selected) = SystemColour(COLOR_HIGHLIGHTTEXT);
    defaults_.Text(MenuText::HotTracked) = SystemColour(COLOR_HIGHLIGHTTEXT);
    defaults_.Text(MenuText::Inactive) = SystemColour(COLOR_BTNSHADOW);
    defaults_.Text(MenuText::Disabled) = SystemColour(COLOR_GRAYTEXT);
}

void MenuStylePainter::ClassicFills(bool flat)
{
    const ColourValue highlight = SystemColour(flat ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
    // GetSysColorBrush gives null for a colour index the system does not support; the bar then
    // takes the plain menu colour.
    const ColourValue bar = SystemColour(GetSysColorBrush(COLOR_MENUBAR) ? COLOR_MENUBAR : COLOR_MENU);
    defaults_.Fill(MenuFill::Popup) = BackgroundBrush{SystemColour(COLOR_MENU)};
    defaults_.Fill(MenuFill::PopupSelection) = BackgroundBrush{highlight};
    defaults_.Fill(MenuFill::HotSelection) = BackgroundBrush{highlight};
    defaults_.Fill(MenuFill::Gutter) = BackgroundBrush{};
    defaults_.Fill(MenuFill::Bar) = BackgroundBrush{bar};
    defaults_.Fill(MenuFill::BarSelection) = BackgroundBrush{highlight};
    defaults_.Fill(MenuFill::Lines) = BackgroundBrush{SystemColour(COLOR_3DDKSHADOW)};
    defaults_.Fill(MenuFill::SelectionFrame) = BackgroundBrush{};
}

void MenuStylePainter::ClassicMetrics()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // If the system call fails the height is 0, and so is the submenu arrow width taken from it
    // below.
    menuHeight_ = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) ? metrics.iMenuHeight : 0;
    // The check size must be known before the bar margins, which are half its width: a check 15
    // wide gives 7 on each side.
    ClassicCheckSize();
    M(MenuMetric::BarItemLeftMargin) = checkSize.cx / 2;
    M(MenuMetric::BarItemRightMargin) = checkSize.cx / 2;
    M(MenuMetric::PopupItemLeftMargin) = 0;
    M(MenuMetric::PopupItemRightMargin) = 2;
    M(MenuMetric::CheckLeftMargin) = 1;
    M(MenuMetric::CheckRightMargin) = 1;
    M(MenuMetric::IconTextGap) = 4;
    M(MenuMetric::TextEndGap) = 4;
    M(MenuMetric::AcceleratorGap) = 16;
    M(MenuMetric::SystemItemMargin) = 2;
    M(MenuMetric::SubmenuArrowWidth) = menuHeight_;
    M(MenuMetric::GutterGap) = 0;
    M(MenuMetric::SeparatorThickness) = 1;
    M(MenuMetric::TextVerticalMargin) = 0;
    M(MenuMetric::SeparatorMargin) = 4;
    M(MenuMetric::TextLineMargin) = 3;
    M(MenuMetric::CheckVerticalMargin) = 0;
    thicknessRequest_ = 1;
    iconColumnWidth_ = 0;
    barLeft_ = barWidth_ = 0;
}

void MenuStylePainter::SetBarWindow(HWND window)
{
    RECT outer{};
    if (!GetWindowRect(window, &outer))
        return;
    // The window rectangle becomes relative to the client area, so its left edge is minus the
    // border width. For a window 800 wide with borders of 8, left is -8 and right is 792, giving
    // barLeft_ 8 and barWidth_ 784.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&outer), 2);
    barLeft_ = -outer.left;
    barWidth_ = outer.right - barLeft_;
}

bool MenuStylePainter::SetLineStyle(std::uint8_t style)
{
    // A style with all the kind bits set is reduced to Gutter, before the comparison, so that both
    // spellings count as the same style.
    if ((style & MenuLine::Kinds) == MenuLine::Kinds)
        style = (style & ~MenuLine::Kinds) | MenuLine::Gutter;
    if (custom_.lineStyle == style)
        return false;
    custom_.lineStyle = style;
    if (kind_ == Kind::Classic) {
        // A gutter line needs no gap; other kinds leave as many pixels as the line is thick. The
        // separator takes the larger of line and requested thickness: a double line with a request
        // of 1 gives 2, with a request of 3 gives 3.
        const bool twoPixels = style & MenuLine::Double;
        M(MenuMetric::GutterGap) = (style & MenuLine::Kinds) == MenuLine::Gutter ? 0 : twoPixels ? 2 : 1;
        M(MenuMetric::SeparatorThickness) = std::max(twoPixels ? 2 : 1, thicknessRequest_);
    }
    return true;
}

// Tells whether the effective flatness changed, not the mode: going from 1 to 2 on a flat system
// returns false. The fills stay as they are until RefreshColours.
bool MenuStylePainter::SetFlatMode(int mode)
{
    flatMode_ = mode;
    const bool flat = mode == 2 ? defaults_.flat : mode == 1;
    return std::exchange(custom_.flat, flat) != flat;
}

int MenuStylePainter::FlatMode() const
{
    // While the defaults are in use the answer is the system's setting as 0 or 1, not the stored
    // mode.
    if (current_ == &defaults_)
        return defaults_.flat ? 1 : 0;
    return flatMode_;
}

bool MenuStylePainter::SetAlignAccelerators(bool on)
{
    return std::exchange(custom_.alignAccelerators, on) != on;
}

bool MenuStylePainter::SetBarFillMode(int mode)
{
    return std::exchange(barFillMode_, mode) != mode;
}

// The stored mode counts only when the bar has no fill or a gradient of one of the two types named
// below. Another gradient gives 1 and a fill that is no gradient gives 0.
int MenuStylePainter::BarFillKind() const
{
    const BackgroundBrush& fill = current_->Fill(MenuFill::Bar);
    if (!HasColour(fill))
        return barFillMode_;
    if (fill.Kind() != BackgroundKind::Gradient)
        return 0;
    const int type = fill.GetGradientType();
    return type == GradientType::Right || type == GradientType::HorizontalCylinder ? barFillMode_ : 1;
}

// Writes to custom_ whichever set is current, so TextColour does not show the change while the
// defaults are in use. Indexes start at 1.
bool MenuStylePainter::SetTextColour(int index, ColourValue colour)
{
    if (index < 1 || index > MenuText::Count || custom_.Text(index) == colour)
        return false;
    custom_.Text(index) = colour;
    return true;
}

ColourValue MenuStylePainter::TextColour(int index) const
{
    return index < 1 || index > MenuText::Count ? NoColour : current_->text[index - 1];
}

// Points into the current set, so a change made through the pointer alters that set, even when it
// is the defaults.
BackgroundBrush* MenuStylePainter::Brush(int index)
{
    return index < 1 || index > MenuFill::Count ? nullptr : &current_->Fill(index);
}

int MenuStylePainter::Metric(int index) const
{
    return index < 1 || index > MenuMetric::Count ? 0 : M(index);
}

bool MenuStylePainter::SetMetric(int index, int value)
{
    // These two metrics are derived, one by Initialise and the other from the line style, so they
    // cannot be set from outside.
    if (index < 1 || index > MenuMetric::Count || index == MenuMetric::BarExtraWidth || index == MenuMetric::GutterGap)
        return false;
    if (index == MenuMetric::SeparatorThickness) {
        // The request is kept apart from the effective value. A request of 1 under a double line
        // yields 2, and a classic style returns to 1 once SetLineStyle drops the double line.
        thicknessRequest_ = std::max(value, 1);
        M(index) = std::max(thicknessRequest_, (custom_.lineStyle & MenuLine::Double) ? 2 : 1);
    } else {
        M(index) = value;
    }
    return true;
}

// ---- Measuring ----

SIZE MenuStylePainter::MeasureText(const char* text, int length, FontInstance* font, UINT format)
{
    const WindowDC screen;
    const HDC dc = screen.get();
    const Selected selected{dc, font ? font->GetFont() : nullptr};
    // MM_TEXT makes the result come out in pixels. DT_CALCRECT draws nothing and only extends the
    // rectangle, which starts at zero, so right and bottom are the width and height.
    const int mode = SetMapMode(dc, MM_TEXT);
    RECT rect{};
    DrawTextA(dc, text, length, &rect, format | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING | DT_CALCRECT);
    SetMapMode(dc, mode);
    return {rect.right, rect.bottom};
}

SIZE MenuStylePainter::BarDefaultSize() const
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return {metrics.iMenuWidth + M(MenuMetric::SystemItemMargin), metrics.iMenuHeight};
    // Without the system's metrics the entry is taken as square, as wide as a menu bar is high,
    // plus the margin.
    const int height = GetSystemMetrics(SM_CYMENU);
    return {height + M(MenuMetric::SystemItemMargin), height};
}

// Stores the size in the entry as well as returning the height. With the classic thickness of 1
// and margins of 4, a separator is 9 high.
int MenuStylePainter::SeparatorHeight(MenuItemData& item)
{
    const int height = item.Has(ItemFlag::HeightGiven)
                           ? item.height
                           : M(MenuMetric::SeparatorThickness) + 2 * M(MenuMetric::SeparatorMargin);
    item.StoreMeasured(1, height);
    item.barExtraWidth = 0;
    return item.height;
}

SIZE MenuStylePainter::MeasureItem(MenuHandle& menu, MenuItemData* item)
{
    // An entry without item data has nothing to measure, so it gets the system's menu size.
    if (!item)
        return BarDefaultSize();
    if (item->Has(ItemFlag::Hidden))
        return {};
    if (menu.isBar) {
        const int left = LeftPartWidth(*item);
        int width = left + TextWidth(*item);
        // A given width already covers the whole entry: with width 100 and leftOffset 20, the
        // parts are 20 and 80. A margin on top would exceed what was asked for.
        if (!item->Has(ItemFlag::WidthGiven))
            width += M(MenuMetric::BarItemRightMargin);
        item->StoreMeasured(width, ItemLineHeight(*item, true));
        item->barExtraWidth = M(MenuMetric::BarExtraWidth);
        item->leftPartWidth = left;
        // The stored width includes the extra width but the returned one does not: 60 stored with
        // 12 extra returns 48. MenuMeasureEntry makes the same subtraction when it answers from
        // stored sizes.
        return {item->width - item->barExtraWidth, item->height};
    }
    if (item->Has(ItemFlag::Separator))
        return {1, SeparatorHeight(*item)};
    return MeasurePopupItem(*item, menu.layout);
}

SIZE MenuStylePainter::MeasurePopupItem(MenuItemData& item, MenuLayout& layout)
{
    // Must come first: it sets the entry's accelerator width and feeds the menu's shared column,
    // both of which AcceleratorColumn reads below.
    MeasureAccelerator(item, layout);
    const int left = LeftPartWidth(item);
    int width = left + TextWidth(item);
    if (!item.Has(ItemFlag::WidthGiven))
        width += PopupAcceleratorExtra(AcceleratorColumn(item, layout));
    item.StoreMeasured(width, ItemLineHeight(item, false));
    item.barExtraWidth = 0;
    item.leftPartWidth = left;
    return {item.width, item.height};
}

// Measures the height alone. For a separator this also stores the measured size in the entry; for
// the others it stores nothing.
int MenuStylePainter::ItemHeight(MenuItemData* item)
{
    if (!item || item->InBar())
        return BarDefaultSize().cy;
    if (item->Has(ItemFlag::Hidden))
        return 0;
    if (item->Has(ItemFlag::Separator))
        return SeparatorHeight(*item);
    return ItemLineHeight(*item, false);
}

int MenuStylePainter::TextWidth(MenuItemData& item)
{
    if (item.Has(ItemFlag::Hidden) || item.Has(ItemFlag::Separator))
        return 0;
    if (item.Has(ItemFlag::WidthGiven))
        return std::max(item.width - item.leftOffset, 0);
    const std::string& text = item.Text();
    if (text.empty())
        return 0;
    // Only the last tab parts text from accelerator: "Open\tCtrl+O" measures the first 4
    // characters here and MeasureAccelerator takes the other 6. Earlier tabs stay in the text and
    // are expanded.
    const auto tab = text.rfind('\t');
    const int length = static_cast<int>(tab == std::string::npos ? text.size() : tab);
    return MeasureText(text.c_str(), length, item.EffectiveFont(Font()),
                       item.InBar() ? DT_EXPANDTABS : DT_EXPANDTABS | DT_VCENTER)
        .cx;
}

int MenuStylePainter::LeftPartWidth(MenuItemData& item)
{
    if (item.Has(ItemFlag::Hidden))
        return 0;
    // In a popup a nonzero leftOffset is enough to override the calculation; in a bar it counts
    // only together with a given width.
    if (item.Has(ItemFlag::WidthGiven) || (!item.InBar() && item.leftOffset != 0))
        return item.leftOffset;
    if (item.InBar()) {
        SIZE picture = PictureOrCheckSize(item);
        // Beside text, a picture is held to the bar's line height and followed by a gap: 32 wide
        // in a bar 19 high, with a gap of 4, takes 23. A picture on its own keeps its full width.
        if (!item.Text().empty() && picture.cx != 0)
            picture.cx = std::min<int>(picture.cx, LineHeight(nullptr, true)) + M(MenuMetric::IconTextGap);
        return picture.cx + M(MenuMetric::BarItemLeftMargin);
    }
    return IconColumnWidth(item) + M(MenuMetric::PopupItemLeftMargin) + M(MenuMetric::GutterGap) +
           M(MenuMetric::IconTextGap);
}

SIZE MenuStylePainter::PictureOrCheckSize(const MenuItemData& item) const
{
    SIZE size{};
    // A checked entry is measured by its check mark even if it has a picture. A picture with
    // either dimension zero counts as none.
    if (!item.Checked())
        size = item.PictureSize();
    if (size.cx == 0 || size.cy == 0) {
        int width = checkSize.cx, height = checkSize.cy;
        item.CheckMarkSize(width, height);
        size = {width, height};
    }
    return size;
}

int MenuStylePainter::IconColumnWidth(MenuItemData& item)
{
    int width = iconColumnWidth_;
    // Zero means that no fixed width is set. The column is then as wide as the check mark or the
    // line height, whichever is larger: 15 and 22 with margins of 1 give 24.
    if (width == 0)
        width = std::max<int>(checkSize.cx, LineHeight(item.EffectiveFont(Font()), false));
    return width == 0 ? 0 : width + M(MenuMetric::CheckLeftMargin) + M(MenuMetric::CheckRightMargin);
}

int MenuStylePainter::ItemLineHeight(MenuItemData& item, bool bar)
{
    return item.Has(ItemFlag::HeightGiven) ? item.height : LineHeight(item.EffectiveFont(Font()), bar);
}

int MenuStylePainter::LineHeight(FontInstance* font, bool bar) const
{
    // A bar's height comes from the system and ignores the font, so callers may pass null for it.
    if (bar) {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.iMenuHeight)
            return metrics.iMenuHeight;
        return GetSystemMetrics(SM_CYMENU);
    }
    TEXTMETRICA text{};
    if (font)
        font->TextMetrics(&text);
    // Text of height 16 with a line margin of 3 needs 22, which beats a check mark of 15. Without
    // a font the text height is 0, and the margins and check mark decide.
    return std::max<int>(text.tmHeight + 2 * (M(MenuMetric::TextLineMargin) + M(MenuMetric::TextVerticalMargin)),
                         checkSize.cy + 2 * M(MenuMetric::CheckVerticalMargin));
}

void MenuStylePainter::MeasureAccelerator(MenuItemData& item, MenuLayout& layout)
{
    // Cleared first, so that the early returns leave no width from an earlier text.
    item.acceleratorWidth = 0;
    const std::string& text = item.Text();
    if (text.empty())
        return;
    // Noted before the search for a tab, so that checked entries without an accelerator count too.
    if (item.Checked())
        layout.AddFlags(1);
    const auto tab = text.rfind('\t');
    if (tab == std::string::npos)
        return;
    // DT_NOPREFIX measures an ampersand in the accelerator as a character instead of an underline
    // mark.
    const int width = MeasureText(text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1),
                                  item.EffectiveFont(Font()), DT_NOPREFIX)
                          .cx;
    if (current_->alignAccelerators && width != 0)
        layout.Max4(width);
    item.acceleratorWidth = width;
}

// With aligned accelerators a popup entry reserves the column shared by its menu, even if it has
// no accelerator of its own.
int MenuStylePainter::AcceleratorColumn(const MenuItemData& item, const MenuLayout& layout) const
{
    if (item.InBar() || !current_->alignAccelerators)
        return item.acceleratorWidth;
    return layout.Register4();
}
