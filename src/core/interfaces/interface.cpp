#include <morvane/interface.h>

#include "core/interfaces/object_support.h"

#include <morvane/collation.h>
#include <morvane/string_routines.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

const char* TextOf(const IStringVal* string)
{
    return string ? string->GetValue() : nullptr;
}

class DataValue final : public Counted<IData> {
public:
    unsigned MOR_CDECL Read(unsigned count, void* destination, unsigned offset) const override
    {
        if (offset >= Size())
            return 0;
        count = std::min(count, Size() - offset);
        std::copy_n(bytes_.data() + offset, count, static_cast<char*>(destination));
        return count;
    }

    void* MOR_CDECL Data() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    unsigned MOR_CDECL Size() const override { return bytes_.size(); }
    void MOR_CDECL Clear() override { bytes_ = std::vector<char>(); }
    void MOR_CDECL Append(unsigned count, const void* source) override { TryAppend(count, source); }

    bool TryAppend(unsigned count, const void* source)
    {
        if (!source)
            return true;
        if (count > bytes_.max_size() - Size())
            return false;
        try {
            // The source may be this very block.
            std::vector<char> added(count);
            std::copy_n(static_cast<const char*>(source), count, added.data());
            bytes_.insert(bytes_.end(), added.begin(), added.end());
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    std::vector<char> bytes_;
};

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct InterfaceLayout {
    static_assert(sizeof(CRITICAL_SECTION) == 24);
    static_assert(offsetof(ThreadedCInterface, count_) == 4 && offsetof(ThreadedCInterface, lock_) == 8);
    static_assert(sizeof(ThreadedCInterface) == 32);
};
#pragma GCC diagnostic pop

ThreadedCInterface::ThreadedCInterface()
{
    InitializeCriticalSection(&lock_);
}

ThreadedCInterface::~ThreadedCInterface()
{
    DeleteCriticalSection(&lock_);
}

void MOR_CDECL ThreadedCInterface::DestroyInPlace()
{
    this->~ThreadedCInterface();
}

void MOR_CDECL ThreadedCInterface::BeforeDispose() {}

void MOR_CDECL ThreadedCInterface::DeleteThis()
{
    this->~ThreadedCInterface();
    ::operator delete(this);
}

ThreadedObject::~ThreadedObject() = default;

void MOR_CDECL ThreadedObject::DestroyInPlace()
{
    this->~ThreadedObject();
}

void MOR_CDECL ThreadedObject::DeleteThis()
{
    delete this;
}

unsigned ThreadedCInterface::AddUse()
{
    return ++count_ + 1;
}

unsigned ThreadedCInterface::DropUse()
{
    for (unsigned count = count_; count != 0;) {
        if (count_.compare_exchange_weak(count, count - 1))
            return count;
    }
    BeforeDispose();
    DeleteThis();
    return 0;
}

unsigned ThreadedCInterface::GetCount() const
{
    return count_;
}

CStringVal::CStringVal() = default;

CStringVal::CStringVal(const char* text) : value_(text) {}

unsigned CStringVal::OffsetOf(unsigned position) const
{
    return std::clamp(position, 1U, value_.length() + 1) - 1;
}

const char* CStringVal::GetValue() const
{
    return value_;
}

const char* CStringVal::GetValue1(unsigned from) const
{
    return value_.c_str() + OffsetOf(from);
}

const char* CStringVal::GetValue2(unsigned from, unsigned to)
{
    slice_.kill();
    if (to < from)
        return nullptr;
    slice_.cat(GetValue1(from), OffsetOf(to) - OffsetOf(from));
    return slice_;
}

void CStringVal::SetValue(const char* text)
{
    value_.kill();
    value_.cat(text);
}

void CStringVal::SetValueI(const IStringVal* other)
{
    SetValue(TextOf(other));
}

void CStringVal::SetMorValue()
{
    value_.kill();
    value_.PopString();
}

void CStringVal::AppendMorValue()
{
    value_.PopString();
}

void CStringVal::AppendValueS(const char* text)
{
    value_.cat(text);
}

void CStringVal::AppendValueUL(unsigned long value)
{
    value_.cat(value);
}

void CStringVal::AppendValueL(long value)
{
    value_.cat(value);
}

void CStringVal::AppendValueC(char character)
{
    value_.cat(character);
}

void CStringVal::AppendValueI(const IStringVal* other)
{
    AppendValueS(TextOf(other));
}

void CStringVal::AppendValue(const char* bytes, unsigned count)
{
    value_.cat(bytes, count);
}

void CStringVal::ClearValue()
{
    value_.kill();
}

unsigned CStringVal::Length() const
{
    return value_.length();
}

const char* CStringVal::Upper()
{
    return _strupcase(value_, kWholeText);
}

int CStringVal::Equals(const char* text) const
{
    return text && CollatedCompare(value_, text) == 0;
}

int CStringVal::EqualsNoCase(const char* text) const
{
    return text && CollatedCompareNoCase(value_, text) == 0;
}

int CStringVal::EqualsI(const IStringVal* other) const
{
    return Equals(TextOf(other));
}

int CStringVal::EqualsNoCaseI(const IStringVal* other) const
{
    return EqualsNoCase(TextOf(other));
}

void CStringVal::PopString()
{
    value_.PopString();
}

void CStringVal::PushString() const
{
    value_.PushString();
}

IStringVal* MakeEmptyStringVal()
{
    return NewOrNull<CStringVal>();
}

IStringVal* MakeStringVal(const char* text)
{
    return NewOrNull<CStringVal>(text);
}

IData* MakeEmptyData()
{
    return NewOrNull<DataValue>();
}

IData* MakeData(const void* source, unsigned size)
{
    InterfacePtr<DataValue> data{NewOrNull<DataValue>()};
    return data && data->TryAppend(size, source) ? data.release() : nullptr;
}
