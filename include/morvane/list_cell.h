// One cell of a LIST as it is painted, and the interface through which a program asks for it. Both are called by slot.
#pragma once

#include <morvane/colours.h>
#include <morvane/dynstr.h>

class GroupFormat;
class ListStyleEntry;
class StyleElement;
class image;

class MOR_CLASS CellInfo final {
public:
    virtual void MOR_CDECL Destroy() { delete this; }
    virtual COLORREF MOR_CDECL BackColour() const { return backColour; }
    virtual COLORREF MOR_CDECL TextColour() const { return textColour; }
    virtual const char* MOR_CDECL Text() const { return text.c_str(); }
    virtual int MOR_CDECL HasImage() const { return icon != nullptr; }
    // Null without an image.
    virtual const char* MOR_CDECL ImageName() const;
    // Pushes the name of a file that holds the image and answers 1, or pushes an empty text and answers 0.
    virtual int MOR_CDECL PushImage();

    DynStr text;
    COLORREF textColour = 0;
    // CLR_INVALID leaves the cell unfilled, or without a frame.
    COLORREF backColour = CLR_INVALID;
    COLORREF plainBackColour = CLR_INVALID; // what it would be if the row were not selected
    COLORREF selectionBorderColour = CLR_INVALID;
    image* icon = nullptr;
    const GroupFormat* group = nullptr; // of the cell's column
    const StyleElement* style = nullptr;
    // The row style's cell attributes, whose flags join the column's own when the cell is painted.
    const ListStyleEntry* cellFormat = nullptr;
};

class ListCellQuery {
public:
    // The cell of the current column in a visible row, counting from 0; null when there is no such row. The caller
    // destroys it.
    virtual CellInfo* MOR_CDECL CellInfoAt(int row, int withHighlight) = 0;

protected:
    ~ListCellQuery() = default;
};
