/*
 * Keeps the cell styles in a hash table that is made on the first write and fills up as styles are
 * written. Writing a property finds or creates the element of its key and counts the change in
 * Changes, while reading never creates one and reports a missing style as false or null. A new
 * element starts with a copy of the table's font, so Init has to run before the first write for
 * elements to get one. The painting side looks an element up once with Find and passes it to
 * GetColor and GetFont, which accept null.
 */
#include "controls/list/columns/style_table.h"

#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/property.h>

#include <cstdlib>

class StyleTable::Elements final : public HashTable {
public:
    explicit Elements(StyleTable& owner) : HashTable(4), owner_(owner) {}
    ~Elements() { Kill(); }

protected:
    // HAdd gets its elements from here, and the casts in Find and FindOrCreate rely on each of
    // them being a StyleElement.
    HashElement* MOR_CDECL NewHashElement() const override { return new StyleElement(owner_); }

private:
    StyleTable& owner_;
};

StyleElement::StyleElement(StyleTable& owner) : FontHolder(&owner), Owner(&owner)
{
    // A copy, so that a font property written to one style leaves the table's font and the other
    // styles alone. Without a table font the element starts with none, and GetColor falls back to
    // TextColor.
    if (owner.font)
        Adopt(CopyFrom(owner.font));
}

StyleElement::~StyleElement() = default;

// Defined here because Elements is complete only in this file, and the unique_ptr to it needs the
// complete type to delete it.
StyleTable::StyleTable() = default;

StyleTable::~StyleTable()
{
    // The elements point back to this table as their owner, so they go while the table is still
    // whole.
    Styles.reset();
}

void StyleTable::Init(FontInterface* windowFonts, FontInstance* parentFont, bool forReport)
{
    Delegate = windowFonts;
    delegate = windowFonts;
    FontHolder::Init(parentFont, nullptr, forReport);
}

StyleElement* StyleTable::Find(int key) const
{
    return Styles ? static_cast<StyleElement*>(Styles->HFind(&key)) : nullptr;
}

StyleElement* StyleTable::FindOrCreate(int key)
{
    if (!Styles)
        Styles = std::make_unique<Elements>(*this);
    if (StyleElement* found = Find(key))
        return found;
    auto* element = static_cast<StyleElement*>(Styles->HAdd(&key));
    // Creating a style counts as a change of its own, so the first property written to a new key
    // raises Changes by two and a later one by one.
    if (element)
        ++Changes;
    return element;
}

bool StyleTable::GetProperty(int prop, int key) const
{
    if (prop < ListProp::StyleFontName || prop > ListProp::StyleLast)
        return false;
    // Find and not FindOrCreate, so that asking about a style doesn't bring it into being.
    const StyleElement* element = Find(key);
    if (!element)
        return false;
    switch (prop) {
    case ListProp::StyleFontName: return element->FontHolder::GetProperty(Prop::FontName);
    case ListProp::StyleFontSize: return element->FontHolder::GetProperty(Prop::FontSize);
    case ListProp::StyleFontColor: return element->FontHolder::GetProperty(Prop::FontColor);
    case ListProp::StyleFontStyle: return element->FontHolder::GetProperty(Prop::FontStyle);
    case ListProp::StyleFontCharSet: return element->FontHolder::GetProperty(Prop::FontCharSet);
    case ListProp::StyleTextColor: return AnswerLong(element->TextColor);
    case ListProp::StyleBackColor: return AnswerLong(element->BackColor);
    case ListProp::StyleSelectedTextColor: return AnswerLong(element->SelectedTextColor);
    case ListProp::StyleSelectedBackColor: return AnswerLong(element->SelectedBackColor);
    case ListProp::StylePicture: return AnswerText(element->Picture ? element->Picture.Text() : "");
    case ListProp::StyleFrameColor: return AnswerLong(element->FrameColor);
    default: return false;
    }
}

bool StyleTable::SetProperty(int prop, int key, const char* text)
{
    if (prop < ListProp::StyleFontName || prop > ListProp::StyleLast)
        return false;
    StyleElement* element = FindOrCreate(key);
    if (!element)
        return false;
    // Null text and text without a leading number both give 0, which as a colour is black; taking
    // a colour away needs the text "-1".
    const int number = text ? std::atoi(text) : 0;
    bool handled = true;
    switch (prop) {
    case ListProp::StyleFontName: element->FontHolder::SetProperty(Prop::FontName, text); break;
    case ListProp::StyleFontSize: element->FontHolder::SetProperty(Prop::FontSize, text); break;
    case ListProp::StyleFontColor: element->FontHolder::SetProperty(Prop::FontColor, text); break;
    case ListProp::StyleFontStyle: element->FontHolder::SetProperty(Prop::FontStyle, text); break;
    case ListProp::StyleFontCharSet: element->FontHolder::SetProperty(Prop::FontCharSet, text); break;
    case ListProp::StyleTextColor:
        element->TextColor = number;
        // The font's colour follows, so that both answers agree.
        if (element->font)
            element->FontHolder::SetProperty(Prop::FontColor, text);
        break;
    case ListProp::StyleBackColor: element->BackColor = number; break;
    case ListProp::StyleSelectedTextColor: element->SelectedTextColor = number; break;
    case ListProp::StyleSelectedBackColor: element->SelectedBackColor = number; break;
    case ListProp::StylePicture: element->Picture.Assign(text ? text : ""); break;
    case ListProp::StyleFrameColor: element->FrameColor = number; break;
    default: handled = false;
    }
    if (handled)
        ++Changes;
    return handled;
}

int StyleTable::GetColor(const StyleElement* element, int which)
{
    if (!element)
        return -1;
    switch (which) {
    // A font's colour goes before TextColor, which counts only for an element without a font.
    case 0: return element->font ? element->font->GetColour() : element->TextColor;
    case 1: return element->BackColor;
    case 2: return element->SelectedTextColor;
    case 3: return element->SelectedBackColor;
    default: return -1;
    }
}

HFONT StyleTable::GetFont(const StyleElement* element)
{
    return element && element->font ? element->font->GetFont() : nullptr;
}

ListStyleEntry* StyleTable::GetCellFormat(int key) const
{
    const StyleElement* element = Find(key);
    // The table keeps ownership. The pointer holds until SetCellFormat replaces the format or the
    // table goes.
    return element ? element->CellFormat.get() : nullptr;
}

void StyleTable::SetCellFormat(int key, std::unique_ptr<ListStyleEntry> format)
{
    // The format that was there is deleted. When no element can be made, the new one is deleted
    // with the parameter.
    if (StyleElement* element = FindOrCreate(key))
        element->CellFormat = std::move(format);
}
