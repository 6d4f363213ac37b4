#include "data/views/sort_records.h"

#include <morvane/evaluate.h>
#include <morvane/ufo_values.h>

#include <algorithm>
#include <cstring>

namespace {

// Gives a byte that was read ahead, then the rest of the stream.
class ReadAhead final : public SortStream {
public:
    ReadAhead(char first, SortStream& rest) : first_{first}, rest_{rest} {}

    void WriteBlock(const void*, unsigned) override {}
    void ReadBlock(void* bytes, unsigned count) override
    {
        if (count && pending_) {
            *static_cast<char*>(bytes) = first_;
            pending_ = false;
            bytes = static_cast<char*>(bytes) + 1;
            --count;
        }
        if (count)
            rest_.ReadBlock(bytes, count);
    }

private:
    char first_;
    bool pending_ = true;
    SortStream& rest_;
};

// Gathers small writes into one block for the stream: a record's integers and position reach the store in one call.
class GatheredWrites {
public:
    explicit GatheredWrites(SortStream& out) : out_{out} {}
    GatheredWrites(const GatheredWrites&) = delete;
    ~GatheredWrites() { Flush(); }

    void Put(const void* bytes, unsigned count)
    {
        if (count > sizeof bytes_ - used_) {
            Flush();
            if (count > sizeof bytes_)
                return out_.WriteBlock(bytes, count);
        }
        std::memcpy(bytes_ + used_, bytes, count);
        used_ += count;
    }
    template <typename Number>
    void PutNumber(Number value)
    {
        Put(&value, sizeof value);
    }
    // Before anything else writes to the stream.
    void Flush()
    {
        if (used_)
            out_.WriteBlock(bytes_, std::exchange(used_, 0u));
    }

private:
    SortStream& out_;
    char bytes_[64];
    unsigned used_ = 0;
};

} // namespace

void SortRecord::AppendInteger(long number)
{
    if (count_ < kInline) {
        first_[count_].integer = number;
        first_[count_].held.reset();
    } else {
        rest_.push_back({number, nullptr});
    }
    ++count_;
}

void SortRecord::Append(Value value)
{
    if (count_ < kInline)
        first_[count_] = std::move(value);
    else
        rest_.push_back(std::move(value));
    ++count_;
}

void SortRecord::Clear()
{
    for (unsigned n = 0; n < count_ && n < kInline; ++n) {
        first_[n].integer.reset();
        first_[n].held.reset();
    }
    rest_.clear();
    count_ = 0;
    position.clear();
}

void SortRecord::Evaluate(node* expression, EVALUATOR*& evaluator)
{
    // An integer is computed as EvaluateToUfo would assign it, without the Ufo.
    if (expression && expression->Type() == node_type::Long) {
        if (!evaluator)
            evaluator = EVALUATOR::CURRENT();
        if (evaluator)
            return AppendInteger(evaluator->Long(expression));
    }
    UfoPtr value = EvaluateToValue(expression);
    if (value->Type() == TypeCode::Long)
        AppendInteger(value->Long());
    else
        Append({std::nullopt, std::move(value)});
}

Ufo& SortRecord::operator[](unsigned n)
{
    Value& value = At(n);
    if (!value.held)
        value.held = NewUfo<ValueUfo>(*value.integer);
    return *value.held;
}

void SortRecord::Write(SortStream& out) const
{
    GatheredWrites gathered{out};
    for (unsigned n = 0; n < count_; ++n) {
        const Value& value = At(n);
        if (value.integer) {
            // As a ValueUfo writes itself: its type code, then the number as a stream puts a long.
            gathered.PutNumber(static_cast<char>(TypeCode::Long));
            gathered.PutNumber(static_cast<std::int32_t>(*value.integer));
        } else {
            gathered.Flush();
            value.held->ToMem(out);
        }
    }
    gathered.PutNumber(static_cast<std::uint32_t>(position.size()));
    gathered.Put(position.data(), position.size());
}

namespace {

// A number as the sort streams write it, taken in place where the stream can lend it.
template <typename Number>
Number ReadNumber(SortStream& in)
{
    Number number{};
    if (const char* const bytes = in.Borrow(sizeof number))
        std::memcpy(&number, bytes, sizeof number);
    else
        in.ReadBlock(&number, sizeof number);
    return number;
}

} // namespace

void SortRecord::Read(SortStream& in, unsigned count)
{
    for (unsigned n = 0; n < count; ++n) {
        const char kind = ReadNumber<char>(in);
        if (kind == TypeCode::Long) {
            AppendInteger(ReadNumber<std::int32_t>(in));
            continue;
        }
        UfoPtr value = NewUfo<ValueUfo>();
        ReadAhead stream{kind, in};
        value->FromMem(stream);
        Append({std::nullopt, std::move(value)});
    }
    const auto length = ReadNumber<std::uint32_t>(in);
    if (const char* const bytes = in.Borrow(length)) {
        position.assign(bytes, length);
    } else {
        position.resize(length);
        in.ReadBlock(position.data(), length);
    }
}

unsigned SortRecord::Size() const
{
    unsigned size = sizeof(std::uint32_t) + position.size();
    for (unsigned n = 0; n < count_; ++n) {
        const Value& value = At(n);
        if (value.integer) {
            size += 1 + sizeof(std::int32_t);
        } else {
            ByteCounter counter;
            value.held->ToMem(counter);
            size += counter.count;
        }
    }
    return size;
}

// The records of one sort.

SortRecords::~SortRecords() = default;

unsigned SortRecords::RecordsIn(unsigned count)
{
    if (count <= kGrowingBlocks)
        return kFirstBlockRecords * ((1u << count) - 1);
    return RecordsIn(kGrowingBlocks) + (count - kGrowingBlocks) * kBlockRecords;
}

SortRecord& SortRecords::Made(unsigned index)
{
    if (index >= RecordsIn(kGrowingBlocks)) {
        const unsigned beyond = index - RecordsIn(kGrowingBlocks);
        return blocks_[kGrowingBlocks + beyond / kBlockRecords][beyond % kBlockRecords];
    }
    const unsigned block = std::bit_width(index / kFirstBlockRecords + 1) - 1;
    return blocks_[block][index - RecordsIn(block)];
}

SortRecord* SortRecords::New()
{
    unsigned made = RecordsIn(blocks_.size());
    if (spare_.size() == nextUnused_) {
        spare_.clear();
        nextUnused_ = 0;
    }
    if (nextUnused_ == made) {
        if (!spare_.empty())
            return Reuse();
        const unsigned size = kFirstBlockRecords << std::min<unsigned>(blocks_.size(), kGrowingBlocks);
        blocks_.push_back(std::make_unique<SortRecord[]>(size));
        made += size;
    }
    // The record a few rows on is asked for while this one is filled, from its first byte to its last.
    if (nextUnused_ + kPrefetchDistance < made) {
        const auto* const ahead = reinterpret_cast<const char*>(&Made(nextUnused_ + kPrefetchDistance));
        __builtin_prefetch(ahead, 1);
        __builtin_prefetch(ahead + sizeof(SortRecord) - 1, 1);
    }
    return &Made(nextUnused_++);
}

void SortRecords::RunsWritten()
{
    if (spare_.size() != nextUnused_)
        return;
    spare_.clear();
    spare_.shrink_to_fit();
    blocks_.clear();
    nextUnused_ = 0;
}

SortRecord* SortRecords::Reuse()
{
    if (spare_.empty())
        return New();
    SortRecord* const record = spare_.back();
    spare_.pop_back();
    return record;
}

int SortRecords::Compare(void* a, void* b)
{
    auto& left = *static_cast<SortRecord*>(a);
    auto& right = *static_cast<SortRecord*>(b);
    for (unsigned n = 0; n < keys_.Count(); ++n) {
        const std::optional<long>& x = std::as_const(left).At(n).integer;
        const std::optional<long>& y = std::as_const(right).At(n).integer;
        const int sign = x && y ? (*x > *y) - (*x < *y) : CompareValues(left[n], right[n]);
        if (sign)
            return keys_.Descending(n) ? -sign : sign;
    }
    if (!keys_.OrdersTiesByPosition())
        return 0;
    const int order = left.position.compare(right.position);
    return (order > 0) - (order < 0);
}

void SortRecords::Write(void* record, SortStream& out)
{
    static_cast<SortRecord*>(record)->Write(out);
}

void* SortRecords::Read(SortStream& in)
{
    // The merge gives back each record before it reads the next, so the record is the one just given back.
    SortRecord* const record = Reuse();
    record->Read(in, keys_.Count());
    return record;
}

// With two sort values or more, the prefix holds the first two, each in 32 bits, and so a record has a prefix only
// when both are integers: every prefix of one sort must be of the same form. The complement of a value reverses the
// order of every pair of 32-bit numbers.
bool SortRecords::Prefix(void* record, std::int64_t& prefix)
{
    const auto& sorted = *static_cast<const SortRecord*>(record);
    if (!keys_.Count() || !sorted.Count() || !sorted.At(0).integer)
        return false;
    const std::int32_t first = *sorted.At(0).integer;
    if (keys_.Count() == 1) {
        prefix = keys_.Descending(0) ? -std::int64_t{first} : first;
        return true;
    }
    if (sorted.Count() < 2 || !sorted.At(1).integer)
        return false;
    constexpr std::uint32_t SignBit = 0x80000000;
    const std::int32_t second = *sorted.At(1).integer;
    const std::int32_t high = keys_.Descending(0) ? ~first : first;
    const std::uint32_t low = static_cast<std::uint32_t>(keys_.Descending(1) ? ~second : second) ^ SignBit;
    prefix = static_cast<std::int64_t>(high) * (std::int64_t{1} << 32) + low;
    return true;
}

unsigned SortRecords::Size(void* record)
{
    return static_cast<SortRecord*>(record)->Size();
}

void SortRecords::Free(void* record)
{
    auto* const given = static_cast<SortRecord*>(record);
    given->Clear();
    spare_.push_back(given);
}
