// The regular-expression classes: searching a program's buffers and replacing in them.
#include "core/numbers/number_text.h"
#include "core/patterns/regex_matcher.h"
#include "core/stack/stack_text.h"

#include <morvane/patterns.h>
#include <morvane/strings.h>

#include <algorithm>
#include <cstring>

// A compiled pattern together with the state of its last search, which the next search and the
// replacements build on. It points into the caller's buffer, so that buffer must outlive them.
// Moving or copying an object after a search would leave `groupTexts` pointing into the old
// `matchCopy`.
struct RegProgram {
    RegexMatcher matcher;

    // The buffer of the last search, and the end of the range searched in it.
    char* textStart = nullptr;
    const char* textEnd = nullptr;
    unsigned bufferSize = 0;
    bool padded = false;

    // The bounds follow replacements in the buffer; the group texts point into a copy and stay as they were found.
    RegexBounds bounds{};
    std::string matchCopy{};
    std::array<std::string_view, RegexGroupCount> groupTexts{};

    // Answers null so that a failing search can return it directly.
    const char* Forget()
    {
        bounds = {};
        groupTexts = {};
        return nullptr;
    }

    const char* SearchFrom(const char* position)
    {
        Forget();
        bounds = matcher.Search({position, textEnd}, padded);
        if (!bounds[0])
            return nullptr;
        // The copy must be complete before views into it are made. For a match at offset 5 with
        // group 1 from 7 to 9, the group becomes the two characters at offset 2 of the copy.
        matchCopy.assign(bounds[0], bounds[1]);
        for (unsigned group = 0; group < RegexGroupCount; ++group) {
            if (const char* const start = bounds[2 * group])
                groupTexts[group] =
                    std::string_view{matchCopy}.substr(start - bounds[0], bounds[2 * group + 1] - start);
        }
        return bounds[0];
    }

    // The length of the text in the buffer. A search that was limited by a count has not seen all of a CSTRING.
    int TextLength(unsigned size) const
    {
        // If a search limited to 5 characters ran in a buffer of 20 that holds "hello world", 5
        // were searched and strnlen finds 6 more. The test against `size` keeps the subtraction
        // from wrapping.
        const unsigned searched = textEnd - textStart;
        return searched + (padded || searched >= size ? 0 : strnlen(textEnd, size - searched));
    }

    // Moves what was recorded at or behind `from`, and forgets the groups that fell off the end of the text.
    void ShiftBounds(const char* from, int shift, const char* newEnd)
    {
        // Replacing a group at 2 to 5 with five characters gives a shift of 2: its end moves to 7,
        // and a group at 6 to 8 moves to 8 to 10. Bounds in front of `from` stay.
        for (const char*& bound : bounds) {
            if (bound && bound >= from)
                bound += shift;
        }
        for (unsigned group = 0; group < RegexGroupCount; ++group) {
            if (bounds[2 * group + 1] && bounds[2 * group + 1] > newEnd)
                bounds[2 * group] = bounds[2 * group + 1] = nullptr;
        }
        textEnd = std::min(textEnd + shift, newEnd);
    }
};

namespace {

std::string_view GroupText(const RegProgram* program, unsigned group)
{
    // A missing program, a group number out of range and a group that took no part all give an
    // empty text.
    return program && group < RegexGroupCount ? program->groupTexts[group] : std::string_view{};
}

long PositionOf(const char* match, const RegProgram* program)
{
    // Positions count from 1, and 0 means no match. `program` may be null as long as `match` is.
    return match ? match - program->textStart + 1 : 0;
}

unsigned OffsetOf(long position)
{
    return position > 0 ? position - 1 : 0;
}

} // namespace

RegExpr::RegExpr() = default;

RegExpr::RegExpr(const char* pattern, int ignoreCase)
{
    compile(pattern, ignoreCase);
}

RegExpr::~RegExpr()
{
    delete program;
}

int RegExpr::compile(const char* pattern, int ignoreCase)
{
    // The old program goes first, so after an invalid pattern there is none and searches find
    // nothing.
    delete std::exchange(program, nullptr);
    if (auto code = pattern ? CompileRegex(pattern) : std::nullopt)
        program = new RegProgram{.matcher{std::move(*code), ignoreCase != 0}};
    return program != nullptr;
}

const char* RegExpr::find(const char* text, unsigned start, unsigned count, unsigned length)
{
    if (!program)
        return nullptr;
    // Goes on behind the previous match in the same buffer. Without a previous match, or when it
    // reached the end of the range, there is nothing to go on with.
    if (!text) {
        const char* const previousEnd = program->bounds[1];
        return previousEnd && previousEnd < program->textEnd ? program->SearchFrom(previousEnd) : nullptr;
    }

    // Limited to `start`, strnlen only tells whether a terminator comes earlier and reads no
    // further than needed. A start exactly at the end is allowed.
    if (start > (length ? length : strnlen(text, start)))
        return program->Forget();
    program->textStart = const_cast<char*>(text);
    program->textEnd = length ? text + length : text + start + strnlen(text + start, count);
    // Stays 0 for a CSTRING, whose buffer size is not known here.
    program->bufferSize = length;
    program->padded = length != 0;
    return program->SearchFrom(text + start);
}

void RegExpr::replace(const char* replacement, unsigned group, unsigned size)
{
    if (!program || group >= RegexGroupCount || !program->bounds[2 * group])
        return;
    if (!size)
        size = program->bufferSize;
    // Without a size there is no limit to write within, so nothing is replaced.
    if (!size)
        return;

    char* const text = program->textStart;
    const int start = program->bounds[2 * group] - text;
    const int oldEnd = program->bounds[2 * group + 1] - text;
    const int used = program->TextLength(size);
    int length = std::strlen(replacement);
    int tail = used - oldEnd;
    const bool resized = start + length != oldEnd;

    if (start + length > oldEnd) {
        // What does not fit is taken from the end: first from the tail, then from the replacement.
        const int room = (program->padded ? size : size - 1) - start;
        if (static_cast<unsigned>(used) > size || room <= 0)
            return;
        length = std::min(length, room);
        // In a CSTRING buffer of 10 with "abcdefgh", replacing "cd" by "12345" leaves room for 7
        // behind "ab": 5 go to the replacement and 2 to the tail, which gives "ab12345ef" and a
        // terminator.
        tail = std::min(tail, room - length);
    }

    const int newUsed = start + length + tail;
    // The tail moves first; a longer replacement would otherwise overwrite its beginning.
    std::memmove(text + start + length, text + oldEnd, tail);
    std::memmove(text + start, replacement, length);
    // A padded text has the space it gave up cleared, a CSTRING gets a new terminator. With the
    // length unchanged the old end still holds, and a text that fills its buffer has no room for a
    // terminator.
    if (program->padded)
        Mor$clearstr(text + newUsed, std::max(used - newUsed, 0));
    else if (resized)
        text[newUsed] = '\0';
    program->ShiftBounds(text + oldEnd, start + length - oldEnd, text + newUsed);
}

MvwRegExpr::MvwRegExpr() = default;

MvwRegExpr::~MvwRegExpr() = default;

int MvwRegExpr::Init(int ignoreCase)
{
    return compile(PopText().c_str(), ignoreCase);
}

void MvwRegExpr::Kill()
{
    delete std::exchange(program, nullptr);
}

long MvwRegExpr::Find(int length, char* text, long start, long count)
{
    // Length 0 and a null text have meanings of their own in `find`, so they are turned away here.
    return length > 0 && text ? PositionOf(find(text, OffsetOf(start), count, length), program) : 0;
}

long MvwRegExpr::FindC(int size, char* text, long start, long count)
{
    if (!program || !text)
        return 0;
    const char* const match = find(text, OffsetOf(start), count, 0);
    // Set after the search, because `find` resets it to 0. Replace depends on it.
    program->bufferSize = std::max(size, 0);
    return PositionOf(match, program);
}

long MvwRegExpr::FindNext()
{
    return PositionOf(find(nullptr, 0, 0, 0), program);
}

void MvwRegExpr::FindStr(unsigned group)
{
    PushText(GroupText(program, group));
}

unsigned MvwRegExpr::FindLen(unsigned group)
{
    return GroupText(program, group).size();
}

void MvwRegExpr::Replace(unsigned group)
{
    // Size 0 selects the buffer size remembered from the last search.
    replace(PopText().c_str(), group, 0);
}

// Replaces #0 to #9 by the group texts and ## by a single #; any other # stays. With groups "ab"
// and "12", the model "#2-#1##" gives "12-ab#".
void MvwRegExpr::Substitute()
{
    const std::string model = PopText();
    std::string result;
    for (size_t index = 0; index < model.size(); ++index) {
        // For a # at the very end this reads the terminator of the string, which is no digit.
        const char marked = model[index] == '#' ? model[index + 1] : '\0';
        if (IsDecimalDigit(marked))
            result += GroupText(program, marked - '0');
        else
            result += model[index];
        if (IsDecimalDigit(marked) || marked == '#')
            ++index;
    }
    PushText(result);
}
