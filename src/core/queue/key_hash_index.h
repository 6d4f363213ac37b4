#pragma once

#include "core/queue/record_store.h"

#include <cstdint>
#include <vector>

// Remembers the entries that searches by one key have found, each under the hash of its own key bytes. It is only a
// short cut: what it does not know is searched for, so keys that are equal without having equal bytes are still found.
class KeyHashIndex {
public:
    bool IsEmpty() const { return used == 0; }

    // The entry with this hash that passes the test, or null.
    QueueRecord* Lookup(std::uint32_t hash, auto matches) const
    {
        if (IsEmpty())
            return nullptr;
        for (std::size_t place = Wrap(hash); slots[place].entry; place = Wrap(place + 1)) {
            if (slots[place].hash == hash && matches(slots[place].entry))
                return slots[place].entry;
        }
        return nullptr;
    }

    // Without memory the entry is simply not remembered.
    void Add(std::uint32_t hash, QueueRecord* entry);
    void Remove(std::uint32_t hash, const QueueRecord* entry);
    void Clear() { *this = {}; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        QueueRecord* entry = nullptr;
    };

    std::size_t Wrap(std::size_t place) const { return place & (slots.size() - 1); }

    // The slot that holds the entry, or else the empty one where it would go.
    std::size_t SlotForAdd(std::uint32_t hash, const QueueRecord* entry) const;
    bool Grow();

    std::vector<Slot> slots; // a power of two, at most three quarters used
    std::size_t used = 0;
};
