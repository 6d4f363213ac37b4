// Where the entries of a QUEUE live.
#pragma once

#include <morvane/class_desc.h>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

// A stored entry. Its address stays the same for as long as it is in the QUEUE.
struct QueueRecord;

// Short records are kept as they are, long ones packed where that pays. Whatever needs memory may throw
// std::bad_alloc, and has then changed nothing.
class RecordStore {
public:
    // The packed form of a record, made before the entry that is to hold it is touched.
    struct PackedQueueRecord {
        std::unique_ptr<char[]> bytes;
        unsigned packedLength = 0; // 0 when the bytes are the record itself
    };

    RecordStore(const field_list& fields, unsigned recordSize);

    unsigned RecordSize() const { return recordSize; }
    bool IsPacked() const { return packed; }

    // Makes the unused ends of the record's long strings uniform; nothing for records stored as they are.
    void FillTails(char* record)
    {
        if (packed)
            normaliser.Apply(record);
    }

    // NewRecord and Prepare first tidy the unused ends of the record's long strings, so that they pack well.
    QueueRecord* NewRecord(char* record);
    PackedQueueRecord Prepare(char* record);
    void Store(QueueRecord* entry, const char* record, PackedQueueRecord prepared);
    void Load(const QueueRecord* entry, char* destination) const
    {
        const char* record = packed ? Unpack(entry, destination) : reinterpret_cast<const char*>(entry);
        if (record != destination)
            CopyBytes(destination, record, recordSize);
    }
    void Destroy(QueueRecord* entry);

    // Destroys all the entries, which the caller lists.
    void Clear(std::span<QueueRecord* const> entries);

    // The record of an entry, for reading. It is valid until the next call of the same function.
    const char* Probe(const QueueRecord* entry) { return Read(entry, probeArea); }
    const char* Candidate(const QueueRecord* entry) { return Read(entry, candidateArea); }

private:
    // Copies by fixed lengths, which the compiler does in place: a call of the C library's copy costs about a tenth of
    // a whole GET by a hashed key.
    static void CopyBytes(char* to, const char* from, unsigned size)
    {
        CopyPart<16>(to, from, size);
        CopyPart<8>(to, from, size);
        CopyPart<4>(to, from, size);
        CopyPart<2>(to, from, size);
        CopyPart<1>(to, from, size);
    }

    // Copies parts of the length while the size left holds one.
    template <unsigned length>
    static void CopyPart(char*& to, const char*& from, unsigned& size)
    {
        while (size >= length) {
            std::memcpy(to, from, length);
            to += length;
            from += length;
            size -= length;
        }
    }

    const char* Read(const QueueRecord* entry, std::vector<char>& area) const
    {
        return packed ? Unpack(entry, area.data()) : reinterpret_cast<const char*>(entry);
    }

    const char* Unpack(const QueueRecord* entry, char* area) const;
    void* NewCell();

    const unsigned recordSize;
    const bool packed;
    StringTailNormaliser normaliser;
    std::vector<char> packScratch, probeArea, candidateArea;

    // An entry is a cell in a slab. It holds the record, or its PackedQueueRecord.
    const unsigned cellSize;
    std::vector<std::unique_ptr<char[]>> slabs;
    char* unused = nullptr;
    char* unusedEnd = nullptr;
    void* freeCells = nullptr; // each holds the address of the next
};
