#include "core/international/setting_value.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr std::string_view Space = " \t";
constexpr char Quote = '"';

constexpr size_t MaxQuotedValue = 400;
constexpr size_t MaxPlainValue = 397;

std::string_view WithoutLeadingSpace(std::string_view text)
{
    return text.substr(std::min(text.find_first_not_of(Space), text.size()));
}

bool Skip(std::string_view& text, char character)
{
    const bool found = text.starts_with(character);
    text.remove_prefix(found);
    return found;
}

std::string TakeItem(std::string_view& rest)
{
    std::string item;
    for (bool inQuotes = false; !rest.empty() && (inQuotes || (rest.front() != ' ' && rest.front() != ','));) {
        const char character = rest.front();
        rest.remove_prefix(1);
        if (character != Quote || (inQuotes && Skip(rest, Quote)))
            item += character;
        else
            inQuotes = !inQuotes;
    }
    rest = WithoutLeadingSpace(rest);
    Skip(rest, ',');
    rest = WithoutLeadingSpace(rest);
    return item;
}

} // namespace

std::string_view WithoutTrailingSpace(std::string_view text)
{
    return text.substr(0, text.find_last_not_of(Space) + 1);
}

SettingValue::SettingValue(std::string_view text, Shape shape)
{
    text = WithoutLeadingSpace(text.substr(0, text.find('\0')));
    if (text.starts_with(Quote)) {
        quoted = text.substr(0, MaxQuotedValue);
        return;
    }

    quoted = Quote;
    for (const char character : text.substr(0, MaxPlainValue)) {
        if (character == ',' && shape == Shape::List)
            quoted += {Quote, ',', Quote};
        else
            quoted.append(character == Quote ? 2 : 1, character);
    }
    quoted += Quote;
}

void SettingValue::ConvertFromOem()
{
    OemToCharBuffA(quoted.data(), quoted.data(), quoted.size());
}

std::vector<std::string> SettingValue::Items() const
{
    std::vector<std::string> items;
    for (std::string_view rest = quoted; !rest.empty();)
        items.push_back(TakeItem(rest));
    return items;
}

std::string SettingValue::Item(size_t index) const
{
    const std::vector<std::string> items = Items();
    return index < items.size() ? items[index] : "";
}

std::vector<std::string> SettingValue::LeadingItems() const
{
    std::vector<std::string> items = Items();
    items.erase(std::ranges::find_if(items, &std::string::empty), items.end());
    return items;
}

std::string SettingValue::Unquoted() const
{
    std::string_view inside = WithoutTrailingSpace(quoted);
    Skip(inside, Quote);
    inside.remove_suffix(inside.ends_with(Quote));
    inside = WithoutLeadingSpace(WithoutTrailingSpace(inside));

    std::string text;
    while (!inside.empty()) {
        text += inside.front();
        inside.remove_prefix(1);
        if (text.back() == Quote)
            Skip(inside, Quote);
    }
    return text;
}
