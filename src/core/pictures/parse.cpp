// Parsing a picture: the part common to all kinds, and strings, patterns and key-in templates.
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"

#include <cstddef>
#include <cstring>

namespace {

using enum PicCellKind;

// Only the width is kept here; Init zeroes the cells it counts. Parse has trimmed trailing white
// space, except before a closing B: in "@S10 B" the reader still holds the blank, which PicHasMore
// lets pass.
bool ParseStringPicture(PicBaseDesc& picture, PictureReader reader)
{
    const unsigned width = reader.PicReadNumber();
    picture.cellCount = width;
    return width <= MaxPictureCells && !reader.PicHasMore();
}

PicCell PatternCell(char character)
{
    switch (character) {
    case '#': return {'0', Digit};
    case '<': return {' ', SuppressedDigit};
    default: return {character, Literal};
    }
}

PicCell KeyInCell(char character)
{
    switch (character) {
    case '@': return {' ', KeyLetter};
    case '^': return {' ', KeyUpper};
    case '_': return {' ', KeyLower};
    case '?': return {' ', KeyAny};
    case '|': return {' ', KeyStop};
    // So # and < give the same cells here as in a pattern, and what is left is literal.
    default: return PatternCell(character);
    }
}

// In these two kinds the last character is the closing letter.
bool ParsePatternPicture(PicBaseDesc& picture, PictureReader reader)
{
    // The last character stays in the reader and gets no cell; Parse has already compared it with
    // the opening letter.
    while (reader.rest.size() > 1)
        picture.cells[picture.cellCount++] = PatternCell(reader.Take());
    return true;
}

bool ParseKeyInPicture(PicBaseDesc& picture, PictureReader reader)
{
    while (reader.rest.size() > 1) {
        const char character = reader.Take();
        // A backslash and the character after it share one cell: in "@K\##K" the first # is
        // literal text and the second a digit.
        picture.cells[picture.cellCount++] = character == '\\' ? PicCell{reader.Take(), Literal} : KeyInCell(character);
    }
    return true;
}

struct PictureSyntax {
    std::string_view letters;
    PicKind kind;
    PicValueType valueType;
    // Whether the picture must close with the letter it opened with, in the same case: P##P but
    // not P##p.
    bool repeatsLetter;
    bool (*parse)(PicBaseDesc&, PictureReader);
};

constexpr PictureSyntax Syntaxes[] = {
    {"Nn", PicKind::Numeric, PicValueType::Decimal, false, ParseNumericPicture},
    {"Ss", PicKind::String, PicValueType::Text, false, ParseStringPicture},
    {"Dd", PicKind::Date, PicValueType::Long, false, ParseDatePicture},
    {"Tt", PicKind::Time, PicValueType::Long, false, ParseTimePicture},
    {"Ee", PicKind::Scientific, PicValueType::Real, false, ParseScientificPicture},
    {"Pp", PicKind::Pattern, PicValueType::Decimal, true, ParsePatternPicture},
    {"Kk", PicKind::KeyIn, PicValueType::Text, true, ParseKeyInPicture},
};

bool Parse(PicBaseDesc& picture, std::string_view text)
{
    if (text.starts_with('@'))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    // A pattern or key-in picture gets at most one cell per character, so this limit also bounds
    // the cells of those two.
    if (text.size() > MaxPictureCells)
        return false;
    // Taken off before the closing letter is compared, so that "@P##PB" still ends in P.
    if (text.ends_with('B') || text.ends_with('b')) {
        text.remove_suffix(1);
        picture.blankWhenZero = 1;
    }
    if (text.size() < 2)
        return false;
    for (const PictureSyntax& syntax : Syntaxes) {
        if (!IsOneOf(text.front(), syntax.letters))
            continue;
        picture.kind = syntax.kind;
        picture.valueType = syntax.valueType;
        // A picture that parses but lays out nothing is refused too, such as "@S0", "@PP" or a
        // date number that names no format.
        return (!syntax.repeatsLetter || text.back() == text.front()) &&
               syntax.parse(picture, PictureReader(text.substr(1))) && picture.cellCount != 0;
    }
    return false;
}

} // namespace

unsigned PictureReader::PicReadNumber()
{
    unsigned number = 0;
    // Capping after each digit keeps the product from overflowing: 65535 * 10 + 9 still fits in an
    // unsigned.
    while (IsDecimalDigit(Peek()))
        number = std::min<unsigned>(number * 10 + (Take() - '0'), UINT16_MAX);
    return number;
}

bool PictureReader::PicHasMore() const
{
    return !std::ranges::all_of(rest, IsWhiteSpace);
}

void PicBaseDesc::Clear()
{
    std::memset(this, 0, sizeof *this);
}

void PicBaseDesc::Init(const char* picture)
{
    // A picture is parsed for every FORMAT, and only the cells in use have meaning, so the others are left alone.
    std::memset(this, 0, offsetof(PicBaseDesc, cells));
    text = nullptr;
    centuryWindow = 0;
    number = 0;
    if (!picture) {
        cellCount = MaxPictureCells;
        kind = PicKind::String;
    } else if (Parse(*this, picture)) {
        text = picture;
    } else {
        // Parse may have set the kind, blankWhenZero or a width above the limit before it refused,
        // so everything is zeroed again. A cellCount of 0 is what marks a picture as invalid.
        return Clear();
    }
    // A string picture lays out no cells of its own; those it counts read as empty literals.
    if (kind == PicKind::String)
        std::memset(cells, 0, cellCount * sizeof *cells);
}

MOR_API unsigned Mor$storepict(const char* picture, PicBaseDesc* parsed)
{
    constexpr unsigned HeaderSize = 2;
    parsed->Init(picture);
    if (parsed->cellCount == 0)
        return 0;
    // The cells of a string picture are all zero, so its header alone is counted.
    return HeaderSize + (parsed->kind == PicKind::String ? 0 : parsed->Cells().size_bytes());
}

MOR_API unsigned Mor$getpicturewidth(const char* picture)
{
    return PicDesc(picture).cellCount;
}

MOR_API int Mor$pictureisvalid(const char* picture)
{
    return Mor$getpicturewidth(picture) != 0;
}

MOR_API void Mor$checkpict(unsigned* header, const char* picture)
{
    const PicDesc parsed(picture);
    // The caller gets only as many leading bytes of the descriptor as an unsigned holds; for an
    // invalid picture they are all zero.
    std::memcpy(header, &parsed, sizeof *header);
}
