// Numbers on the value stack, where they travel as their text.
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/decimal.h>
#include <morvane/strings.h>
#include <morvane/variant.h>

#include <charconv>

namespace {

// How much of a text is read as a number.
constexpr unsigned MaxDecimalText = 99;
constexpr unsigned MaxRealText = 39;

void SetInlineText(StrStackEntry& entry, std::string_view text)
{
    StrStack::Set(entry, StrStackEntry::Type::Text, StrStackEntry::Ownership::Inline, text.data(), text.size(),
                  StrStackEntry::InlineSize);
}

} // namespace

void StrStack::PushDecimal(StrStackEntry& entry)
{
    const std::string_view text = ClipText(entry);
    char number[MaxDecimalText + 1];
    Mor$storecstr(number, sizeof number, text.data(), text.size());
    Mor$DPushCString(number);
}

MOR_API void Mor$PushLong(int value)
{
    StrStackEntry* const entry = PushEntry();
    if (!entry)
        return;

    char* const end = std::end(entry->buffer);
    char* first = end;
    auto rest = static_cast<unsigned>(MagnitudeOf(value));
    do {
        *--first = '0' + rest % 10;
        rest /= 10;
    } while (rest);
    if (value < 0)
        *--first = '-';
    SetInlineText(*entry, {first, end});
}

MOR_API void Mor$PushBool(int value)
{
    if (value)
        Mor$PushLong(1);
    else
        Mor$PushNull();
}

MOR_API void Mor$PushReal(double value)
{
    if (StrStackEntry* const entry = PushEntry())
        SetInlineText(*entry, WriteReal(entry->buffer, value));
}

MOR_API int Mor$PopLong()
{
    PoppedValue value;
    if (value.entry().type == StrStackEntry::Type::Variant)
        return VariantToLong(value.entry().variant);

    // Nearly always the text is a LONG that was pushed, and needs no decimal arithmetic.
    const std::string_view text = value.clipped().substr(0, MaxDecimalText);
    int number = 0;
    const auto [stop, error] = std::from_chars(text.begin(), text.end(), number);
    if (text.empty() || (error == std::errc{} && stop == text.end()))
        return number;

    StrStack::PushDecimal(value.entry());
    return Mor$DPopLong();
}

MOR_API double Mor$PopReal()
{
    PoppedValue value;
    if (value.entry().type == StrStackEntry::Type::Variant)
        return VariantToReal(value.entry().variant);
    return ReadReal(value.clipped().substr(0, MaxRealText));
}

MOR_API int Mor$StackNUMERIC()
{
    PoppedValue value;
    const std::string_view text = value.clipped().substr(0, MaxRealText);
    size_t used = 0;
    ReadReal(text, &used);
    return !text.empty() && used == text.size();
}

MOR_API void Mor$Stack2DStack()
{
    if (PoppedValue value; value)
        StrStack::PushDecimal(value.entry());
}
