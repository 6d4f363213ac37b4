/*
 * Gives the elements of the chained hash tables their use count, associated value, hash and order.
 * Every element answers the same family token, while the guard token tells integer keys from text
 * keys. A comparison checks the guard before it casts, and answers Unordered for a key of the
 * other class.
 */
#include <morvane/chained_hash_table.h>

#include <morvane/collation.h>
#include <morvane/string_routines.h>

// Two interface pointers, the link part (its table pointer and use count), next, hash and the associated value; the
// derived elements append their keys.
static_assert(sizeof(NullHashElement) == 28 && sizeof(IntegerHashElement) == 28 && sizeof(StringHashElement) == 28);

namespace {

// Their addresses are the class tokens.
char elementFamily;
char integerElementClass;
char stringElementClass;

} // namespace

HashLink::HashLink() = default;

// Takes over the value and the hash only. The base parts start afresh, and the link to the next
// element belongs to the chain and is not copied.
HashLink::HashLink(const HashLink& other)
    : IHashElement(), IAssociation(), SimpleObject(), associated_(other.associated_), hash_(other.hash_)
{
}

void* HashLink::Self() const
{
    return const_cast<HashLink*>(this);
}

long HashLink::HLink()
{
    return Link();
}

long HashLink::HRelease()
{
    return Release();
}

ClassToken HashLink::__cid() const
{
    return &elementFamily;
}

void HashLink::Associate(long value)
{
    InterlockedExchange(&associated_, value);
}

long HashLink::Associated() const
{
    return associated_;
}

// Does nothing here. Destroy calls it before the deletion, while a derived element is still whole
// and can free what its value refers to.
void HashLink::DestroyAssociation() {}

void HashLink::Destroy()
{
    DestroyAssociation();
    delete this;
}

void HashLink::operator delete(void* memory)
{
    ::operator delete(memory);
}

ClassToken IntegerHashElement::Guard() const
{
    return &integerElementClass;
}

int IntegerHashElement::Compare(const ISortable& other) const
{
    if (other.Guard() != Guard())
        return Unordered;
    return Compare(static_cast<long>(static_cast<const IntegerHashElement&>(other).Key()));
}

unsigned long IntegerHashElement::HashValue() const
{
    return Key();
}

int IntegerHashElement::Compare(long value) const
{
    const unsigned long key = Key();
    const auto other = static_cast<unsigned long>(value);
    // Compares as unsigned, in line with HashValue: for key 1 and value -1 the other side is the
    // largest number, and the result is -1. A plain subtraction could wrap round.
    return (key > other) - (key < other);
}

ClassToken StringHashElement::Guard() const
{
    return &stringElementClass;
}

int StringHashElement::Compare(const ISortable& other) const
{
    return other.Guard() == Guard() ? Compare(static_cast<const StringHashElement&>(other).Key()) : Unordered;
}

unsigned long StringHashElement::HashValue() const
{
    return _strhash(Key());
}

int StringHashElement::Compare(const char* text) const
{
    // A null text sorts before every key and so matches none; a null key sorts before every text.
    if (!text)
        return 1;
    const char* key = Key();
    return key ? CollatedCompare(key, text) : -1;
}
