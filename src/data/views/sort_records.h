// The records of the sorts of a VIEW: the values of the ORDER's expressions for a row, with the row's position.
#pragma once

#include "data/views/external_sort.h"
#include "data/views/view_stage.h"

#include <bit>

// An entry of a sort: the values of the sort expressions and the position of the row. A value that is a plain integer
// is kept as the number alone, which compares without the general rules; its Ufo is made when someone asks for it.
class SortRecord {
public:
    struct Value {
        std::optional<long> integer;
        UfoPtr held;
    };

    // The value of the expression for the present row. The thread's evaluator is looked up the first time that one is
    // needed, and kept in `evaluator` for the values that follow.
    void Evaluate(node* expression, EVALUATOR*& evaluator);
    Ufo& operator[](unsigned n);
    const Value& At(unsigned n) const { return n < kInline ? first_[n] : rest_[n - kInline]; }
    unsigned Count() const { return count_; }
    void Write(SortStream& out) const;
    void Read(SortStream& in, unsigned count);
    unsigned Size() const;
    // Forgets the values and the position, keeping the room that they had.
    void Clear();

    std::string position;

private:
    // The first values live in the record itself, which keeps the comparisons of a sort close together in memory.
    static constexpr unsigned kInline = 3;

    Value& At(unsigned n) { return n < kInline ? first_[n] : rest_[n - kInline]; }
    void Append(Value value);
    void AppendInteger(long number);

    Value first_[kInline];
    std::vector<Value> rest_;
    unsigned count_ = 0;
};

// The records of one sort, and what the sort needs to know of them: values compare in the keys' directions. Records
// given back are kept and handed out again, and they are made a block at a time, so that a sort allocates only while
// the number of its live records grows, and frees its blocks once it is gone. Once every record is back, as after a
// run is written, the rows that follow get them in the order in which they lie in memory.
class SortRecords final : public SortOps {
public:
    explicit SortRecords(ExprList& keys) : keys_{keys} {}
    SortRecords(const SortRecords&) = delete;
    ~SortRecords();

    // An empty record for the next row of the sort's input.
    SortRecord* New();

    int Compare(void* a, void* b) override;
    void Write(void* record, SortStream& out) override;
    void* Read(SortStream& in) override;
    unsigned Size(void* record) override;
    void Free(void* record) override;
    bool Prefix(void* record, std::int64_t& prefix) override;
    // The room of the records that the runs now hold goes back to the system, as it would have record by record.
    void RunsWritten() override;

private:
    // The record last given back, for the merge, which gives back one record before it reads the next.
    SortRecord* Reuse();
    // The record made index-th, counting through the blocks in order.
    SortRecord& Made(unsigned index);
    // How many records the first `count` blocks hold.
    static unsigned RecordsIn(unsigned count);

    // The blocks double in size from the first to the largest: an ORDER whose first value a key of the file gives
    // sorts the rows of each such value apart, and they may be a single row.
    static constexpr unsigned kFirstBlockRecords = 16;
    static constexpr unsigned kBlockRecords = 1024;
    static constexpr unsigned kGrowingBlocks = std::bit_width(kBlockRecords / kFirstBlockRecords) - 1;
    static constexpr unsigned kPrefetchDistance = 8;

    ExprList& keys_;
    std::vector<std::unique_ptr<SortRecord[]>> blocks_;
    // Records from nextUnused_ on have not been handed out since all records were last back; spare_ holds those given
    // back since.
    unsigned nextUnused_ = 0;
    std::vector<SortRecord*> spare_;
};
