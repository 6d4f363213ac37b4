/*
 * Keeps its docked bars as one list of pointers stored as DWORDs, with null entries between rows,
 * and works out positions from that list and the windows' present rectangles. Docking enters a bar
 * in the list, takes out its old entry, here or in the dock bar it came from, and asks the frame
 * for a later layout. OnBarLayout tells CalcFixedLayout, through the shared query flag, whether
 * room is merely being measured. List entries and a bar's dockBar pointer have to change together,
 * or the destructor and later removals miss the bar.
 */
#include "window/docking/dock_bar.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/thread_lock.h"
#include "window/docking/bar_frame.h"
#include "window/support/rectangles.h"

#include <algorithm>

namespace {

// Neighbouring bars, and neighbouring rows, overlap by this much.
constexpr int overlap = 2;

} // namespace

DockBar::DockBar(bool floating) : floating{floating}
{
    autoDelete = 1;
    leadBorder = trailBorder = topBorder = bottomBorder = 0;
    // The null that must stand before the first row; Insert and DockControlBar add another behind
    // each row they open.
    bars.values.push_back(0);
}

DockBar::~DockBar()
{
    // A bar whose dockBar already names another holder is left alone, since clearing it would lose
    // its new place.
    for (int index = 0; index < EntryCount(); ++index)
        if (ControlBar* bar = BarAt(index); bar && bar->dockBar == this)
            bar->SetDockBar(nullptr);
}

bool DockBar::Create(DockWindow* parent, DWORD barStyle, UINT id)
{
    style = barStyle;
    return DockWindow::Create(DockBarClass, nullptr, barStyle, id, parent, RECT{});
}

int DockBar::CountVisibleBars() const
{
    int count = 0;
    for (int index = 0; index < EntryCount(); ++index)
        if (const ControlBar* bar = BarAt(index); bar && bar->IsVisible())
            ++count;
    return count;
}

// While a bar moves within this dock bar it stands in the list twice, and skip passes over the new
// entry to find the old one. Answers -1 when no other entry matches.
int DockBar::FindBar(const ControlBar* bar, int skip) const
{
    for (int index = 0; index < EntryCount(); ++index)
        if (index != skip && BarAt(index) == bar)
            return index;
    return -1;
}

// A bar of another thread is moved through the one send, in which this thread answers what others send: a leave of
// a bar served there changes the entries that the layout under way walks, and a layout asked for then is owed, made
// again once the frame's layout is over.
void DockBar::MoveBar(HDWP& batch, const ControlBar& bar, const RECT& rect)
{
    if (!dockSite || GetWindowThreadProcessId(bar.hwnd, nullptr) == GetCurrentThreadId())
        return RepositionWindow(&batch, bar.hwnd, rect);
    const Raised answering{dockSite->answeringInLayout};
    RepositionWindow(&batch, bar.hwnd, rect);
}

void DockBar::InsertAt(int index, ControlBar* bar)
{
    bars.InsertAt(index, reinterpret_cast<DWORD>(bar));
}

SIZE DockBar::CalcFixedLayout(bool stretch, bool horizontal)
{
    SIZE result = ControlBar::CalcFixedLayout(stretch, horizontal);
    HDWP batch = query ? nullptr : BeginDeferWindowPos(EntryCount());
    // Starting at -2 pushes the outer border out of view. In a horizontal bar, bars of 100x26 and
    // 50x26 lie at x = -2 and 96, leaving pt.x at 144; the row's end sets pt.y to -2 + 26 - 2 =
    // 22, so the rows need 144x22.
    POINT pt{-overlap, -overlap};
    int rowExtent = 0;

    for (int index = 0; index < EntryCount(); ++index) {
        ControlBar* bar = BarAt(index);
        if (bar) {
            // Hidden bars take no room along a frame's edge, but a floating dock bar still
            // measures and places them.
            if (!bar->IsVisible() && !floating)
                continue;
            // The layout's moves of this dock bar, as of the bar itself, reach a window of another thread (a docked
            // window's content, a child of this one), whose thread they send to and wait for: the layout lets the
            // program's thread lock go until it ends, since that thread may be waiting for it.
            if (!query && GetWindowThreadProcessId(bar->hwnd, nullptr) != GetCurrentThreadId())
                if (ThreadLockLetGo* letGo = LayoutLetGo())
                    letGo->LetGo();
            // The orientation comes from the bar's own style, which DockControlBar sets to this
            // side, and not from the parameter.
            const SIZE size = bar->CalcFixedLayout(false, bar->style & BarHorizontal);
            RECT rect{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy};
            const RECT current = RectInParent(bar->hwnd);
            const bool sameSize = Width(current) == size.cx && Height(current) == size.cy;
            if (horizontal) {
                // The next bar is measured from where this one really stands. A bar lying further
                // along than the packed position keeps its gap, unless the dock bar floats, where
                // rows are closed up; one that would overlap its predecessor is pushed along to
                // rect.
                pt.x = current.left;
                const bool stays = sameSize && current.top == rect.top &&
                                   (current.left == rect.left || (current.left > rect.left && !floating));
                if (!stays) {
                    if (current.left > rect.left && !floating)
                        OffsetRect(&rect, current.left - rect.left, 0);
                    MoveBar(batch, *bar, rect);
                    pt.x = rect.left;
                }
                pt.x += size.cx - overlap;
                rowExtent = std::max<int>(rowExtent, size.cy);
            } else {
                pt.y = current.top;
                const bool stays = sameSize && current.left == rect.left &&
                                   (current.top == rect.top || (current.top > rect.top && !floating));
                if (!stays) {
                    if (current.top > rect.top && !floating)
                        OffsetRect(&rect, 0, current.top - rect.top);
                    MoveBar(batch, *bar, rect);
                    pt.y = rect.top;
                }
                pt.y += size.cy - overlap;
                rowExtent = std::max<int>(rowExtent, size.cx);
            }
        } else if (rowExtent != 0) {
            // A row ends here; rows without a measured bar have rowExtent 0 and add nothing. The
            // size needed is the longest row by the sum of the rows.
            if (horizontal) {
                pt.y += rowExtent - overlap;
                result.cx = std::max<LONG>(result.cx, pt.x);
                result.cy = std::max<LONG>(result.cy, pt.y);
                pt.x = -overlap;
            } else {
                pt.x += rowExtent - overlap;
                result.cx = std::max<LONG>(result.cx, pt.x);
                result.cy = std::max<LONG>(result.cy, pt.y);
                pt.y = -overlap;
            }
            rowExtent = 0;
        }
    }
    if (!query && batch)
        EndDeferWindowPos(batch);

    RECT insets{};
    CalcInsideRect(insets, horizontal);
    // The right and bottom insets are zero or negative offsets, as OnNcCalcSize adds them to the
    // far edges, so subtracting them adds their border. A stretched length is left as it is, and a
    // size of 0 stays 0 so that an empty dock bar shows no strip.
    if (!(stretch && horizontal) && result.cx != 0)
        result.cx += insets.left - insets.right;
    if (!(stretch && !horizontal) && result.cy != 0)
        result.cy += insets.top - insets.bottom;
    return result;
}

// Finds the row by the middle of the dropped rectangle and the place within it by its left or top
// edge. With [null, A, null] and A 26 high, total is -2 and then 22: a middle.y of 10 goes beside
// A, 30 opens a row below, and -5 one above. Returns the index of the new entry, which the caller
// needs to tell it from an old one.
int DockBar::Insert(ControlBar& bar, const RECT& rect, POINT middle)
{
    const bool horizontal = style & BarHorizontal;
    int after = 0;
    int extent = 0;
    int total = 0;
    for (int pos = 0; pos < EntryCount(); ++pos) {
        const ControlBar* entry = BarAt(pos);
        if (entry && entry->IsVisible()) {
            const RECT current = RectInParent(entry->hwnd);
            extent = std::max<int>(extent, horizontal ? Height(current) : Width(current) - 1);
            if (horizontal ? rect.left > current.left : rect.top > current.top)
                after = pos;
            continue;
        }
        total += extent - overlap;
        extent = 0;
        if ((horizontal ? middle.y : middle.x) < total) {
            // Above the first row there is no row to join, so a new one is made: the null goes in
            // first and the bar then pushes it behind itself.
            if (pos == 0)
                InsertAt(after + 1, nullptr);
            InsertAt(after + 1, &bar);
            return after + 1;
        }
        after = pos;
    }
    // Past the last row: after is the index of the final null, and the bar and a new closing null
    // follow it.
    InsertAt(after + 1, nullptr);
    InsertAt(after + 1, &bar);
    return after + 1;
}

void DockBar::DockControlBar(ControlBar& bar, const RECT* drop)
{
    if (bar.dockBar == this && (!drop || [&] {
            RECT now{};
            GetWindowRect(bar.hwnd, &now);
            return EqualRect(&now, drop) != 0;
        }()))
        return;
    // The parent changes first because the rectangles used below are in this window's client
    // coordinates.
    if (GetParent(bar.hwnd) != hwnd)
        PlaceBarWindow(bar.hwnd, {.parent = hwnd});
    // The bar takes this side's alignment bits in place of its own and gets all four borders.
    bar.style = (bar.style & ~BarAlignAny) | (style & BarAlignAny) | BarBorderAny;
    BarFrame* frame = GetDockingFrame();

    RECT rect{-overlap, -overlap, 0, 0};
    int pos = -1;
    // The bar's borders change with its side, and nothing that it showed at its old place is worth copying.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCOPYBITS;
    if (drop) {
        rect = Mapped(*drop, nullptr, hwnd);
        const POINT middle{rect.left + Width(rect) / 2, rect.top + Height(rect) / 2};
        pos = Insert(bar, rect, middle);
    } else {
        // Without a drop rectangle the bar gets a row of its own at the end and keeps its size;
        // the layout asked for below settles its place.
        bars.values.push_back(reinterpret_cast<DWORD>(&bar));
        bars.values.push_back(0);
        flags |= SWP_NOSIZE;
    }

    // The bar's side is read on other threads: it goes from the old to the new without none in between.
    if (bar.dockBar == this)
        RemoveControlBar(bar, pos, this);
    else if (bar.dockBar)
        bar.dockBar->RemoveControlBar(bar, -1, this);
    bar.SetDockBar(this);

    PlaceBarWindow(bar.hwnd, {.rect = rect, .flags = flags});
    if (frame)
        frame->DelayRecalcLayout();
    bar.OnDocked();
}

void DockBar::RemoveControlBar(ControlBar& bar, int skip, DockBar* next)
{
    const int pos = FindBar(&bar, skip);
    if (pos < 0)
        return;
    bars.RemoveAt(pos);
    // Checked because the bar may point elsewhere by now; next goes in directly, so that
    // PlacedSide does not pass through 0 during a move.
    if (bar.dockBar == this)
        bar.SetDockBar(next);
    // Two nulls side by side mean that the row has become empty, so one goes: [null, A, null]
    // becomes [null, null] and then [null].
    if (pos > 0 && pos < EntryCount() && !BarAt(pos - 1) && !BarAt(pos))
        bars.RemoveAt(pos);

    BarFrame* frame = GetDockingFrame();
    // Bars that remain but are hidden do not count, so the floating frame is hidden with them
    // instead of being laid out.
    if (floating && CountVisibleBars() == 0) {
        if (frame) {
            frame->ChangeWindow({.kind = FrameWindowChange::Kind::Style, .remove = FrameSizeToBars});
            frame->ChangeWindow({.kind = FrameWindowChange::Kind::Show, .show = SW_HIDE});
        }
    } else if (frame) {
        frame->DelayRecalcLayout();
    }
}

void DockBar::OnNcCalcSize(WINMSG& msg)
{
    RECT insets{};
    // Answered without the default handling, so these insets alone decide the client area.
    CalcInsideRect(insets, style & BarHorizontal);
    auto* rect = reinterpret_cast<RECT*>(msg.lParam);
    rect->left += insets.left;
    rect->top += insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    msg.Answer(0);
}

void DockBar::OnNcPaint(WINMSG& msg)
{
    PaintBorders();
    msg.Answer(0);
}

void DockBar::OnWindowPosChanging(WINMSG& msg)
{
    // The default handling runs with the border bits out of style; they must be back before
    // anything measures or paints the borders.
    const DWORD kept = style;
    style &= ~BarBorderAny;
    Default(msg);
    style = kept;
}

void DockBar::OnBarLayout(WINMSG& msg)
{
    // The former value is put back so that a layout nested in another does not change the outer
    // one's mode. Outside this message query is false, and a direct CalcFixedLayout moves windows.
    const bool kept = query;
    query = reinterpret_cast<const BarLayoutRecord*>(msg.lParam)->hdwp == nullptr;
    ControlBar::OnBarLayout(msg);
    query = kept;
}

void DockBar::OnPaint(WINMSG& msg)
{
    const Painting painting{hwnd};
    if (IsVisible() && CountVisibleBars() != 0)
        DoPaint(painting.dc());
    msg.Answer(0);
}

void BarFrame::DockControlBar(ControlBar& bar, DockBar* dockBar, const RECT* drop)
{
    // Without a dock bar, the bar's own alignment picks one: BarAlignTop finds DockBarTopId, the
    // border bits in the table being masked off. With no alignment bit, or several, no side
    // matches and the bar stays where it is.
    if (!dockBar) {
        const DWORD alignment = bar.style & BarAlignAny;
        const auto side = std::ranges::find_if(
            dockSides, [alignment](const DockSide& entry) { return (entry.style & BarAlignAny) == alignment; });
        if (side != std::end(dockSides))
            dockBar = static_cast<DockBar*>(GetControlBar(side->id));
    }
    if (dockBar)
        dockBar->DockControlBar(bar, drop);
}

void BarFrame::DockControlBar(ControlBar& bar, UINT dockBarId, const RECT* drop)
{
    // If the id finds no dock bar, the null passed on makes the bar's alignment choose the side.
    DockControlBar(bar, static_cast<DockBar*>(GetControlBar(dockBarId)), drop);
}
