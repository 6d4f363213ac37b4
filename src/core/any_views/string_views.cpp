#include <morvane/ufo_strings.h>

#include "core/any/serialised.h"
#include "core/any/value_rules.h"
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/collation.h>
#include <morvane/storage.h>
#include <morvane/decimal.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <algorithm>

namespace {

// For the rare field whose terminator or length byte is wrong: hashes the bytes as they should have been.
unsigned HashRepaired(const VarUfo& view)
{
    std::string bytes(view.Size(), '\0');
    return HashBytes({bytes.data(), view.CopyOut(bytes.data())});
}

} // namespace

StringUfo::StringUfo(void* address, unsigned size, char copy) : VarUfo{address, size, copy}, size_{size} {}

VarUfo* StringUfo::AClone(char own) const
{
    return new StringUfo(Address(), size_, own);
}

int StringUfo::Type() const
{
    return TypeCode::String;
}

int StringUfo::BaseType() const
{
    return TypeCode::String;
}

unsigned StringUfo::Size() const
{
    return size_;
}

std::string_view StringUfo::TextAt(const char* storage) const
{
    return {storage, size_};
}

void StringUfo::ToMem(vmem& stream) const
{
    PutClippedText(stream, *this, size_);
}

void StringUfo::FromMem(vmem& stream)
{
    ReadSerialised(stream, 0);
}

void StringUfo::ReadSerialised(vmem& stream, unsigned leastSize)
{
    CheckSerialisedType(stream);
    const unsigned size = std::max(stream.get_unsigned(), leastSize);
    TakePrivateStorage(size);
    size_ = size;
    AssignText(*this, GetBlock(stream));
}

void StringUfo::Pop()
{
    Mor$PopString(Address(), size_);
}

void StringUfo::Push() const
{
    const std::string_view text = TextAt(Address());
    Mor$PushString(text.data(), text.size());
}

void StringUfo::DPop()
{
    Mor$DStack2Stack();
    Pop();
}

void StringUfo::DPush() const
{
    Push();
    Mor$Stack2DStack();
}

double StringUfo::Real() const
{
    Push();
    return Mor$PopReal();
}

long StringUfo::Long() const
{
    Push();
    return Mor$PopLong();
}

void StringUfo::Clear(char mode)
{
    Mor$storestr(Address(), size_, nullptr, mode);
}

void StringUfo::Assign(long value)
{
    Mor$PushLong(value);
    Pop();
}

void StringUfo::Assign(double value)
{
    Mor$PushReal(value);
    Pop();
}

void StringUfo::Assign(const Ufo& source)
{
    source.Push();
    Pop();
}

Ufo* StringUfo::Select(unsigned n) const
{
    return Select(n, n);
}

Ufo* StringUfo::Select(unsigned first, unsigned last) const
{
    if (first == 0 || first > last || last > size_)
        return Ufo::Select(first, last);
    return new StringUfo(Address() + first - 1, last - first + 1, false);
}

int StringUfo::Distincts(const Ufo& other) const
{
    switch (other.ComparisonType()) {
    case TypeCode::String:
    case TypeCode::Picture: return CompareAsText(other);
    case TypeCode::Decimal: return CompareAsDecimal(other);
    default: return Distincts(other.Real());
    }
}

int StringUfo::Distincts(long number) const
{
    return Distincts(static_cast<double>(number));
}

int StringUfo::Null() const
{
    return IsBlankText();
}

void StringUfo::OEMANSITRANS()
{
    const std::string_view text = TextAt(Address());
    OemToCharBuffA(text.data(), const_cast<char*>(text.data()), text.size());
}

void StringUfo::ANSIOEMTRANS()
{
    const std::string_view text = TextAt(Address());
    CharToOemBuffA(text.data(), const_cast<char*>(text.data()), text.size());
}

unsigned StringUfo::Hash() const
{
    return HashBytes({Address(), Mor$FastClip(size_, Address())});
}

int StringUfo::CompareFast(const Ufo& other) const
{
    const char* twin = StorageOfTwin(*this, other);
    if (!twin)
        return Distincts(other);
    const std::string_view left = TextAt(Address());
    const std::string_view right = TextAt(twin);
    return Mor$comparestr(left.data(), left.size(), right.data(), right.size());
}

CstringUfo::CstringUfo(void* address, unsigned size, char copy) : StringUfo{address, size, copy} {}

VarUfo* CstringUfo::AClone(char own) const
{
    return new CstringUfo(Address(), Size(), own);
}

int CstringUfo::Type() const
{
    return TypeCode::Cstring;
}

std::string_view CstringUfo::TextAt(const char* storage) const
{
    return {storage, Size() > 0 ? strnlen(storage, Size() - 1) : 0};
}

void CstringUfo::Pop()
{
    Mor$PopCString(Address(), Size());
}

void CstringUfo::Push() const
{
    PushText(TextAt(Address()));
}

void CstringUfo::DPush() const
{
    Mor$DPushCString(std::string{TextAt(Address())}.c_str());
}

double CstringUfo::Real() const
{
    return ReadReal(TextAt(Address()));
}

void CstringUfo::Clear(char mode)
{
    Mor$storecstr(Address(), Size(), nullptr, mode);
}

unsigned CstringUfo::Hash() const
{
    const size_t length = TextAt(Address()).size();
    return Size() > 0 && Address()[length] == '\0' ? HashBytes({Address(), length + 1}) : HashRepaired(*this);
}

unsigned CstringUfo::CopyOut(void* buffer) const
{
    if (Size() == 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    const size_t length = TextAt(Address()).copy(out, Size());
    out[length] = '\0';
    return length + 1;
}

PstringUfo::PstringUfo(void* address, unsigned size, char copy) : StringUfo{address, size, copy} {}

VarUfo* PstringUfo::AClone(char own) const
{
    return new PstringUfo(Address(), Size(), own);
}

int PstringUfo::Type() const
{
    return TypeCode::Pstring;
}

std::string_view PstringUfo::TextAt(const char* storage) const
{
    if (Size() == 0)
        return {};
    return {storage + 1, std::min<unsigned>(static_cast<uint8_t>(*storage), Size() - 1)};
}

void PstringUfo::Pop()
{
    Mor$PopPString(Address(), Size());
}

void PstringUfo::Clear(char mode)
{
    Mor$storepstr(Address(), Size(), nullptr, mode);
}

unsigned PstringUfo::Hash() const
{
    const size_t length = TextAt(Address()).size();
    const bool sound = Size() > 0 && LoadField<uint8_t>(Address()) == length;
    return sound ? HashBytes({Address(), length + 1}) : HashRepaired(*this);
}

unsigned PstringUfo::CopyOut(void* buffer) const
{
    if (Size() == 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    const size_t length = TextAt(Address()).copy(out + 1, Size());
    out[0] = length;
    return length + 1;
}

RefUfo::RefUfo(void* address, unsigned size, char copy) : StringUfo{address, size, copy} {}

VarUfo* RefUfo::AClone(char own) const
{
    return new RefUfo(Address(), Size(), own);
}

int RefUfo::Type() const
{
    return TypeCode::Reference;
}

void RefUfo::Clear(char)
{
    std::fill_n(Address(), Size(), 0);
}

int RefUfo::CompareFast(const Ufo& other) const
{
    return Distincts(other);
}
