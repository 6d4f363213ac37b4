/*
 * Offers the FORMAT check to callers with C strings, as an error position and as the text of one
 * column.
 */
#include "controls/list/format/format_check.h"

#include <morvane/dynstr.h>
#include <morvane/list_format.h>

int Wsl$ValidTabString(const char* format)
{
    return format ? static_cast<int>(CheckListFormat(format).errorPosition) : 0;
}

void Wsl$GetFieldTabString(const char* format, int index, DynStr& result)
{
    result.kill();
    if (!format || index < 0)
        return;
    const std::string_view text = format;
    const FormatCheck check = CheckListFormat(text);
    // An invalid text has no columns and ends here too. Columns inside groups count in one
    // sequence: index 1 of "[20L30R]" gives "30R".
    if (static_cast<std::size_t>(index) >= check.columns.size())
        return;
    const auto [start, end] = check.columns[index];
    result.cat(text.substr(start, end - start));
}
