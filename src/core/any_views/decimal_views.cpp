/*
 * Lets decimal and unsigned fields be used as Ufos by moving them over the decimal stack.
 * DecimalUfo writes its conversions, assignments and comparisons in terms of the virtual DPush and
 * DPop, so PdecimalUfo changes the storage format by replacing that pair. UlongUfo does the same
 * and adds direct paths that read or write its four bytes without the stack. The number of bytes
 * and of decimal places belongs to the view, not to the storage, and has to match it.
 */
#include <morvane/ufo_numbers.h>

#include "core/any/value_rules.h"

#include <morvane/class_desc.h>
#include <morvane/decimal.h>
#include <morvane/value_stack.h>
#include <morvane/vmem.h>

#include <algorithm>
#include <climits>

DecimalUfo::DecimalUfo(void* address, uint8_t size, uint8_t places, char copy)
    : VarUfo{address, size, copy}, size_{size}, places_{places}
{
}

DecimalUfo::DecimalUfo(void* address, unsigned size, char copy) : VarUfo{address, size, copy} {}

VarUfo* DecimalUfo::AClone(char own) const
{
    return new DecimalUfo(Address(), size_, places_, own);
}

int DecimalUfo::Type() const
{
    return TypeCode::Decimal;
}

int DecimalUfo::BaseType() const
{
    return TypeCode::Decimal;
}

unsigned DecimalUfo::Size() const
{
    return size_;
}

void DecimalUfo::ToMem(vmem& stream) const
{
    // The virtual Type lets derived views share this form: a ULONG writes its type, size 4, places
    // 0 and four bytes, 7 in all.
    stream.put_char(Type());
    stream.put_char(size_);
    stream.put_char(places_);
    stream.put_chars(Address(), size_);
}

// A variable under view is not overwritten: unless the view already owns storage of the right
// size, it takes private storage first. size_ must be updated before the bytes are read, because
// it sets how many are taken.
void DecimalUfo::FromMem(vmem& stream)
{
    CheckSerialisedType(stream);
    const uint8_t size = stream.get_char();
    // A ULONG reads its four bytes whatever size the stream claims.
    if (size != size_ || !OwnsStorage())
        TakePrivateStorage(std::max<unsigned>(size, Mor$TypeSize(Type())));
    size_ = size;
    places_ = stream.get_char();
    stream.get_chars(Address(), size_);
}

void DecimalUfo::Pop()
{
    Mor$Stack2DStack();
    DPop();
}

void DecimalUfo::Push() const
{
    DPush();
    Mor$DStack2Stack();
}

void DecimalUfo::DPop()
{
    Mor$DPopDec(Address(), size_, places_);
}

void DecimalUfo::DPush() const
{
    Mor$DPushDec(Address(), size_, places_);
}

double DecimalUfo::Real() const
{
    DPush();
    return Mor$DPopReal();
}

long DecimalUfo::Long() const
{
    DPush();
    return Mor$DPopLong();
}

void DecimalUfo::Clear(char mode)
{
    if (size_ > 0)
        Mor$ClearDec(Address(), size_, Type(), mode);
}

void DecimalUfo::Assign(long value)
{
    Mor$DPushLong(value);
    DPop();
}

void DecimalUfo::Assign(double value)
{
    Mor$DPushReal(value);
    DPop();
}

void DecimalUfo::Assign(const Ufo& source)
{
    source.DPush();
    DPop();
}

int DecimalUfo::Distincts(const Ufo& other) const
{
    switch (other.ComparisonType()) {
    case TypeCode::Long:
    case TypeCode::Decimal:
    case TypeCode::Picture: return CompareAsDecimal(other);
    case TypeCode::Real: return Distincts(other.Real());
    // Ufo::Distincts would compare a decimal with a String as numbers; here both are compared as
    // text.
    case TypeCode::String: return CompareAsText(other);
    default: return 0;
    }
}

int DecimalUfo::Distincts(long number) const
{
    // Comparing in decimal keeps the fraction, so 2.5 differs from 2, which a comparison through
    // Long could lose.
    DPush();
    Mor$DPushLong(number);
    return Mor$DecDistinct();
}

int DecimalUfo::Null() const
{
    DPush();
    return !Mor$DecCompareN();
}

// A ULONG and a pictured value have no places, and neither have their fields.
int DecimalUfo::MatchesField(const field_list& fields, unsigned n) const
{
    return VarUfo::MatchesField(fields, n) && fields.Field(n)->places == places_;
}

int DecimalUfo::CompareFast(const Ufo& other) const
{
    return other.Type() == Type() ? CompareAsDecimal(other) : Distincts(other);
}

PdecimalUfo::PdecimalUfo(void* address, uint8_t size, uint8_t places, char copy)
    : DecimalUfo{address, size, places, copy}
{
}

VarUfo* PdecimalUfo::AClone(char own) const
{
    return new PdecimalUfo(Address(), size_, places_, own);
}

int PdecimalUfo::Type() const
{
    return TypeCode::Pdecimal;
}

void PdecimalUfo::DPop()
{
    Mor$DPopPdec(Address(), size_, places_);
}

void PdecimalUfo::DPush() const
{
    Mor$DPushPdec(Address(), size_, places_);
}

UlongUfo::UlongUfo(void* address, char copy) : DecimalUfo{address, sizeof(uint32_t), 0, copy} {}

VarUfo* UlongUfo::AClone(char own) const
{
    return new UlongUfo(Address(), own);
}

int UlongUfo::Type() const
{
    return TypeCode::Ulong;
}

void UlongUfo::DPop()
{
    StoreField<uint32_t>(Address(), Mor$DPopUlong());
}

void UlongUfo::DPush() const
{
    Mor$DPushULong(LoadField<uint32_t>(Address()));
}

double UlongUfo::Real() const
{
    return LoadField<uint32_t>(Address());
}

long UlongUfo::Long() const
{
    // The same four bytes are read as signed: 0xFFFFFFFF gives -1 here and 4294967295 from Real.
    return LoadField<long>(Address());
}

void UlongUfo::Clear(char mode)
{
    // The lowest value is 0, so a negative mode and mode zero store the same; a positive mode
    // stores 4294967295.
    StoreField(Address(), ClearedValue<uint32_t>(mode, 0, UINT32_MAX));
}

void UlongUfo::Assign(long value)
{
    StoreField(Address(), value);
}

int UlongUfo::CompareFast(const Ufo& other) const
{
    // Two ULONG views are compared straight from storage; a null twin sends the comparison the
    // general way.
    const char* twin = StorageOfTwin(*this, other);
    return twin ? ThreeWay(LoadField<uint32_t>(Address()), LoadField<uint32_t>(twin)) : Distincts(other);
}
