// Running a compiled regular expression over a text.
#pragma once

#include "core/patterns/regex_code.h"

#include <array>

// Where the groups start (2n) and end (2n + 1) in the text; null for a group that did not match.
using RegexBounds = std::array<const char*, 2 * RegexGroupCount>;

// A backtracking matcher. Its open choices lie on the heap, so that no text can overflow the thread's stack, and a
// search that backtracks much starts to remember its failures, so that no pattern takes exponential time.
class RegexMatcher {
public:
    RegexMatcher(RegexCode code, bool ignoreCase) : code{std::move(code)}, ignoreCase{ignoreCase} {}

    // The leftmost match; all null when there is none. With `padded`, $ also matches before trailing blanks.
    RegexBounds Search(std::string_view text, bool padded);

private:
    // An open choice, or, when the instruction is a Mark, the bound to put back.
    struct Retreat {
        const RegexInstruction* instruction;
        const char* position;
    };

    bool MatchAt(const char* position);
    bool Follow(const RegexInstruction* next, const char* position);
    bool Accepts(const RegexInstruction& instruction, std::uint8_t character) const;
    bool FirstVisit(const RegexInstruction& choice, const char* position);
    void CountFailure();

    RegexCode code;
    bool ignoreCase;

    // The search in progress.
    std::string_view text;
    const char* lineEnd = nullptr;
    RegexBounds bounds{};
    std::vector<Retreat> retreats;
    std::uint64_t failuresUntilMemory = 0;
    std::vector<bool> visited; // for each choice at each position
};
