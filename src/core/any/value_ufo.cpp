/*
 * Holds a value of its own, where a view would refer to a variable: kind_ says which member of
 * cell_ is live, and Become is the step that releases the old content and changes the kind.
 * Assign, Pop, DPop and FromMem bring values in; Push, DPush, Real, Long and ToMem read them out,
 * converting over the text or decimal stack where the kind does not answer directly. StrValueUfo
 * sends assignments and decimal results through the text stack, so that numbers given to it are
 * kept as text.
 */
#include <morvane/ufo_values.h>

#include "core/any/serialised.h"
#include "core/any/value_rules.h"
#include "core/numbers/number_text.h"
#include "core/stack/str_stack.h"

#include <morvane/bstring.h>
#include <morvane/decimal.h>
#include <morvane/exceptions.h>
#include <morvane/arithmetic.h>
#include <morvane/value_stack.h>
#include <morvane/variant.h>

#include <climits>
#include <cstdlib>

ValueUfo::ValueUfo() = default;

ValueUfo::ValueUfo(long value)
{
    cell_.integer = value;
}

ValueUfo::ValueUfo(double value) : kind_{TypeCode::Real}
{
    cell_.real = value;
}

ValueUfo::ValueUfo(const char* text)
{
    Mor$PushCString(text);
    ValueUfo::Pop();
}

// The call is qualified because a derived part is already gone by now. Going back to Long leaves
// nothing allocated.
ValueUfo::~ValueUfo()
{
    ValueUfo::Free();
}

// Releases by the old kind, then empties the cell so that no freed pointer stays behind. Anything
// still wanted from the old value must have been read before this call.
void ValueUfo::Become(int kind)
{
    switch (kind_) {
    case TypeCode::Decimal: std::free(cell_.decimal); break;
    case TypeCode::String: std::free(cell_.text.bytes); break;
    case TypeCode::BString: Mor$ClearBString(&cell_.bstring, 0); break;
    case TypeCode::Variant:
        // The content of the VARIANT goes first, then the holder that the cell points to.
        Mor$ClearVariant(cell_.variant);
        Mor$FreeVariantTmp(cell_.variant);
        break;
    }
    cell_ = {};
    kind_ = kind;
}

void ValueUfo::BecomeEmptyText()
{
    Become(TypeCode::String);
}

void ValueUfo::Free()
{
    Become(TypeCode::Long);
}

int ValueUfo::Type() const
{
    return kind_;
}

int ValueUfo::BaseType() const
{
    return kind_;
}

// Valid only while kind_ is Variant, since the cell is read without a check; ComparisonType asks
// for it in that case alone.
int ValueUfo::VariantKind() const
{
    return VariantBaseType(*cell_.variant);
}

char* ValueUfo::Address() const
{
    return nullptr;
}

unsigned ValueUfo::Size() const
{
    return 0;
}

void ValueUfo::Clear(char mode)
{
    // The kind becomes Long whatever was held: a negative mode gives LONG_MIN, a positive one
    // LONG_MAX, and zero gives 0.
    ValueUfo::Assign(ClearedValue(mode, LONG_MIN, LONG_MAX));
}

void ValueUfo::Assign(long value)
{
    Become(TypeCode::Long);
    cell_.integer = value;
}

void ValueUfo::Assign(double value)
{
    Become(TypeCode::Real);
    cell_.real = value;
}

// Each way reads the source before it releases the old value, so a value may be assigned to itself.
void ValueUfo::Assign(const Ufo& source)
{
    switch (source.BaseType()) {
    case TypeCode::Long: return Assign(source.Long());
    case TypeCode::Real: return Assign(source.Real());
    case TypeCode::Decimal: source.DPush(); return DPop();
    case TypeCode::String:
    case TypeCode::Picture:
    case TypeCode::BString:
    case TypeCode::Variant: source.Push(); return Pop();
    default: Free();
    }
}

void ValueUfo::Pop()
{
    // A VARIANT or BSTR on the stack is taken over as it is and keeps its kind; anything else is
    // popped as text. The pointer obtained belongs to the cell from then on, and Become releases
    // it later.
    if (VARIANT* variant = nullptr; StrStack::TakeVariant(&variant)) {
        Become(TypeCode::Variant);
        cell_.variant = variant;
    } else if (BSTR bstring = nullptr; StrStack::TakeBString(&bstring)) {
        Become(TypeCode::BString);
        cell_.bstring = bstring;
    } else {
        HeapText text{};
        Mor$PopTemp(&text);
        Become(TypeCode::String);
        cell_.text = {text.text, text.length};
    }
}

void ValueUfo::DPop()
{
    // The block is allocated before Become, so running out of memory does not cost the old value.
    auto* const block = static_cast<uint8_t*>(std::calloc(1, kDecimalSize));
    if (!block)
        RaiseLong(LongException::NoMemory);
    Become(TypeCode::Decimal);
    cell_.decimal = block;
    Mor$DPopDec(block, kDecimalSize, kDecimalPlaces);
}

// The entry pushed may still rely on the cell's storage, so callers either consume it at once or
// detach it with Mor$StackHeap. False means that nothing was pushed.
bool ValueUfo::PushBorrowed() const
{
    switch (kind_) {
    case TypeCode::String: Mor$PushString(cell_.text.bytes, cell_.text.length); return true;
    case TypeCode::BString: Mor$PushBString(cell_.bstring); return true;
    case TypeCode::Variant: Mor$PushVariant(cell_.variant); return true;
    default: return false;
    }
}

void ValueUfo::Push() const
{
    switch (kind_) {
    case TypeCode::Long: return Mor$PushLong(cell_.integer);
    case TypeCode::Real: return Mor$PushReal(cell_.real);
    case TypeCode::Decimal: DPush(); return Mor$DStack2Stack();
    }
    // The entry outlives this call, and a following Pop may release the cell, as when a value is
    // assigned to itself; hence the move to the heap. A kind without content still pushes a null,
    // so the caller finds one entry.
    if (PushBorrowed())
        Mor$StackHeap();
    else
        Mor$PushNull();
}

void ValueUfo::DPush() const
{
    switch (kind_) {
    case TypeCode::Long: return Mor$DPushLong(cell_.integer);
    case TypeCode::Real: return Mor$DPushReal(cell_.real);
    case TypeCode::Decimal: return Mor$DPushDec(cell_.decimal, kDecimalSize, kDecimalPlaces);
    // Exactly one operand is left in every case. FromMem can set a kind that has no content in the
    // cell, and that counts as 0.
    default: return PushBorrowed() ? Mor$Stack2DStack() : Mor$DPushLong(0);
    }
}

double ValueUfo::Real() const
{
    switch (kind_) {
    case TypeCode::Long: return cell_.integer;
    case TypeCode::Real: return cell_.real;
    case TypeCode::Decimal: DPush(); return Mor$DPopReal();
    default: return PushBorrowed() ? Mor$PopReal() : 0;
    }
}

long ValueUfo::Long() const
{
    switch (kind_) {
    case TypeCode::Long: return cell_.integer;
    case TypeCode::Real: return Mor$lroundd(cell_.real);
    case TypeCode::Decimal: DPush(); return Mor$DPopLong();
    // A BSTRING goes by way of Real and TruncateToLong, not through Mor$PopLong as text and
    // VARIANT do.
    case TypeCode::BString: return TruncateToLong(Real());
    default: return PushBorrowed() ? Mor$PopLong() : 0;
    }
}

// The forms are those of the views of each kind, so that a held value can read what a view wrote.
void ValueUfo::ToMem(vmem& stream) const
{
    stream.put_char(kind_);
    switch (kind_) {
    case TypeCode::Long: return stream.put_long(cell_.integer);
    case TypeCode::Real: return stream.put_real(cell_.real);
    case TypeCode::Decimal:
        stream.put_char(kDecimalSize);
        stream.put_char(kDecimalPlaces);
        return stream.put_chars(cell_.decimal, kDecimalSize);
    case TypeCode::String:
        // A held text has no declared size, so its length stands in and is written twice. The text
        // "abc" takes 12 bytes: the type, 3 as the size, 3 as the block length, and the three
        // characters.
        stream.put_unsigned(cell_.text.length);
        return PutBlock(stream, {cell_.text.bytes, cell_.text.length});
    case TypeCode::BString: return PutBlock(stream, BStringBytes(cell_.bstring));
    case TypeCode::Variant: return PutBlock(stream, VariantImage(*cell_.variant));
    }
}

void ValueUfo::FromMem(vmem& stream)
{
    switch (const char kind = stream.get_char()) {
    case TypeCode::Long: return ValueUfo::Assign(stream.get_long());
    case TypeCode::Real: return ValueUfo::Assign(stream.get_real());
    case TypeCode::Decimal: return ReadDecimal(stream);
    case TypeCode::String:
    case TypeCode::Cstring:
        stream.get_unsigned(); // The declared size, which a held text does not have.
        return AssignText(*this, GetBlock(stream));
    case TypeCode::BString:
        Become(kind);
        cell_.bstring = GetBString(stream);
        return;
    case TypeCode::Variant: {
        VARIANT variant{};
        GetVariant(stream, variant);
        // Pop takes what the stack holds, while the local VARIANT keeps its own content and has to
        // be cleared afterwards.
        Mor$PushVariant(&variant);
        Pop();
        return Mor$ClearVariant(&variant);
    }
    default: return Become(kind);
    }
}

void ValueUfo::ReadDecimal(vmem& stream)
{
    // The size and places of the stream apply only to the push; DPop stores the number in this
    // class's own format, so a decimal of another size can be read as well. The bytes from
    // GetBytes live until the end of the pushing statement.
    const uint8_t size = stream.get_char();
    const uint8_t places = stream.get_char();
    Mor$DPushDec(GetBytes(stream, size).data(), size, places);
    DPop();
}

StrValueUfo::StrValueUfo()
{
    BecomeEmptyText();
}

StrValueUfo::StrValueUfo(const char* text) : ValueUfo{text} {}

void StrValueUfo::DPop()
{
    Mor$DStack2Stack();
    Pop();
}

void StrValueUfo::Free()
{
    // The kind stays String, but an empty text has no bytes allocated, so the object may be given
    // back after this without its destructor.
    BecomeEmptyText();
}

void StrValueUfo::Clear(char)
{
    // The mode is ignored: lowest, highest and zero all come out as the empty text.
    BecomeEmptyText();
}

void StrValueUfo::Assign(long value)
{
    Mor$PushLong(value);
    Pop();
}

void StrValueUfo::Assign(double value)
{
    Mor$PushReal(value);
    Pop();
}

void StrValueUfo::Assign(const Ufo& source)
{
    // The kind follows what the source pushes, so a BSTR or VARIANT entry is kept as such by Pop.
    source.Push();
    Pop();
}
