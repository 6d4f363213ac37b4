/*
 * Keeps a growing array of pointers to elements, which it can also own. Insertions get a free
 * entry at the end from space, which moves the pointers to a larger array when the current one is
 * full, and then shift the later entries up. The keep argument decides whether an element that
 * leaves is deleted or merely dropped. The destructor deletes the remaining elements through kill,
 * while clear frees only the pointer array. Indexes are not checked on insertion or removal, so
 * callers must pass valid ones.
 */
#include <morvane/exp_array.h>

#include <algorithm>
#include <array>
#include <new>
#include <utility>

// The items, the count and the size class, as program code embeds the array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(exp_array, items) == 0 && offsetof(exp_array, count) == 4 && sizeof(exp_array) == 12);
#pragma GCC diagnostic pop

namespace {

// The size class indexes this table. The first capacity is 0, so an empty array needs no memory.
constexpr std::array<unsigned, 38> kCapacities{
    0,          2,          4,          8,          16,         32,         64,         128,
    256,        1'024,      2'048,      4'096,      8'192,      16'000,     32'000,     65'000,
    130'000,    250'000,    500'000,    1'000'000,  2'000'000,  3'000'000,  4'000'000,  5'000'000,
    6'000'000,  7'000'000,  8'000'000,  9'000'000,  10'000'000, 20'000'000, 30'000'000, 40'000'000,
    50'000'000, 60'000'000, 70'000'000, 80'000'000, 90'000'000, 100'000'000};

} // namespace

selement::~selement() = default;

exp_array::exp_array()
{
    init();
}

exp_array::~exp_array()
{
    kill();
}

void exp_array::init()
{
    items = nullptr;
    count = 0;
    sizeClass_ = 0;
}

unsigned exp_array::capacity() const
{
    return kCapacities[sizeClass_];
}

void exp_array::space()
{
    if (count == capacity()) {
        if (count == kCapacities.back())
            throw std::bad_alloc();
        // The allocation comes before any change, so the array stays as it was if it throws.
        auto** grown = new selement*[kCapacities[sizeClass_ + 1]];
        std::copy(begin(), end(), grown);
        delete[] std::exchange(items, grown);
        ++sizeClass_;
    }
    items[count++] = nullptr;
}

void exp_array::append(selement& element)
{
    add(element, count);
}

void exp_array::add(selement& element, unsigned index)
{
    space();
    // After space the count includes the new entry. Adding at 1 to three entries moves entries 2
    // and 1 to 3 and 2, last one first, because the ranges overlap.
    std::copy_backward(begin() + index, end() - 1, end());
    items[index] = &element;
}

void exp_array::replace(selement& element, unsigned index, int keep)
{
    // Replacing an element by itself must not delete it.
    if (!keep && items[index] != &element)
        delete items[index];
    items[index] = &element;
}

void exp_array::remove(unsigned index, int keep)
{
    if (!keep) {
        const selement* element = items[index];
        const unsigned countBefore = count;
        delete element;
        // A destructor may take its own entry, or others, out of the array.
        if (count != countBefore && (index = find(element)) == npos)
            return;
    }
    std::copy(begin() + index + 1, end(), begin() + index);
    --count;
}

int exp_array::zap(selement* element, int keep)
{
    const unsigned index = find(element);
    if (index == npos)
        return 0;
    remove(index, keep);
    return 1;
}

int exp_array::zapall(selement* element, int keep)
{
    bool found = false;
    // Going downwards, a removal shifts only entries already visited. A destructor run by remove
    // may shorten the array, so the index is checked again each time.
    for (unsigned index = count; index-- > 0;) {
        if (is_item(index) && items[index] == element) {
            // Only the first match may delete the element; further entries for it are just
            // dropped, or it would be deleted twice.
            remove(index, keep || found);
            found = true;
        }
    }
    return found;
}

unsigned exp_array::find(const selement* element) const
{
    const auto entry = std::find(begin(), end(), element);
    return entry == end() ? npos : entry - begin();
}

int exp_array::is_item(unsigned index) const
{
    return index < count;
}

void exp_array::swap(unsigned first, unsigned second)
{
    std::swap(items[first], items[second]);
}

void exp_array::clear()
{
    delete[] items;
    init();
}

void exp_array::kill()
{
    selement** const doomed = items;
    unsigned left = count;
    // The array is emptied first, so destructors that look into it find no entries and cannot
    // disturb the loop, which works on its own copies.
    init();
    while (left > 0)
        delete doomed[--left];
    delete[] doomed;
}
