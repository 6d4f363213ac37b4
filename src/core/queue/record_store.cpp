/*
 * Keeps entries in cells cut from slabs, so that an entry's address survives changes to its
 * contents. For long records the cell holds only a PackedQueueRecord, whose bytes are allocated
 * separately. Storing happens in two steps: Prepare does the allocating, then Store moves the
 * result in. Destroyed cells form a free list that NewCell uses before it cuts new ones.
 */
#include "core/queue/record_store.h"

#include "core/queue/record_packing.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned shortestPackedRecord = 128;
constexpr unsigned leastSaving = 16;
constexpr unsigned cellsInFirstSlab = 4;
constexpr unsigned slabDoublings = 9;

using PackedQueueRecord = RecordStore::PackedQueueRecord;

unsigned CellSizeFor(unsigned bytes)
{
    // Rounds up to whole pointers, and to at least one, because a free cell holds a link: with
    // 8-byte pointers, 13 bytes become 16 and 0 become 8.
    return std::max<unsigned>(1, (bytes + sizeof(void*) - 1) / sizeof(void*)) * sizeof(void*);
}

PackedQueueRecord* AsPacked(QueueRecord* entry)
{
    return reinterpret_cast<PackedQueueRecord*>(entry);
}

} // namespace

RecordStore::RecordStore(const field_list& fields, unsigned recordSize)
    : recordSize{recordSize}, packed{recordSize >= shortestPackedRecord}, cellSize{CellSizeFor(
                                                                              packed ? sizeof(PackedQueueRecord)
                                                                                     : recordSize)}
{
    if (!packed)
        return;
    normaliser.Build(fields);
    for (std::vector<char>* area : {&packScratch, &probeArea, &candidateArea})
        area->resize(recordSize);
}

void* RecordStore::NewCell()
{
    if (freeCells)
        return std::exchange(freeCells, *static_cast<void**>(freeCells));
    if (unused == unusedEnd) {
        // Slabs grow from 4 cells by doubling up to 2048, the size of the tenth and all later
        // ones.
        const unsigned size = cellSize * (cellsInFirstSlab << std::min<unsigned>(slabs.size(), slabDoublings));
        unused = slabs.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        unusedEnd = unused + size;
    }
    return std::exchange(unused, unused + cellSize);
}

PackedQueueRecord RecordStore::Prepare(char* record)
{
    if (!packed)
        return {};
    normaliser.Apply(record);
    // The packed length stays below the limit: a record of 128 bytes is packed only into 112 or
    // fewer, and otherwise kept whole with length 0.
    const unsigned length = QueueRecordPack(recordSize, record, packScratch.data(), recordSize - leastSaving + 1);
    const std::string_view bytes =
        length ? std::string_view{packScratch.data(), length} : std::string_view{record, recordSize};
    PackedQueueRecord prepared{std::make_unique_for_overwrite<char[]>(bytes.size()), length};
    std::ranges::copy(bytes, prepared.bytes.get());
    return prepared;
}

QueueRecord* RecordStore::NewRecord(char* record)
{
    if (!packed)
        return static_cast<QueueRecord*>(std::memcpy(NewCell(), record, recordSize));
    // Packing comes before taking a cell, so that a failed allocation here loses no cell.
    PackedQueueRecord prepared = Prepare(record);
    return reinterpret_cast<QueueRecord*>(new (NewCell()) PackedQueueRecord{std::move(prepared)});
}

void RecordStore::Store(QueueRecord* entry, const char* record, PackedQueueRecord prepared)
{
    if (packed)
        *AsPacked(entry) = std::move(prepared);
    else
        std::memcpy(entry, record, recordSize);
}

const char* RecordStore::Unpack(const QueueRecord* entry, char* area) const
{
    const auto& stored = *reinterpret_cast<const PackedQueueRecord*>(entry);
    // The caller gets the stored bytes themselves and the area stays untouched, which is why Load
    // compares the pointers before copying.
    if (stored.packedLength == 0)
        return stored.bytes.get();
    QueueRecordUnpack(stored.packedLength, stored.bytes.get(), area, recordSize);
    return area;
}

void RecordStore::Destroy(QueueRecord* entry)
{
    if (packed)
        std::destroy_at(AsPacked(entry));
    // The link overwrites the start of the cell, so the packed bytes must have been released
    // before.
    freeCells = new (entry) void* {freeCells};
}

void RecordStore::Clear(std::span<QueueRecord* const> entries)
{
    // Freeing the slabs runs no destructors, so the packed bytes of an entry left out of the list
    // would leak.
    if (packed)
        std::ranges::for_each(entries, [](QueueRecord* entry) { std::destroy_at(AsPacked(entry)); });
    slabs.clear();
    freeCells = unused = unusedEnd = nullptr;
}
