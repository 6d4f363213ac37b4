/*
 * Reads the names of atoms, with null for a null atom, and supplies the text-keyed table that
 * makes them.
 */
#include <morvane/hash_table.h>

#include <morvane/string_routines.h>

#include <cstring>
#include <new>

const char* Atom::GetAtomNamePtr(const Atom* atom)
{
    return atom ? atom->key : nullptr;
}

unsigned Atom::CopyAtomName(const Atom* atom, char* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return 0;
    // The answer counts the closing null, so ABC in the buffer gives 4.
    _copystring(buffer, GetAtomNamePtr(atom), size);
    return std::strlen(buffer) + 1;
}

AtomTable::AtomTable() : HashTable(kTextKeys) {}

HashElement* MOR_CDECL AtomTable::NewHashElement() const
{
    return new (std::nothrow) Atom;
}
