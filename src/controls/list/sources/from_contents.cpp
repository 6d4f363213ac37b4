#include "controls/list/sources/list_sources.h"

#include <morvane/dynstr.h>
#include <morvane/ufo_strings.h>

#include <cstring>

namespace {

constexpr char Bar = '|';

std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == Bar && i + 1 < text.size() && text[i + 1] == Bar)
            ++i;
    }
    return out;
}

void CatEscaped(DynStr& out, const std::string& text)
{
    for (const char c : text) {
        out.cat(c);
        if (c == Bar)
            out.cat(c);
    }
}

UfoPtr ViewOf(const std::string& text)
{
    return NewUfo<CstringUfo>(const_cast<char*>(text.c_str()), text.size() + 1, false);
}

} // namespace

FromContents::FromContents(const char* text, char marker) : marker_(marker)
{
    const std::string_view source = text ? text : "";
    std::size_t start = 0;
    bool seenMarker = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != Bar)
            continue;
        if (i + 1 == source.size()) {
            AddItem(source.substr(start, i - start));
            start = source.size() + 1;
            break;
        }
        const char next = source[i + 1];
        if (next == Bar) {
            ++i;
        } else if (marker_ && next == marker_ && !seenMarker) {
            seenMarker = true;
            ++i;
        } else {
            AddItem(source.substr(start, i - start));
            start = i + 1;
            seenMarker = false;
        }
    }
    if (!source.empty() && start <= source.size())
        AddItem(source.substr(start));
    MakeViews();
}

FromContents::FromContents(const FromContents& source)
    : ListContents(source), items_(source.items_), index_(source.index_), marker_(source.marker_)
{
    MakeViews();
}

void FromContents::AddItem(std::string_view item)
{
    std::size_t valueBar = std::string_view::npos;
    for (std::size_t i = 0; marker_ && i + 1 < item.size(); ++i) {
        if (item[i] != Bar)
            continue;
        if (item[i + 1] == marker_) {
            valueBar = i;
            break;
        }
        if (item[i + 1] == Bar)
            ++i;
    }
    Item& added = items_.emplace_back();
    if (valueBar == std::string_view::npos) {
        added.text = Unescaped(item);
    } else {
        added.text = Unescaped(item.substr(0, valueBar));
        if (valueBar + 2 < item.size())
            added.value = Unescaped(item.substr(valueBar + 2));
    }
}

void FromContents::MakeViews()
{
    for (const Item& item : items_) {
        texts_.push_back(ViewOf(item.text));
        values_.push_back(ViewOf(item.value ? *item.value : item.text));
    }
}

const FromContents::Item* FromContents::ItemAt(int column) const
{
    const unsigned index = index_ + static_cast<unsigned>(column);
    return column >= 0 && index < items_.size() ? &items_[index] : nullptr;
}

Ufo* FromContents::GetField(int column)
{
    return ItemAt(column) ? texts_[index_ + column].get() : EmptyValue();
}

Ufo* FromContents::GetValue(int column)
{
    return ItemAt(column) ? values_[index_ + column].get() : EmptyValue();
}

void FromContents::SetRecord(int row)
{
    if (row != BufferRow)
        index_ = static_cast<unsigned>(row) * static_cast<unsigned>(width);
}

int FromContents::RecordCount()
{
    // A width below 1 is never asked for; it counts one item to a row rather than dividing by it.
    const unsigned perRow = width > 0 ? width : 1;
    return (items_.size() + perRow - 1) / perRow;
}

void FromContents::BuildFROMStr(DynStr& out)
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (i > 0) {
            // Parsed, "|#" would make this item the value of the one before.
            out.cat(Bar);
            if (marker_ && !item.text.empty() && item.text.front() == marker_ && !items_[i - 1].value) {
                out.cat(marker_);
                out.cat(Bar);
            }
        }
        CatEscaped(out, item.text);
        if (item.value) {
            out.cat(Bar);
            out.cat(marker_);
            CatEscaped(out, *item.value);
        }
    }
}

ListContents* FromContents::Clone()
{
    return new FromContents(*this);
}
