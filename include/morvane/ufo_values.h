// The Ufos without storage in the program's memory: held values and computed ones.
#pragma once

#include <morvane/ufo.h>

struct tagVARIANT;

// Holds a value of its own, and takes the kind of whatever it is assigned: Long, Real, Decimal, String, BString or
// Variant. Type and BaseType both answer that kind.
class MOR_CLASS ValueUfo : public Ufo {
public:
    ValueUfo();
    explicit ValueUfo(long value);
    explicit ValueUfo(int value) : ValueUfo(long{value}) {}
    explicit ValueUfo(double value);
    explicit ValueUfo(const char* text);
    ~ValueUfo();

    using Ufo::Assign;
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    char* MOR_CDECL Address() const override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;

    // What a held VARIANT contains, as a base type: Long, Real or String.
    int VariantKind() const;

protected:
    void BecomeEmptyText();

private:
    static constexpr unsigned kDecimalSize = 32;
    static constexpr unsigned kDecimalPlaces = 31;

    // Releases the old value and leaves a zeroed cell of the new kind.
    void Become(int kind);
    // Pushes a text, BSTRING or VARIANT without copying it; false for the other kinds.
    bool PushBorrowed() const;
    void ReadDecimal(vmem& stream);

    // Compiled code embeds and allocates these by the layout below: the virtual-table pointer, this cell and the kind.
    // A DECIMAL lives in a block of its own, made by DPop and freed with the value.
    union Cell {
        uint8_t* decimal; // kDecimalSize bytes with kDecimalPlaces places
        long integer;
        double real;
        struct {
            char* bytes;
            unsigned length;
        } text;
        wchar_t* bstring;
        tagVARIANT* variant;
    } cell_{};
    int8_t kind_ = TypeCode::Long;

    friend struct UfoLayout;
};

// A held value that keeps whatever it is assigned as text.
class MOR_CLASS StrValueUfo : public ValueUfo {
public:
    StrValueUfo();
    explicit StrValueUfo(const char* text);

    using Ufo::Assign;
    void MOR_CDECL DPop() override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
};

// What a ComputedUfo needs of a parse-tree node. Each evaluation runs in the calling thread's current evaluator.
class UfoExpression {
public:
    // The node's value type: 0 and 1 are integers, 2 and 3 reals, anything else is text.
    virtual int ResultKind() const = 0;
    virtual void EvaluateAndPush() = 0;
    virtual long EvaluateLong() = 0;
    virtual double EvaluateReal() = 0;
    virtual void Release() = 0;

protected:
    ~UfoExpression() = default;
};

// An expression that is evaluated anew on every read, and cannot be written. It owns its node; its clones share the
// node and must not outlive it.
class MOR_CLASS ComputedUfo final : public Ufo {
public:
    explicit ComputedUfo(UfoExpression* node);
    ~ComputedUfo();

    using Ufo::Assign;
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL DPush() const override;
    double MOR_CDECL Real() const override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    char* MOR_CDECL Address() const override;
    void MOR_CDECL Assign(long value) override;
    void MOR_CDECL Assign(double value) override;
    void MOR_CDECL Assign(const Ufo& source) override;
    Ufo* MOR_CDECL AClone(char own) const override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;

private:
    // Values of flags_.
    static constexpr uint8_t kOwnsNode = 2;

    uint8_t flags_ = kOwnsNode;
    UfoExpression* node_;

    friend struct UfoLayout;
};
