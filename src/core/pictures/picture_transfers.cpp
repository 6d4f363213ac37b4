// Moving numbers, decimals and texts through a picture that is given as text.
#include "core/decimal/dec_stack.h"
#include "core/numbers/number_text.h"
#include "core/pictures/formatting.h"

#include <morvane/decimal.h>
#include <morvane/pictures.h>
#include <morvane/strings.h>

#include <cstdlib>
#include <cstring>

namespace {

// How much of a text is read as a number, by the picture's value type.
constexpr size_t LongestDecimalText = 99;
constexpr size_t LongestLongText = 40;
constexpr size_t LongestRealText = 80;

// A null picture parses as the widest string picture, which keeps the characters of a number.
class Deformatted {
public:
    Deformatted(const char* source, unsigned length, const char* picture)
    {
        PicDesc(picture).DeformatPict(text, source, length);
    }

    char text[DeformatBufferSize];
};

double RealOf(std::string_view text)
{
    // Padding must not use up the characters that are read, but one zero stays in case no other digit follows.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    while (text.starts_with('0') && text.size() > 1 && IsDecimalDigit(text[1]))
        text.remove_prefix(1);
    return ReadReal(text.substr(0, LongestRealText));
}

// Stores the text in the picture's field as the kind of value that the picture shows.
void StorePictured(const PicDesc& picture, char* field, const char* source, unsigned length)
{
    const std::string_view text = source ? std::string_view(source, length) : "";
    const unsigned width = picture.cellCount;
    switch (picture.valueType) {
    case PicValueType::Text: return Mor$storestr(field, width, source, length);
    case PicValueType::Long:
        return picture.StoreLong(field, width, TruncateToLong(ReadReal(text.substr(0, LongestLongText))));
    case PicValueType::Real: return picture.StoreReal(field, width, RealOf(text));
    case PicValueType::Decimal:
        char terminated[LongestDecimalText + 1];
        terminated[text.copy(terminated, LongestDecimalText)] = '\0';
        DecEntry number;
        number.FromText(terminated);
        return picture.StoreEntry(field, width, number);
    }
}

} // namespace

void DecEntry::FromPictured(const char* text, unsigned length, const char* picture)
{
    if (!text || length == 0)
        return Init();
    FromText(Deformatted(text, length, picture && *picture ? picture : nullptr).text);
}

void DecEntry::ToPicture(char* buffer, unsigned size, const char* picture)
{
    if (picture && *picture)
        PicDesc(picture).StoreEntry(buffer, size, *this);
    else
        ToText(buffer, size);
}

MOR_API void Mor$DPushStringP(const char* text, unsigned length)
{
    if (DecEntry* const entry = PushDecEntry())
        entry->FromPictured(text, length, nullptr);
}

MOR_API void Mor$DPopPict(char* out, unsigned size, const char* picture)
{
    if (!out || size == 0)
        return;
    if (DecEntry* const entry = PopDecEntry())
        entry->ToPicture(out, size, picture);
    else
        *out = '\0';
}

MOR_API void Mor$pictstorereal(char* field, unsigned size, const char* picture, double value)
{
    PicDesc(picture).StoreReal(field, size, value);
}

MOR_API void Mor$pictstorelong(char* field, unsigned size, const char* picture, long value)
{
    // The commonest picture of a count goes the short way.
    if (const int width = PlainNumberWidth(picture))
        return FormatPlainLong(field, size, width, value);
    PicDesc(picture).StoreLong(field, size, value);
}

MOR_API double Mor$pictloadreal(const char* source, unsigned length, const char* picture)
{
    return ReadReal(Deformatted(source, length, picture).text);
}

MOR_API long Mor$pictloadlong(const char* source, unsigned length, const char* picture)
{
    return ReadLong(Deformatted(source, length, picture).text);
}

MOR_API void PictFormatText(HeapText* out, const char* source, unsigned length, const char* picture)
{
    const PicDesc parsed(picture);
    char field[MaxPictureCells];
    StorePictured(parsed, field, source, length);
    Mor$loadstr(out, field, parsed.cellCount);
}

MOR_API void PictDeformatText(HeapText* out, const char* source, unsigned length, const char* picture)
{
    const Deformatted plain(source, length, picture);
    Mor$loadstr(out, plain.text, std::strlen(plain.text));
}
