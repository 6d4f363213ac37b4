#include "data/views/view_stage.h"

#include "core/stack/stack_text.h"
#include "foundation/threads/thread_local.h"

#include <morvane/any.h>
#include <morvane/evaluate.h>
#include <morvane/ufo_values.h>

#include <cstring>

namespace {

// The error that stopped a stage during the present VIEW request, kept for the VIEW driver to report.
struct SavedViewError {
    ErrorState state{};
    bool isSet = false;
};

ThreadLocal<SavedViewError> savedViewError;

} // namespace

// Positions.

void ByteBuffer::AppendItem()
{
    const std::string text = PopText();
    const auto length = static_cast<std::uint16_t>(text.size());
    Append(&length, sizeof length);
    Append(text.data(), length);
}

bool PositionReader::Read(void* bytes, unsigned count)
{
    if (bytes_.size() - offset_ < count || offset_ > bytes_.size())
        return false;
    std::memcpy(bytes, bytes_.data() + offset_, count);
    offset_ += count;
    return true;
}

bool PositionReader::ItemLength(unsigned& length) const
{
    std::uint16_t announced = 0;
    if (offset_ > bytes_.size() || bytes_.size() - offset_ < sizeof announced)
        return false;
    std::memcpy(&announced, bytes_.data() + offset_, sizeof announced);
    length = announced;
    return bytes_.size() - offset_ - sizeof announced >= length;
}

bool PositionReader::PushItem()
{
    unsigned length = 0;
    if (!ItemLength(length))
        return false;
    PushText(bytes_.substr(offset_ + sizeof(std::uint16_t), length));
    offset_ += sizeof(std::uint16_t) + length;
    return true;
}

std::string_view PositionReader::Rest()
{
    const std::string_view rest = offset_ < bytes_.size() ? bytes_.substr(offset_) : std::string_view{};
    offset_ = bytes_.size();
    return rest;
}

// Expression lists as the records of a sort.

void ExprList::Add(NodePtr node, std::uint8_t flag, std::int32_t number, std::int32_t extra)
{
    entries_.push_back({std::move(node), flag, number, extra});
}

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

void SortRecord::Append(Value value)
{
    if (count_ < kInline)
        first_[count_] = std::move(value);
    else
        rest_.push_back(std::move(value));
    ++count_;
}

void SortRecord::Evaluate(node* expression)
{
    // An integer is computed as EvaluateToUfo would assign it, without the Ufo.
    if (expression && expression->Type() == node_type::Long) {
        if (EVALUATOR* const evaluator = EVALUATOR::CURRENT())
            return Append({evaluator->Long(expression), nullptr});
    }
    UfoPtr value = EvaluateToValue(expression);
    if (value->Type() == TypeCode::Long)
        Append({value->Long(), nullptr});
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

void SortRecord::Read(SortStream& in, unsigned count)
{
    for (unsigned n = 0; n < count; ++n) {
        const char kind = in.get_char();
        if (kind == TypeCode::Long) {
            Append({in.get_long(), nullptr});
            continue;
        }
        UfoPtr value = NewUfo<ValueUfo>();
        ReadAhead stream{kind, in};
        value->FromMem(stream);
        Append({std::nullopt, std::move(value)});
    }
    position.resize(in.get_unsigned());
    in.ReadBlock(position.data(), position.size());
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

int ExprList::Compare(void* a, void* b)
{
    auto& left = *static_cast<SortRecord*>(a);
    auto& right = *static_cast<SortRecord*>(b);
    for (unsigned n = 0; n < entries_.size(); ++n) {
        const std::optional<long>& x = std::as_const(left).At(n).integer;
        const std::optional<long>& y = std::as_const(right).At(n).integer;
        const int sign = x && y ? (*x > *y) - (*x < *y) : CompareValues(left[n], right[n]);
        if (sign)
            return Descending(n) ? -sign : sign;
    }
    if (!tiesByPosition_)
        return 0;
    const int order = left.position.compare(right.position);
    return (order > 0) - (order < 0);
}

void ExprList::Write(void* record, SortStream& out)
{
    static_cast<SortRecord*>(record)->Write(out);
}

void* ExprList::Read(SortStream& in)
{
    auto* const record = new SortRecord;
    record->Read(in, entries_.size());
    return record;
}

// With two sort values or more, the prefix holds the first two, each in 32 bits, and so a record has a prefix only
// when both are integers: every prefix of one sort must be of the same form. The complement of a value reverses the
// order of every pair of 32-bit numbers.
bool ExprList::Prefix(void* record, std::int64_t& prefix)
{
    const auto& sorted = *static_cast<const SortRecord*>(record);
    if (entries_.empty() || !sorted.Count() || !sorted.At(0).integer)
        return false;
    const std::int32_t first = *sorted.At(0).integer;
    if (entries_.size() == 1) {
        prefix = Descending(0) ? -std::int64_t{first} : first;
        return true;
    }
    if (sorted.Count() < 2 || !sorted.At(1).integer)
        return false;
    constexpr std::uint32_t SignBit = 0x80000000;
    const std::int32_t second = *sorted.At(1).integer;
    const std::int32_t high = Descending(0) ? ~first : first;
    const std::uint32_t low = static_cast<std::uint32_t>(Descending(1) ? ~second : second) ^ SignBit;
    prefix = static_cast<std::int64_t>(high) * (std::int64_t{1} << 32) + low;
    return true;
}

unsigned ExprList::Size(void* record)
{
    return static_cast<SortRecord*>(record)->Size();
}

void ExprList::Free(void* record)
{
    delete static_cast<SortRecord*>(record);
}

// Stage defaults.

Error ViewStage::StartAt(const ValueList&)
{
    return Start();
}

unsigned ViewStage::OrderedBy(const ExprList&, StagePtr&)
{
    return 0;
}

void ViewStage::SetParent(bool driving, ViewStage* parent)
{
    driving_ = driving;
    parent_ = parent;
}

ViewStage& ViewStage::Top()
{
    ViewStage* stage = this;
    while (stage->parent_)
        stage = stage->parent_;
    return *stage;
}

void WrapStage::SetParent(bool driving, ViewStage* parent)
{
    ViewStage::SetParent(driving, parent);
    input_->SetParent(driving, this);
}

ViewStage* WrapStage::Finish()
{
    FinishInPlace(input_);
    return this;
}

void FinishInPlace(StagePtr& slot)
{
    ViewStage* const finished = slot->Finish();
    if (finished != slot.get()) {
        // The stage has handed its input over to its replacement and is gone.
        (void)slot.release();
        slot.reset(finished);
    }
}

void AttachFilter(StagePtr& slot, node* condition)
{
    ViewStage* const replacement = slot->AddFilter(condition);
    if (replacement != slot.get()) {
        // The replacement has taken the stage over.
        (void)slot.release();
        slot.reset(replacement);
    }
}

// Errors.

void SaveViewError()
{
    SavedViewError& saved = *savedViewError;
    ErrorBlock::save(&saved.state);
    saved.isSet = true;
}

Error TakeDriverError()
{
    const Error error = CurrentError();
    if (error != Error::None) {
        SaveViewError();
        Mor$clearerror();
    }
    return error;
}

Error EndOfData()
{
    // Cleared at once, because a stage above may still deliver a row; the VIEW driver posts it when it is the result.
    Mor$seterror(static_cast<int>(Error::RecordNotAvailable));
    SaveViewError();
    Mor$clearerror();
    return Error::RecordNotAvailable;
}

void ClearSavedViewError()
{
    savedViewError->isSet = false;
}

bool RestoreSavedViewError(int result)
{
    SavedViewError& saved = *savedViewError;
    if (!saved.isSet || saved.state.code != result)
        return false;
    ErrorBlock::restore(&saved.state);
    return true;
}

UfoPtr EvaluateToValue(node* expression)
{
    auto value = NewUfo<ValueUfo>();
    EvaluateToUfo(value.get(), expression);
    return value;
}

int CompareValues(const Ufo& a, const Ufo& b)
{
    const int difference = Mor$Ufodistinct(&a, &b);
    return (difference > 0) - (difference < 0);
}
