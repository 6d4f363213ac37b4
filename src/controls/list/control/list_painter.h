// How the rows and the header of a LIST are drawn onto a device context that the caller gives: the screen's bitmap in
// WM_PAINT, a report's page, or a cell handed to the program. The painter reads only what it is given for one paint.
#pragma once

#include "controls/list/columns/column_cells.h"
#include "controls/list/columns/column_geometry.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/columns/style_table.h"
#include "controls/list/control/list_colours.h"
#include "controls/list/control/list_icons.h"

#include <morvane/colours.h>
#include <morvane/list_cell.h>
#include <morvane/list_contents.h>

#include <windows.h>
#include <uxtheme.h>

#include <array>
#include <string>

// Fills an area that is not empty with a colour that is valid; nothing otherwise.
void FillArea(HDC dc, const RECT& area, COLORREF colour);

// What painting reads of its list.
struct ListPaintState {
    const ColumnModel& model;
    const ColumnGeometry& geometry;
    const StyleTable& styles;
    const ListColours& palette;
    const IconList& icons;
    ListContents& rows; // its current record is the row being painted
    // Header text and background, sorted caption text and background, sorted cell text and background.
    const std::array<ColourValue, 6>& colourSet;
    HWND window;    // none in a report
    RECT rowArea;   // the header at its top, then the rows
    int lineHeight; // of one line of a row
    int charHeight; // of the font
    COLORREF gridColour;
    int sortColumn; // -1 none
    bool showsSortColumn;
    int hotColumn; // the header's caption under the pointer, -1 none
    int hotGroup;
    bool hasFocus;
    bool selectionBox; // a colour for the selection box, else a dotted focus mark
    bool noBar;        // the selection shows no bar while the list has no focus
    int cursorColumn;  // the column that the cursor is in; -1 when it moves by row
    bool raised;       // a 3-D header that is not flat
    bool mirrored;     // right to left
};

class ListPainter {
public:
    explicit ListPainter(const ListPaintState& state) : state_(state) {}

    // The header band at the top of the client rectangle. On the screen it has its background, its edges and the
    // theme's items; on a page only the captions print.
    void PaintHeader(HDC dc, const RECT& client, bool onScreen = false) const;
    // One row in its place; a highlighted row shows the bar where the cursor is.
    void PaintRow(HDC dc, int row, const RECT& place, bool onScreen = false, bool highlighted = false) const;
    // The columns' right lines from the header down to the bottom of the row area, also below the last row: in a group
    // of several lines only those that every line has.
    void PaintColumnLines(HDC dc) const;
    // The lines round what a report prints. Part 0 the rows' sides, 1 the header's lines, 2 the closing line, which
    // runs along the bottom of a row of rowHeight.
    void PrintFrame(HDC dc, const RECT& client, int part, int spanHeight, int rowHeight) const;

    // -2 none, -1 the whole row, else the column.
    int HighlightColumn(bool highlighted) const;
    // The cell of a column in the source's current record, lit as the highlight column says.
    void BuildCellInfo(CellInfo& info, int highlight, int column) const;

private:
    int HeaderHeight() const { return state_.model.headerHeight; }
    // The same with the list's colours already looked up, as for every cell of a painted row.
    void BuildCellInfo(CellInfo& info, int highlight, int column, const ListCellColours& colours) const;
    std::string CellText(int column) const;
    void PaintHeaderCell(HDC dc, HTHEME theme, const GroupFormat& group, const RECT& cell, bool onScreen) const;
    void PaintCaptionSeparator(HDC dc, HTHEME theme, const RECT& strip) const;

    const ListPaintState state_;
};
