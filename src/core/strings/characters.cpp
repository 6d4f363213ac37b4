// The built-ins that look at the first characters of a text.
#include "core/stack/stack_text.h"
#include "foundation/collation/digraph_reader.h"
#include "foundation/collation/intl_tables.h"

#include <climits>

namespace {

unsigned char PopFirstCharacter(char whenEmpty)
{
    PoppedValue value;
    return value.text().empty() ? whenEmpty : value.text().front();
}

} // namespace

MOR_API unsigned Mor$StackVAL()
{
    return PopFirstCharacter(' ');
}

MOR_API int Mor$IsAlpha()
{
    return Mor$isfisalpha(PopFirstCharacter('\0'));
}

MOR_API int Mor$IsLower()
{
    return Mor$isfislower(PopFirstCharacter('\0'));
}

MOR_API int Mor$IsUpper()
{
    return Mor$isfisupper(PopFirstCharacter('\0'));
}

MOR_API unsigned Mor$CollationVal()
{
    PoppedValue value;
    unsigned weights = 0;
    const std::string_view text = value.text().substr(0, sizeof weights);
    DigraphReader reader{text, intlTables.digraphs};
    for (size_t count = text.size(); count; --count)
        weights = weights << CHAR_BIT | intlTables.weights[reader.Next()];
    return weights;
}

MOR_API void Mor$CollationChar(unsigned weights)
{
    std::string text;
    for (; weights & UCHAR_MAX; weights >>= CHAR_BIT)
        text.insert(text.begin(), CharOfWeight(weights & UCHAR_MAX));
    PushText(text);
}
