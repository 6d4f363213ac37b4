// The ORDER of a VIEW, and the sorted buffers: a sort keeps the values of its expressions and each row's position, and
// brings a row back by reading it again.
#pragma once

#include "data/views/sort_records.h"
#include "data/views/view_stage.h"

class FilterStage;

// Reads its input to the end once, sorts it, and delivers it in order.
class SortStage : public WrapStage {
public:
    SortStage(StagePtr input, ExprList& keys);
    ~SortStage() override;

    Error Start() override;
    Error Next(int& restart) override;
    Error StartAt(const ValueList& values) override;
    void Reverse() override { reversed_ = !reversed_; }
    long Records() override { return sorter_.Count(); }
    void SavePosition(ByteBuffer& buffer) override;
    Error ResetPosition(PositionReader& reader) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    Error FinishError() override { return std::exchange(finishError_, Error::None); }

    // A row position to find among the entries at the next Next.
    void Resync(const ByteBuffer& position);
    void SetFinishError(Error error) { finishError_ = error; }

protected:
    SortStage(StagePtr input, std::unique_ptr<ExprList> ownKeys);

    // Makes the entry of the resync position current, when one is pending.
    Error ApplyResync();
    void Advance();
    Error Fetch(unsigned index, bool explicitly);
    // The entry's record, or null when the sort cannot give it back; Release it.
    SortRecord* Entry(unsigned index);
    void Release(SortRecord* record) { sorter_.Release(record); }
    // The sign of an entry against values, expression by expression as far as the values go.
    int CompareEntry(SortRecord& entry, const ValueList& values, unsigned count);
    unsigned Count() const { return sorter_.Count(); }

    std::unique_ptr<ExprList> ownKeys_;
    ExprList& keys_;
    SortRecords records_;
    ExternalSort sorter_;
    bool sorted_ = false;
    bool positioned_ = false;
    bool reversed_ = false;
    unsigned current_ = 0;
    ByteBuffer resync_;
    bool resyncPending_ = false;
    Error finishError_ = Error::None;
};

// A SortStage below a filter whose input had no key for a range: it finds each range by binary search.
class RangeSortStage final : public SortStage {
public:
    // Takes the filter's input over, and becomes it.
    explicit RangeSortStage(FilterStage& filter);

    Error Next(int& restart) override;
    bool UseKey(node* expression, FilterStage& filter) override;

private:
    // The nearest entry after the current one, in the reading direction, that does not lie before the bounds.
    unsigned FindRangeStart();
    bool LiesBefore(SortRecord& entry);

    FilterStage& filter_;
};

class GroupStage;

// Applies the ORDER: the entries that the input already delivers in order lead, and the rows of each group of equal
// leading values are sorted by the rest.
class OrderStage final : public WrapStage {
public:
    OrderStage(StagePtr input, ExprList& order);
    ~OrderStage() override;

    Error Start() override;
    Error Next(int& restart) override;
    Error StartAt(const ValueList& values) override;
    void Reverse() override;
    void SavePosition(ByteBuffer& buffer) override;
    Error ResetPosition(PositionReader& reader) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    ViewStage* Finish() override;

private:
    Error MakeGroupSorter(bool keepDirection);

    ExprList leading_;
    ExprList remaining_;
    ExprList& order_;
    std::unique_ptr<GroupStage> group_;
    std::unique_ptr<SortStage> sorter_;
    bool prepared_ = false;
    bool reversed_ = false;
    std::string savedState_;
    bool restorePending_ = false;
    bool restorePrimaryOnly_ = false;
};
