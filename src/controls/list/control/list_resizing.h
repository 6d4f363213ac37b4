// Resizing a LIST's columns and groups with the mouse: the edge cursor, the inverted line that follows the pointer and
// the width that the records take when the button goes up.
#pragma once

#include <windows.h>

class FormatItem;
class ListControl;

class ColumnResizer {
public:
    explicit ColumnResizer(ListControl& list) : list_(list) {}
    ColumnResizer(const ColumnResizer&) = delete;
    ColumnResizer& operator=(const ColumnResizer&) = delete;

    static HCURSOR ColumnEdgeCursor();

    // Whether x lies on a resizable edge; with begin the edge's column or group becomes the one resized.
    bool ResizeHandleAt(int x, bool begin);
    // A column or group is being resized.
    bool Active() const { return target_ != nullptr; }
    // An inverted line over the header and the rows; drawing it again at the same x removes it.
    void DrawResizeLine(int x);
    // Removes the line where it was drawn last.
    void RemoveResizeLine() { DrawResizeLine(lineX_); }
    void MoveResizeLine(int x);
    // The target takes the width up to x, and the list is built again and told of it.
    void FinishResize(int x);
    // A resize that has not finished is dropped.
    void Drop() { target_ = nullptr; }

    // Over an edge the pointer shows the edge cursor, and away from it again the cursor it replaced.
    void UpdateResizeCursor(POINT point, bool tracking);
    bool ShowsEdgeCursor() const { return savedCursor_ != nullptr; }

private:
    ListControl& list_;
    FormatItem* target_ = nullptr; // the column or group whose width is being dragged
    int left_ = 0;                 // the client x of its left edge
    int lineX_ = 0;
    HCURSOR savedCursor_ = nullptr; // the cursor that the column-edge cursor replaced
};
