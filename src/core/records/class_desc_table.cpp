/*
 * Keeps one decoded layout per descriptor address, so that repeated requests do not decode again.
 * Get compares the bytes now at the address with the copy that the layout was built from, and
 * builds a new layout when they differ. Drop removes the entry when an owning ClassDesc goes away.
 * Both work under one lock.
 */
#include <morvane/class_desc.h>

#include "foundation/sync/locked.h"

#include <morvane/hash_table.h>

#include <cstdlib>
#include <cstring>

namespace {

struct ClassDescElement final : HashElement {
    bool Describes(const void* descriptor, unsigned length) const
    {
        // A newly added element has no layout yet and so describes nothing. The lengths are
        // compared first, to keep memcmp inside both blocks.
        return layout && DescriptorLength(layout->Bytes()) == length &&
               std::memcmp(layout->Bytes(), descriptor, length) == 0;
    }

    std::unique_ptr<ClassDesc> layout;
};

class DescriptorsByAddress final : public HashTable {
public:
    // The key is the pointer's own value, not the bytes it points to.
    DescriptorsByAddress() : HashTable{sizeof(void*)} {}

private:
    HashElement* MOR_CDECL NewHashElement() const override { return new (std::nothrow) ClassDescElement; }
};

CriticalSection tableLock;
DescriptorsByAddress table;

} // namespace

const ClassDesc* ClassDescTable::Get(const void* descriptor)
{
    const unsigned length = DescriptorLength(descriptor);
    if (length == 0)
        return nullptr;

    const Locked locked{tableLock};
    HashElement* found = table.HFind(&descriptor);
    auto* element = static_cast<ClassDescElement*>(found ? found : table.HAdd(&descriptor));
    if (!element)
        return nullptr;
    // The memory of a descriptor made at run time may have been reused for another.
    if (!element->Describes(descriptor, length)) {
        void* copy = std::malloc(length);
        if (!copy)
            return nullptr;
        // The Shared layout frees the copy. Assigning it destroys any former layout, so pointers
        // that Get returned for that one end here.
        element->layout =
            std::make_unique<ClassDesc>(std::memcpy(copy, descriptor, length), ClassDesc::Ownership::Shared);
    }
    return element->layout.get();
}

void ClassDescTable::Drop(const void* descriptor)
{
    const Locked locked{tableLock};
    table.HDelete(table.HFind(&descriptor));
}
