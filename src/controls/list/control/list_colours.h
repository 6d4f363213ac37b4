// The colours a LIST paints with: its own or its container's, else the system's, for the cells, the header and the
// grid, and the header's theme. It keeps the grid pen and the theme handle from one paint to the next.
#pragma once

#include "controls/list/columns/column_cells.h"
#include "foundation/support/owned.h"
#include "window/themes/themes.h"

#include <morvane/colours.h>

#include <windows.h>

class ListControl;

// A colour given, else the fallback.
inline COLORREF Resolved(ColourValue colour, COLORREF fallback)
{
    return colour == NoColour ? fallback : ResolveColour(colour);
}

class ListColours {
public:
    explicit ListColours(const ListControl& list) : list_(list) {}
    ListColours(const ListColours&) = delete;
    ListColours& operator=(const ListColours&) = delete;

    // A colour of the list's set (a slot of ColourTriple), else its container's; NoColour when neither has one. A
    // transparent list takes only its own.
    ColourValue ColourOfKind(int kind) const;
    ListCellColours CellColourDefaults() const;
    COLORREF HeaderBackColour(bool onScreen) const;
    COLORREF HeaderTextColour(COLORREF background, bool onScreen) const;
    // None without a window, or when the program gave the header a colour.
    HTHEME HeaderTheme() const;
    // A solid pen one pixel wide in the grid colour.
    HPEN GridPen() const;
    void ThemeChanged() { headerTheme_.Reset(); }

private:
    const ListControl& list_;
    ThemeHandle headerTheme_{ThemeClass::Header};
    mutable Owned<HPEN> gridPen_;
    mutable COLORREF gridPenColour_ = CLR_INVALID;
};
