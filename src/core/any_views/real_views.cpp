#include <morvane/ufo_numbers.h>

#include "core/any/value_rules.h"

#include <morvane/storage.h>
#include <morvane/decimal.h>
#include <morvane/arithmetic.h>
#include <morvane/value_stack.h>

#include <bit>

namespace {

// A little below the largest double, so that its 15-digit text still reads as a finite number.
constexpr double kHighestReal = std::bit_cast<double>(uint64_t{0x7FEFFFFFFFFFFFE3});

// How one type keeps a REAL, with the bits of its extreme values.
template <uint8_t code>
struct FloatingFormat;

template <>
struct FloatingFormat<TypeCode::Sreal> {
    static constexpr uint32_t kLowest = 0xFF7FFFFF;
    static constexpr uint32_t kHighest = 0x7F7FFFFF;
    static double Load(const char* address) { return LoadField<float>(address); }
    static void Store(char* address, double value) { StoreField(address, static_cast<float>(value)); }
};

template <>
struct FloatingFormat<TypeCode::Bfloat4> {
    static constexpr uint32_t kLowest = 0xFFFFFFFF;
    static constexpr uint32_t kHighest = 0xFF7FFFFF;
    static double Load(const char* address) { return Mor$bloadfloat4(address); }
    static void Store(char* address, double value) { Mor$bstorefloat4(address, value); }
};

template <>
struct FloatingFormat<TypeCode::Bfloat8> {
    static constexpr uint64_t kLowest = 0xFFFFFFFFFFFFFFFF;
    static constexpr uint64_t kHighest = 0xFF7FFFFFFFFFFFFF;
    static double Load(const char* address) { return Mor$bloadfloat(address); }
    static void Store(char* address, double value) { Mor$bstorefloat(address, value); }
};

template <uint8_t code>
constexpr unsigned kStoredSize = sizeof FloatingFormat<code>::kHighest;

} // namespace

RealUfo::RealUfo(void* address, char copy) : VarUfo{address, sizeof(double), copy} {}

RealUfo::RealUfo(void* address, unsigned size, char copy) : VarUfo{address, size, copy} {}

VarUfo* RealUfo::AClone(char own) const
{
    return new RealUfo(Address(), own);
}

int RealUfo::Type() const
{
    return TypeCode::Real;
}

int RealUfo::BaseType() const
{
    return TypeCode::Real;
}

unsigned RealUfo::Size() const
{
    return sizeof(double);
}

void RealUfo::Pop()
{
    Assign(Mor$PopReal());
}

void RealUfo::Push() const
{
    Mor$PushReal(Real());
}

void RealUfo::DPop()
{
    Assign(Mor$DPopReal());
}

void RealUfo::DPush() const
{
    Mor$DPushReal(Real());
}

double RealUfo::Real() const
{
    return LoadField<double>(Address());
}

long RealUfo::Long() const
{
    return Mor$lroundd(Real());
}

void RealUfo::Clear(char mode)
{
    StoreField(Address(), ClearedValue(mode, -kHighestReal, kHighestReal));
}

void RealUfo::Assign(long value)
{
    Assign(static_cast<double>(value));
}

void RealUfo::Assign(double value)
{
    StoreField(Address(), value);
}

void RealUfo::Assign(const Ufo& source)
{
    Assign(source.Real());
}

int RealUfo::Distincts(const Ufo& other) const
{
    return Distincts(other.Real());
}

int RealUfo::Distincts(long number) const
{
    return Distincts(static_cast<double>(number));
}

int RealUfo::Null() const
{
    return Distincts(0.0) == 0;
}

int RealUfo::CompareFast(const Ufo& other) const
{
    return other.Type() == Type() ? ThreeWay(Real(), other.Real()) : Distincts(other);
}

template <uint8_t code>
FloatingUfo<code>::FloatingUfo(void* address, char copy) : RealUfo{address, kStoredSize<code>, copy}
{
}

template <uint8_t code>
VarUfo* FloatingUfo<code>::AClone(char own) const
{
    return new FloatingUfo(Address(), own);
}

template <uint8_t code>
int FloatingUfo<code>::Type() const
{
    return code;
}

template <uint8_t code>
unsigned FloatingUfo<code>::Size() const
{
    return kStoredSize<code>;
}

template <uint8_t code>
double FloatingUfo<code>::Real() const
{
    return FloatingFormat<code>::Load(Address());
}

template <uint8_t code>
void FloatingUfo<code>::Assign(double value)
{
    FloatingFormat<code>::Store(Address(), value);
}

template <uint8_t code>
void FloatingUfo<code>::Clear(char mode)
{
    StoreField(Address(), ClearedValue(mode, FloatingFormat<code>::kLowest, FloatingFormat<code>::kHighest));
}

template class FloatingUfo<TypeCode::Sreal>;
template class FloatingUfo<TypeCode::Bfloat4>;
template class FloatingUfo<TypeCode::Bfloat8>;
