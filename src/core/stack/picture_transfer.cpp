// Values that enter, leave or change on the value stack through a picture.
#include "core/decimal/dec_stack.h"
#include "core/stack/stack_text.h"

#include <morvane/decimal.h>
#include <morvane/pictures.h>
#include <morvane/strings.h>

namespace {

constexpr unsigned PictureTextSize = 256;

bool IsPicture(const char* picture)
{
    return picture && *picture;
}

// Pushes blanks as wide as the picture. Null when there is nothing to format into.
StrStackEntry* PushField(const PicDesc& picture)
{
    StrStackEntry* const entry = PushEntry();
    if (entry)
        StrStack::PadTo(*entry, picture.cellCount);
    return entry && entry->length ? entry : nullptr;
}

// Replaces the entry by what `convert` makes of its text.
template <auto convert>
void Convert(StrStackEntry& entry, const char* picture)
{
    const std::string_view text = StrStack::ToText(entry);
    HeapText result{};
    convert(&result, text.empty() ? nullptr : text.data(), text.size(), picture);
    StrStack::ReleaseEntry(entry);
    StrStack::AdoptText(entry, result);
}

template <auto builtIn>
void WithPictureBelowTop()
{
    StrStack* const stack = ThreadStringStack();
    if (!stack || !stack->Peek(1))
        return;
    stack->Rotate(1);
    StrStack::ClipText(*stack->Peek());
    char picture[PictureTextSize] = "";
    Mor$PopCString(picture, sizeof picture);
    builtIn(picture);
}

} // namespace

void StrStack::Format(StrStackEntry& entry, const char* picture)
{
    Convert<PictFormatText>(entry, picture);
}

void StrStack::Deformat(StrStackEntry& entry, const char* picture)
{
    if (!ToText(entry).empty())
        Convert<PictDeformatText>(entry, IsPicture(picture) ? picture : nullptr);
}

MOR_API void Mor$PushPictLong(int value, const char* picture)
{
    if (!IsPicture(picture))
        return Mor$PushLong(value);
    const PicDesc parsed{picture};
    if (StrStackEntry* const field = PushField(parsed))
        parsed.StoreLong(field->text, field->length, value);
}

MOR_API void Mor$PushPictReal(const char* picture, double value)
{
    if (!IsPicture(picture))
        return Mor$PushReal(value);
    const PicDesc parsed{picture};
    if (StrStackEntry* const field = PushField(parsed))
        parsed.StoreReal(field->text, field->length, value);
}

MOR_API void Mor$PushPictDec(const char* picture)
{
    if (!IsPicture(picture))
        return Mor$DStack2Stack();
    const PicDesc parsed{picture};
    if (StrStackEntry* const field = PushField(parsed))
        parsed.StoreDec(field->text, field->length);
    else
        PopDecEntry();
}

MOR_API int Mor$PopPictLong(const char* picture)
{
    if (!IsPicture(picture))
        return Mor$PopLong();
    PoppedValue value;
    const std::string_view text = value.text();
    return value ? Mor$pictloadlong(text.data(), text.size(), picture) : 0;
}

MOR_API double Mor$PopPictReal(const char* picture)
{
    if (!IsPicture(picture))
        return Mor$PopReal();
    PoppedValue value;
    const std::string_view text = value.text();
    return value ? Mor$pictloadreal(text.data(), text.size(), picture) : 0;
}

MOR_API void Mor$StackFORMAT(const char* picture)
{
    if (StrStackEntry* const top = TopEntry())
        StrStack::Format(*top, picture);
}

MOR_API void Mor$StackFORMAT2()
{
    WithPictureBelowTop<Mor$StackFORMAT>();
}

MOR_API void Mor$StackDEFORMAT(const char* picture)
{
    if (StrStackEntry* const top = TopEntry())
        StrStack::Deformat(*top, picture);
}

MOR_API void Mor$StackDEFORMAT2()
{
    WithPictureBelowTop<Mor$StackDEFORMAT>();
}

MOR_API void Mor$DPushStringStackP(const char* picture)
{
    if (PoppedValue value; value) {
        StrStack::Deformat(value.entry(), picture);
        StrStack::PushDecimal(value.entry());
    }
}
