// The views of ASTRING, BSTRING and VARIANT variables, whose storage holds a handle and not the value itself.
#include <morvane/ufo_strings.h>

#include "core/any/serialised.h"
#include "core/any/value_rules.h"

#include <morvane/astring.h>
#include <morvane/bstring.h>
#include <morvane/string_routines.h>
#include <morvane/decimal.h>
#include <morvane/value_stack.h>
#include <morvane/variant.h>

namespace {

AString& AStringAt(char* storage)
{
    return *reinterpret_cast<AString*>(storage);
}

BSTR& BStringAt(char* storage)
{
    return *reinterpret_cast<BSTR*>(storage);
}

VARIANT* VariantAt(char* storage)
{
    return reinterpret_cast<VARIANT*>(storage);
}

} // namespace

AStringUfo::AStringUfo(void* address, char copy) : StringUfo{address, sizeof(AString), copy} {}

VarUfo* AStringUfo::AClone(char own) const
{
    return new AStringUfo(Address(), own);
}

int AStringUfo::Type() const
{
    return TypeCode::AString;
}

std::string_view AStringUfo::TextAt(const char* storage) const
{
    const auto handle = LoadField<AString>(storage);
    return {handle, Mor$AStringLen(handle)};
}

void AStringUfo::ToMem(vmem& stream) const
{
    PutClippedText(stream, *this, TextAt(Address()).size());
}

void AStringUfo::FromMem(vmem& stream)
{
    CheckSerialisedType(stream);
    stream.get_unsigned(); // The length with trailing blanks, which interning drops anyway.
    TakePrivateStorage(Size());
    AssignText(*this, GetBlock(stream));
}

void AStringUfo::Pop()
{
    AStringAt(Address()) = Mor$PopAString();
}

void AStringUfo::Push() const
{
    Mor$PushAString(AStringAt(Address()));
}

void AStringUfo::Clear(char)
{
    AStringAt(Address()) = nullptr;
}

Ufo* AStringUfo::Select(unsigned first, unsigned last) const
{
    const std::string_view text = TextAt(Address());
    return StringUfo{const_cast<char*>(text.data()), text.size(), false}.Select(first, last);
}

unsigned AStringUfo::SliceLimit() const
{
    return TextAt(Address()).size();
}

int AStringUfo::Null() const
{
    return AStringAt(Address()) == nullptr;
}

void AStringUfo::OEMANSITRANS() {}

void AStringUfo::ANSIOEMTRANS() {}

unsigned AStringUfo::Hash() const
{
    return reinterpret_cast<uintptr_t>(AStringAt(Address()));
}

unsigned AStringUfo::CopyOut(void* buffer) const
{
    return TextAt(Address()).copy(static_cast<char*>(buffer), std::string_view::npos);
}

BStringUfo::BStringUfo(void* address, char copy) : StringUfo{address, sizeof(BSTR), copy}
{
    if (copy)
        BStringAt(Address()) = BStringCopy(BStringAt(Address()));
}

BStringUfo::~BStringUfo()
{
    Free();
}

void BStringUfo::Free()
{
    if (OwnsStorage())
        Mor$ClearBString(&BStringAt(PrivateStorage()), 0);
    VarUfo::Free();
}

VarUfo* BStringUfo::AClone(char own) const
{
    return new BStringUfo(Address(), own);
}

int BStringUfo::Type() const
{
    return TypeCode::BString;
}

bool BStringUfo::HoldsResources() const
{
    return true;
}

void BStringUfo::ToMem(vmem& stream) const
{
    stream.put_char(Type());
    PutBlock(stream, BStringBytes(BStringAt(Address())));
}

void BStringUfo::FromMem(vmem& stream)
{
    CheckSerialisedType(stream);
    Free();
    TakePrivateStorage(Size());
    BStringAt(Address()) = GetBString(stream);
}

void BStringUfo::Pop()
{
    // The top may borrow the very BSTR that is about to be released.
    BSTR popped = nullptr;
    Mor$Stack2BString(&popped);
    Clear(0);
    BStringAt(Address()) = popped;
}

void BStringUfo::Push() const
{
    Mor$PushBString(BStringAt(Address()));
}

void BStringUfo::Clear(char mode)
{
    Mor$ClearBString(&BStringAt(Address()), mode);
}

Ufo* BStringUfo::Select(unsigned first, unsigned last) const
{
    return Ufo::Select(first, last);
}

int BStringUfo::Null() const
{
    return BStringByteLength(BStringAt(Address())) == 0;
}

void BStringUfo::OEMANSITRANS() {}

void BStringUfo::ANSIOEMTRANS() {}

// No BSTR and an empty one are equal, so they must hash alike.
unsigned BStringUfo::Hash() const
{
    return _strhashW(Null() ? nullptr : BStringAt(Address()));
}

int BStringUfo::CompareFast(const Ufo& other) const
{
    return Distincts(other);
}

unsigned BStringUfo::CopyOut(void* buffer) const
{
    return BStringBytes(BStringAt(Address())).copy(static_cast<char*>(buffer), std::string_view::npos);
}

VariantUfo::VariantUfo(void* address, char copy) : VarUfo{address, sizeof(VARIANT), copy}
{
    if (copy && address)
        VariantCopyFresh(VariantAt(Address()), static_cast<VARIANT*>(address));
}

VariantUfo::~VariantUfo()
{
    Free();
}

void VariantUfo::Free()
{
    if (OwnsStorage())
        Mor$ClearVariant(VariantAt(PrivateStorage()));
    VarUfo::Free();
}

VarUfo* VariantUfo::AClone(char own) const
{
    return new VariantUfo(Address(), own);
}

int VariantUfo::Type() const
{
    return TypeCode::Variant;
}

int VariantUfo::BaseType() const
{
    return VariantBaseType(*VariantAt(Address()));
}

unsigned VariantUfo::Size() const
{
    return sizeof(VARIANT);
}

bool VariantUfo::HoldsResources() const
{
    return true;
}

void VariantUfo::ToMem(vmem& stream) const
{
    stream.put_char(Type());
    PutBlock(stream, VariantImage(*VariantAt(Address())));
}

void VariantUfo::FromMem(vmem& stream)
{
    CheckSerialisedType(stream);
    Free();
    TakePrivateStorage(Size());
    GetVariant(stream, *VariantAt(Address()));
}

void VariantUfo::Pop()
{
    // The top may borrow from this very VARIANT.
    VARIANT popped{};
    Mor$Stack2Variant(&popped);
    Replace(popped);
}

void VariantUfo::Replace(const VARIANT& value)
{
    Mor$ClearVariant(VariantAt(Address()));
    StoreField(Address(), value);
}

void VariantUfo::Push() const
{
    Mor$PushVariant(VariantAt(Address()));
}

void VariantUfo::DPop()
{
    Assign(Mor$DPopReal());
}

void VariantUfo::DPush() const
{
    Mor$DPushReal(Real());
}

double VariantUfo::Real() const
{
    return VariantToReal(VariantAt(Address()));
}

long VariantUfo::Long() const
{
    return VariantToLong(VariantAt(Address()));
}

void VariantUfo::Clear(char)
{
    std::memset(Address(), 0, Size());
}

void VariantUfo::Assign(long value)
{
    Mor$AssignLong2Variant(VariantAt(Address()), value);
}

void VariantUfo::Assign(double value)
{
    Mor$AssignReal2Variant(VariantAt(Address()), value);
}

void VariantUfo::Assign(const Ufo& source)
{
    // The source may be a view of this very VARIANT.
    VARIANT converted{};
    Ufo2Variant(&converted, &source);
    Replace(converted);
}

int VariantUfo::Distincts(const Ufo& other) const
{
    return CommonKind(other) == TypeCode::Decimal ? CompareAsText(other) : Ufo::Distincts(other);
}

int VariantUfo::Null() const
{
    return VariantTextLength(VariantAt(Address())) == 0;
}

unsigned VariantUfo::Hash() const
{
    return HashBytes(VariantImage(*VariantAt(Address())));
}

unsigned VariantUfo::CopyOut(void* buffer) const
{
    return VariantImage(*VariantAt(Address())).copy(static_cast<char*>(buffer), std::string::npos);
}
