// QUOTE and UNQUOTE.
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/dynstr.h>
#include <morvane/strings.h>

#include <cstring>

namespace {

constexpr int ExpandCodesMode = 1;

// Unlike DynStr::cat, this counts zero bytes too.
void AppendBytes(DynStr& output, char byte, unsigned count)
{
    if (char* const room = output.GetBuffer(count))
        std::memset(room, byte, count);
}

// Reads the "65,66>" of a group of character codes.
bool ExpandCodeGroup(const char*& cursor, DynStr& output)
{
    do {
        const char* const number = cursor;
        AppendBytes(output, static_cast<char>(Wsl$StrToLong(&cursor)), 1);
        if (cursor == number)
            return false;
    } while (*cursor++ == ',');
    return cursor[-1] == '>';
}

// Reads the "3}" of a repeat count.
bool ExpandRepeatCount(const char*& cursor, DynStr& output)
{
    const long count = Wsl$StrToLong(&cursor);
    if (*cursor++ != '}' || output.empty())
        return false;
    if (count > 1)
        AppendBytes(output, output.view().back(), count - 1);
    return true;
}

// Expands the codes and counts of a text and doubles its quotes. False at a malformed code.
bool ExpandLiteralCodes(const char* text, DynStr& output)
{
    for (const char* cursor = text; *cursor;) {
        const bool first = cursor == text;
        const char character = *cursor++;
        if (character == '<' && IsDecimalDigit(*cursor)) {
            if (!ExpandCodeGroup(cursor, output))
                return false;
        } else if (character == '{' && !first && IsDecimalDigit(*cursor)) {
            if (!ExpandRepeatCount(cursor, output))
                return false;
        } else {
            AppendBytes(output, character, character == '\'' ? 2 : 1);
        }
    }
    return true;
}

} // namespace

MOR_API void Mor$QUOTE(int mode)
{
    if (PoppedValue value; value) {
        const std::string text{value.text()};
        DynStr quoted;
        if (mode != ExpandCodesMode)
            quoted.BinaryToText(text.c_str(), false);
        else if (!ExpandLiteralCodes(text.c_str(), quoted))
            return PushText(text);
        PushText(quoted.view());
    }
}

MOR_API void Mor$UNQUOTE()
{
    if (PoppedValue value; value) {
        const std::string literal{value.text()};
        const char* cursor = literal.c_str();
        DynStr text;
        text.TextToBinary(cursor);
        PushText(text.view());
    }
}
