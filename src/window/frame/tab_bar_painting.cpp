// How the MDI tab bar draws its background, buttons and tabs, in five styles.
#include "foundation/support/owned.h"
#include "window/activation/window_state.h"
#include "window/frame/tab_bar.h"
#include "window/support/window_objects.h"

#include <morvane/colours.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <mutex>

namespace {

// Two pen parameters of PaintPathTabs are also called black and grey and hide these colours there,
// so that method writes ::black and ::grey.
constexpr COLORREF grey = RGB(127, 127, 127);
constexpr COLORREF black = RGB(0, 0, 0);
// These flags share the single-line, leading and prefix flags with the ones used for measuring, so
// a title is drawn with the text it was measured with. DT_VCENTER takes effect only together with
// DT_SINGLELINE.
constexpr UINT titleFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXTERNALLEADING | DT_HIDEPREFIX;

COLORREF Lighten(COLORREF colour, int percent)
{
    return AdjustColour(static_cast<ColourValue>(colour), percent, 0);
}

// Selects a GDI object for the life of the scope.
class Chosen {
public:
    // SelectObject returns the object it replaces, which the destructor puts back. Declare a
    // Chosen after the Owned object it selects: locals end in reverse order, so the object is out
    // of the DC before it is deleted. GDI does not delete a pen, brush or font that is still
    // selected.
    Chosen(HDC dc, HGDIOBJ object) : dc{dc}, previous{SelectObject(dc, object)} {}
    ~Chosen() { SelectObject(dc, previous); }
    Chosen(const Chosen&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// Outlines the shape with the DC's current pen and fills it with the current brush, so both must
// be selected first. The list needs at least one point, since the first is read unconditionally.
// StrokeAndFillPath uses up the path, which leaves the DC ready for the next shape.
void Polygon(HDC dc, std::initializer_list<POINT> points)
{
    BeginPath(dc);
    const POINT* first = points.begin();
    MoveToEx(dc, first->x, first->y, nullptr);
    for (const POINT* point = first + 1; point != points.end(); ++point)
        LineTo(dc, point->x, point->y);
    LineTo(dc, first->x, first->y);
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
}

RECT Inflated(RECT rect, int dx, int dy)
{
    InflateRect(&rect, dx, dy);
    return rect;
}

} // namespace

COLORREF TabBar::Background() const
{
    return ResolveColour(static_cast<ColourValue>(colours[0]));
}

COLORREF TabBar::PaletteColour(int index) const
{
    // Entry 0 is the background, so tabs cycle through entries 1 to 7: index 0 takes entry 1,
    // index 6 takes entry 7 and index 7 takes entry 1 again. The index must not be negative.
    return ResolveColour(static_cast<ColourValue>(colours[static_cast<std::size_t>(1 + index % 7)]));
}

TabBar::TabLooks TabBar::LookUpTabs() const
{
    // The tabs' windows are of other threads and may have closed since the tabs were made: they are looked up again.
    // The tabs are read only once the list is held, after the wait that may have rebuilt them. A window's icons are
    // its thread's to change, so the icon is the copy that the window keeps on its handle: the one that its caption
    // shows and that it answers to WM_GETICON, an icon given by WM_SETICON included.
    const std::scoped_lock held{WindowListMutex()};
    // One look per tab, in the same order, because the painting methods index looks by the tab's
    // position without checking the size. The tabs must therefore stay as they are from here until
    // the painting is done.
    TabLooks looks(tabs.size());
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        const HWND tabWindow = tabs[index].hwnd;
        const screen* window = OwnClassObject(tabWindow);
        // A tab skipped here keeps the default look, with open false. The handle is compared as
        // well, so a window object that now holds another handle does not count as this tab's
        // window.
        if (!window || window->closing || window->hwnd != tabWindow)
            continue;
        looks[index] = {true, KeptCaptionIcon(tabWindow)};
    }
    return looks;
}

void TabBar::Paint(HDC dc, const TabLooks& looks) const
{
    // PaintTabs changes the clipping, text colour and background mode without undoing it;
    // restoring the saved state does that for all of them.
    const int saved = SaveDC(dc);
    PaintBackground(dc);
    // The buttons come before the tabs, since PaintTabs cuts their area out of the clipping and so
    // cannot draw over them.
    PaintButtons(dc);
    PaintTabs(dc, looks);
    RestoreDC(dc, saved);
}

void TabBar::PaintBackground(HDC dc) const
{
    // Style 3 lightens the bar so that the active tab and the strip beside it, filled with the
    // unlightened background by Paint3DTabs, stand out from it.
    const COLORREF colour = style == 3 ? Lighten(Background(), 75) : Background();
    const Owned<HBRUSH> brush{CreateSolidBrush(colour)};
    // Rectangle draws its border with the current pen; one in the fill colour keeps a frame from
    // showing round the bar.
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, colour)};
    const Chosen withBrush{dc, brush.get()};
    const Chosen withPen{dc, pen.get()};
    Rectangle(dc, 0, 0, bar.right, bar.bottom);
}

void TabBar::PaintButtons(HDC dc) const
{
    const Owned<HPEN> enabledPen{CreatePen(PS_SOLID, 1, black)};
    const Owned<HPEN> disabledPen{CreatePen(PS_SOLID, 1, grey)};
    const auto enabledBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const auto disabledBrush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));

    // A pressed button takes precedence over the hovered one, so it stays lit while the mouse is
    // dragged off it. The fill goes down before the symbols, which would otherwise be covered.
    const int lit = pressedButton != NoButton ? pressedButton : hotButton;
    if (lit != NoButton) {
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF fill = lit == pressedButton ? AdjustColour(static_cast<ColourValue>(highlight), 30, 0)
                                                   : AdjustColour(static_cast<ColourValue>(highlight), 70, -57);
        const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, highlight)};
        const Owned<HBRUSH> brush{CreateSolidBrush(fill)};
        const Chosen withPen{dc, pen.get()};
        const Chosen withBrush{dc, brush.get()};
        const RECT rect = ButtonRect(lit);
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    }

    {
        const RECT r = ButtonRect(CloseButton);
        const Chosen withPen{dc, HasActiveTab() ? enabledPen.get() : disabledPen.get()};
        const auto line = [dc](int x1, int y1, int x2, int y2) {
            MoveToEx(dc, x1, y1, nullptr);
            LineTo(dc, x2, y2);
        };
        // Two parallel lines one pixel apart make each stroke of the cross two pixels thick.
        // LineTo leaves out its end point: in a 14-pixel button at 0, the first line runs from (4,
        // 4) to (10, 10), though its end is given as (11, 11).
        line(r.left + 4, r.top + 4, r.right - 3, r.bottom - 3);
        line(r.left + 3, r.top + 4, r.right - 4, r.bottom - 3);
        line(r.right - 5, r.top + 4, r.left + 2, r.bottom - 3);
        line(r.right - 4, r.top + 4, r.left + 3, r.bottom - 3);
    }
    {
        const RECT r = ButtonRect(ScrollRightButton);
        const bool on = CanScrollRight();
        const Chosen withPen{dc, on ? enabledPen.get() : disabledPen.get()};
        const Chosen withBrush{dc, on ? enabledBrush : disabledBrush};
        // The arrow is grey when CanScrollRight is false, the same test by which HitTestButton
        // ignores the button.
        Polygon(dc, {{r.left + 6, r.top + 3}, {r.left + 6, r.bottom - 3}, {r.left + 11, r.bottom - 8}});
    }
    {
        const RECT r = ButtonRect(ScrollLeftButton);
        const bool on = CanScrollLeft();
        const Chosen withPen{dc, on ? enabledPen.get() : disabledPen.get()};
        const Chosen withBrush{dc, on ? enabledBrush : disabledBrush};
        Polygon(dc, {{r.right - 6, r.top + 3}, {r.right - 6, r.bottom - 3}, {r.right - 11, r.bottom - 8}});
    }
}

void TabBar::PaintTabs(HDC dc, const TabLooks& looks) const
{
    if (tabs.empty())
        return;
    const RECT buttons = ButtonsArea();
    // A tab is skipped only when it lies wholly outside the visible width, so one cut off at the
    // right could run into the buttons. The area leaves a band free on the side of the client:
    // with 16-pixel small icons and the tabs on top, the bar is 30 high and the area ends at 24,
    // so the active tab's base still runs the full width.
    ExcludeClipRect(dc, buttons.left, buttons.top, buttons.right, buttons.bottom);
    const auto normal = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA description{};
    GetObjectA(normal, sizeof description, &description);
    // The same bold font as in MeasuringContext, which takes the larger extent of both weights. A
    // title therefore fits when its tab becomes active, without a new layout.
    description.lfWeight = FW_BOLD;
    const Owned<HFONT> bold{CreateFontIndirectA(&description)};
    const Owned<HPEN> blackPen{CreatePen(PS_SOLID, 1, black)};
    const Owned<HPEN> greyPen{CreatePen(PS_SOLID, 1, grey)};
    const Chosen withFont{dc, normal};
    SetTextColor(dc, grey);
    // Otherwise each title would be drawn on a box of the DC's background colour, over the tab's
    // fill.
    SetBkMode(dc, TRANSPARENT);
    switch (style) {
    case 3: Paint3DTabs(dc, looks, bold.get()); break;
    case 4: PaintFlatTabs(dc, looks, bold.get()); break;
    default: PaintPathTabs(dc, looks, bold.get(), blackPen.get(), greyPen.get()); break;
    }
}

// The tabs are drawn from the right to the left, the active one last; `next` is the left neighbour.
void TabBar::PaintPathTabs(HDC dc, const TabLooks& looks, HFONT bold, HPEN black, HPEN grey) const
{
    // Styles 0 and 1 shade the tabs from the background; other values that reach this method
    // colour them by position, so a tab's colour can change when the tabs are rebuilt.
    const bool plain = style == 0 || style == 1;
    const int count = static_cast<int>(tabs.size());
    // Each slanted edge reaches under the left neighbour, which must be drawn later to cover it.
    // With a tab at 100, a height of 14 and a gap of 14, the slant's foot is at 84 while the
    // neighbour's outline ends at 90.
    for (int index = count - 1; index >= 0; --index) {
        if (index == active)
            continue;
        const RECT r = TabRect(tabs[static_cast<std::size_t>(index)]);
        if (!IsTabVisible(r))
            continue;
        COLORREF fill = plain ? Lighten(Background(), 50) : PaletteColour(index);
        if (index == hot) {
            fill = Lighten(fill, 100);
            SetTextColor(dc, ::black);
        } else {
            SetTextColor(dc, ::grey);
        }
        const Owned<HBRUSH> brush{CreateSolidBrush(fill)};
        const Chosen withBrush{dc, brush.get()};
        const Chosen withPen{dc, grey};
        const int h = r.bottom - r.top;
        if (orientation == 0)
            Polygon(dc, {{r.left - h - 2, r.bottom},
                         {r.left - 2, r.top},
                         {r.left + 3, r.top - 2},
                         {r.right + 2, r.top - 2},
                         {r.right + 4, r.top},
                         {r.right + 4, r.bottom}});
        else
            Polygon(dc, {{r.left - h - 2, r.top},
                         {r.left - 2, r.bottom},
                         {r.left + 3, r.bottom + 2},
                         {r.right + 2, r.bottom + 2},
                         {r.right + 4, r.bottom},
                         {r.right + 4, r.top}});
        DrawTabContent(tabs[static_cast<std::size_t>(index)], looks[static_cast<std::size_t>(index)], dc, r);
    }
    // No tab is selected while the active child has none; the base line, part of the active tab's
    // outline, is then not drawn either.
    if (active < 0)
        return;
    const RECT r = TabRect(tabs[static_cast<std::size_t>(active)]);
    if (!IsTabVisible(r))
        return;
    const Owned<HBRUSH> brush{CreateSolidBrush(plain ? GetSysColor(COLOR_WINDOW) : PaletteColour(active))};
    const Chosen withBrush{dc, brush.get()};
    const Chosen withPen{dc, black};
    const int h = r.bottom - r.top;
    const int W = bar.right;
    const int H = bar.bottom;
    // The active tab and the band along the client form one shape, so no line separates them. The
    // corners at -1, W and H lie just outside the bar, which hides the outline there and leaves
    // only the line beside the tab.
    if (orientation == 0)
        Polygon(dc, {{r.left - h - 2, r.bottom},
                     {r.left - 2, r.top},
                     {r.left + 3, r.top - 2},
                     {r.right + 2, r.top - 2},
                     {r.right + 4, r.top},
                     {r.right + 4, r.bottom},
                     {W, r.bottom},
                     {W, H},
                     {-1, H},
                     {-1, r.bottom}});
    else
        Polygon(dc, {{r.left - h - 2, r.top},
                     {r.left - 2, r.bottom},
                     {r.left + 3, r.bottom + 2},
                     {r.right + 2, r.bottom + 2},
                     {r.right + 4, r.bottom},
                     {r.right + 4, r.top},
                     {W, r.top},
                     {W, -1},
                     {-1, -1},
                     {-1, r.top}});
    SetTextColor(dc, ::black);
    const Chosen withFont{dc, bold};
    DrawTabContent(tabs[static_cast<std::size_t>(active)], looks[static_cast<std::size_t>(active)], dc, r);
}

void TabBar::Paint3DTabs(HDC dc, const TabLooks& looks, HFONT bold) const
{
    // In the fill's colour, so the rectangles below show no outline of their own; the visible
    // lines come from DrawEdge.
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, Background())};
    const Chosen withPen{dc, pen.get()};
    for (int index = static_cast<int>(tabs.size()) - 1; index >= 0; --index) {
        if (index == active)
            continue;
        RECT r = TabRect(tabs[static_cast<std::size_t>(index)]);
        if (!IsTabVisible(r))
            continue;
        // The separator stands at the tab's left. The first tab needs none, and the right
        // neighbour of the active tab goes without because the active frame draws its own right
        // edge.
        if (index > 0 && index - 1 != active) {
            RECT edge = Inflated(r, 5, 3);
            DrawEdge(dc, &edge, EDGE_ETCHED, BF_LEFT);
        }
        SetTextColor(dc, index == hot ? black : grey);
        DrawTabContent(tabs[static_cast<std::size_t>(index)], looks[static_cast<std::size_t>(index)], dc, r);
    }
    if (active < 0)
        return;
    const RECT r = TabRect(tabs[static_cast<std::size_t>(active)]);
    const Owned<HBRUSH> brush{CreateSolidBrush(Background())};
    const Chosen withBrush{dc, brush.get()};
    RECT strip = orientation == 0 ? RECT{0, r.bottom + 3, bar.right, bar.bottom} : RECT{0, 0, bar.right, r.top - 3};
    Rectangle(dc, strip.left, strip.top, strip.right, strip.bottom);
    const UINT edge = orientation == 0 ? BDR_SUNKENOUTER : BDR_RAISEDOUTER;
    const UINT side = orientation == 0 ? BF_TOP : BF_BOTTOM;
    DrawEdge(dc, &strip, edge, side);
    // The frame grows one pixel more towards the strip, so its fill wipes out the strip's edge
    // line beneath the tab and joins the two. With the tabs on top and r.bottom at 24, the strip's
    // line is at 27 and the frame fills down to 27. The strip must therefore be drawn first.
    RECT frameRect = r;
    (orientation == 0 ? frameRect.bottom : frameRect.top) += orientation == 0 ? 1 : -1;
    frameRect = Inflated(frameRect, 3, 3);
    Rectangle(dc, frameRect.left, frameRect.top, frameRect.right, frameRect.bottom);
    DrawEdge(dc, &frameRect, edge, side);
    DrawEdge(dc, &frameRect, BDR_SUNKENOUTER, BF_LEFT);
    DrawEdge(dc, &frameRect, BDR_RAISEDINNER, BF_RIGHT);
    SetTextColor(dc, black);
    const Chosen withFont{dc, bold};
    DrawTabContent(tabs[static_cast<std::size_t>(active)], looks[static_cast<std::size_t>(active)], dc, r);
}

void TabBar::PaintFlatTabs(HDC dc, const TabLooks& looks, HFONT bold) const
{
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, Lighten(GetSysColor(COLOR_HIGHLIGHT), 50))};
    const Chosen withPen{dc, pen.get()};
    for (int index = static_cast<int>(tabs.size()) - 1; index >= 0; --index) {
        if (index == active)
            continue;
        const RECT r = TabRect(tabs[static_cast<std::size_t>(index)]);
        if (!IsTabVisible(r))
            continue;
        const RECT box = Inflated(r, 3, 3);
        if (index == hot) {
            const Owned<HBRUSH> brush{CreateSolidBrush(Lighten(Background(), 30))};
            const Chosen withBrush{dc, brush.get()};
            SetTextColor(dc, black);
            Rectangle(dc, box.left, box.top, box.right, box.bottom);
        } else {
            SetTextColor(dc, grey);
            // A hot or active left neighbour has an outlined box, which takes the place of the
            // separator.
            if (index > 0 && index - 1 != active && index - 1 != hot) {
                RECT edge = Inflated(box, 2, 0);
                DrawEdge(dc, &edge, EDGE_ETCHED, BF_LEFT);
            }
        }
        DrawTabContent(tabs[static_cast<std::size_t>(index)], looks[static_cast<std::size_t>(index)], dc, r);
    }
    if (active < 0)
        return;
    const RECT r = TabRect(tabs[static_cast<std::size_t>(active)]);
    const Owned<HBRUSH> brush{CreateSolidBrush(Lighten(Background(), 50))};
    const Chosen withBrush{dc, brush.get()};
    const Chosen withFont{dc, bold};
    SetTextColor(dc, black);
    const RECT box = Inflated(r, 3, 3);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    DrawTabContent(tabs[static_cast<std::size_t>(active)], looks[static_cast<std::size_t>(active)], dc, r);
}

void TabBar::DrawTabContent(const TabEntry& tab, const TabLook& look, HDC dc, RECT rect) const
{
    // The tab's shape is already drawn and keeps its place until a rebuild drops it.
    if (!look.open)
        return;
    const int cx = TabGeometry::IconWidth();
    const int cy = TabGeometry::IconHeight();
    if (look.icon)
        DrawIconEx(dc, rect.left, rect.top, look.icon, cx, cy, 0, nullptr, DI_NORMAL | DI_COMPAT);
    // Done without an icon too, so titles keep their position. MakeTab added the icon width and 5
    // to the measured title: for a 60-pixel title and a 14-pixel icon the tab is 79 wide, and 64
    // remain here to centre the title in.
    rect.left += cx + 1;
    DrawTextA(dc, tab.title.c_str(), static_cast<int>(tab.title.size()), &rect, titleFlags);
}
