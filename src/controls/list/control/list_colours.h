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

    // The grid's lines, and the header's and the sorted column's own colours: header text and background, sorted
    // caption text and background, sorted cell text and background.
    COLORREF gridColour = 0x808080;
    std::array<ColourValue, 6> colourSet{NoColour, NoColour, NoColour, NoColour, NoColour, NoColour};

private:
    const ListColourSource& source_;
    const ListSurface& surface_;
    ThemeHandle headerTheme_{ThemeClass::Header};
    mutable Owned<HPEN> gridPen_;
    mutable COLORREF gridPenColour_ = CLR_INVALID;
};
