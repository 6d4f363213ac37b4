// The external sort of the view engine: records stay in memory while they are few, go to sorted runs in a temporary
// file when they are many, and are merged on demand; an index of where each merged rank lies in the runs lets any rank
// be read back.
#pragma once

#include "data/views/prefix_sort.h"

#include <morvane/vmem.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A vmem whose bytes move in blocks.
class SortStream : public vmem {
public:
    virtual void WriteBlock(const void* bytes, unsigned count) = 0;
    virtual void ReadBlock(void* bytes, unsigned count) = 0;
    // The next count bytes where they already lie in memory, passed over as a read would; null, with nothing read, when
    // they do not lie there in one piece.
    virtual const char* Borrow(unsigned) { return nullptr; }

    char MOR_CDECL get_char() override;
    void MOR_CDECL get_chars(void* bytes, unsigned count) override { ReadBlock(bytes, count); }
    void MOR_CDECL put_char(char byte) override { WriteBlock(&byte, 1); }
    void MOR_CDECL put_chars(const void* bytes, unsigned count) override { WriteBlock(bytes, count); }

protected:
    ~SortStream() = default;
};

// What the sort needs to know of its records, which are opaque to it.
class SortOps {
public:
    virtual int Compare(void* a, void* b) = 0;
    virtual void Write(void* record, SortStream& out) = 0;
    // A new record, read back from what Write wrote.
    virtual void* Read(SortStream& in) = 0;
    // The number of bytes that Write produces.
    virtual unsigned Size(void* record);
    virtual void Free(void* record) = 0;
    // A number whose order is that of the record's first sort value, where there is one; records whose numbers differ
    // compare as their numbers do.
    virtual bool Prefix(void*, std::int64_t&) { return false; }
    // Every record added so far has gone to the runs and been freed; the merge, which holds a record or two a run,
    // comes next.
    virtual void RunsWritten() {}

protected:
    ~SortOps() = default;
};

class ByteCounter final : public SortStream {
public:
    void WriteBlock(const void*, unsigned count) override { this->count += count; }
    void ReadBlock(void*, unsigned) override {}

    unsigned count = 0;
};

// A temporary file written through a buffer. Every failure of the file is remembered.
class FileStream : public SortStream {
public:
    static constexpr unsigned kBufferSize = 16384;

    FileStream() = default;
    FileStream(const FileStream&) = delete;
    virtual ~FileStream();

    void WriteBlock(const void* bytes, unsigned count) override;
    void ReadBlock(void* bytes, unsigned count) override;
    virtual void Seek(unsigned position);

    bool Failed() const { return failed_; }

protected:
    // Makes a new file of a name of its own in the user's temporary folder; false when that cannot be done.
    bool CreateTemporary();
    void Fail() { failed_ = true; }

private:
    void Flush();
    // Reads or writes at a place of the file; false, with the bytes read zeroed, when that fails.
    bool Transfer(unsigned position, void* bytes, unsigned count, bool writing);

    std::string name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool failed_ = false;
    unsigned position_ = 0;
    std::unique_ptr<char[]> buffer_; // what is still to be written from writeStart_ on
    unsigned buffered_ = 0;
    unsigned writeStart_ = 0;
    std::unique_ptr<char[]> cache_; // what was last read from cacheStart_ on
    unsigned cacheStart_ = 0;
    unsigned cached_ = 0;
};

// Lives in memory up to kBufferSize bytes, and in a temporary file beyond.
class SpillStore final : public FileStream {
public:
    SpillStore();
    ~SpillStore() override;

    void WriteBlock(const void* bytes, unsigned count) override;
    void ReadBlock(void* bytes, unsigned count) override;
    void Seek(unsigned position) override;

    bool InMemory() const { return memory_ != nullptr; }

private:
    std::unique_ptr<char[]> memory_;
    unsigned memoryPosition_ = 0;
    unsigned memorySize_ = 0;
};

// Reads one run of a store that the readers of every run share, through a small buffer of its own. Each refill is a
// read of the file: the buffer holds a few hundred records of a few numbers each, so that a merge reads its runs a page
// at a time.
class RunReader : public SortStream {
public:
    static constexpr unsigned kBufferSize = 4096;

    RunReader(SpillStore& source, unsigned start, unsigned end) : source_{source}, position_{start}, end_{end} {}

    void WriteBlock(const void*, unsigned) override {}
    void ReadBlock(void* bytes, unsigned count) override;
    const char* Borrow(unsigned count) override;
    bool AtEnd() const { return position_ >= end_; }
    // Where the next record begins in the store.
    unsigned Position() const { return position_; }

private:
    SpillStore& source_;
    unsigned position_;
    unsigned end_;
    std::unique_ptr<char[]> buffer_;
    unsigned index_ = kBufferSize;
};

struct RunCursor final : RunReader {
    using RunReader::RunReader;

    void* current = nullptr;
    unsigned currentAt = 0; // where the current record lies in the store
};

// Orders the cursors of the runs by their current records.
class CursorOrder final : public SortOps {
public:
    explicit CursorOrder(SortOps& records) : records_{records} {}

    int Compare(void* a, void* b) override;
    void Write(void* cursor, SortStream& out) override;
    void* Read(SortStream& in) override;
    void Free(void* cursor) override;
    bool Prefix(void* cursor, std::int64_t& prefix) override;

private:
    SortOps& records_;
};

class MinHeap {
public:
    static constexpr unsigned kLimit = 1073741798;

    explicit MinHeap(SortOps* order) : order_{order} {}
    MinHeap(const MinHeap&) = delete;

    // False when the heap is full.
    bool Push(void* item);
    void* Pop();
    unsigned Count() const { return items_.size(); }
    // Frees every item with the heap's order.
    void FreeAll();
    void Reorder(SortOps* order) { order_ = order; }

private:
    // An item with its prefix, so that most comparisons need not reach the item.
    struct Slot {
        std::int64_t prefix;
        bool hasPrefix;
        void* item;
    };

    int Compare(const Slot& a, const Slot& b) const
    {
        if (a.hasPrefix && b.hasPrefix && a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return order_->Compare(a.item, b.item);
    }

    SortOps* order_;
    std::vector<Slot> items_;
};

class ExternalSort {
public:
    enum FinishResult : int { Ready = 0, TooManyRuns = 1, WriteFailed = 2 };
    static constexpr unsigned kRunBytes = 1000000;

    explicit ExternalSort(SortOps& records);
    ExternalSort(const ExternalSort&) = delete;
    ~ExternalSort();

    void Add(void* record);
    FinishResult Finish();
    // The record of that rank, to be given back with Release before the next Fetch; null beyond the last rank, and
    // when Failed.
    void* Fetch(unsigned rank);
    // A sort that stayed in memory keeps its records and lends them out; one that went through runs hands out records
    // of their own.
    void Release(void* record)
    {
        if (!inMemory_)
            records_.Free(record);
    }

    unsigned Count() const { return recordCount_; }
    // True once a store could not be read or written: what it gives is then not to be trusted.
    bool Failed() const;
    bool UsesRunStore() const { return runStore_ != nullptr; }

private:
    using Pending = PrefixedRecord;

    void WriteRun();
    // Puts the waiting records in the order in which the heap would give them: by their prefixes alone when
    // every record has one and no two are equal, since then that order is the only one; through the heap otherwise.
    void OrderPending();
    void* NextInOrder();
    // The next record of the merge, and where it lies in the run store.
    void* NextMerged(unsigned& storedAt);
    void ReadCurrent(RunCursor& cursor);
    // Leaves every record, in order, in pending_, from which Fetch reads them by rank.
    void KeepInMemory();

    SortOps& records_;
    CursorOrder cursorOrder_;
    MinHeap heap_;
    std::vector<Pending> pending_;
    PrefixSortRoom prefixSortRoom_;
    bool pendingSorted_ = false;
    size_t nextSorted_ = 0;
    std::unique_ptr<SpillStore> runStore_;
    unsigned bytesInRun_ = 0;
    unsigned runs_ = 0;
    unsigned recordCount_ = 0;
    bool merging_ = false;
    bool inMemory_ = false;
    bool fetchFailed_ = false;
    // For each rank merged so far, where its record lies in the run store.
    SpillStore index_;
    unsigned delivered_ = 0;
};
