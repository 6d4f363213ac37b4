// Comparing texts by their collation weights.
#include "foundation/collation/digraph_reader.h"
#include "foundation/collation/intl_tables.h"

#include <windows.h>

#include <algorithm>

namespace {

std::uint8_t KeepCase(std::uint8_t character)
{
    return character;
}

// An index at or past the end reads as a blank, so a shorter text compares as if it were filled up
// with blanks, and FirstDifference may answer a position beyond either text.
std::uint8_t PaddedAt(std::string_view text, std::size_t index)
{
    return index < text.size() ? text[index] : ' ';
}

// The first position at which two blank-padded texts hold different bytes; the greater length when there is none.
std::size_t FirstDifference(std::string_view left, std::string_view right)
{
    const std::size_t common = std::min(left.size(), right.size());
    // Only the bytes both texts have are compared here; what one has beyond them is measured
    // against blanks below.
    const std::size_t index = std::mismatch(left.data(), left.data() + common, right.data()).first - left.data();
    if (index < common)
        return index;
    // For "AB" and "AB  C" the search starts at 2 and answers 4. For "AB" and "AB  " it finds
    // nothing, and the minimum turns that into the length 4, where PaddedAt reads a blank on both
    // sides.
    const std::string_view longer = left.size() > common ? left : right;
    return std::min(longer.find_first_not_of(' ', common), longer.size());
}

// Both readers advance one character at a time, and the one that ends first goes on yielding
// blanks. The loop therefore runs until both have ended, and trailing blanks never make a
// difference.
int ComparePaddedExpansions(std::string_view left, std::string_view right)
{
    DigraphReader leftReader{left, intlTables.digraphs};
    DigraphReader rightReader{right, intlTables.digraphs};
    while (!leftReader.AtEnd() || !rightReader.AtEnd()) {
        if (const int difference = CollationDiff(leftReader.Next(' '), rightReader.Next(' ')))
            return difference;
    }
    return 0;
}

// The fold is KeepCase or FoldCase, applied to each character before it is weighed. Neither text
// may be null.
template <auto fold>
int CompareTerminated(const char* left, const char* right)
{
    if (!HasDigraphs(intlTables.digraphs)) {
        // Only left is tested for its end. Where right ends first, its zero differs from left's
        // character and stops the loop, which relies on no other character folding to zero.
        for (; *left && fold(*left) == fold(*right); ++left)
            ++right;
        // The first unequal pair decides, even if both weights are the same and the result is 0.
        return CollationDiff(fold(*left), fold(*right));
    }

    DigraphReader leftReader{left, intlTables.digraphs};
    DigraphReader rightReader{right, intlTables.digraphs};
    for (;;) {
        // Next answers 0 after the end, which takes the place of the terminator. Folding comes
        // after the expansion, so the replacements of a digraph are folded too.
        const std::uint8_t leftCharacter = fold(leftReader.Next());
        const std::uint8_t rightCharacter = fold(rightReader.Next());
        if (leftCharacter != rightCharacter || !leftCharacter)
            return CollationDiff(leftCharacter, rightCharacter);
    }
}

// Goes by the count alone, so zero bytes are compared like others. Different bytes of equal weight
// do not end the comparison: with FoldCase and the default tables, 'a' and 'A' both weigh 65 and
// the loop goes on.
template <auto fold>
int CompareBytes(const char* left, const char* right, unsigned length, const CharacterTable& weights)
{
    for (unsigned index = 0; index < length; ++index) {
        if (left[index] == right[index])
            continue;
        if (const int difference = weights[fold(left[index])] - weights[fold(right[index])])
            return difference;
    }
    return 0;
}

// Weights and digraphs are parameters so that the ANSI and the OEM comparisons can share this
// code.
template <auto fold>
int CompareCounted(const char* left, const char* right, unsigned length, const CharacterTable& weights,
                   const DigraphTable& digraphs)
{
    if (!HasDigraphs(digraphs))
        return CompareBytes<fold>(left, right, length, weights);

    DigraphReader leftReader{{left, length}, digraphs};
    DigraphReader rightReader{{right, length}, digraphs};
    while (!leftReader.AtEnd() && !rightReader.AtEnd()) {
        if (const int difference = weights[fold(leftReader.Next())] - weights[fold(rightReader.Next())])
            return difference;
    }
    // With all pairs equal, the longer expansion is the greater. If left is one digraph and right
    // is only its first replacement, left still has a character pending, and 1 - 0 gives 1.
    return rightReader.AtEnd() - leftReader.AtEnd();
}

// Compares up to limit characters without expanding digraphs; a limit of 0 gives 0.
template <auto fold>
int ComparePrefix(const char* left, const char* right, unsigned limit)
{
    for (unsigned index = 0; index < limit; ++index) {
        const int difference = CollationDiff(fold(left[index]), fold(right[index]));
        // A terminator may weigh the same as another character, so a difference of 0 does not
        // prove that both texts go on. Testing both keeps the loop from reading past either end.
        if (difference || !left[index] || !right[index])
            return difference;
    }
    return 0;
}

} // namespace

// Negative when left sorts first. With the default weights 'a' against 'B' gives 97 - 66 = 31, so
// capitals come before small letters.
MOR_API int CollationDiff(unsigned char left, unsigned char right)
{
    return intlTables.weights[left] - intlTables.weights[right];
}

// A null text counts as empty whatever its length says, and trailing blanks do not matter.
MOR_API int Mor$comparestr(const char* leftText, unsigned leftLength, const char* rightText, unsigned rightLength)
{
    const std::string_view left{leftText, leftText ? leftLength : 0};
    const std::string_view right{rightText, rightText ? rightLength : 0};
    const std::size_t index = FirstDifference(left, right);
    const int difference = CollationDiff(PaddedAt(left, index), PaddedAt(right, index));
    // The equal bytes before index expand alike, so only the rest is read again. Index may lie
    // past the end of the shorter text, and substr throws for a start beyond the size, hence the
    // clamping of both starts.
    if (!HasDigraphs(intlTables.digraphs))
        return difference;

    // Texts that expand alike are still told apart, by their first differing bytes.
    const int expanded =
        ComparePaddedExpansions(left.substr(std::min(index, left.size())), right.substr(std::min(index, right.size())));
    return expanded ? expanded : difference;
}

MOR_API int Mor$isfcompare(const char* left, const char* right, unsigned length)
{
    return CompareCounted<KeepCase>(left, right, length, intlTables.weights, intlTables.digraphs);
}

MOR_API int Mor$isficompare(const char* left, const char* right, unsigned length)
{
    return CompareCounted<FoldCase>(left, right, length, intlTables.weights, intlTables.digraphs);
}

// The texts must already be in the OEM character set, because their bytes index the OEM tables
// directly.
MOR_API int Mor$isfoemcompare(const char* left, const char* right, unsigned length)
{
    return CompareCounted<KeepCase>(left, right, length, intlTables.oemWeights, intlTables.oemDigraphs);
}

MOR_API int CollatedCompare(const char* left, const char* right)
{
    return CompareTerminated<KeepCase>(left, right);
}

MOR_API int CollatedCompareNoCase(const char* left, const char* right)
{
    return CompareTerminated<FoldCase>(left, right);
}

MOR_API int CollatedComparePrefix(const char* left, const char* right, unsigned limit)
{
    return ComparePrefix<KeepCase>(left, right, limit);
}

MOR_API int CollatedComparePrefixNoCase(const char* left, const char* right, unsigned limit)
{
    return ComparePrefix<FoldCase>(left, right, limit);
}

// Digraphs are not expanded here, even when the tables hold some.
MOR_API int CollatedCompareBytesNoCase(const void* left, const void* right, unsigned length)
{
    return CompareBytes<FoldCase>(static_cast<const char*>(left), static_cast<const char*>(right), length,
                                  intlTables.weights);
}

// Windows compares here by the user's locale, not by intlTables, so the answer can differ from
// that of CollatedCompareNoCase.
MOR_API int _striequ(const char* left, const char* right)
{
    return lstrcmpiA(left, right) == 0;
}
