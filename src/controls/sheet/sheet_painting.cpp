// Painting a SHEET: the frame and background of the page, and the strip, which goes through a memory DC so that tabs
// drawn over each other do not flicker. The tabs themselves are painted by their TABs.
#include "controls/sheet/sheet_control.h"

#include "controls/common/borders.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "images/backgrounds/buffered_drawing.h"
#include "window/support/rectangles.h"

#include <morvane/colours.h>

#include <algorithm>
#include <array>

namespace {

// Indexed by side as a RECT lists them: 0 left, 1 top, 2 right, 3 bottom. Adding an entry to that
// edge moves it two pixels inward, the thickness of the page border.
constexpr std::array<int, 4> Inset{2, 2, -2, -2};
// One pixel inward from each side, in the same order; subtracting a multiple of it moves an edge
// outward.
constexpr std::array<int, 4> Direction{1, 1, -1, -1};
// Light on the left and top, dark on the right and bottom.
constexpr std::array<int, 4> PageFrameNibbles{5, 5, 10, 10};
constexpr COLORREF FrameGrey = RGB(0x7F, 0x7F, 0x7F);

std::uint32_t StyleOf(const std::array<int, 4>& nibbles)
{
    return MakeBorderStyle(nibbles[0], nibbles[1], nibbles[2], nibbles[3]);
}

// A band across the strip axis: from `from` to `to` along it, from `edge` to `edge + depth` across it.
RECT Band(int axis, int from, int to, int edge, int depth)
{
    // Callers give the ends in either order, and the depth is negative on the right and bottom, so
    // both pairs are sorted. An edge of 100 with a depth of -2 covers 98 to 100.
    const int along1 = std::min(from, to), along2 = std::max(from, to);
    const int across1 = std::min(edge, edge + depth), across2 = std::max(edge, edge + depth);
    return axis == 0 ? RECT{along1, across1, along2, across2} : RECT{across1, along1, across2, along2};
}

void PaintBand(HDC dc, std::uint32_t style, const RECT& band)
{
    // A current tab whose opening starts at the page's corner leaves a band of no length, which is
    // skipped here.
    if (band.right > band.left && band.bottom > band.top)
        PaintBorderBetween(dc, style, NoColour, band.left, band.top, band.right, band.bottom);
}

bool IsChamfered(int style)
{
    return style == TabStyle::Chamfered || style == TabStyle::ChamferedColoured;
}

} // namespace

// Where no tab has this index, as with a selection of -1, the sheet's own brush answers.
// SetSelection compares the results for the old and new tab to decide whether the page must be
// redrawn.
BrushDescriptor* SheetControl::TabBrush(int index) const
{
    const TabControl* tab = TabAt(index);
    return tab ? tab->getcolorbrush(ColourTriple::Background, false) : getcolorbrush(ColourTriple::Background, false);
}

// Looks at the sheet's own colour first, then at that of the selected tab.
// TabControl::drawtransparent gives the opposite answer for an unthemed sheet, so the two must
// stay in step.
bool SheetControl::HasBackground() const
{
    if (colours.Entry(ColourTriple::Background))
        return true;
    const TabControl* tab = CurrentTab();
    return tab && tab->colours.Entry(ColourTriple::Background);
}

bool SheetControl::Paint(HDC dc, const RECT* area, unsigned)
{
    // No area means the whole window.
    const RECT clip = area ? *area : OwnWindowRect();
    // A themed sheet gets no frame here; its pane comes from PaintPageBackground.
    const bool body = Meet(clip, strip.pageRect) && !IsThemed();
    if (body)
        PaintPageFrame(dc);
    if (strip.rowCount == 0)
        return true;

    const int s = strip.tabSide;
    const int opp = strip.Opposite();
    RECT stripArea = OwnWindowRect();
    // The buffered area runs past the inner edge of the strip into the page, because the current
    // tab overlaps the frame there. With the strip on top and its lower edge at 24, it ends at 26,
    // or at 25 for the chamfered looks.
    Edge(stripArea, opp) = Edge(strip.stripRect, opp) + (IsChamfered(tabStyle) ? 1 : 2) * Direction[s];
    RECT part;
    if (!IntersectRect(&part, &clip, &stripArea))
        return true;

    MemDC buffer;
    MemDC_Begin(&buffer, dc, &part);
    // The buffer starts without the window's contents, so the parent's background goes in first;
    // if the parent paints nothing, its control brush fills the part.
    if (!PaintParentBeneath(buffer.dc, part, true))
        FillRect(buffer.dc, &part, ParentCtlColor(buffer.dc));
    // The brush is ignored here: the call is for its effect on the DC, which is needed on the path
    // where the parent did paint too.
    ParentCtlColor(buffer.dc);
    MemDC_ClipRect(&buffer, &part);
    // The frame is painted a second time, into the buffer, since the blit would otherwise wipe out
    // the piece of it that the buffered area overlaps.
    if (body)
        PaintPageFrame(buffer.dc);

    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const BrushDescriptor* background = getcolorbrush(ColourTriple::Background, true);
    // This is the default caption colour for the whole strip. An enabled tab whose font has a
    // colour of its own overrides it in PaintTab and puts it back afterwards.
    if (enabled) {
        const FontInstance* font = Font();
        const ColourValue colour = font ? const_cast<FontInstance*>(font)->GetColour() : NoColour;
        SetTextColor(buffer.dc, ResolveColour(colour == NoColour ? SystemColour(COLOR_BTNTEXT) : colour));
    } else {
        SetTextColor(buffer.dc, DisabledTextColor(background ? background->rgb() : GetSysColor(COLOR_BTNFACE)));
    }
    if (strip.ArrowsVisible()) {
        upArrow.Paint(buffer.dc, &clip);
        downArrow.Paint(buffer.dc, &clip);
    }
    PaintTabs(buffer.dc, enabled);
    // Nothing of the strip reaches the target before this point, so everything that belongs to it
    // must be painted above.
    MemDC_Blit(&buffer, dc, &part);
    return true;
}

// Goes row by row and leaves the current tab until the end of its row, because PaintTab makes it
// larger than its place and it must lie over its neighbours.
void SheetControl::PaintTabs(HDC dc, bool enabled)
{
    if (strip.firstShown < 0)
        return;
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    CallFocusHook(false);
    // A current tab scrolled out of view counts as none: with tabs 3 to 7 shown and tab 1 current
    // this is -1, which matches no index in the loop.
    const int shownCurrent = current >= strip.firstShown && current <= strip.lastShown ? current : -1;
    for (int row = 0; row < strip.rowCount; ++row) {
        bool currentInRow = false;
        bool passed = false;
        for (int index = strip.firstShown; index <= strip.lastShown; ++index) {
            TabControl* tab = TabAt(index);
            if (!tab || tab->IsTabHidden() || tab->place.row != row)
                continue;
            if (index == shownCurrent) {
                currentInRow = passed = true;
                continue;
            }
            TabPaintRecord record;
            TabPaintInfo(index, record);
            record.enabled = enabled;
            // The flag goes to the first tab painted after the current one in this row and is
            // cleared at once. With tab 1 current among 0 to 3, only tab 2 gets it; PaintFlat then
            // leaves out its separator.
            record.afterCurrent = std::exchange(passed, false);
            tab->PaintTab(dc, record);
        }
        if (currentInRow) {
            TabPaintRecord record;
            TabPaintInfo(shownCurrent, record);
            record.enabled = enabled;
            TabAt(shownCurrent)->PaintTab(dc, record);
        }
    }
    CallFocusHook(true);
    SetBkMode(dc, previousMode);
}

// Fills in what depends on the tab's position. The caller adds `enabled` and `afterCurrent`, which
// depend on the painting run.
void SheetControl::TabPaintInfo(int index, TabPaintRecord& record) const
{
    record.style = tabStyle;
    record.rect = strip.TabRect(index);
    record.side = strip.tabSide;
    const TabControl* tab = TabAt(index);
    const TabControl* selected = TabAt(current);
    // The next tab in order may lie in another row, where it does not touch the current one and
    // keeps all its borders.
    const bool sameRow = selected && tab && selected->place.row == tab->place.row;
    if (index == current)
        record.kind = TabPaintRecord::Current;
    else if (sameRow && strip.NextTab(current, 1, false) == index)
        record.kind = TabPaintRecord::AfterCurrent;
    else if (sameRow && strip.NextTab(current, -1, false) == index)
        record.kind = TabPaintRecord::BeforeCurrent;
    // An end is broken when more tabs follow beyond what is shown. With tabs 2 to 5 shown out of 0
    // to 9, tab 2 gets NearEnd and tab 5 FarEnd; a single shown tab can get both. PaintClassic
    // draws such an end as a zigzag.
    record.broken = 0;
    if (strip.IsSingleRow() && brokenTabs) {
        if (index == strip.lastShown && strip.NextTab(index, 1, false) >= 0)
            record.broken |= TabPaintRecord::FarEnd;
        if (index == strip.firstShown && strip.NextTab(index, -1, false) >= 0)
            record.broken |= TabPaintRecord::NearEnd;
    }
    // First means first in view, so after scrolling it need not be tab 0.
    record.first = index == strip.firstShown;
}

// The side towards the strip is painted in two bands with an opening between them for the current
// tab, then the other three sides in one go.
void SheetControl::PaintPageFrame(HDC dc)
{
    const RECT& page = strip.pageRect;
    // The chamfered looks have a closed outline one pixel wide. The current tab later draws over
    // its part of that line in its fill colour.
    if (IsChamfered(tabStyle)) {
        const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, FrameGrey)};
        const Selected selectedPen{dc, pen.get()};
        const Selected brush{dc, GetStockObject(NULL_BRUSH)};
        Rectangle(dc, page.left, page.top, page.right, page.bottom);
        return;
    }
    const int s = strip.tabSide;
    // The neighbouring sides, going round clockwise. For a strip on the left `prev` is the bottom,
    // so positions may run downwards in value; Band sorts them.
    const int prev = (s + 3) % 4;
    const int next = (s + 1) % 4;
    const int a = strip.StripAxis();
    const TabControl* tab = TabAt(current);
    // With no current tab in view both bands meet in the middle, which leaves no opening.
    int g1 = (Edge(page, prev) + Edge(page, next)) / 2;
    int g2 = g1;
    if (tab && !IsWizard() && !tab->IsTabHidden() && current >= strip.firstShown && current <= strip.lastShown) {
        const RECT rect = strip.TabRect(current);
        // The opening is two pixels wider at each end than the tab's place, as PaintTab enlarges
        // the current tab by the same amount. On a page from 0 to 200, a tab from 50 to 110 gives
        // bands 0 to 48 and 112 to 200.
        g1 = Edge(rect, prev) - 2 * Direction[prev];
        g2 = Edge(rect, next) - 2 * Direction[next];
    }
    const int edge = Edge(page, s);
    const auto bandStyle = [&](int end, bool hasLength) {
        std::array<int, 4> nibbles{};
        if (hasLength)
            nibbles[s] = PageFrameNibbles[s];
        nibbles[end] = PageFrameNibbles[end];
        return StyleOf(nibbles);
    };
    const RECT first = Band(a, Edge(page, prev), g1, edge, Inset[s]);
    PaintBand(dc, bandStyle(prev, g1 != Edge(page, prev)), first);
    const RECT second = Band(a, g2, Edge(page, next), edge, Inset[s]);
    PaintBand(dc, bandStyle(next, g2 != Edge(page, next)), second);
    if (g1 != g2) {
        if (BrushDescriptor* brush = TabBrush(current)) {
            // An opening that begins at the page's corner is filled from two pixels further in, so
            // that the border of the adjoining side is not covered.
            const int start = g1 == Edge(page, prev) ? g1 + 2 * Direction[prev] : g1;
            const int end = g2 == Edge(page, next) ? g2 + 2 * Direction[next] : g2;
            const RECT opening = Band(a, start, end, edge, Inset[s]);
            FillRectWithBrush(dc, opening.left, opening.top, opening.right, opening.bottom, *brush);
        }
    }
    std::array<int, 4> nibbles = PageFrameNibbles;
    nibbles[s] = 0;
    RECT rest = page;
    // The bands above already took the two pixels next to the strip, so the remaining sides start
    // below them.
    Edge(rest, s) += Inset[s];
    PaintBand(dc, StyleOf(nibbles), rest);
}

void SheetControl::PaintPageBackground(HDC dc)
{
    int page = IsWizard() ? wizardTab : current;
    // Until `current` names a tab, the selection is asked for through CurrentIndex; without any
    // tab nothing is painted.
    if (!TabAt(page))
        page = CurrentIndex();
    TabControl* tab = TabAt(page);
    if (!tab)
        return;
    ChildList* container = BackgroundContainer();
    const HWND target = container && container->ClientHwnd() ? container->ClientHwnd() : GetParent(hwnd);
    // The rectangle is converted to the coordinates of the container's client window, or of the
    // parent where there is none, so `dc` must use those.
    RECT area = Mapped(strip.pageRect, hwnd, target);
    if (tab->OpenThemes()) {
        // With the strip on the right or bottom, the page edge opposite the strip moves inward:
        // for a bottom strip the top edge goes down by one pixel, or two when chamfered.
        if (!IsWizard() && (strip.tabSide == 2 || strip.tabSide == 3))
            Edge(area, strip.tabSide == 2 ? 0 : 1) += IsChamfered(tabStyle) ? 2 : 1;
        ThemeDrawBackgroundNoClip(tab->tabTheme.Get(tab->hwnd), dc, TABP_PANE, TIS_NORMAL, &area);
        return;
    }
    BrushDescriptor* brush = TabBrush(page);
    // Without a colour on the sheet or its selected tab, an unthemed page is left as it is, except
    // in wizard mode.
    if (brush && (IsWizard() || HasBackground()))
        FillRect(dc, &area, *brush);
}
