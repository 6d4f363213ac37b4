// How big a SHEET's tabs are, where the strip and the page lie, the scroll arrows, and the redrawing of their parts.
#include "controls/sheet/sheet_control.h"

#include "window/support/rectangles.h"

#include <morvane/dynstr.h>

#include <algorithm>

namespace {

int SmallIconWidth()
{
    return GetSystemMetrics(SM_CXSMICON);
}

int SmallIconHeight()
{
    return GetSystemMetrics(SM_CYSMICON);
}

} // namespace

// ---- The scroll arrows ----

TabScrollButton::TabScrollButton(SheetControl& sheet, int which) : ChildButton{sheet}, sheet_{sheet}, which_{which} {}

RECT TabScrollButton::GetRect() const
{
    return sheet_.strip.ArrowRect(which_);
}

Arrow TabScrollButton::Direction() const
{
    return sheet_.ArrowDirection(which_);
}

void TabScrollButton::Pressed()
{
    sheet_.ArrowPressed(which_);
}

bool TabScrollButton::IsEnabled() const
{
    return sheet_.strip.ArrowEnabled(which_, sheet_.current);
}

bool TabScrollButton::IsVisible() const
{
    return sheet_.strip.ArrowsVisible();
}

Arrow SheetControl::ArrowDirection(int which) const
{
    // An axis of 0 means the tabs run left to right, so the arrows point left and right. On axis 1
    // they point up and down.
    const bool across = strip.StripAxis() == 0;
    if (which == 0)
        return across ? Arrow::Left : Arrow::Up;
    return across ? Arrow::Right : Arrow::Down;
}

void SheetControl::ArrowPressed(int which)
{
    if (which == 0)
        StepBack();
    else
        StepForward();
}

// Both arrows end here with the tab NextTab found. A negative index or the tab already current
// changes nothing, so the strip does not scroll either.
void SheetControl::StepTo(int tab)
{
    if (tab < 0 || tab == current)
        return;
    // SetSelection notifies, and what answers may destroy the SHEET. The watch keeps
    // ScrollIntoView from touching a dead object.
    const LifeWatch watch{*this};
    SetSelection(tab, true);
    if (watch.alive())
        ScrollIntoView(tab);
}

// ---- Sizes ----

bool SheetControl::IsVerticalText() const
{
    // The angle is in tenths of a degree, so captions count as vertical strictly between 60 and
    // 120 or between 240 and 300 degrees: 900 is vertical, 600 is not.
    const auto a = static_cast<unsigned>(angle);
    return (a > 600 && a < 1200) || (a > 2400 && a < 3000);
}

namespace {

int FontHeight(FontInstance* font)
{
    if (!font)
        return 0;
    TEXTMETRICA metrics{};
    font->TextMetrics(&metrics);
    return metrics.tmHeight + metrics.tmExternalLeading;
}

} // namespace

// With vertical captions the height lies along the text and is `indent`, where 0 lets MeasureTabs
// fit each tab to its caption. Otherwise it is the taller of font and small icon plus a margin: a
// 13 pixel font beside a 16 pixel icon gives 22 on a horizontal strip.
int SheetControl::TabHeight() const
{
    if (IsVerticalText())
        return indent;
    const int text = std::max(FontHeight(Font()), SmallIconHeight());
    return text + (strip.StripAxis() == 0 ? 6 : 8);
}

int SheetControl::TabWidth() const
{
    // Without a page, a vertical strip's tabs take the client width less 2, ahead of `indent` and
    // the font. This reads `clientWidth`, which Layout must have set first.
    if ((sheetFlags & SheetOption::NoSheet) && strip.StripAxis() == 1)
        return clientWidth - 2;
    if (!IsVerticalText())
        return indent;
    const int text = std::max(FontHeight(Font()), SmallIconWidth());
    return text + (strip.StripAxis() == 0 ? 8 : 6);
}

// Only drops the cached measure. The new extent takes effect when the next Layout runs
// MeasureTabs.
void SheetControl::ExtentsChanged(TabControl* tab)
{
    if (tab) {
        tab->measuredExtent_ = -1;
        return;
    }
    for (int index = 0; index < static_cast<int>(children.count()); ++index) {
        if (TabControl* each = TabAt(index))
            each->measuredExtent_ = -1;
    }
}

int TabControl::MeasuredExtent(int margin, int least)
{
    // Only the text width is cached, so margin, icon and least extent may change without measuring
    // again. A 40 pixel caption with margin 10 and a 16 pixel icon gives 40 + 10 + 18 = 68.
    // Without a font the text counts as 0.
    if (measuredExtent_ < 0) {
        DynStr caption;
        getvalue(caption);
        FontInstance* font = Sheet()->Font();
        measuredExtent_ = font ? font->MeasureText(caption.c_str()) : 0;
    }
    int extent = measuredExtent_ + margin;
    if (HasIcon())
        extent += SmallIconWidth() + 2;
    return std::max(extent, least);
}

void SheetControl::MeasureTabs(int& largest, int& fixedExtent)
{
    const int t = strip.TextAxis();
    int least = minWidth;
    // A `minWidth` of 0 stands for six average characters of the SHEET's font, or for no minimum
    // when there is no font.
    if (least == 0) {
        int averageWidth = 0, height = 0;
        if (FontInstance* font = Font())
            font->GetMetrics(&averageWidth, &height);
        least = 6 * averageWidth;
    }
    const int margin = strip.StripAxis() == 0 ? 10 : 8;
    // A nonzero size along the caption applies to each shown tab alike. Zero means that each tab
    // is measured on its own.
    fixedExtent = TabSize(t);
    const int width = TabWidth();
    const int height = TabHeight();
    largest = fixedExtent;
    for (int index = 0; index < static_cast<int>(children.count()); ++index) {
        TabControl* tab = TabAt(index);
        if (!tab)
            continue;
        tab->place.tabWidth = width;
        tab->place.tabHeight = height;
        int extent = 0;
        // Hidden tabs, and all tabs of a wizard, get extent 0 but keep their place among the
        // children, so indexes stay valid.
        if (!tab->IsTabHidden() && !IsWizard())
            extent = fixedExtent ? fixedExtent : tab->MeasuredExtent(margin, least);
        tab->place.Size(t) = extent;
        largest = std::max(largest, extent);
    }
}

// ---- Layout ----

void SheetControl::Layout()
{
    if (!hwnd || destroying)
        return;
    const RECT client = ClientRectOf(hwnd);
    // Set before any tab size is asked for, because TabWidth may depend on it.
    clientWidth = client.right - client.left;
    strip.verticalText = IsVerticalText();
    strip.hscroll = HasFlag(Attr::HScroll);
    strip.join = (sheetFlags & SheetOption::Join) != 0;
    strip.noSheet = (sheetFlags & SheetOption::NoSheet) != 0;
    strip.spread = (sheetFlags & SheetOption::Spread) != 0;
    strip.arrowSize = ArrowSize();
    // The thickness of a row is the tab's size on the axis across the caption.
    strip.rowThickness = TabSize(1 - strip.TextAxis());
    int largest = 0, fixedExtent = 0;
    MeasureTabs(largest, fixedExtent);
    const int rowsBefore = strip.rowCount;
    strip.Layout(client, largest, fixedExtent);
    strip.BringRowToFront(current);
    // Another number of rows moves the border between strip and page, so the page needs redrawing
    // too; otherwise the strip alone is enough.
    if (strip.rowCount != rowsBefore)
        RedrawPage();
    RedrawStrip();
}

void SheetControl::Relayout()
{
    Layout();
    redraw();
}

void SheetControl::ScrollIntoView(int index)
{
    if (index < 0)
        return;
    strip.ScrollIntoView(index);
    RedrawStrip();
}

// ---- Redrawing ----

void SheetControl::RedrawStrip()
{
    if (!hwnd)
        return;
    RECT area = strip.stripRect;
    InflateRect(&area, 3, 3);
    control::redrawparent(area, false);
    // The scroll arrows are redrawn only for a single row of tabs.
    if (strip.IsSingleRow()) {
        upArrow.Redraw();
        downArrow.Redraw();
    }
}

void SheetControl::RedrawPage()
{
    if (hwnd)
        control::redrawparent(strip.pageRect, false);
}

void SheetControl::RedrawCurrentTab()
{
    if (!hwnd || !TabAt(current))
        return;
    RECT area = strip.TabRect(current);
    InflateRect(&area, 3, 3);
    // Taken after the first inflation: a tab 20 high gives 26, so the area reaches 29 pixels past
    // the tab at left and right, but only 5 above and below.
    const int grown = area.bottom - area.top;
    area.left -= grown;
    area.right += grown;
    area.top -= 2;
    area.bottom += 2;
    control::redrawparent(area, false);
}

// ---- The focus cue ----

// The cue itself is not drawn: the state only tells painting where it would be.
void SheetControl::CallFocusHook(bool on)
{
    if (focusTab >= 0)
        focusDrawn = on;
}

// The old cue goes off while `focusTab` still names the old tab, then the new one goes on. With
// index -1 the second call does nothing, which leaves the cue off. A wizard only records the
// index.
void SheetControl::SetFocusTab(int index)
{
    if (IsWizard()) {
        focusTab = index;
        return;
    }
    if (index == focusTab)
        return;
    CallFocusHook(false);
    focusTab = index;
    CallFocusHook(true);
}

void SheetControl::ClearFocusCue()
{
    if (focusDrawn)
        CallFocusHook(false);
}
