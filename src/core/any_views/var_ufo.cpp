#include <morvane/ufo.h>

#include <morvane/class_desc.h>
#include <morvane/vmem.h>

#include <cstring>

VarUfo::VarUfo(void* source, unsigned size, char copy)
{
    Init(static_cast<char*>(source), size, copy);
}

void VarUfo::Init(char* source, unsigned size, char copy)
{
    std::unique_ptr<char[]> block = copy ? std::make_unique<char[]>(size) : nullptr;
    if (block && source)
        std::memcpy(block.get(), source, size);
    privateCopy_ = std::move(block);
    address_ = copy ? privateCopy_.get() : source;
}

void VarUfo::TakePrivateStorage(unsigned size)
{
    privateCopy_ = std::make_unique<char[]>(size);
    SetAddress(privateCopy_.get());
}

void VarUfo::Free()
{
    privateCopy_.reset();
    address_ = nullptr;
}

void VarUfo::SetAddress(char* address)
{
    address_ = address;
}

void VarUfo::ToMem(vmem& stream) const
{
    stream.put_char(Type());
    stream.put_chars(address_, Size());
}

void VarUfo::FromMem(vmem& stream)
{
    CheckSerialisedType(stream);
    if (!OwnsStorage())
        TakePrivateStorage(Size());
    stream.get_chars(address_, Size());
}

int VarUfo::MatchesField(const field_list& fields, unsigned n) const
{
    const field_descriptor* field = fields.Field(n);
    return field && field->type == Type() && field->size == Size() && field->ElementCount() == 1;
}

int VarUfo::CompareFast(const Ufo& other) const
{
    return Distincts(other);
}

unsigned VarUfo::CopyOut(void* buffer) const
{
    std::memcpy(buffer, address_, Size());
    return Size();
}

bool VarUfo::HoldsResources() const
{
    return false;
}

unsigned VarUfo::SliceLimit() const
{
    return 0;
}
