// The cell styles of a LIST: per style number a font, colours, a picture and the cell attributes that the column
// properties give a style. Keys are style numbers less 1.
#pragma once

#include "controls/list/format/format_records.h"
#include "controls/list/format/shared_atoms.h"

#include <morvane/font_holder.h>
#include <morvane/hash_table.h>

#include <memory>

class StyleTable;
class reportscreen;

class StyleElement final : public HashElement, public FontHolder {
public:
    explicit StyleElement(StyleTable& owner);
    ~StyleElement() override;

    StyleTable* Owner;
    std::unique_ptr<ListStyleEntry> CellFormat;
    int TextColor = -1;
    int BackColor = -1;
    int SelectedTextColor = -1;
    int SelectedBackColor = -1;
    int FrameColor = -1;
    SharedAtom Picture;
};

class StyleTable final : public FontHolder {
public:
    StyleTable();
    ~StyleTable() override;

    // The window's font interface gives the DCs; the base font becomes a copy of the parent font. Elements made
    // before keep their fonts.
    void Init(FontInterface* windowFonts, FontInstance* parentFont, bool forReport);

    StyleElement* Find(int key) const;
    StyleElement* FindOrCreate(int key);

    // Style property numbers (ListProp::StyleFontName to StyleLast): false when not handled.
    bool GetProperty(int prop, int key) const;
    bool SetProperty(int prop, int key, const char* text);

    // 0 the text colour (the font's when the element has one), 1 background, 2 selected text, 3 selected background.
    static int GetColor(const StyleElement* element, int which);
    static HFONT GetFont(const StyleElement* element);

    ListStyleEntry* GetCellFormat(int key) const;
    void SetCellFormat(int key, std::unique_ptr<ListStyleEntry> format);

    int Changes = 0;

private:
    class Elements;

    FontInterface* Delegate = nullptr;
    std::unique_ptr<Elements> Styles;
};
