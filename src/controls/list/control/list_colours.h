// The colours a LIST paints with: its own or its container's, else the system's, for the cells, the header and the
// grid, and the header's theme. It keeps the grid pen and the theme handle from one paint to the next.
#pragma once

#include "controls/list/columns/column_cells.h"
#include "controls/list/control/list_surface.h"
#include "foundation/support/owned.h"
#include "window/themes/themes.h"

#include <morvane/colours.h>

#include <windows.h>

#include <array>
#include <cstdint>

// A colour given, else the fallback.
inline COLORREF Resolved(ColourValue colour, COLORREF fallback)
{
    return colour == NoColour ? fallback : ResolveColour(colour);
}

// What the colours ask of the control: its own colour of a kind, else its container's, and its font's.
class ListColourSource {
public:
    // A slot of ColourTriple; NoColour when neither the control nor its container has one. A transparent control
    // gives only its own.
    virtual ColourValue ControlColour(int kind) const = 0;
    // NoColour without a font, or when the font has none.
    virtual ColourValue FontColour() const = 0;

protected:
    ~ListColourSource() = default;
};

class ListColours {
public:
    ListColours(const ListColourSource& source, const ListSurface& surface) : source_(source), surface_(surface) {}
    ListColours(const ListColours&) = delete;
    ListColours& operator=(const ListColours&) = delete;

    // A colour of the list's set (a slot of ColourTriple), else its container's; NoColour when neither has one. A
    // transparent list takes only its own.
    ColourValue ColourOfKind(int kind) const { return source_.ControlColour(kind); }
    ListCellColours CellColourDefaults() const;
    COLORREF HeaderBackColour(bool onScreen) const;
    COLORREF HeaderTextColour(COLORREF background, bool onScreen) const;
    // None without a window, or when the program gave the header a colour.
    HTHEME HeaderTheme() const;
    // A solid pen one pixel wide in the grid colour.
    HPEN GridPen() const;
    void ThemeChanged() { headerTheme_.Reset(); }

    // PROP:GridColor, and the header's and the sorted column's colours from PROP:HeaderTextColor on: a change is
    // shown at once, the sorted column's only while the list shows it.
    std::int32_t GridColourValue() const { return static_cast<std::int32_t>(gridColour); }
    void SetGridColour(std::int32_t colour);
    std::int32_t ColourOfSet(int prop) const;
    void SetHeaderColour(int prop, std::int32_t colour);
    void SetSortedColour(int prop, std::int32_t colour);
    // PROP:HasSortColumn and PROP:SortColumn, from 1 and 0 when none shows.
    bool ShowsSortColumn() const { return showsSortColumn; }
    void ShowSortColumn(std::int32_t on);
    std::int32_t SortColumnNumber() const { return showsSortColumn ? sortColumn + 1 : 0; }

    // The grid's lines, and the header's and the sorted column's own colours: header text and background, sorted
    // caption text and background, sorted cell text and background.
    COLORREF gridColour = 0x808080;
    std::array<ColourValue, 6> colourSet{NoColour, NoColour, NoColour, NoColour, NoColour, NoColour};
    // The column that the program sorted by, -1 none; its colours show while showsSortColumn is set.
    int sortColumn = -1;
    bool showsSortColumn = false;

private:
    // A colour that changed is shown: the window, and with it the rows and the header, is painted again.
    void Change(ColourValue& colour, std::int32_t value, bool repaint);
    void Repaint() const;

    const ListColourSource& source_;
    const ListSurface& surface_;
    ThemeHandle headerTheme_{ThemeClass::Header};
    mutable Owned<HPEN> gridPen_;
    mutable COLORREF gridPenColour_ = CLR_INVALID;
};
