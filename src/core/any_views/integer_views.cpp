#include <morvane/ufo_numbers.h>

#include "core/any/value_rules.h"
#include "core/numbers/number_text.h"

#include <morvane/dates.h>
#include <morvane/decimal.h>
#include <morvane/arithmetic.h>
#include <morvane/value_stack.h>

#include <climits>
#include <limits>

namespace {

// How one type keeps a LONG. Stored values order as the values do, so sort keys need no unpacking.
template <uint8_t code>
struct IntegerFormat;

template <typename Integer>
struct PlainFormat {
    using Stored = Integer;
    static constexpr Stored kLowest = std::numeric_limits<Integer>::min();
    static constexpr Stored kHighest = std::numeric_limits<Integer>::max();
    static long Unpack(Stored stored) { return stored; }
    static Stored Pack(long value) { return static_cast<Stored>(value); }
};

template <>
struct IntegerFormat<TypeCode::Byte> : PlainFormat<uint8_t> {
};

template <>
struct IntegerFormat<TypeCode::Short> : PlainFormat<int16_t> {
};

template <>
struct IntegerFormat<TypeCode::Ushort> : PlainFormat<uint16_t> {
};

template <>
struct IntegerFormat<TypeCode::Date> {
    using Stored = int32_t;
    static constexpr Stored kLowest = 0;
    static constexpr Stored kHighest = 9999 << 16 | 12 << 8 | 31;
    static long Unpack(Stored stored) { return Mor$loadbtdate(stored); }
    static Stored Pack(long value) { return Mor$storebtdate(value); }
};

template <>
struct IntegerFormat<TypeCode::Time> {
    using Stored = int32_t;
    static constexpr Stored kLowest = 0;
    static constexpr Stored kHighest = 23 << 24 | 59 << 16 | 59 << 8 | 99;
    static long Unpack(Stored stored) { return Mor$loadbttime(stored); }
    static Stored Pack(long value) { return Mor$storebttime(value); }
};

template <uint8_t code>
using StoredAs = typename IntegerFormat<code>::Stored;

} // namespace

LongUfo::LongUfo(void* address, char copy) : VarUfo{address, sizeof(long), copy} {}

LongUfo::LongUfo(void* address, unsigned size, char copy) : VarUfo{address, size, copy} {}

VarUfo* LongUfo::AClone(char own) const
{
    return new LongUfo(Address(), own);
}

int LongUfo::Type() const
{
    return TypeCode::Long;
}

int LongUfo::BaseType() const
{
    return TypeCode::Long;
}

unsigned LongUfo::Size() const
{
    return sizeof(long);
}

void LongUfo::Pop()
{
    Assign(Mor$lroundd(Mor$PopReal()));
}

void LongUfo::Push() const
{
    Mor$PushLong(Long());
}

void LongUfo::DPop()
{
    Assign(Mor$DPopLong());
}

void LongUfo::DPush() const
{
    Mor$DPushLong(Long());
}

double LongUfo::Real() const
{
    return Long();
}

long LongUfo::Long() const
{
    return LoadField<long>(Address());
}

void LongUfo::Clear(char mode)
{
    StoreField(Address(), ClearedValue(mode, LONG_MIN, LONG_MAX));
}

void LongUfo::Assign(long value)
{
    StoreField(Address(), value);
}

void LongUfo::Assign(double value)
{
    Assign(TruncateToLong(value));
}

void LongUfo::Assign(const Ufo& source)
{
    Assign(source.Long());
}

int LongUfo::Distincts(const Ufo& other) const
{
    switch (other.ComparisonType()) {
    case TypeCode::String: return BaseType() == TypeCode::Picture ? CompareAsText(other) : Distincts(other.Long());
    case TypeCode::Long: return Distincts(other.Long());
    case TypeCode::Decimal:
    case TypeCode::Picture: return CompareAsDecimal(other);
    case TypeCode::Real: return Distincts(other.Real());
    default: return 0;
    }
}

int LongUfo::Distincts(long number) const
{
    return ThreeWay(Long(), number);
}

int LongUfo::Null() const
{
    return Long() == 0;
}

int LongUfo::CompareFast(const Ufo& other) const
{
    return other.Type() == TypeCode::Long ? ThreeWay(LongUfo::Long(), other.Long()) : Distincts(other);
}

template <uint8_t code>
IntegerUfo<code>::IntegerUfo(void* address, char copy) : LongUfo{address, sizeof(StoredAs<code>), copy}
{
}

template <uint8_t code>
VarUfo* IntegerUfo<code>::AClone(char own) const
{
    return new IntegerUfo(Address(), own);
}

template <uint8_t code>
int IntegerUfo<code>::Type() const
{
    return code;
}

template <uint8_t code>
unsigned IntegerUfo<code>::Size() const
{
    return sizeof(StoredAs<code>);
}

template <uint8_t code>
long IntegerUfo<code>::Long() const
{
    return IntegerFormat<code>::Unpack(LoadField<StoredAs<code>>(Address()));
}

template <uint8_t code>
void IntegerUfo<code>::Assign(long value)
{
    StoreField(Address(), IntegerFormat<code>::Pack(value));
}

template <uint8_t code>
void IntegerUfo<code>::Clear(char mode)
{
    StoreField(Address(), ClearedValue(mode, IntegerFormat<code>::kLowest, IntegerFormat<code>::kHighest));
}

template <uint8_t code>
int IntegerUfo<code>::CompareFast(const Ufo& other) const
{
    const char* twin = StorageOfTwin(*this, other);
    return twin ? ThreeWay(LoadField<StoredAs<code>>(Address()), LoadField<StoredAs<code>>(twin)) : Distincts(other);
}

template class IntegerUfo<TypeCode::Byte>;
template class IntegerUfo<TypeCode::Short>;
template class IntegerUfo<TypeCode::Ushort>;
template class IntegerUfo<TypeCode::Date>;
template class IntegerUfo<TypeCode::Time>;
