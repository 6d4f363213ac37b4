// The numbered styles in which a LIST paints single cells. A key is the style's number less 1.
#pragma once

#include "controls/list/format/format_records.h"

#include <unordered_map>

// The indexed properties of a style.
namespace StyleProp {
enum : int {
    FontName = 0x7D10,
    FontSize,
    FontColor,
    FontStyle,
    TextColor,
    BackColor,
    SelectedTextColor,
    SelectedBackColor,
    Picture,
    CharSet,
    FrameColor,
    Last = 0x7D3F,
};
} // namespace StyleProp

// The column options that a style adds to its cells.
struct ListStyleEntry : FormatItem {
    bool alignsText = false; // its alignment replaces the column's
};

class StyleElement {
public:
    explicit StyleElement(FontHolder& base);

    // The plain text colour is the font's.
    ColourValue GetColor(CellColour which) const;

    FontHolder fontHolder;
    CellColourSet colours = NoCellColours;
    ColourValue frameColour = NoColour;
    std::string picture;
    std::optional<ListStyleEntry> cellFormat;
};

class StyleTable {
public:
    // Sets the font from which new styles start; those that exist keep theirs.
    void Init(reportscreen& window, FontInstance* font);

    const StyleElement* Find(int key) const;
    StyleElement& FindOrCreate(int key);

    // A style that was never set has no properties.
    bool GetProperty(int prop, int key) const;
    bool SetProperty(int prop, int key, const char* text);

private:
    FontHolder base_;
    std::unordered_map<int, StyleElement> styles_;
};
