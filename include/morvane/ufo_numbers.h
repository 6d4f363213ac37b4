// The views of numbers in memory. With `copy`, a view works on a private copy of the variable.
#pragma once

#include <morvane/ufo.h>

// A LONG, and the base of the other integer views, which differ in how Long reads and Assign(long) writes.
class MOR_CLASS LongUfo : public VarUfo {
public:
    LongUfo(void* address, char copy);

    using Ufo::Distincts;
    void Assign(int value) { Ufo::Assign(value); }
    int MOR_CDECL Type() const override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    int MOR_CDECL Distincts(long number) const override;
    int MOR_CDECL Null() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;

protected:
    LongUfo(void* address, unsigned size, char copy);
};

// The integer view of one type code. Assigning keeps the low bits; dates and times are packed only in storage.
template <uint8_t code>
class MOR_CLASS IntegerUfo final : public LongUfo {
public:
    IntegerUfo(void* address, char copy);

    using LongUfo::Assign;
    int MOR_CDECL Type() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
};

using ByteUfo = IntegerUfo<TypeCode::Byte>;
using ShortUfo = IntegerUfo<TypeCode::Short>;
using UshortUfo = IntegerUfo<TypeCode::Ushort>;
using DateUfo = IntegerUfo<TypeCode::Date>;
using TimeUfo = IntegerUfo<TypeCode::Time>;

// A REAL, and the base of the other floating-point views, which differ in how Real reads and Assign(double) writes.
class MOR_CLASS RealUfo : public VarUfo {
public:
    RealUfo(void* address, char copy);

    using Ufo::Distincts;
    void Assign(int value) { Ufo::Assign(value); }
    int MOR_CDECL Type() const override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    int MOR_CDECL Distincts(long number) const override;
    int MOR_CDECL Null() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;

protected:
    RealUfo(void* address, unsigned size, char copy);
};

// The floating-point view of one type code.
template <uint8_t code>
class MOR_CLASS FloatingUfo final : public RealUfo {
public:
    FloatingUfo(void* address, char copy);

    using RealUfo::Assign;
    int MOR_CDECL Type() const override;
    double MOR_CDECL Real() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(double value) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
};

using FloatUfo = FloatingUfo<TypeCode::Sreal>;
using Bfloat4Ufo = FloatingUfo<TypeCode::Bfloat4>;
using Bfloat8Ufo = FloatingUfo<TypeCode::Bfloat8>;

// A DECIMAL, and the base of the other exact views, which differ in how DPush reads and DPop writes.
class MOR_CLASS DecimalUfo : public VarUfo {
public:
    DecimalUfo(void* address, uint8_t size, uint8_t places, char copy);

    using Ufo::Distincts;
    void Assign(int value) { Ufo::Assign(value); }
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    int MOR_CDECL Distincts(long number) const override;
    int MOR_CDECL Null() const override;
    int MOR_CDECL MatchesField(const field_list& fields, unsigned n) const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;

protected:
    DecimalUfo(void* address, unsigned size, char copy);

    uint8_t size_ = 0;
    uint8_t places_ = 0;

    friend struct UfoLayout;
};

class MOR_CLASS PdecimalUfo final : public DecimalUfo {
public:
    PdecimalUfo(void* address, uint8_t size, uint8_t places, char copy);

    int MOR_CDECL Type() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    VarUfo* MOR_CDECL AClone(char own) const override;
};

// A ULONG does not fit a LONG, so the language computes with it as a decimal.
class MOR_CLASS UlongUfo final : public DecimalUfo {
public:
    UlongUfo(void* address, char copy);

    using DecimalUfo::Assign;
    int MOR_CDECL Type() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
};
