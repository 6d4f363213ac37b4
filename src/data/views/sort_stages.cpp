/*
 * Puts rows in ORDER while keeping only sort values and row positions; a row is read again from
 * the input when its turn comes. OrderStage asks its input how many leading ORDER values already
 * come in order, lets GroupStage cut the rows into groups by them, and sorts one group at a time.
 * If none do, Finish leaves one SortStage for everything. RangeSortStage sorts a filter's input so
 * that ranges can be searched. Reading a group and fetching its sorted rows move the same input,
 * so its place is reset between groups.
 */
#include "data/views/sort_stages.h"

#include "data/views/filter_stage.h"

#include <morvane/errors.h>

namespace {

// A failed sort fails the request: rows that it could not keep are never delivered as if they were all.
Error SortFailure()
{
    Mor$seterror(static_cast<int>(Error::FileSystemError));
    Mor$setfileerror("SORT", "The temporary file of a sort cannot be used");
    SaveViewError();
    Mor$clearerror();
    return Error::FileSystemError;
}

} // namespace

// The rows of one group of equal leading ORDER values. Its input belongs to the OrderStage.
class GroupStage final : public WrapStage {
public:
    GroupStage(ViewStage& input, ExprList& keys) : WrapStage{StagePtr{&input}}, keys_{keys}
    {
        for (unsigned n = 0; n < keys.Count(); ++n)
            values_.push_back(EvaluateToValue(nullptr));
    }
    // The base's pointer would delete the borrowed input along with the group, so it is let go
    // first.
    ~GroupStage() override { (void)input_.release(); }

    // Hands on rows until a leading value changes. With leading values 5, 5, 7, two calls give
    // rows and the third reads the 7 and reports the end; lastRow_ then holds the second row and
    // nextGroup_ the third.
    Error Next(int& restart) override
    {
        if (first_)
            hasRows_ = false;
        Error result = input_->Next(restart);
        // Taken before the comparison can turn result into an end: it tells a group ended by
        // another row from one ended by the input.
        const bool rowRead = result == Error::None;
        for (unsigned n = 0; result == Error::None && n < keys_.Count(); ++n) {
            UfoPtr value = EvaluateToValue(keys_[n].node.get());
            if (!first_ && CompareValues(*value, *values_[n]) != 0)
                result = EndOfData();
            else
                values_[n] = std::move(value);
        }
        if (result == Error::None) {
            if (first_) {
                groupStart_.Clear();
                input_->SavePosition(groupStart_);
                hasRows_ = true;
            }
            lastRow_.Clear();
            input_->SavePosition(lastRow_);
        } else if (result == Error::RecordNotAvailable) {
            endedByRow_ = rowRead;
            endedByInput_ = !rowRead;
            // The row that ended the group is the first of the next.
            if (rowRead) {
                nextGroup_.Clear();
                input_->SavePosition(nextGroup_);
            }
        }
        first_ = result == Error::RecordNotAvailable;
        return result;
    }

    // Read the other way, the group begins at what was its last row. How it ended in the old
    // direction says nothing about the new one, so both flags are cleared.
    void Reverse() override
    {
        std::swap(groupStart_, lastRow_);
        endedByRow_ = endedByInput_ = false;
        input_->Reverse();
    }

    // Puts the input where the group after the one that has ended begins; false when none follows. After a group with
    // rows the input stands on its last row again, so that the next row begins the next group. A group without rows,
    // as one at start values or at a restored row can be, has no last row: the row that ended it begins the next.
    bool Rewind()
    {
        first_ = true;
        // ResetPosition makes the last row the next to be read, and the Next after it steps onto
        // that row.
        if (hasRows_ && !endedByInput_) {
            PositionReader reader{lastRow_.Bytes()};
            input_->ResetPosition(reader);
            int restart = 0;
            input_->Next(restart);
            return true;
        }
        if (!endedByRow_)
            return false;
        PositionReader reader{nextGroup_.Bytes()};
        input_->ResetPosition(reader);
        return true;
    }

    void BeginGroup()
    {
        first_ = true;
        hasRows_ = endedByRow_ = endedByInput_ = false;
    }
    void Follow(ViewStage& input) { (void)input_.release(), input_.reset(&input); }
    bool DiffersFrom(const ValueList& values, unsigned count)
    {
        for (unsigned n = 0; n < count && n < values_.size(); ++n) {
            if (CompareValues(*values[n], *values_[n]) != 0)
                return true;
        }
        return false;
    }
    const ByteBuffer& GroupStart() const { return groupStart_; }
    const ByteBuffer& LastRow() const { return lastRow_; }

private:
    ExprList& keys_;
    bool first_ = true;
    ValueList values_;
    ByteBuffer groupStart_;
    ByteBuffer lastRow_;
    ByteBuffer nextGroup_;
    bool hasRows_ = false;
    bool endedByRow_ = false;
    bool endedByInput_ = false;
};

// The sort of one group, whose GroupStage belongs to the OrderStage.
class GroupSortStage final : public SortStage {
public:
    GroupSortStage(GroupStage& group, ExprList& keys) : SortStage{StagePtr{&group}, keys} {}
    ~GroupSortStage() override { (void)input_.release(); }
};

// SortStage.

SortStage::SortStage(StagePtr input, ExprList& keys)
    : WrapStage{std::move(input)}, keys_{keys}, records_{keys}, sorter_{records_}
{
}

// keys_ refers to the list in ownKeys_, and records_ and sorter_ build on it, so the members must
// stay declared in this order.
SortStage::SortStage(StagePtr input, std::unique_ptr<ExprList> ownKeys)
    : WrapStage{std::move(input)}, ownKeys_{std::move(ownKeys)}, keys_{*ownKeys_}, records_{keys_}, sorter_{records_}
{
}

SortStage::~SortStage() = default;

// Reads and sorts the whole input the first time; once sorted_ is set, a call only goes back
// before the first row. current_ counts entries from 1, and 0 stands for no entry.
Error SortStage::Start()
{
    current_ = 0;
    positioned_ = resyncPending_ = false;
    if (sorted_)
        return Error::None;
    int restart = 0;
    EVALUATOR* evaluator = nullptr;
    for (;;) {
        const Error error = input_->Next(restart);
        if (error == Error::RecordNotAvailable)
            break;
        if (error != Error::None)
            return error;
        SortRecord* const record = records_.New();
        for (unsigned n = 0; n < keys_.Count(); ++n)
            record->Evaluate(keys_[n].node.get(), evaluator);
        ByteBuffer position;
        input_->SavePosition(position);
        record->position = position.Take();
        sorter_.Add(record);
    }
    input_->ClearRecords();
    sorted_ = true;
    return sorter_.Finish() == ExternalSort::Ready ? Error::None : SortFailure();
}

// A set positioned_ means that current_ is already the entry to deliver, so one step is skipped.
// From 0 or beyond the end it starts afresh: with 3 entries, at 1 going forward and at 3 when
// reversed.
void SortStage::Advance()
{
    if (std::exchange(positioned_, false))
        return;
    if (current_ == 0 || current_ > Count())
        current_ = reversed_ ? Count() : 1;
    else if (reversed_)
        --current_;
    else
        ++current_;
}

SortRecord* SortStage::Entry(unsigned index)
{
    return static_cast<SortRecord*>(sorter_.Fetch(index - 1));
}

Error SortStage::Fetch(unsigned index, bool explicitly)
{
    if (index == 0 || index > Count())
        return EndOfData();
    SortRecord* const record = Entry(index);
    if (!record)
        return SortFailure();
    PositionReader reader{record->position};
    const Error error = input_->RestorePosition(reader, explicitly);
    // The reader works on the record's own position, so the record is released only after the
    // input has used it.
    Release(record);
    return error;
}

void SortStage::Resync(const ByteBuffer& position)
{
    resync_ = position;
    resyncPending_ = true;
}

// Entries are ordered by their values first, so the row's position has to be looked for one entry
// at a time. A match is delivered by the next step itself; without one, reading goes on from
// current_.
Error SortStage::ApplyResync()
{
    if (!std::exchange(resyncPending_, false))
        return Error::None;
    for (unsigned index = 1; index <= Count(); ++index) {
        SortRecord* const record = Entry(index);
        if (!record)
            return SortFailure();
        const bool found = record->position == resync_.Bytes();
        Release(record);
        if (found) {
            current_ = index;
            positioned_ = true;
            break;
        }
    }
    return Error::None;
}

Error SortStage::Next(int&)
{
    if (const Error error = ApplyResync(); error != Error::None)
        return error;
    Advance();
    return Fetch(current_, false);
}

int SortStage::CompareEntry(SortRecord& entry, const ValueList& values, unsigned count)
{
    for (unsigned n = 0; n < count && n < keys_.Count(); ++n) {
        if (const int sign = CompareValues(entry[n], *values[n]))
            return keys_.Descending(n) ? -sign : sign;
    }
    return 0;
}

// Binary search for the first entry at or past the values in the reading direction. For entries
// 10, 20, 20, 30, 40 and the value 20, it finds entry 2 going forward and entry 3 in reverse.
Error SortStage::StartAt(const ValueList& values)
{
    int low = 1, high = Count();
    unsigned found = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        SortRecord* const record = Entry(middle);
        if (!record)
            return SortFailure();
        const int sign = CompareEntry(*record, values, values.size());
        Release(record);
        if (!reversed_ ? sign >= 0 : sign <= 0) {
            found = middle;
            (!reversed_ ? high = middle - 1 : low = middle + 1);
        } else {
            (!reversed_ ? low = middle + 1 : high = middle - 1);
        }
    }
    // When nothing was found, current_ is 0 and positioned_ keeps Advance from wrapping round, so
    // the next Next reports the end.
    current_ = found;
    positioned_ = true;
    return Error::None;
}

void SortStage::SavePosition(ByteBuffer& buffer)
{
    const std::uint32_t index = current_;
    buffer.Append(&index, sizeof index);
}

// Loads nothing: the next Next delivers the entry with the saved index. RestorePosition, by
// contrast, loads the row at once and leaves positioned_ as it was.
Error SortStage::ResetPosition(PositionReader& reader)
{
    std::uint32_t index = 0;
    if (!reader.Read(&index, sizeof index))
        return Error::InvalidNumberOfParameters;
    current_ = index;
    positioned_ = true;
    return Error::None;
}

Error SortStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    std::uint32_t index = 0;
    if (!reader.Read(&index, sizeof index))
        return Error::InvalidNumberOfParameters;
    if (index == 0 || index > Count()) {
        input_->ClearRecords();
        if (explicitly)
            input_->GetNull();
        return Error::None;
    }
    const Error error = Fetch(index, explicitly);
    if (error == Error::None)
        current_ = index;
    return error;
}

// The saved state is the input's and holds no index of the sort. Reading one row from it gives the
// position by which the next Next finds the entry.
void SortStage::RestoreState(PositionReader& reader, bool primaryOnly)
{
    input_->RestoreState(reader, primaryOnly);
    int restart = 0;
    input_->Next(restart);
    ByteBuffer position;
    input_->SavePosition(position);
    Resync(position);
}

// RangeSortStage.

bool ViewStage::UseKey(node* expression, FilterStage& filter)
{
    if (driving_)
        return false;
    // The filter owns the new stage: the constructor takes the filter's input for itself and puts
    // the stage in that place.
    auto* const buffer = new RangeSortStage{filter};
    return buffer->UseKey(expression, filter);
}

RangeSortStage::RangeSortStage(FilterStage& filter)
    : SortStage{StagePtr{filter.Input().release()}, std::make_unique<ExprList>()}, filter_{filter}
{
    filter.Input().reset(this);
    SetParent(false, &filter);
}

// Keys must be added in the order of the filter's bounds, since value b of an entry is matched
// with bound b, and before Start evaluates them.
bool RangeSortStage::UseKey(node* expression, FilterStage&)
{
    keys_.Add(expression->Share());
    return true;
}

// With direction 1 and a bound of 5, 4 lies before the range and 6 does not; 5 does if the bound
// is exclusive, and otherwise the next bound decides.
bool RangeSortStage::LiesBefore(SortRecord& entry)
{
    for (unsigned b = 0; b < filter_.BoundCount() && b < entry.Count(); ++b) {
        const KeyBound& bound = filter_.Bound(b);
        if (!bound.present)
            return false;
        const int sign = CompareValues(entry[b], *bound.value) * bound.direction;
        if (sign != 0)
            return sign < 0;
        if (bound.exclusive)
            return true;
    }
    return false;
}

// Searches only beyond current_ in the reading direction, so a jump never goes back. With entries
// 1, 3, 4, 7, 9, current_ at 2 and a range from 7, it tries entry 4, then 3, and answers 4. It
// answers 0 both when no entry fits and when one cannot be read.
unsigned RangeSortStage::FindRangeStart()
{
    int low = reversed_ ? 1 : current_ + 1;
    int high = reversed_ ? static_cast<int>(current_) - 1 : Count();
    unsigned found = 0;
    while (low <= high) {
        const int middle = (low + high + 1) / 2;
        SortRecord* const record = Entry(middle);
        if (!record)
            return 0;
        const bool before = LiesBefore(*record);
        Release(record);
        if (!before) {
            found = middle;
            (!reversed_ ? high = middle - 1 : low = middle + 1);
        } else {
            (!reversed_ ? low = middle + 1 : high = middle - 1);
        }
    }
    return found;
}

Error RangeSortStage::Next(int&)
{
    if (const Error error = ApplyResync(); error != Error::None)
        return error;
    Advance();
    for (;;) {
        if (current_ == 0 || current_ > Count())
            return EndOfData();
        SortRecord* const record = Entry(current_);
        if (!record)
            return SortFailure();
        // The bounds carry values both ways: the entry's go in for CheckRange, and after Moved
        // LiesBefore reads from them where the next range starts. The input loads a row only once
        // its values are in range.
        for (unsigned b = 0; b < filter_.BoundCount() && b < record->Count(); ++b) {
            KeyBound& bound = filter_.Bound(b);
            bound.value->Assign((*record)[b]);
            bound.present = true;
            bound.exclusive = false;
        }
        Release(record);
        switch (filter_.CheckRange()) {
        case FilterStage::InRange: return Fetch(current_, false);
        case FilterStage::Exhausted: current_ = 0; break;
        case FilterStage::Moved:
            current_ = FindRangeStart();
            if (current_ == 0 && sorter_.Failed())
                return SortFailure();
            break;
        }
    }
}

// OrderStage.

OrderStage::OrderStage(StagePtr input, ExprList& order) : WrapStage{std::move(input)}, order_{order} {}

OrderStage::~OrderStage()
{
    // The sorter points to the group and the group to the input, so they go in that order, before
    // the base gives up the input.
    sorter_.reset();
    group_.reset();
}

Error OrderStage::Start()
{
    restorePending_ = false;
    // Split only once, or each expression would be added again. If the input delivers a in order,
    // ORDER a, b, c puts a in leading_ and b and c in remaining_.
    if (!std::exchange(prepared_, true)) {
        const unsigned leading = input_->OrderedBy(order_, input_);
        for (unsigned n = 0; n < order_.Count(); ++n)
            (n < leading ? leading_ : remaining_).Add(order_[n].node->Share(), order_[n].flag);
        // A group is sorted anew for each position that comes back, and in either direction.
        remaining_.OrderTiesByPosition();
        group_ = std::make_unique<GroupStage>(*input_, leading_);
        group_->SetParent(driving_, this);
    }
    sorter_.reset();
    return input_->Start();
}

// Needs the split made by Start: with both lists empty the ORDER would be dropped. The stage may
// delete itself, so the caller must go on with the returned pointer only.
ViewStage* OrderStage::Finish()
{
    if (leading_.Count() && remaining_.Count()) {
        FinishInPlace(input_);
        group_->Follow(*input_);
        return this;
    }
    sorter_.reset();
    group_.reset();
    ViewStage* replacement;
    if (!remaining_.Count()) {
        replacement = input_.release();
    } else {
        // The sort keeps a reference to its keys, so it gets order_ and not remaining_, which is
        // destroyed with this stage.
        auto* const sort = new SortStage{std::move(input_), order_};
        replacement = sort;
        sort->SetParent(driving_, parent_);
        // The whole VIEW is read and sorted now; a failure fails the request that built the pipeline.
        sort->SetFinishError(sort->Start());
    }
    replacement->SetParent(driving_, parent_);
    delete this;
    return replacement;
}

// Sorts the group that starts where the input stands. A saved position names the group's first row
// in forward order, so a reversed stage must read forward to restore it: keepDirection turns
// everything round before the sort and back after it. A new sorter starts out forward, hence its
// own Reverse.
Error OrderStage::MakeGroupSorter(bool keepDirection)
{
    if (keepDirection)
        Reverse();
    sorter_.reset();
    sorter_ = std::make_unique<GroupSortStage>(*group_, remaining_);
    sorter_->SetParent(driving_, this);
    group_->SetParent(driving_, sorter_.get());
    const Error error = sorter_->Start();
    if (reversed_)
        sorter_->Reverse();
    if (keepDirection)
        Reverse();
    return error;
}

Error OrderStage::Next(int& restart)
{
    if (!sorter_) {
        if (const Error error = MakeGroupSorter(false); error != Error::None)
            return error;
    }
    // The input's state is restored only after the group is sorted, since sorting reads through
    // the same input and would move it away.
    if (std::exchange(restorePending_, false)) {
        PositionReader reader{savedState_};
        input_->RestoreState(reader, restorePrimaryOnly_);
        int ownRestart = 0;
        input_->Next(ownRestart);
        ByteBuffer position;
        input_->SavePosition(position);
        sorter_->Resync(position);
    }
    Error result = sorter_->Next(restart);
    if (result == Error::RecordNotAvailable) {
        if (!group_->Rewind()) {
            Start();
            return result;
        }
        if (const Error error = MakeGroupSorter(false); error != Error::None)
            return error;
        result = sorter_->Next(restart);
        // Rewind can answer true with no row left, as after a Reverse that cleared the flags; the
        // new group is then empty and the rows are at their end.
        if (result == Error::RecordNotAvailable)
            Start();
    }
    return result;
}

Error OrderStage::StartAt(const ValueList& values)
{
    unsigned count = values.size(), extra = 0;
    if (count > leading_.Count()) {
        extra = count - leading_.Count();
        count = leading_.Count();
    }
    ValueList leading;
    for (unsigned n = 0; n < count; ++n)
        leading.push_back(UfoPtr{values[n]->Clone(CloneSnapshot)});
    if (const Error error = group_->StartAt(leading); error != Error::None)
        return error;
    group_->BeginGroup();
    if (const Error error = MakeGroupSorter(false); error != Error::None)
        return error;
    if (extra > 0 && sorter_->Records() > 0) {
        // The input found no group with the values asked for and stands on a later one, which
        // counts from its first row. With start values 3 and 10, group 4 begins at its first row
        // even if that row's second value is 1, while in group 3 the sorter skips to 10.
        if (group_->DiffersFrom(leading, count))
            return Error::None;
        ValueList rest;
        for (unsigned n = count; n < values.size(); ++n)
            rest.push_back(UfoPtr{values[n]->Clone(CloneSnapshot)});
        return sorter_->StartAt(rest);
    }
    return Error::None;
}

void OrderStage::Reverse()
{
    reversed_ = !reversed_;
    group_->Reverse();
    if (sorter_)
        sorter_->Reverse();
}

// Writes the group's first row in forward order, which is the last one read in reverse, then the
// index within the sorted group. Without a sorter a 0 keeps the form the same.
void OrderStage::SavePosition(ByteBuffer& buffer)
{
    buffer.Append(reversed_ ? group_->LastRow() : group_->GroupStart());
    if (sorter_) {
        sorter_->SavePosition(buffer);
    } else {
        const std::uint32_t none = 0;
        buffer.Append(&none, sizeof none);
    }
}

// The input takes its part of the position first, the sorter the index after it. The group is
// sorted in between, because the index counts the entries of that group alone.
Error OrderStage::ResetPosition(PositionReader& reader)
{
    if (const Error error = input_->ResetPosition(reader); error != Error::None)
        return error;
    group_->BeginGroup();
    if (const Error error = MakeGroupSorter(reversed_); error != Error::None)
        return error;
    return sorter_->ResetPosition(reader);
}

Error OrderStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    if (const Error error = input_->ResetPosition(reader); error != Error::None)
        return error;
    group_->BeginGroup();
    if (const Error error = MakeGroupSorter(reversed_); error != Error::None)
        return error;
    return sorter_->RestorePosition(reader, explicitly);
}

void OrderStage::RestoreState(PositionReader& reader, bool primaryOnly)
{
    savedState_ = reader.Rest();
    restorePending_ = true;
    restorePrimaryOnly_ = primaryOnly;
    // The group that a sorter holds may be another: the next Next sorts the group of the restored row anew.
    sorter_.reset();
    group_->BeginGroup();
    // The leading values of the present row put the input at the start of its group, so that the
    // next MakeGroupSorter reads the group whole; savedState_ is applied after that.
    ValueList values;
    for (unsigned n = 0; n < leading_.Count(); ++n)
        values.push_back(EvaluateToValue(leading_[n].node.get()));
    input_->StartAt(values);
}
