#include "core/queue/key_arguments.h"

#include <string>

namespace {

constexpr std::string_view separators = ", \t\n\v\f\r";
constexpr std::string_view whiteSpace = separators.substr(1);

void SkipAny(std::string_view& text, std::string_view characters)
{
    text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
}

} // namespace

KeyName QueueFieldListArgs(std::va_list numbers)
{
    KeyName name;
    while (name.count < KeyName::mostFields && (name.fields[name.count] = va_arg(numbers, int)) != 0)
        ++name.count;
    return name;
}

KeyName SortStringParse(const field_list& fields, std::string_view text)
{
    KeyName name;
    for (SkipAny(text, whiteSpace); !text.empty() && name.count < KeyName::mostFields; SkipAny(text, separators)) {
        const std::string token{text.substr(0, text.find_first_of(separators))};
        text.remove_prefix(token.size());
        const bool descending = token.starts_with('-');
        const int number = fields.FieldNum(token.c_str() + (descending || token.starts_with('+')));
        name.fields[name.count++] = descending ? -number : number;
    }
    return name;
}

bool HasAllFields(const field_list& fields, const KeyName& name)
{
    const int count = fields.NFields();
    return std::ranges::all_of(name.Fields(),
                               [count](int number) { return number != 0 && number >= -count && number <= count; });
}
