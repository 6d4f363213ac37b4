// What every Ufo does unless its class knows better.
#include <morvane/ufo.h>

#include "core/any/value_rules.h"

#include <morvane/decimal.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/arithmetic.h>
#include <morvane/strings.h>
#include <morvane/ufo_values.h>
#include <morvane/value_stack.h>
#include <morvane/variant.h>
#include <morvane/vmem.h>

#include <bit>

namespace {

// The 16-bit header of the older serialised form.
namespace OldForm {
constexpr unsigned kTypeMask = 0x1F;
constexpr unsigned kNamed = 0x20;
constexpr unsigned kText = 0x80;
constexpr unsigned kTextFollows = 0x800;
} // namespace OldForm

// String needs one side to be exactly String and the other any string type. Failing that, a Real
// on either side gives Real, two Longs give Long, and the rest meet as Decimal, so a String with a
// Long is Decimal.
uint8_t CommonKindOf(int a, int b)
{
    if ((IsStringType(a) && b == TypeCode::String) || (IsStringType(b) && a == TypeCode::String))
        return TypeCode::String;
    if (a == TypeCode::Long && b == TypeCode::Long)
        return TypeCode::Long;
    return a == TypeCode::Real || b == TypeCode::Real ? TypeCode::Real : TypeCode::Decimal;
}

} // namespace

unsigned HashBytes(std::string_view bytes)
{
    constexpr uint32_t kSeed = 0x5AA5A55A;
    uint32_t hash = kSeed;
    uint32_t toCome = bytes.size();
    for (const char byte : bytes) {
        // The byte is added to the low eight bits only, so no carry reaches the upper ones. toCome
        // has dropped to 0 by the last byte, which makes each step depend on the distance from the
        // end. Empty input returns kSeed.
        const uint32_t inverted = ~hash;
        const uint32_t mixed = std::rotl((inverted & ~0xFFu) | static_cast<uint8_t>(inverted + byte), 3);
        hash = std::rotr(mixed + --toCome + (mixed & 1), 1);
    }
    return hash;
}

int VariantBaseType(const VARIANT& variant)
{
    switch (VariantTypeCode(&variant)) {
    case TypeCode::String: return TypeCode::String;
    case TypeCode::Sreal:
    case TypeCode::Real: return TypeCode::Real;
    default: return TypeCode::Long;
    }
}

void AssignText(Ufo& value, std::string_view text)
{
    Mor$PushString(text.data(), text.size());
    value.Pop();
}

// No destructor runs here, so whatever a class owns has to be released by its Free. The cast to
// void* yields the start of the complete object, which is the address to give back.
void UfoDeleter::operator()(Ufo* value) const
{
    value->Free();
    ::operator delete(dynamic_cast<void*>(value));
}

void Ufo::TypingError(int code)
{
    Mor$rterr(code, "Parameter typing error");
}

// The type byte is consumed even when it matches, so the caller goes on with what follows it.
void Ufo::CheckSerialisedType(vmem& stream) const
{
    if (stream.get_char() != Type())
        TypingError(UfoSerialisedTypeDiffers);
}

void Ufo::OldFromMem(vmem& stream)
{
    uint16_t header = 0;
    stream.get_chars(&header, sizeof header);
    // Either text flag suppresses the name. A header of 0x00A1 has kNamed and kText set: no name
    // is skipped, and the low bits 0x01 are ignored because kText alone makes the type String.
    const bool hasText = header & (OldForm::kText | OldForm::kTextFollows);
    if (!hasText && (header & OldForm::kNamed)) {
        DynStr name;
        stream.get_string(name);
    }

    const unsigned type = header & OldForm::kText ? unsigned{TypeCode::String} : header & OldForm::kTypeMask;
    if (type <= TypeCode::Long) {
        Assign(stream.get_long());
    } else if (type <= TypeCode::Real) {
        Assign(stream.get_real());
    } else if (hasText) {
        DynStr text;
        stream.get_string(text);
        AssignText(*this, text.c_str());
    }
}

void Ufo::Pop()
{
    TypingError(UfoCannotConvert);
}

void Ufo::Push() const
{
    TypingError(UfoCannotConvert);
}

void Ufo::DPop()
{
    TypingError(UfoCannotConvert);
}

void Ufo::DPush() const
{
    TypingError(UfoCannotConvert);
}

double Ufo::Real() const
{
    TypingError(UfoCannotConvert);
    return 0;
}

long Ufo::Long() const
{
    TypingError(UfoCannotConvert);
    return 0;
}

void Ufo::Assign(const Ufo&) {}

Ufo* Ufo::Clone(char mode) const
{
    // A snapshot is built here from the value; the other modes are left to the class, which is
    // told whether to own its storage. A class without an AClone of its own lands in the snapshot
    // branch again, which does not call AClone, so the two cannot loop. The caller owns the
    // result.
    if (mode != CloneSnapshot)
        return AClone(mode == CloneCopy);
    auto snapshot = NewUfo<ValueUfo>();
    snapshot->Assign(*this);
    return snapshot.release();
}

Ufo* Ufo::AClone(char) const
{
    return Clone(CloneSnapshot);
}

Ufo* Ufo::Select(unsigned n) const
{
    return Select(n, n);
}

Ufo* Ufo::Select(unsigned, unsigned) const
{
    TypingError(UfoCannotSlice);
    return nullptr;
}

Ufo* Ufo::Designate(unsigned) const
{
    TypingError(UfoNoSuchField);
    return nullptr;
}

int Ufo::Max() const
{
    // Zero means there are no elements to select: ArrayUfo::Assign then gives the whole source to
    // each of its own elements.
    return 0;
}

// Only a held value answers BSTRING or VARIANT as its base type; a view of either answers what it holds.
int Ufo::ComparisonType() const
{
    switch (const int kind = BaseType()) {
    case TypeCode::BString: return TypeCode::String;
    case TypeCode::Variant: {
        const auto* held = dynamic_cast<const ValueUfo*>(this);
        return held ? held->VariantKind() : kind;
    }
    default: return kind;
    }
}

uint8_t Ufo::CommonKind(const Ufo& other) const
{
    return CommonKindOf(ComparisonType(), other.ComparisonType());
}

int Ufo::CompareAsText(const Ufo& other) const
{
    Push();
    other.Push();
    return Mor$StackCompare();
}

int Ufo::CompareAsDecimal(const Ufo& other) const
{
    DPush();
    other.DPush();
    return Mor$DecDistinct();
}

int Ufo::DistinctU(const Ufo& other) const
{
    if (CommonKind(other) != TypeCode::String)
        return Distincts(other);
    // Each text is upper-cased while it is on top of the stack, so this must happen before the
    // other one is pushed.
    Push();
    Mor$StackUPPER();
    other.Push();
    Mor$StackUPPER();
    return Mor$StackCompare();
}

int Ufo::Distincts(const Ufo& other) const
{
    // Long is used only if both sides are Long. A Long 2 against a Decimal 2.5 is compared in
    // decimal, where the fraction still counts.
    switch (CommonKind(other)) {
    case TypeCode::String: return CompareAsText(other);
    case TypeCode::Long: return Distincts(other.Long());
    case TypeCode::Real: return Distincts(other.Real());
    default: return CompareAsDecimal(other);
    }
}

int Ufo::Distincts(long number) const
{
    return ThreeWay(Long(), number);
}

int Ufo::Distincts(double number) const
{
    const double value = Real();
    // Mor$realdistinct decides equality; the plain comparison supplies just the sign once the two
    // are known to differ.
    return Mor$realdistinct(value, number) == 0 ? 0 : value > number ? 1 : -1;
}

bool Ufo::IsBlankText() const
{
    Push();
    return !Mor$StackCompareN();
}

int Ufo::Cleared() const
{
    return Null();
}

int Ufo::Null() const
{
    return ComparisonType() == TypeCode::String ? IsBlankText() : Distincts(0.0) == 0;
}

void Ufo::OEMANSITRANS() {}

void Ufo::ANSIOEMTRANS() {}

void Ufo::Bind()
{
    TypingError(UfoCannotBind);
}

void Ufo::Add(const Ufo& other)
{
    switch (CommonKindOf(BaseType(), other.BaseType())) {
    case TypeCode::Long:
        // The sum is formed unsigned so that overflow wraps instead of being undefined: 2147483647
        // plus 1 gives -2147483648.
        Assign(static_cast<long>(static_cast<uint32_t>(Long()) + static_cast<uint32_t>(other.Long())));
        break;
    case TypeCode::Decimal:
        DPush();
        other.DPush();
        Mor$DecAdd();
        DPop();
        break;
    default: Assign(Real() + other.Real());
    }
}

void Ufo::Divide(const Ufo& other)
{
    // Two Longs are divided in decimal too, so a ValueUfo holding 7 divided by 2 ends as the
    // decimal 3.5 rather than the integer 3.
    const uint8_t kind = CommonKindOf(BaseType(), other.BaseType());
    if (kind == TypeCode::String || kind == TypeCode::Real)
        return Assign(Real() / other.Real());
    DPush();
    other.DPush();
    Mor$DecDivide();
    DPop();
}

unsigned Ufo::Hash() const
{
    // The raw storage is hashed, so equal values kept in different forms hash differently.
    return HashBytes({Address(), Size()});
}
