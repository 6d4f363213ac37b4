// Pictures, the language's display formats: parsing them, FORMAT and DEFORMAT. Nothing here sets ERRORCODE.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

#include <cstddef>
#include <cstdint>
#include <span>

class Ufo;
struct DecEntry;

enum class PicKind : uint8_t { Numeric, Scientific, Date, Time, Pattern, String, KeyIn };

// The kind of value that a picture formats.
enum class PicValueType : uint8_t { Text, Long, Real, Decimal };

enum class PicCellKind : uint8_t {
    Literal = 0,
    Grouping = 1,
    DecimalPoint = 2,
    Digit = 3,
    SuppressedDigit = 4, // blank for a leading zero
    Sign = 5,
    Currency = 6,
    Month = 7,
    Day = 8,
    Year = 9,
    MonthName = 10,
    Hour = 11,
    Minute = 12,
    Second = 13,
    KeyLetter = 14, // @
    KeyUpper = 15,  // ^
    KeyLower = 16,  // _
    KeyAny = 17,    // ?
    Separator = 19,
    AmPm = 20,
    ExponentSign = 21,
    ImpliedPoint = 22, // the units digit of a number whose point is not shown
    KeyStop = 23,      // |
};

// One display position. The character of a digit cell is what it shows when no digit is due.
struct PicCell {
    char character;
    PicCellKind kind;

    bool operator==(const PicCell&) const = default;
};

inline constexpr unsigned MaxPictureCells = 255;

// Room for the result of DEFORMAT and its terminator.
inline constexpr unsigned DeformatBufferSize = 256;

#pragma pack(push, 1)
// A parsed picture: a plain value, without meaning until Init or Clear has run.
struct MOR_CLASS PicBaseDesc {
    uint8_t cellCount; // the display width; 0 for an invalid picture
    uint8_t blankWhenZero;
    PicKind kind;
    PicValueType valueType;
    PicCell cells[MaxPictureCells]; // not filled for a string picture
    const char* text;               // the caller's, not copied
    int8_t centuryWindow;           // of a date picture
    uint8_t number;                 // of a date or time picture: 6 for @D6

    // An invalid picture leaves the descriptor cleared. A null text is a string picture of the greatest width.
    void Init(const char* picture);
    void Clear();

    std::span<const PicCell> Cells() const { return {cells, cellCount}; }
};

// A summary of a picture's cells.
struct PicCounts {
    int integerDigits;
    int fractionDigits;
    int pointIndex;
    int pointCharacter; // 0 when there is no decimal point
    int dateCells;      // month, day and month name
    int yearCells;
    int time; // 1 with hours, minutes or seconds, and 1 more with AM/PM
    int groupingCells;
    int lastSignificant; // the last cell that is not fixed text
    int firstValueCell;
    int lastValueCell;
    int valueCells;
    uint8_t hasExponent;
    uint8_t exponentIndex;
    uint8_t hasSuppressedDigits;
};
#pragma pack(pop)
static_assert(sizeof(PicBaseDesc) == 520 && offsetof(PicBaseDesc, cells) == 4 && offsetof(PicBaseDesc, text) == 514);
static_assert(sizeof(PicCounts) == 51);

// A parsed picture with the operations that apply it.
struct MOR_CLASS PicDesc : PicBaseDesc {
    PicDesc() = default;
    explicit PicDesc(const char* picture) { Init(picture); }

    // FORMAT into `size` characters, blank-padded and not terminated. A number that is too long shows as '#'s.
    void StoreLong(char* out, unsigned size, long value) const;
    void StoreReal(char* out, unsigned size, double value) const;
    void StoreDec(char* out, unsigned size) const; // pops the decimal stack
    void StoreEntry(char* out, unsigned size, DecEntry& entry) const;

    // FORMAT of the unsigned, NUL-terminated digits, of which `point` stand before the decimal point.
    void FormatPict(char* out, unsigned size, int point, bool negative, const char* digits) const;

    // DEFORMAT into a buffer of DeformatBufferSize, which is answered. No input gives "0" for a date or time and an
    // impossible one gives "-1".
    char* DeformatPict(char* out, const char* source, unsigned length) const;

    // Pushes the DEFORMAT of a NUL-terminated text onto the value stack.
    void PushDeformatted(const char* source) const;

    void Count(PicCounts& counts) const;

    // A new ANY view of the pictured field at the address.
    Ufo* GiveUfo(void* address, char copy) const;
};
static_assert(sizeof(PicDesc) == sizeof(PicBaseDesc));

// Parses a picture. Answers 0 when it is invalid, 2 for a string picture, and else 2 + 2 * its width.
MOR_API unsigned Mor$storepict(const char* picture, PicBaseDesc* parsed);

// The display width; 0 for an invalid picture.
MOR_API unsigned Mor$getpicturewidth(const char* picture);

// Answers 1 or 0.
MOR_API int Mor$pictureisvalid(const char* picture);

// Stores the first four bytes of the parsed picture: width, blank flag, kind and value type.
MOR_API void Mor$checkpict(unsigned* header, const char* picture);

// Format a number into a field, blank-padded.
MOR_API void Mor$pictstorereal(char* field, unsigned size, const char* picture, double value);
MOR_API void Mor$pictstorelong(char* field, unsigned size, const char* picture, long value);

// The number that a formatted text denotes, or 0. Without a picture, characters foreign to a number are ignored.
// An integer outside the range of a LONG gives the smallest LONG.
MOR_API double Mor$pictloadreal(const char* source, unsigned length, const char* picture);
MOR_API long Mor$pictloadlong(const char* source, unsigned length, const char* picture);

// FORMAT and DEFORMAT of a text into a new heap text, which is empty when the picture is invalid.
MOR_API void PictFormatText(HeapText* out, const char* source, unsigned length, const char* picture);
MOR_API void PictDeformatText(HeapText* out, const char* source, unsigned length, const char* picture);

// The month (1 to 12), or 1 for AM and 2 for PM, whose name begins with the text, without regard to case. The
// program's own names are tried before the English ones. An empty text answers 0.
inline constexpr int NoNameMatches = -1;
inline constexpr int SeveralNamesMatch = -2;
MOR_API int MonthMatch(const char* text, unsigned length);
MOR_API int AmPmMatch(const char* text, unsigned length);
