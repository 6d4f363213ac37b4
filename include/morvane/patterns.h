// Matching texts against wildcards, regular expressions and the sound of words.
//
// Regular expressions know ^ $ . * + ? | and sets in [], negated by ^ or ~. Groups stand in braces and are numbered by
// how deeply they are nested, from 1 to 9; group 0 is the whole match. A backslash makes the next character ordinary.
#pragma once

#include <morvane/api.h>

// The kinds of MATCH, to which NoCase may be added.
namespace MatchMode {
inline constexpr unsigned char Simple = 0;
inline constexpr unsigned char Wild = 1;
inline constexpr unsigned char Regular = 2;
inline constexpr unsigned char Soundex = 3;
inline constexpr unsigned char KindMask = 0x0F;
inline constexpr unsigned char NoCase = 0x10;
} // namespace MatchMode

// These pop the text (the top) and the pattern, without their trailing blanks. MATCH answers 1 or 0; REGULAR answers
// the position of the first match in the first 65535 characters, or 0 when there is none or the pattern is invalid.
MOR_API long Mor$MATCH(unsigned char mode);
MOR_API long Mor$REGULAR(unsigned char ignoreCase);

// 1 when the whole text matches a pattern in which * stands for any run of characters and ? for any one.
MOR_API int WildMatch(const char* text, int textLength, const char* pattern, int patternLength, int ignoreCase);

struct RegProgram;

// A compiled regular expression and its last search. The searched text must stay in place while that is used.
class MOR_CLASS RegExpr {
public:
    RegExpr();
    RegExpr(const char* pattern, int ignoreCase);
    RegExpr(const RegExpr&) = delete;
    RegExpr& operator=(const RegExpr&) = delete;
    ~RegExpr();

    // 0 for an invalid pattern, after which nothing is found.
    int compile(const char* pattern, int ignoreCase);

    // The first match from the offset `start` on, or null. With a length the text is a blank-padded field, in which $
    // also matches before the padding; without, it ends at its terminator or after `count` characters. A null text
    // continues behind the previous match.
    const char* find(const char* text, unsigned start, unsigned count, unsigned length);

    // Replaces a group of the last match in the searched buffer, whose `size` (0: as remembered) is never exceeded.
    void replace(const char* replacement, unsigned group, unsigned size);

protected:
    RegProgram* program = nullptr;
};

// Regular expressions for compiled programs: texts travel on the value stack and positions count from 1.
class MOR_CLASS MvwRegExpr : public RegExpr {
public:
    MvwRegExpr();
    ~MvwRegExpr();

    // Pops the pattern; 0 when it is invalid.
    int Init(int ignoreCase);
    void Kill();

    // These answer the position of the match or 0. Find searches a STRING to its end, FindC at most `count`
    // characters of a CSTRING of `size` bytes.
    long Find(int length, char* text, long start, long count);
    long FindC(int size, char* text, long start, long count);
    long FindNext();

    // Pushes the text of a group as it was found; empty when it did not match.
    void FindStr(unsigned group);
    unsigned FindLen(unsigned group);

    // Pops a text and puts it in the place of the group in the searched buffer.
    void Replace(unsigned group);
    // Pops a template and pushes it with each #0 to #9 replaced by that group, and ## by #.
    void Substitute();
};

static_assert(sizeof(MvwRegExpr) == sizeof(void*));
