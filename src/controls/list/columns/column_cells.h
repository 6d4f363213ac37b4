// What a column needs of its list to colour and paint a cell.
#pragma once

#include <morvane/colours.h>
#include <morvane/list_cell.h>

#include <windows.h>
#include <uxtheme.h>

class StyleElement;

// The list's own colours, in the language's values (NoColour where unset).
struct ListCellColours {
    ColourValue background = NoColour;
    ColourValue selectedText = NoColour;
    ColourValue selectedBack = NoColour;
    ColourValue selectionBorder = NoColour;
    ColourValue fontColour = NoColour;
};

// The colours in GDI form that a value names; CLR_INVALID for NoColour.
COLORREF CellColour(ColourValue colour);

// Options of ColumnFormat::DrawAlignedText.
namespace TextOption {
enum : unsigned { Header = 1, Mirrored = 2, Transparent = 4 };
} // namespace TextOption

// Where and how one cell is painted.
struct CellPainting {
    HDC dc = nullptr;
    POINT origin{};        // the row's top left (or the header's) in client coordinates, before the group's x
    RECT clip{};           // the painted area
    int textOffsetY = 0;   // the text's distance from the line's top
    int minLineHeight = 0; // of a header line
    COLORREF gridColour = 0;
    bool header = false;
    bool selected = false;
    bool mirrored = false;
    bool transparent = false;
    bool suppressFrame = false;
    int row = 0;
    int groupRight = 0; // the right edge, in the group, to which a line-ending column reaches
    bool lastGroup = false;
    HWND window = nullptr; // for the themed header divider
    HTHEME headerTheme = nullptr;
};
