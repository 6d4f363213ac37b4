// Regular expressions in compiled form.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The whole match and the groups 1 to 9.
inline constexpr unsigned RegexGroupCount = 10;

struct RegexInstruction {
    enum class Op : std::uint8_t {
        // The first four take one character of the text.
        Literal, // the character in `operand`
        Any,
        InSet, // `operand` numbers the set
        NotInSet,
        LineStart,
        LineEnd,
        Mark,   // notes the position as bound `operand`: 2n where group n starts, 2n + 1 where it ends
        Jump,   // goes on `distance` instructions further
        Choice, // goes on with the next instruction and, should that fail, `distance` further; `operand` numbers it
        Accept,
    };

    Op op;
    std::uint16_t operand = 0;
    int distance = 0;
};

struct RegexCode {
    std::vector<RegexInstruction> instructions;
    std::vector<std::bitset<256>> sets;
    unsigned choiceCount = 0;
};

// Nothing for an invalid pattern.
std::optional<RegexCode> CompileRegex(std::string_view pattern);
