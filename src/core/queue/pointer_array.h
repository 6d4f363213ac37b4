// The sequence of entries behind a sort order.
#pragma once

#include <cstdint>
#include <span>

struct QueueRecord;

// A growable block of entry pointers. Its size moves through a fixed table of classes, so that the block is
// reallocated only at class boundaries, and it shrinks later than it grows, so that an array that grows and shrinks
// around one boundary does not reallocate on every step. The entries belong to the queue's store, not to the array.
class PointerArray {
public:
    static constexpr unsigned mostEntries = 100663264;

    PointerArray() = default;
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;
    ~PointerArray() { Release(); }

    // The capacity of a size class, and the count at or below which a removal drops the array to the class beneath.
    static unsigned Capacity(unsigned sizeClass);
    static unsigned ShrinkThreshold(unsigned sizeClass);

    unsigned SizeClass() const { return sizeClass; }
    int Count() const { return static_cast<int>(count); }
    bool IsEmpty() const { return count == 0; }
    QueueRecord*& operator[](int index) { return elements[index]; }
    QueueRecord* operator[](int index) const { return elements[index]; }
    QueueRecord** begin() const { return elements; }
    QueueRecord** end() const { return elements + count; }
    std::span<QueueRecord* const> Span() const { return {begin(), end()}; }

    // Reallocates the block for the capacity of the current class, keeping its contents; false leaves the old block.
    bool Resize();

    // Count + 1, moving up a class when needed; false when the array cannot grow, which then is unchanged.
    bool GrowOne();

    // Count - 1, moving down a class when the count has fallen to its threshold. A failed resize keeps the larger
    // block.
    void ShrinkOne();

    // After this the next insertion needs no memory; throws std::bad_alloc when the block cannot grow.
    void MakeRoom();

    // The index lies from 0 to the count; false when the array cannot grow.
    bool InsertAt(QueueRecord* entry, int index);
    void RemoveAt(int index);
    int Find(const QueueRecord* entry) const;

    // Takes the source's class and contents; throws std::bad_alloc when the block cannot be allocated.
    void Copy(const PointerArray& source);

    // Frees the block and leaves the array empty.
    void Release();

private:
    std::uint8_t sizeClass = 0;
    std::uint32_t count = 0;
    QueueRecord** elements = nullptr;
};
