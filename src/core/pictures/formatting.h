// What the formatters of numbers, dates and times share.
#pragma once

#include <morvane/pictures.h>

#include <string_view>

// Writes from left to right into a blank field, and drops what does not fit.
class FieldWriter {
public:
    FieldWriter(char* field, unsigned size) : next(field), end(field + size) {}

    void Put(char character)
    {
        previous = character;
        if (next != end)
            *next++ = character;
    }

    char Previous() const { return previous; }

private:
    char* next;
    char* end;
    char previous = '\0';
};

// A number as digits, of which `point` stand before the decimal point. With a point below 0, that many zeros come
// between the decimal point and the first digit.
struct DigitString {
    // The digit at any index: '0' before the first and after the last.
    char operator[](int index) const { return static_cast<size_t>(index) < digits.size() ? digits[index] : '0'; }

    std::string_view digits;
    int point;
    bool negative;
};

void FormatNumber(const PicDesc& picture, FieldWriter out, DigitString number);

// The width of an @N picture that gives nothing else, as in @N11, or 0 for any other picture.
int PlainNumberWidth(const char* picture);
// FORMAT of a LONG through such a picture, as FormatNumber would lay it out, but without parsing the picture into
// cells.
void FormatPlainLong(char* out, unsigned size, int width, long value);
void FormatDate(const PicDesc& picture, FieldWriter out, long date);
void FormatTime(const PicDesc& picture, FieldWriter out, long time);
