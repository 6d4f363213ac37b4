// Resizing a LIST's columns and groups with the mouse: the edge cursor, the line that follows the pointer and the
// new width that the FORMAT takes when the button goes up.
#include "controls/list/control/list_control.h"

#include "foundation/process/library_init.h"

#include <morvane/events.h>

namespace {

// No column gets narrower by the mouse.
constexpr int NarrowestPixels = 15;

} // namespace

HCURSOR ListControl::ColumnEdgeCursor()
{
    static const HCURSOR cursor = [] {
        const HCURSOR own = LoadCursorA(LibraryModule().instance, MAKEINTRESOURCEA(32512));
        return own ? own : LoadCursorA(nullptr, IDC_SIZEWE);
    }();
    return cursor;
}

bool ListControl::ResizeHandleAt(int x, bool begin)
{
    const RECT rows = RowsRect();
    for (const auto& group : model_.groups) {
        if (!group->Placed())
            continue;
        const int left = rows.left + group->x;
        if (group->HitTestResize(x - rows.left) == 1) {
            if (begin) {
                resizeTarget = group.get();
                resizeLeft = left;
            }
            return true;
        }
        if (x < left || x > left + GroupRight(*group))
            continue;
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            const ColumnFormat& column = *model_.columns[c];
            if (column.HitTest(x - left + group->scrollPos, 0, -1, 0) != 1)
                continue;
            if (begin) {
                resizeTarget = model_.columns[c].get();
                resizeLeft = left + column.left;
            }
            return true;
        }
    }
    return false;
}

void ListControl::DrawResizeLine(int x)
{
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const RECT rows = RowsRect();
    const int top = rows.top - HeaderHeight();
    const HDC dc = GetWindowDC(hwnd);
    PatBlt(dc, x + origin.x - window.left, top + origin.y - window.top, 1, rows.bottom - top, DSTINVERT);
    ReleaseDC(hwnd, dc);
    resizeLineX = x;
}

void ListControl::MoveResizeLine(int x)
{
    x = std::max(x, resizeLeft + NarrowestPixels);
    if (x == resizeLineX)
        return;
    DrawResizeLine(resizeLineX);
    DrawResizeLine(x);
}

void ListControl::FinishResize(int x)
{
    if (!resizeTarget)
        return;
    const int width = std::max(x, resizeLeft + NarrowestPixels) - resizeLeft;
    if (resizeTarget->IsColumn())
        static_cast<ColumnFormat*>(resizeTarget)->SetWidth(width);
    else
        static_cast<GroupFormat*>(resizeTarget)->SetWidth(width);
    resizeTarget = nullptr;
    Reformat();
    Refresh();
    PostEvent(Event::ColumnResize, false);
}

void ListControl::UpdateResizeCursor(POINT point)
{
    if (resizeTarget || (listFlags & ListFlag::Tracking))
        return;
    const bool onEdge = point.y < RowsRect().bottom && ResizeHandleAt(point.x, false);
    if (onEdge && !savedCursor)
        savedCursor = SetCursor(ColumnEdgeCursor());
    else if (!onEdge && savedCursor)
        SetCursor(std::exchange(savedCursor, nullptr));
}

void ListControl::EndTracking()
{
    // A held VCR button is the one interaction under way.
    if (vcr_.Held()) {
        vcr_.Release();
        return;
    }
    resizeTarget = nullptr;
    const bool tracked = (listFlags & (ListFlag::Tracking | ListFlag::Dragging)) != 0;
    listFlags &= ~(ListFlag::Tracking | ListFlag::Dragging);
    StopAutoScroll();
    if (tracked && GetCapture() == hwnd)
        ReleaseCapture();
}

void ListControl::SetFormat(const std::string& text)
{
    format_ = text;
    ApplyFormat(format_);
}

void ListControl::Reformat()
{
    EndTracking();
    // The outline and the editors outlive the rebuild when the columns stay the same.
    std::vector<std::unique_ptr<TreeRows>> trees;
    std::vector<control*> editors;
    for (const auto& column : model_.columns) {
        trees.push_back(std::move(column->tree));
        editors.push_back(column->cellControl);
    }
    const std::size_t count = model_.columns.size();
    SetFormat(model_.BuildFormat(window));
    if (model_.columns.size() != count)
        return;
    for (std::size_t c = 0; c < count; ++c) {
        model_.columns[c]->cellControl = editors[c];
        if (trees[c] && static_cast<int>(c) == model_.treeColumn)
            model_.columns[c]->tree = std::move(trees[c]);
    }
}

void ListControl::ClearHotHeader()
{
    if (hotGroup >= 0)
        InvalidateHeaderItem(hotGroup, 1);
    else if (hotColumn >= 0)
        InvalidateHeaderItem(hotColumn, 0);
    hotColumn = hotGroup = -1;
}
