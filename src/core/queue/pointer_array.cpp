#include "core/queue/pointer_array.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct SizeClass {
    std::uint32_t capacity;
    std::uint32_t shrinkThreshold; // 0 for classes that never shrink
};

// Powers of two up to 256, then 1024 to 8192, then 32 below the powers of two, the multiples of 1 Mi and those of
// 16 Mi, so that a large block plus the heap's own header stays inside whole pages.
constexpr std::array<SizeClass, 36> sizeClasses{{
    {0, 0},
    {2, 0},
    {4, 0},
    {8, 0},
    {16, 0},
    {32, 0},
    {64, 0},
    {128, 48},
    {256, 96},
    {1024, 192},
    {2048, 640},
    {4096, 1536},
    {8192, 3072},
    {16352, 6144},
    {32736, 15872},
    {65504, 31744},
    {131040, 63488},
    {262112, 129024},
    {524256, 260096},
    {1048544, 522240},
    {2097120, 1046528},
    {4194272, 2093056},
    {8388576, 4190208},
    {9437152, 8384512},
    {10485728, 9433088},
    {11534304, 10481664},
    {12582880, 11530240},
    {13631456, 12578816},
    {14680032, 13627392},
    {15728608, 14675968},
    {16777184, 15724544},
    {33554400, 16773120},
    {50331616, 33550336},
    {67108832, 50327552},
    {83886048, 67104768},
    {100663264, 83881984},
}};

static_assert(sizeClasses.back().capacity == PointerArray::mostEntries);

} // namespace

unsigned PointerArray::Capacity(unsigned sizeClass)
{
    return sizeClasses[sizeClass].capacity;
}

unsigned PointerArray::ShrinkThreshold(unsigned sizeClass)
{
    return sizeClasses[sizeClass].shrinkThreshold;
}

bool PointerArray::Resize()
{
    const std::size_t bytes = std::size_t{Capacity(sizeClass)} * sizeof(QueueRecord*);
    if (bytes == 0) {
        std::free(std::exchange(elements, nullptr));
        return true;
    }
    void* block = std::realloc(elements, bytes);
    if (!block)
        return false;
    elements = static_cast<QueueRecord**>(block);
    return true;
}

bool PointerArray::GrowOne()
{
    if (count < Capacity(sizeClass)) {
        ++count;
        return true;
    }
    if (count >= mostEntries)
        return false;
    ++sizeClass;
    if (!Resize()) {
        --sizeClass;
        return false;
    }
    ++count;
    return true;
}

void PointerArray::ShrinkOne()
{
    if (count <= ShrinkThreshold(sizeClass)) {
        --sizeClass;
        if (!Resize())
            ++sizeClass;
    }
    --count;
}

void PointerArray::MakeRoom()
{
    if (count < Capacity(sizeClass))
        return;
    if (count >= mostEntries)
        throw std::bad_alloc{};
    ++sizeClass;
    if (!Resize()) {
        --sizeClass;
        throw std::bad_alloc{};
    }
}

bool PointerArray::InsertAt(QueueRecord* entry, int index)
{
    if (!GrowOne())
        return false;
    std::memmove(elements + index + 1, elements + index, (count - 1 - index) * sizeof(QueueRecord*));
    elements[index] = entry;
    return true;
}

void PointerArray::RemoveAt(int index)
{
    std::memmove(elements + index, elements + index + 1, (count - 1 - index) * sizeof(QueueRecord*));
    ShrinkOne();
}

int PointerArray::Find(const QueueRecord* entry) const
{
    const auto found = std::find(begin(), end(), entry);
    return found == end() ? -1 : static_cast<int>(found - begin());
}

void PointerArray::Copy(const PointerArray& source)
{
    Release();
    sizeClass = source.sizeClass;
    if (!Resize()) {
        sizeClass = 0;
        throw std::bad_alloc{};
    }
    count = source.count;
    std::copy(source.begin(), source.end(), elements);
}

void PointerArray::Release()
{
    std::free(std::exchange(elements, nullptr));
    sizeClass = 0;
    count = 0;
}
