// The value of a setting, read as a list of items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Items are separated by blanks or commas and may be quoted, with "" for a quote. A value that does not begin with a
// quote is split at its commas only.
class SettingValue {
public:
    enum class Shape { List, OneItem };

    SettingValue(std::string_view text, Shape shape);

    void ConvertFromOem();

    // Empty when the item is missing.
    std::string Item(std::size_t index) const;
    std::vector<std::string> Items() const;
    // The items before the first empty one.
    std::vector<std::string> LeadingItems() const;
    // The whole value as one text, without the quotes and the blanks around it.
    std::string Unquoted() const;

private:
    std::string quoted;
};

// The text without the blanks and tabs at its end.
std::string_view WithoutTrailingSpace(std::string_view text);
