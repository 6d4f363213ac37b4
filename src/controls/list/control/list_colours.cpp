// Where the colours of a LIST come from: the program's, the container's or the system's.
#include "controls/list/control/list_colours.h"

#include <morvane/brushes.h>
#include <morvane/child_list.h>
#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <algorithm>

ListCellColours ListColours::CellColourDefaults() const
{
    // The list's own colours where the program gave them, else the system's.
    const auto chosen = [this](int slot, int system) {
        // Each colour falls back on its own, so a program that sets only the selected background
        // still gets the system's selected text.
        const ColourValue colour = ColourOfKind(slot);
        return colour != NoColour ? colour : SystemColour(system);
    };
    const ColourValue fontColour = source_.FontColour();
    return {.background = chosen(ColourTriple::Background, COLOR_WINDOW),
            .selectedText = chosen(ColourTriple::SelectedText, COLOR_HIGHLIGHTTEXT),
            .selectedBack = chosen(ColourTriple::SelectedFill, COLOR_HIGHLIGHT),
            .selectionBorder = NoColour,
            .fontColour = fontColour != NoColour ? fontColour : SystemColour(COLOR_WINDOWTEXT)};
}

COLORREF ListColours::HeaderBackColour(bool onScreen) const
{
    // Off screen the fallback is white instead of the button face.
    return Resolved(colourSet[1], onScreen ? GetSysColor(COLOR_BTNFACE) : 0xFFFFFF);
}

COLORREF ListColours::HeaderTextColour(COLORREF background, bool onScreen) const
{
    // A colour from the program wins even when the window is disabled. The background matters only
    // for the disabled text below, which is chosen to suit it.
    if (colourSet[0] != NoColour)
        return ResolveColour(colourSet[0]);
    const HWND window = surface_.Window();
    if (onScreen && window && !IsWindowEnabled(window))
        return control::DisabledTextColor(background);
    return GetSysColor(COLOR_BTNTEXT);
}

HTHEME ListColours::HeaderTheme() const
{
    static_assert(HP_HEADERITEM == 1);
    // A header colour of the program's own is painted without the theme.
    const HWND window = surface_.Window();
    // Only the background slot turns the theme off; a header text colour alone keeps it.
    if (!window || colourSet[1] != NoColour)
        return nullptr;
    return headerTheme_.Get(window, surface_.Themed());
}

// Kept from row to row: the rows of a page draw many lines of it.
HPEN ListColours::GridPen() const
{
    // gridColour is public and can change without the setter, so the colour is compared at each
    // use. The pen stays owned here: callers must not delete it, nor keep it past a change of
    // colour. If creating it fails, the next call tries again.
    if (!gridPen_ || gridPenColour_ != gridColour) {
        gridPen_.reset(CreatePen(PS_SOLID, 1, gridColour));
        gridPenColour_ = gridColour;
    }
    return gridPen_.get();
}

void ListColours::Repaint() const
{
    if (const HWND window = surface_.Window())
        InvalidateRect(window, nullptr, FALSE);
}

void ListColours::Change(ColourValue& colour, std::int32_t value, bool repaint)
{
    const bool changed = colour != value;
    // Stored even when no repaint follows, so a colour set while it doesn't show is there later.
    colour = value;
    if (changed && repaint)
        Repaint();
}

void ListColours::SetGridColour(std::int32_t colour)
{
    // Change takes a ColourValue and the grid colour is a COLORREF, so it goes through a copy. The
    // repaint is requested before the copy is written back, which works because InvalidateRect
    // only queues the painting.
    ColourValue grid = static_cast<ColourValue>(gridColour);
    Change(grid, colour, true);
    gridColour = static_cast<COLORREF>(grid);
}

std::int32_t ListColours::ColourOfSet(int prop) const
{
    // The six slots follow the property numbers in order, so the property after HeaderTextColor
    // reads slot 1. Nothing checks the range: callers pass only those six properties.
    return colourSet[prop - ListProp::HeaderTextColor];
}

void ListColours::SetHeaderColour(int prop, std::int32_t colour)
{
    Change(colourSet[prop - ListProp::HeaderTextColor], colour, true);
}

void ListColours::SetSortedColour(int prop, std::int32_t colour)
{
    // With the sorted column not showing, the colour is kept without a repaint, and ShowSortColumn
    // paints it later.
    Change(colourSet[prop - ListProp::HeaderTextColor], colour, showsSortColumn);
}

void ListColours::ShowSortColumn(std::int32_t on)
{
    // Any value but 0 turns it on. sortColumn stays as it is, so turning it off and on again
    // brings back the same column.
    showsSortColumn = on != 0;
    Repaint();
}
