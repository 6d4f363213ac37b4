// Sort keys, and stepping from a text to the next one in sort order.
#include "foundation/collation/digraph_reader.h"
#include "foundation/collation/intl_tables.h"

#include <windows.h>

#include <algorithm>
#include <span>
#include <string>

namespace {

constexpr std::uint8_t HighestWeight = 255;

// Rewrites a text with its expansion, as far as that fits.
void ExpandDigraphs(std::span<char> text, const DigraphTable& digraphs)
{
    if (!HasDigraphs(digraphs))
        return;

    // One character is a digraph when reading it leaves its second replacement pending, so that
    // replacement must not be zero.
    const auto isDigraph = [&](char character) {
        DigraphReader reader{{&character, 1}, digraphs};
        reader.Next();
        return !reader.AtEnd();
    };
    // From the first digraph on, the output overtakes the input.
    const std::span<char> rest{std::ranges::find_if(text, isDigraph), text.end()};
    // The reader needs its own copy, because writing two characters for one would destroy input
    // not yet read. The size stays the same and the surplus is dropped: four characters starting
    // with a digraph become its two replacements and the next two characters.
    const std::string unread{rest.begin(), rest.end()};
    DigraphReader reader{unread, digraphs};
    for (char& character : rest)
        character = reader.Next();
}

// `Tables` is IntlTables or ColSeqInfo.
template <typename Tables>
char* MakeSortKey(std::span<char> text, bool toOem, const Tables& tables)
{
    // The order matters: digraphs are looked up by ANSI code, the conversion needs real
    // characters, and the OEM weights are indexed by OEM codes. After weighing, the bytes are no
    // longer characters.
    ExpandDigraphs(text, tables.digraphs);
    if (toOem)
        CharToOemBuffA(text.data(), text.data(), text.size());
    const CharacterTable& weights = toOem ? tables.oemWeights : tables.weights;
    for (char& character : text)
        character = weights[static_cast<std::uint8_t>(character)];
    return text.data();
}

} // namespace

// The key replaces the text in place and has the same length, so the text itself is lost.
MOR_API char* Mor$isfconvert(char* text, unsigned length)
{
    return MakeSortKey({text, length}, false, intlTables);
}

MOR_API char* Mor$isfoemconvert(char* text, unsigned length)
{
    return MakeSortKey({text, length}, true, intlTables);
}

MOR_API char* Mor$isfxconvert(char* text, unsigned length, int toOem, const ColSeqInfo* info)
{
    return info ? MakeSortKey({text, length}, toOem, *info) : MakeSortKey({text, length}, toOem, intlTables);
}

// Where characters share a weight, the lowest code is answered. The search leaves out the last
// entry, so a weight found nowhere before it yields the last code.
MOR_API unsigned CharOfWeight(unsigned char weight)
{
    const CharacterTable& weights = intlTables.weights;
    return std::find(weights.begin(), weights.end() - 1, weight) - weights.begin();
}

MOR_API int CollationNextString(char* text, unsigned length)
{
    ExpandDigraphs({text, length}, intlTables.digraphs);

    const unsigned used = Mor$FastClip(length, text);
    if (used < length) {
        text[used] = CharOfWeight(1);
        return 0;
    }

    // Trailing characters of the highest weight cannot be raised, so the one before them is. With
    // the default tables "A\xFF" becomes "B" and a blank. If there is none to raise, as in an
    // empty text, the answer is -1.
    const std::size_t last = std::string_view{text, length}.find_last_not_of(CharOfWeight(HighestWeight));
    if (last == std::string_view::npos)
        return -1;
    text[last] = CharOfWeight(intlTables.weights[static_cast<std::uint8_t>(text[last])] + 1);
    std::fill(text + last + 1, text + length, ' ');
    return 0;
}
