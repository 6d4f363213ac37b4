// MATCH and REGULAR.
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"
#include "foundation/threads/thread_local.h"

#include <morvane/patterns.h>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr size_t MaxRegularText = 65535;

// Keeps the last pattern compiled, for loops that match many texts against one.
class RegexCache {
public:
    // Null for an invalid pattern.
    RegExpr* Compiled(std::string_view wanted, bool wantedIgnoreCase)
    {
        // An empty optional differs from any text, so a pattern that failed is compiled again on
        // the next call instead of being taken as current.
        if (pattern != wanted || ignoreCase != wantedIgnoreCase) {
            pattern = wanted;
            ignoreCase = wantedIgnoreCase;
            if (!expression.compile(pattern->c_str(), ignoreCase))
                pattern.reset();
        }
        return pattern ? &expression : nullptr;
    }

private:
    RegExpr expression;
    std::optional<std::string> pattern;
    bool ignoreCase = false;
};

// One per thread, because a search records its results in the cached expression.
ThreadLocal<RegexCache> regexCache;

// Whatever is not a capital A to Z gives 0, the digit that Soundex passes over.
char SoundexDigit(uint8_t upperCase)
{
    //                                   ABCDEFGHIJKLMNOPQRSTUVWXYZ
    constexpr std::string_view digits = "01230120022455012623010202";
    return upperCase >= 'A' && upperCase <= 'Z' ? digits[upperCase - 'A'] : '0';
}

// The first letter and up to three digits, filled up with 0: "Robert" gives R163. Zeros and
// repeats of the latest digit are left out. A text without letters gives !000, so two such texts
// count as alike.
std::array<char, 4> Soundex(std::string_view text)
{
    std::array code{'!', '0', '0', '0'};
    auto next = std::ranges::find_if(text, Mor$isfisalpha);
    if (next == text.end())
        return code;

    code[0] = FoldCase(*next);
    char lastDigit = SoundexDigit(code[0]);
    for (size_t used = 1; used < code.size() && ++next != text.end();) {
        const char digit = SoundexDigit(FoldCase(*next));
        if (digit != '0' && digit != lastDigit)
            code[used++] = lastDigit = digit;
    }
    return code;
}

bool AreEqual(std::string_view text, std::string_view pattern, bool ignoreCase)
{
    // For different lengths the plain comparison is false at once and no copies are made. Below,
    // _striequ gets copies because a view need not end in a terminator.
    if (!ignoreCase || text.size() != pattern.size())
        return text == pattern;
    return _striequ(std::string{text}.c_str(), std::string{pattern}.c_str());
}

} // namespace

// Runs through the text once and goes back only to the latest star. With "*ab" and "abab", the
// star first takes nothing and "ab" fits, but text is left over; the star then grows to one and to
// two characters, and the second "ab" ends the text.
MOR_API int WildMatch(const char* text, int textLength, const char* pattern, int patternLength, int ignoreCase)
{
    const auto accepts = [=](char wanted, char found) {
        return wanted == '?' || wanted == found || (ignoreCase && FoldCase(wanted) == FoldCase(found));
    };

    // After a mismatch it is enough to let the latest star take one character more.
    constexpr int NoStar = -1;
    int behindStar = NoStar;
    int starEnd = 0;
    int inPattern = 0;
    for (int inText = 0; inText < textLength;) {
        // Tested before `accepts`, which would match a star in the pattern with a star in the
        // text.
        if (inPattern < patternLength && pattern[inPattern] == '*') {
            behindStar = ++inPattern;
            starEnd = inText;
        } else if (inPattern < patternLength && accepts(pattern[inPattern], text[inText])) {
            ++inPattern;
            ++inText;
        } else if (behindStar != NoStar) {
            inPattern = behindStar;
            inText = ++starEnd;
        } else {
            return 0;
        }
    }
    // The text is used up, and stars can still match nothing. Any other remainder of the pattern
    // needs more text.
    while (inPattern < patternLength && pattern[inPattern] == '*')
        ++inPattern;
    return inPattern >= patternLength;
}

MOR_API long Mor$REGULAR(unsigned char ignoreCase)
{
    // The subject is taken off the stack before the pattern, and both are taken before the first
    // return, so an invalid pattern leaves nothing behind.
    PoppedValue subject;
    PoppedValue pattern;
    RegExpr* const expression = pattern ? regexCache->Compiled(pattern.clipped(), ignoreCase) : nullptr;
    if (!expression)
        return 0;

    // To `find`, a null text would mean "go on with the previous one".
    const std::string_view text = subject.clipped().empty() ? "" : subject.text();
    // Length 0 makes `find` treat the text as a CSTRING, with the count as its limit. A NUL
    // character inside the text therefore ends the search.
    const char* const match = expression->find(text.data(), 0, std::min(text.size(), MaxRegularText), 0);
    return match ? match - text.data() + 1 : 0;
}

MOR_API long Mor$MATCH(unsigned char mode)
{
    const bool ignoreCase = mode & MatchMode::NoCase;
    const unsigned kind = mode & MatchMode::KindMask;
    // Has to come before the values are popped here, because Mor$REGULAR pops both itself. Its
    // position is reduced to 0 or 1.
    if (kind == MatchMode::Regular)
        return Mor$REGULAR(ignoreCase) != 0;

    PoppedValue subject;
    PoppedValue model;
    // A missing model matches nothing, not even an empty subject.
    if (!model)
        return 0;
    const std::string_view text = subject.clipped();
    const std::string_view pattern = model.clipped();
    switch (kind) {
    case MatchMode::Simple: return AreEqual(text, pattern, ignoreCase);
    case MatchMode::Wild: return WildMatch(text.data(), text.size(), pattern.data(), pattern.size(), ignoreCase);
    case MatchMode::Soundex: return Soundex(text) == Soundex(pattern);
    default: return 0;
    }
}
