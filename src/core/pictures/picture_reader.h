// What the parsers of the several kinds of picture share.
#pragma once

#include <morvane/pictures.h>

#include <string_view>

inline constexpr std::string_view FillOptions = "0_*";
inline constexpr std::string_view SeparatorOptions = ".-_`";

// The character that an option in a picture stands for.
constexpr char PicFillChar(char option)
{
    switch (option) {
    case '_': return ' ';
    case '`': return ',';
    case 'v': return '0';
    default: return option;
    }
}

// The lists are so short that calling the C library's search would cost more than the whole loop. Each list is a
// constant, so once the loop is unrolled the tests need no loop of their own, and they are combined without jumps.
[[gnu::always_inline]] constexpr bool IsOneOf(char character, std::string_view options)
{
    bool found = false;
#pragma GCC unroll 8
    for (const char option : options)
        found |= option == character;
    return found;
}

// The text of a picture after its letter, consumed from the front.
class PictureReader {
public:
    explicit PictureReader(std::string_view text) : rest(text) {}

    // The character that many places ahead; 0 beyond the end.
    char Peek(size_t ahead = 0) const { return ahead < rest.size() ? rest[ahead] : '\0'; }

    // The next character; 0 at the end.
    char Take()
    {
        const char character = Peek();
        rest.remove_prefix(!rest.empty());
        return character;
    }

    // The next character if it is one of these, else 0.
    char TakeOneOf(std::string_view options) { return IsOneOf(Peek(), options) ? Take() : '\0'; }

    void SkipBlanks()
    {
        while (Peek() == ' ')
            Take();
    }

    // The number in the digits at hand, or 0. A long one stops growing well above every limit that pictures have.
    unsigned PicReadNumber();

    // Whether anything but white space is left.
    bool PicHasMore() const;

    std::string_view rest;
};

// Each of these fills in the cells of a cleared descriptor and answers whether the picture is valid.
bool ParseNumericPicture(PicBaseDesc& picture, PictureReader reader);
bool ParseScientificPicture(PicBaseDesc& picture, PictureReader reader);
bool ParseDatePicture(PicBaseDesc& picture, PictureReader reader);
bool ParseTimePicture(PicBaseDesc& picture, PictureReader reader);
