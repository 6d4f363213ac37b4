/*
 * Runs compiled pattern instructions over a text by backtracking. Search resets the shared state
 * and calls MatchAt for one start after another. Follow then runs forward, pushing a retreat for
 * each choice and each Mark, and on a mismatch MatchAt pops retreats, putting bounds back until it
 * reaches a choice whose other way can be tried. CountFailure counts the choices retried, and past
 * a threshold it creates the table in which FirstVisit prunes choices already met at a position.
 */
#include "core/patterns/regex_matcher.h"

#include "foundation/collation/intl_tables.h"

#include <utility>

namespace {

using Op = RegexInstruction::Op;

// Failures are remembered once there have been enough of them to repay clearing the table.
constexpr std::uint64_t FewestFailures = 64;
constexpr std::uint64_t VisitsPerFailure = 64;
constexpr std::uint64_t MostVisits = std::uint64_t{1} << 30;

} // namespace

RegexBounds RegexMatcher::Search(std::string_view range, bool padded)
{
    text = range;
    lineEnd = padded ? Clipped(text).end() : text.end();
    bounds = {};
    // A match leaves its untried retreats behind.
    retreats.clear();
    visited = std::vector<bool>{};
    // With 10 choices and 6400 characters the table waits for 64 + 64000 / 64 = 1064 failures.
    failuresUntilMemory = FewestFailures + std::uint64_t{code.choiceCount} * text.size() / VisitsPerFailure;

    const RegexInstruction& first = code.instructions.front();
    const bool startsWithCharacter = first.op <= Op::NotInSet;
    // A pattern that opens with LineStart can match nowhere but at the beginning, so one start is
    // tried.
    const char* const lastStart = first.op == Op::LineStart ? text.begin() : text.end();
    for (const char* start = text.begin(); start <= lastStart; ++start) {
        if (startsWithCharacter && (start == text.end() || !Accepts(first, *start)))
            continue;
        if (MatchAt(start)) {
            bounds[0] = start;
            break;
        }
    }
    return bounds;
}

// A failure leaves every bound null again.
bool RegexMatcher::MatchAt(const char* position)
{
    if (Follow(code.instructions.data(), position))
        return true;
    while (!retreats.empty()) {
        const auto [instruction, saved] = retreats.back();
        retreats.pop_back();
        if (instruction->op == Op::Mark) {
            bounds[instruction->operand] = saved;
            continue;
        }
        CountFailure();
        if (Follow(instruction + instruction->distance, saved))
            return true;
    }
    return false;
}

// Takes the preferred way at every choice, until the pattern ends or something does not match.
bool RegexMatcher::Follow(const RegexInstruction* next, const char* position)
{
    for (;;) {
        switch (next->op) {
        case Op::LineStart:
            if (position != text.begin())
                return false;
            break;
        case Op::LineEnd:
            if (position < lineEnd)
                return false;
            break;
        case Op::Mark: retreats.push_back({next, std::exchange(bounds[next->operand], position)}); break;
        case Op::Jump: next += next->distance; continue;
        case Op::Choice:
            if (!FirstVisit(*next, position))
                return false;
            retreats.push_back({next, position});
            break;
        case Op::Accept: bounds[1] = position; return true;
        default:
            if (position == text.end() || !Accepts(*next, *position++))
                return false;
        }
        ++next;
    }
}

inline bool RegexMatcher::Accepts(const RegexInstruction& instruction, std::uint8_t character) const
{
    if (instruction.op == Op::Any)
        return true;
    if (instruction.op == Op::Literal)
        return ignoreCase ? FoldCase(character) == FoldCase(instruction.operand) : character == instruction.operand;
    const auto& set = code.sets[instruction.operand];
    // Either case counts as a member, so with ignoreCase the set [^a] refuses 'A' as well as 'a'.
    const bool member = set[character] || (ignoreCase && set[intlTables.casePartners[character]]);
    return member == (instruction.op == Op::InSet);
}

// Every loop consumes characters, so a choice that is met again at the same position has failed there before.
inline bool RegexMatcher::FirstVisit(const RegexInstruction& choice, const char* position)
{
    if (visited.empty())
        return true;
    // The element is a proxy, so the assignment below writes into the vector. With 3 choices and 5
    // characters, choice 2 at the end of the text has bit 5 * 3 + 2 = 17, the last of 18.
    auto visit = visited[(position - text.begin()) * code.choiceCount + choice.operand];
    if (visit)
        return false;
    visit = true;
    return true;
}

void RegexMatcher::CountFailure()
{
    // After zero the unsigned counter wraps to its largest value, so the table is not created a
    // second time.
    if (--failuresUntilMemory == 0) {
        const std::uint64_t visits = std::uint64_t{code.choiceCount} * (text.size() + 1);
        if (visits <= MostVisits)
            visited.resize(visits);
    }
}
