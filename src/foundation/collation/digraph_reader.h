// Reading a text as it sorts.
#pragma once

#include <morvane/international.h>

#include <string_view>
#include <utility>

inline bool HasDigraphs(const DigraphTable& table)
{
    return table.front().character != 0;
}

// Yields the characters of a text, and for each digraph its two replacements.
class DigraphReader {
public:
    DigraphReader(std::string_view text, const DigraphTable& table) : rest{text}, table{table} {}

    bool AtEnd() const { return !pending && rest.empty(); }

    // The next character, or `filler` once the text has ended.
    std::uint8_t Next(std::uint8_t filler = 0)
    {
        if (pending)
            return std::exchange(pending, 0);
        if (rest.empty())
            return filler;

        const std::uint8_t character = rest.front();
        rest.remove_prefix(1);
        for (const Digraph& digraph : table) {
            if (!digraph.character)
                break;
            if (digraph.character == character) {
                pending = digraph.second;
                return digraph.first;
            }
        }
        return character;
    }

private:
    std::string_view rest;
    const DigraphTable& table;
    std::uint8_t pending = 0;
};
