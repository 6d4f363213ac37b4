// Resizing a LIST's columns and groups with the mouse: the edge cursor, the line that follows the pointer and the
// new width that the FORMAT takes when the button goes up.
#include "controls/list/control/list_resizing.h"

#include "foundation/process/library_init.h"
#include "foundation/support/scopes.h"

namespace {

// No column gets narrower by the mouse.
constexpr int NarrowestPixels = 15;

} // namespace

// Loaded at the first call and kept for later ones. The library's own cursor is preferred; if it
// cannot be loaded, the system's left-right arrow takes its place.
HCURSOR ColumnResizer::ColumnEdgeCursor()
{
    static const HCURSOR cursor = [] {
        const HCURSOR own = LoadCursorA(LibraryModule().instance, MAKEINTRESOURCEA(32512));
        return own ? own : LoadCursorA(nullptr, IDC_SIZEWE);
    }();
    return cursor;
}

// Tests a group's own edge before the edges of its columns, so the group wins where both are hit.
// With begin the format found and its left edge are kept for the drag; without it nothing changes.
bool ColumnResizer::ResizeHandleAt(int x, bool begin)
{
    const RECT rows = rows_.RowsRect();
    const ColumnModel& model = columns_;
    for (const auto& group : model.groups) {
        if (!group->Placed())
            continue;
        const int left = rows.left + group->x;
        if (group->HitTestResize(x - rows.left) == 1) {
            if (begin) {
                target_ = group.get();
                left_ = left;
            }
            return true;
        }
        if (x < left || x > left + geometry_.GroupRight(*group))
            continue;
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model.columns[c];
            // Goes from the window to the group's scrolled contents: with the group at 100 and
            // scrolled by 40, x = 130 is tested as 70.
            if (column.HitTest(x - left + group->scrollPos, 0, -1, 0) != 1)
                continue;
            if (begin) {
                target_ = model.columns[c].get();
                left_ = left + column.left;
            }
            return true;
        }
    }
    return false;
}

// Inverts the pixels, so a second call at the same x removes the line.
void ColumnResizer::DrawResizeLine(int x)
{
    const HWND hwnd = surface_.Window();
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const RECT rows = rows_.RowsRect();
    const int top = rows.top - rows_.HeaderHeight();
    const WindowDC dc{hwnd, WindowDC::Area::Whole};
    // A whole-window device context starts at the window's corner, not the client area's: with the
    // window at 100 and its client area at 104, x = 50 is drawn at 54.
    PatBlt(dc.get(), x + origin.x - window.left, top + origin.y - window.top, 1, rows.bottom - top, DSTINVERT);
    lineX_ = x;
}

void ColumnResizer::MoveResizeLine(int x)
{
    x = std::max(x, left_ + NarrowestPixels);
    if (x == lineX_)
        return;
    // Drawing at the old place erases the line there, so it must come before the new one.
    DrawResizeLine(lineX_);
    DrawResizeLine(x);
}

// Uses the same limit as the moving line: with the left edge at 200, a release at 205 gives a
// width of 15.
bool ColumnResizer::FinishResize(int x)
{
    if (!target_)
        return false;
    const int width = std::max(x, left_ + NarrowestPixels) - left_;
    if (target_->IsColumn())
        static_cast<ColumnFormat*>(target_)->SetWidth(width);
    else
        static_cast<GroupFormat*>(target_)->SetWidth(width);
    // Ends the drag, so that UpdateResizeCursor works again.
    target_ = nullptr;
    return true;
}

// A saved cursor means that the edge cursor is showing, so it is saved once on reaching an edge
// and put back once on leaving.
void ColumnResizer::UpdateResizeCursor(POINT point, bool tracking)
{
    if (target_ || tracking)
        return;
    const bool onEdge = point.y < rows_.RowsRect().bottom && ResizeHandleAt(point.x, false);
    if (onEdge && !savedCursor_)
        savedCursor_ = SetCursor(ColumnEdgeCursor());
    else if (!onEdge && savedCursor_)
        SetCursor(std::exchange(savedCursor_, nullptr));
}
