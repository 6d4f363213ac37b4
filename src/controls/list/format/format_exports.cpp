#include "controls/list/format/list_format.h"

#include <morvane/dynstr.h>
#include <morvane/list_format.h>

int Wsl$ValidTabString(const char* format)
{
    return format ? static_cast<int>(ParseListFormat(format).errorPosition) : 0;
}

void Wsl$GetFieldTabString(const char* format, int index, DynStr& result)
{
    if (!format || index < 0)
        return;
    const std::string_view text = format;
    const ParsedFormat parsed = ParseListFormat(text);
    if (static_cast<std::size_t>(index) >= parsed.spans.size())
        return;
    const auto [start, end] = parsed.spans[index];
    result.cat(text.substr(start, end - start));
}
