#include <morvane/ufo_pictures.h>

#include "core/any/serialised.h"
#include "core/any/value_rules.h"

#include <morvane/collation.h>
#include <morvane/decimal.h>
#include <morvane/arithmetic.h>
#include <morvane/pictures.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// By PicValueType.
constexpr uint8_t kValueTypes[] = {TypeCode::String, TypeCode::Long, TypeCode::Real, TypeCode::Decimal};

void RequireValueType(const PicHolder& picture, uint8_t type)
{
    if (picture.valueType != type)
        Ufo::TypingError(UfoWrongPictureClass);
}

bool IsNumber(const Ufo& value)
{
    return value.Type() <= TypeCode::Bfloat8;
}

} // namespace

Ufo* PicDesc::GiveUfo(void* address, char copy) const
{
    switch (valueType) {
    case PicValueType::Text: return new PictureUfoS(address, *this, copy);
    case PicValueType::Long: return new PictureUfoL(address, *this, copy);
    case PicValueType::Real: return new PictureUfoR(address, *this, copy);
    case PicValueType::Decimal: return new PictureUfoD(address, *this, copy);
    }
    return nullptr;
}

PicHolder::PicHolder(const PicBaseDesc& parsed)
    : width{parsed.cellCount}, valueType{kValueTypes[static_cast<size_t>(parsed.valueType)]}
{
    SetText(parsed.text ? parsed.text : "");
}

PicHolder::PicHolder(const PicHolder& other) : width{other.width}, valueType{other.valueType}
{
    SetText(other.Text());
}

void PicHolder::SetText(std::string_view picture)
{
    text = std::make_unique<char[]>(picture.size() + 1);
    picture.copy(text.get(), picture.size());
}

template <class Base>
PicturedUfo<Base>::PicturedUfo(void* address, const PicHolder& picture, char copy)
    : Base{address, picture.width, copy}, picture_{picture}
{
}

template <class Base>
void PicturedUfo<Base>::Free()
{
    VarUfo::Free();
    picture_.ReleaseText();
}

template <class Base>
int PicturedUfo<Base>::Type() const
{
    return picture_.valueType;
}

template <class Base>
int PicturedUfo<Base>::BaseType() const
{
    return TypeCode::Picture;
}

template <class Base>
unsigned PicturedUfo<Base>::Size() const
{
    return picture_.width;
}

template <class Base>
void PicturedUfo<Base>::ToMem(vmem& stream) const
{
    PutClippedText(stream, *this, picture_.width);
    const uint8_t length = std::min<size_t>(std::strlen(picture_.Text()), UINT8_MAX);
    stream.put_char(length);
    stream.put_chars(picture_.Text(), length);
}

template <class Base>
void PicturedUfo<Base>::FromMem(vmem& stream)
{
    this->CheckSerialisedType(stream);
    const unsigned width = stream.get_unsigned();
    const std::string valueText = GetBlock(stream);
    picture_.SetText(GetBytes(stream, static_cast<uint8_t>(stream.get_char())));
    this->TakePrivateStorage(width);
    picture_.width = width;
    // What was written is the deformatted value, so it goes back through the picture.
    AssignText(*this, valueText);
}

template <class Base>
void PicturedUfo<Base>::OldFromMem(vmem& stream)
{
    uint16_t unusedHeader = 0;
    stream.get_chars(&unusedHeader, sizeof unusedHeader);
    stream.get_chars(this->Address(), picture_.width);
}

template <class Base>
void PicturedUfo<Base>::Pop()
{
    Mor$StackFORMAT(picture_.Text());
    Mor$PopString(this->Address(), picture_.width);
}

template <class Base>
void PicturedUfo<Base>::Push() const
{
    Mor$PushString(this->Address(), picture_.width);
    Mor$StackDEFORMAT(picture_.Text());
}

template <class Base>
void PicturedUfo<Base>::Clear(char mode)
{
    Mor$storestr(this->Address(), picture_.width, nullptr, mode);
}

template class PicturedUfo<LongUfo>;
template class PicturedUfo<RealUfo>;
template class PicturedUfo<DecimalUfo>;

PictureUfoL::PictureUfoL(void* address, const PicHolder& picture, char copy) : PicturedUfo{address, picture, copy}
{
    RequireValueType(picture, TypeCode::Long);
}

VarUfo* PictureUfoL::AClone(char own) const
{
    return new PictureUfoL(Address(), Picture(), own);
}

void PictureUfoL::DPop()
{
    Mor$DPopPict(Address(), Size(), Picture().Text());
}

long PictureUfoL::Long() const
{
    Push();
    return Mor$lroundd(Mor$PopReal());
}

void PictureUfoL::Assign(long value)
{
    Mor$PushLong(value);
    Pop();
}

int PictureUfoL::CompareFast(const Ufo& other) const
{
    return ThreeWay(Long(), other.Long());
}

PictureUfoD::PictureUfoD(void* address, const PicHolder& picture, char copy) : PicturedUfo{address, picture, copy}
{
    RequireValueType(picture, TypeCode::Decimal);
}

VarUfo* PictureUfoD::AClone(char own) const
{
    return new PictureUfoD(Address(), Picture(), own);
}

void PictureUfoD::DPop()
{
    Mor$DPopPict(Address(), Size(), Picture().Text());
}

void PictureUfoD::DPush() const
{
    Push();
    Mor$Stack2DStack();
}

PictureUfoR::PictureUfoR(void* address, const PicHolder& picture, char copy) : PicturedUfo{address, picture, copy} {}

VarUfo* PictureUfoR::AClone(char own) const
{
    return new PictureUfoR(Address(), Picture(), own);
}

double PictureUfoR::Real() const
{
    Push();
    return Mor$PopReal();
}

void PictureUfoR::Assign(double value)
{
    Mor$PushReal(value);
    Pop();
}

PictureUfoS::PictureUfoS(void* address, const PicHolder& picture, char copy) : PictureUfoR{address, picture, copy} {}

VarUfo* PictureUfoS::AClone(char own) const
{
    return new PictureUfoS(Address(), Picture(), own);
}

void PictureUfoS::Pop()
{
    Mor$PopString(Address(), Size());
}

void PictureUfoS::Push() const
{
    Mor$PushString(Address(), Size());
}

void PictureUfoS::Assign(const Ufo& source)
{
    if (IsNumber(source))
        return Assign(source.Real());
    source.Push();
    Pop();
}

int PictureUfoS::Distincts(const Ufo& other) const
{
    const bool heldNumber = other.BaseType() == TypeCode::Variant && other.ComparisonType() != TypeCode::String;
    return IsNumber(other) || heldNumber ? Distincts(other.Real()) : CompareAsText(other);
}

int PictureUfoS::Null() const
{
    return IsBlankText();
}

int PictureUfoS::CompareFast(const Ufo& other) const
{
    const char* twin = StorageOfTwin(*this, other);
    return twin ? Mor$comparestr(Address(), Size(), twin, Size()) : Distincts(other);
}
