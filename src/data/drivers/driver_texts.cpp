#include "data/drivers/driver_texts.h"

#include "core/numbers/number_text.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/file_driver.h>
#include <morvane/string_routines.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kReservedWords[] = {
    "ACCEPT",  "AND",     "BEGIN",   "BREAK", "BY",       "CASE",    "COMPILE", "CYCLE",    "DO",        "EJECT",
    "ELSE",    "ELSIF",   "EMBED",   "END",   "ENDEMBED", "EXECUTE", "EXIT",    "FUNCTION", "GOTO",      "IF",
    "INCLUDE", "LOOP",    "MEMBER",  "NOT",   "OF",       "OMIT",    "OR",      "OROF",     "PROCEDURE", "PROGRAM",
    "RETURN",  "ROUTINE", "SECTION", "THEN",  "TIMES",    "TO",      "UNTIL",   "WHILE",    "XOR",
};

} // namespace

std::string_view TextWithLengthCode(const char* text, int lengthCode)
{
    if (!text)
        return {};
    if (lengthCode == LengthCode::Terminated)
        return text;
    if (lengthCode == LengthCode::Counted)
        return {text + 1, static_cast<std::uint8_t>(*text)};
    return {text, static_cast<std::size_t>(std::max(lengthCode, 0))};
}

char* drv_MakeCSTRING(const char* text, int length)
{
    std::string_view value = TextWithLengthCode(text, length);
    if (length >= 0)
        value = Clipped(value);
    return value.empty() ? nullptr : _makestring(value.data(), value.size());
}

int drv_hasEqualSign(char** cursor)
{
    char*& text = *cursor;
    text += std::strspn(text, " ");
    if (*text != '=')
        return 0;
    ++text;
    text += std::strspn(text, " ");
    return 1;
}

char* drv_Split(char** item, char separator)
{
    if (!*item)
        return nullptr;
    char* const end = *item + std::strlen(*item);
    char* found = std::find(*item, end, separator);
    if (found == end)
        return end;

    if (char* const opening = std::find(*item, found, '"'); opening != found) {
        if (char* const closing = std::find(opening + 1, end, '"'); closing != end) {
            *item = opening + 1;
            *closing = '\0';
            found = std::find(closing + 1, end, separator);
        }
    }
    if (found == end)
        return end;
    *found = '\0';
    return found + 1;
}

int drv_IsReservedWord(const char* word)
{
    return std::ranges::any_of(kReservedWords, [word](const char* reserved) { return SameName(reserved, word); });
}

char* drv_Strup(char* text)
{
    *std::remove_if(text, text + std::strlen(text), IsWhiteSpace) = '\0';
    return UpperCaseString(text);
}

void* drv_GetSorter()
{
    return nullptr;
}

void PatchFunctionPointer(void** slot)
{
    *slot = *static_cast<void**>(*slot);
}
