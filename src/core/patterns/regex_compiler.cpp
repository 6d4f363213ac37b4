// Compiling regular expressions, by recursive descent.
#include "core/patterns/regex_code.h"

#include <algorithm>

namespace {

using Op = RegexInstruction::Op;

// `]` is not among them, so outside a set it is an ordinary character.
constexpr std::string_view SpecialCharacters = "^$.[{}|?+*\\";
constexpr std::string_view Repetitions = "*+?";

// The language limits a pattern by its weight: three bytes for every node of its syntax, plus the characters of each
// literal and set with a terminator.
constexpr size_t MaxWeight = 61440;
constexpr size_t NodeWeight = 3;

// What the parser knows of the part that it has just compiled.
struct Shape {
    bool hasWidth = false; // it cannot match the empty text
    // Only affects the weight of a repetition.
    bool single = false;   // it matches exactly one character
};

constexpr Shape OneCharacter{true, true};

// Each step answers nothing when the pattern is invalid.
class Compiler {
public:
    explicit Compiler(std::string_view pattern) : rest{pattern} {}

    std::optional<RegexCode> Compile()
    {
        // A branch stops at `}`, so anything left over here is a closing brace without a group.
        // The weight added is that of the final Accept.
        if (!Alternatives() || !rest.empty() || !Weigh(1))
            return {};
        Emit(Op::Accept);
        return std::move(code);
    }

private:
    bool NextIsOneOf(std::string_view characters) const
    {
        return !rest.empty() && characters.find(rest.front()) != characters.npos;
    }

    uint8_t Take()
    {
        const uint8_t character = rest.front();
        rest.remove_prefix(1);
        return character;
    }

    bool TakeOneOf(std::string_view characters) { return NextIsOneOf(characters) && Take(); }

    // "ab" weighs 12: 3 for its branch, 3 + 3 for the literal and 3 for the end. Some callers
    // ignore the answer; since the weight never falls, a later check still rejects the pattern.
    bool Weigh(size_t nodes, size_t bytes = 0)
    {
        weight += nodes * NodeWeight + bytes;
        return weight <= MaxWeight;
    }

    int Here() const { return code.instructions.size(); }

    void Emit(Op op, unsigned operand = 0, int distance = 0)
    {
        // The weight limit keeps the numbers of sets and choices well within 16 bits.
        code.instructions.push_back({op, static_cast<uint16_t>(operand), distance});
    }

    // Makes the code from `start` on the preferred way of a choice. The other way begins `gap` instructions behind it.
    void InsertChoice(int start, int gap)
    {
        // Here() is still the size before the insertion, so 1 is added for the choice itself.
        const RegexInstruction choice{Op::Choice, static_cast<uint16_t>(code.choiceCount++), Here() + 1 + gap - start};
        // Distances inside the moved code are relative and stay right. A jump from further ahead
        // that ended at `start` now reaches the choice, as it must.
        code.instructions.insert(code.instructions.begin() + start, choice);
    }

    // "a|b" becomes Choice +3, a, Jump +2, b. Each further `|` adds a choice in front of its left
    // branch and a jump behind it.
    std::optional<Shape> Alternatives()
    {
        Shape shape{.hasWidth = true};
        std::vector<int> exits;
        for (;;) {
            const int start = Here();
            const auto branch = Branch();
            if (!branch)
                return {};
            // One branch that can be empty is enough to make the whole possibly empty.
            shape.hasWidth &= branch->hasWidth;
            if (!TakeOneOf("|"))
                break;
            InsertChoice(start, 1);
            exits.push_back(Here());
            Emit(Op::Jump);
        }
        // Only now is the common end known. The recorded places are still valid, because choices
        // were inserted behind them.
        for (const int exit : exits)
            code.instructions[exit].distance = Here() - exit;
        return shape;
    }

    std::optional<Shape> Branch()
    {
        const auto atEnd = [this] { return rest.empty() || NextIsOneOf("|}"); };
        // An empty branch is valid and weighs one node more.
        if (!Weigh(atEnd() ? 2 : 1))
            return {};
        Shape shape;
        while (!atEnd()) {
            const auto piece = Piece();
            if (!piece || weight > MaxWeight)
                return {};
            shape.hasWidth |= piece->hasWidth;
        }
        return shape;
    }

    std::optional<Shape> Piece()
    {
        const int start = Here();
        const auto atom = Atom();
        if (!atom || !NextIsOneOf(Repetitions))
            return atom;

        // Takes a single repetition. In "a**" the second star reaches Atom with nothing in front
        // of it, which is invalid.
        const char repetition = Take();
        if (repetition == '?') {
            Weigh(3);
            // With a gap of 0 the other way begins right behind the atom.
            InsertChoice(start, 0);
            return Shape{};
        }

        // A loop over something that may be empty would never end.
        if (!atom->hasWidth)
            return {};
        Weigh(atom->single ? 1 : 4);
        // For "x*" the choice stands in front: Choice +3, x, Jump -2. For "x+" it follows the
        // atom, which therefore runs at least once: x, Choice +2, Jump -2. The gap of 1 leads past
        // the jump that is emitted next.
        InsertChoice(repetition == '*' ? start : Here(), 1);
        Emit(Op::Jump, 0, start - Here());
        return Shape{.hasWidth = repetition == '+'};
    }

    std::optional<Shape> Atom()
    {
        if (!NextIsOneOf(SpecialCharacters))
            return Literal(OrdinaryRunLength());

        switch (Take()) {
        case '^': return Plain(Op::LineStart, {});
        case '$': return Plain(Op::LineEnd, {});
        case '.': return Plain(Op::Any, OneCharacter);
        case '[': return Set();
        case '{': return Group();
        // The character behind a backslash is taken literally; a backslash at the very end is
        // invalid.
        case '\\': return rest.empty() ? std::nullopt : Literal(1);
        // Only a repetition without an atom gets here, since a branch ends before `|` and `}`.
        default: return {};
        }
    }

    Shape Plain(Op op, Shape shape)
    {
        Weigh(1);
        Emit(op);
        return shape;
    }

    // A repetition applies to the last character only, so that is left for an atom of its own.
    size_t OrdinaryRunLength() const
    {
        const size_t length = std::min(rest.find_first_of(SpecialCharacters), rest.size());
        const bool repeated = length < rest.size() && Repetitions.find(rest[length]) != Repetitions.npos;
        // "abc*" first gives the literal "ab", and the next atom is "c" with its star.
        return repeated && length > 1 ? length - 1 : length;
    }

    std::optional<Shape> Literal(size_t length)
    {
        if (!Weigh(1, length + 1))
            return {};
        for (size_t count = 0; count < length; ++count)
            Emit(Op::Literal, Take());
        return Shape{.hasWidth = true, .single = length == 1};
    }

    std::optional<Shape> Set()
    {
        const bool negated = TakeOneOf("^~");
        std::bitset<256> members;
        size_t listed = 0;
        // A `]` in first place is a member, since nothing is listed yet.
        for (unsigned previous = 0; !rest.empty() && (!listed || rest.front() != ']');) {
            // A `-` is a plain member at the start of a set and right before its end.
            const bool range = listed && rest.size() > 1 && rest[0] == '-' && rest[1] != ']';
            if (range)
                Take();
            const unsigned last = Take();
            if (range && last < previous)
                return {};
            // A range starts behind `previous`, which is already listed: in "a-e" the a is counted
            // first, then b to e, 5 in all. `member` is wider than a byte, so the loop also ends
            // for 255.
            for (unsigned member = range ? previous + 1 : last; member <= last; ++member, ++listed)
                members.set(member);
            previous = last;
        }
        if (!TakeOneOf("]"))
            return {};

        Weigh(1, listed + 1);
        // The size before the set is added is the index it will have.
        Emit(negated ? Op::NotInSet : Op::InSet, code.sets.size());
        code.sets.push_back(members);
        return OneCharacter;
    }

    std::optional<Shape> Group()
    {
        // A tenth level of nesting makes the pattern invalid, which also bounds the recursion.
        if (++depth == RegexGroupCount)
            return {};
        Weigh(2);
        Emit(Op::Mark, 2 * depth);
        const auto shape = Alternatives();
        if (!shape || !TakeOneOf("}"))
            return {};
        Emit(Op::Mark, 2 * depth-- + 1);
        return shape;
    }

    std::string_view rest;
    RegexCode code;
    size_t weight = 0;
    unsigned depth = 0;
};

} // namespace

std::optional<RegexCode> CompileRegex(std::string_view pattern)
{
    // Compile moves the code out, so a Compiler serves one pattern only.
    return Compiler{pattern}.Compile();
}
