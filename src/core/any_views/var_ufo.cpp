#include <morvane/ufo.h>

#include <morvane/class_desc.h>
#include <morvane/vmem.h>

#include <cstring>

VarUfo::VarUfo(void* source, unsigned size, char copy)
{
    Init(static_cast<char*>(source), size, copy);
}

// A view that is destroyed without Free, as one on the stack is, still gives back its private block.
VarUfo::~VarUfo()
{
    ReleaseStorage();
}

void VarUfo::Init(char* source, unsigned size, char copy)
{
    address_ = source;
    if (copy) {
        char* const block = new char[size]();
        if (source)
            std::memcpy(block, source, size);
        address_ = block;
        flags_ |= kOwnsStorage;
    }
}

void VarUfo::ReleaseStorage()
{
    if (OwnsStorage())
        delete[] address_;
    flags_ &= ~kOwnsStorage;
}

void VarUfo::TakePrivateStorage(unsigned size)
{
    char* const old = PrivateStorage();
    flags_ &= ~kOwnsStorage;
    SetAddress(new char[size]());
    flags_ |= kOwnsStorage;
    delete[] old;
}

void VarUfo::Free()
{
    ReleaseStorage();
    address_ = nullptr;
}

// A view that is pointed elsewhere gives up its private block.
void VarUfo::SetAddress(char* address)
{
    if (address != address_)
        ReleaseStorage();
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
