#include "core/queue/key_hash_index.h"

#include <algorithm>

namespace {

constexpr std::size_t fewestSlots = 256;

} // namespace

std::size_t KeyHashIndex::SlotForAdd(std::uint32_t hash, const QueueRecord* entry) const
{
    std::size_t place = Wrap(hash);
    while (slots[place].entry && slots[place].entry != entry)
        place = Wrap(place + 1);
    return place;
}

bool KeyHashIndex::Grow()
try {
    const std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(std::max(fewestSlots, 2 * slots.size())));
    for (const Slot& slot : old) {
        if (slot.entry)
            slots[SlotForAdd(slot.hash, slot.entry)] = slot;
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void KeyHashIndex::Add(std::uint32_t hash, QueueRecord* entry)
{
    if (used >= slots.size() / 4 * 3 && !Grow())
        return;
    Slot& slot = slots[SlotForAdd(hash, entry)];
    used += !slot.entry;
    slot = {hash, entry};
}

void KeyHashIndex::Remove(std::uint32_t hash, const QueueRecord* entry)
{
    if (IsEmpty())
        return;
    std::size_t gap = SlotForAdd(hash, entry);
    if (!slots[gap].entry)
        return;
    --used;

    // Later slots whose walk passes the gap move up into it, so that no walk ends early.
    for (std::size_t next = Wrap(gap + 1); slots[next].entry; next = Wrap(next + 1)) {
        if (Wrap(next - slots[next].hash) >= Wrap(next - gap))
            slots[std::exchange(gap, next)] = slots[next];
    }
    slots[gap] = {};
}
