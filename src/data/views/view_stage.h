// The stages of a VIEW's pipeline. File sources at the leaves read the component files; filters, joins and ordering
// stages above them pull rows from their inputs. A row is what the files' record buffers hold: stages never copy it,
// and one that must come back to a row keeps the row's position and reads it again.
#pragma once

#include <morvane/errors.h>
#include <morvane/expression_tree.h>
#include <morvane/file_blocks.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FilterStage;
class ViewRecord;

// The positions and states that stages save, as one byte string.
class ByteBuffer {
public:
    void Clear() { bytes_.clear(); }
    void Append(const void* bytes, unsigned count) { bytes_.append(static_cast<const char*>(bytes), count); }
    void Append(const ByteBuffer& other) { bytes_ += other.bytes_; }
    // Pops the top of the value stack and appends it with a 16-bit length in front.
    void AppendItem();

    const std::string& Bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }
    unsigned Length() const { return bytes_.size(); }
    bool operator==(const ByteBuffer&) const = default;

private:
    std::string bytes_;
};

// Reads back what a ByteBuffer holds. Nothing moves when the bytes asked for are not all there.
class PositionReader {
public:
    explicit PositionReader(std::string_view bytes) : bytes_{bytes} {}

    bool Read(void* bytes, unsigned count);
    // Pushes the next item's text on the value stack.
    bool PushItem();
    bool AtEnd() const { return offset_ >= bytes_.size(); }
    // Takes whatever is left.
    std::string_view Rest();

private:
    bool ItemLength(unsigned& length) const;

    std::string_view bytes_;
    unsigned offset_ = 0;
};

// Parsed expressions with a flag and two numbers each: the ORDER (flag 1 for descending, the text's offset and length),
// the JOIN conditions given by property (the JOIN's number), the nodes that a pipeline uses.
class ExprList final {
public:
    struct Entry {
        NodePtr node;
        std::uint8_t flag = 0;
        std::int32_t number = 0;
        std::int32_t extra = 0;
    };

    ExprList() = default;
    ExprList(const ExprList&) = delete;
    ~ExprList() = default;

    void Add(NodePtr node, std::uint8_t flag = 0, std::int32_t number = 0, std::int32_t extra = 0);
    void FreeNodes() { entries_.clear(); }
    unsigned Count() const { return entries_.size(); }
    Entry& operator[](unsigned n) { return entries_[n]; }
    const Entry& operator[](unsigned n) const { return entries_[n]; }
    bool Descending(unsigned n) const { return entries_[n].flag != 0; }
    // Rows whose values are all equal then come in the order of their positions, which is the same whichever way the
    // rows were read: a sort built backwards gives each row the index that one built forwards gives it.
    void OrderTiesByPosition() { tiesByPosition_ = true; }
    bool OrdersTiesByPosition() const { return tiesByPosition_; }

private:
    std::vector<Entry> entries_;
    bool tiesByPosition_ = false;
};

// A list of values, such as the start values of SET or the group values of an ORDER.
using ValueList = std::vector<UfoPtr>;

// The interface of every stage. Operations that answer an Error answer None, RecordNotAvailable at the end of the
// data, InvalidNumberOfParameters for short position data, or the driver error that stopped them.
class ViewStage {
public:
    ViewStage() = default;
    ViewStage(const ViewStage&) = delete;
    virtual ~ViewStage() = default;

    // Be ready to deliver the first row of the current range in the current direction.
    virtual Error Start() = 0;
    // Makes the next row current. A stage sets the word to 1 when it skipped rows or moved to another range.
    virtual Error Next(int& restart) = 0;
    virtual void SavePosition(ByteBuffer& buffer) = 0;
    // Explicit when the program itself asked for the REGET.
    virtual Error RestorePosition(PositionReader& reader, bool explicitly) = 0;
    virtual Error ResetPosition(PositionReader& reader) = 0;
    virtual void ClearRecords() = 0;
    virtual void Reverse() = 0;
    // -1 when the stage cannot tell.
    virtual long Records() { return -1; }
    virtual void GetNull() = 0;
    // Like Start, from the first row whose leading ORDER values are not before these.
    virtual Error StartAt(const ValueList& values);
    // True when the value lives in a buffer that the stage fills.
    virtual bool Owns(const Ufo& value) = 0;
    // Attaches a condition, and answers the stage that now stands in this one's place.
    virtual ViewStage* AddFilter(node* condition);
    // Offers to deliver rows by ranges of the expression, for the bounds of the asking filter.
    virtual bool UseKey(node* expression, FilterStage& filter);
    // How many leading ORDER entries come in order already. A replacement may be installed through the place.
    virtual unsigned OrderedBy(const ExprList& order, std::unique_ptr<ViewStage>& place);
    virtual void SetParent(bool driving, ViewStage* parent);
    // The last rewrite after the first Start: answers the stage that takes this one's place, which may be itself.
    virtual ViewStage* Finish() { return this; }
    // What the work that Finish did in the pipeline's place answered, such as a sort.
    virtual Error FinishError() { return Error::None; }
    virtual void SaveState(ByteBuffer& buffer, bool primaryOnly) = 0;
    virtual void RestoreState(PositionReader& reader, bool primaryOnly) = 0;
    virtual void Hold(bool on) = 0;
    virtual void Watch(bool primaryOnly) = 0;
    virtual void MuteTrace() {}
    virtual void UnmuteTrace() {}

    bool IsDriving() const { return driving_; }
    ViewStage* Parent() const { return parent_; }
    // The stage at the top of the pipeline.
    ViewStage& Top();

protected:
    bool driving_ = false;
    ViewStage* parent_ = nullptr;
};

using StagePtr = std::unique_ptr<ViewStage>;

// A stage with one input, to which it passes whatever it does not do itself.
class WrapStage : public ViewStage {
public:
    explicit WrapStage(StagePtr input) : input_{std::move(input)} {}

    Error Start() override { return input_->Start(); }
    void SavePosition(ByteBuffer& buffer) override { input_->SavePosition(buffer); }
    Error RestorePosition(PositionReader& reader, bool explicitly) override
    {
        return input_->RestorePosition(reader, explicitly);
    }
    Error ResetPosition(PositionReader& reader) override { return input_->ResetPosition(reader); }
    void ClearRecords() override { input_->ClearRecords(); }
    void Reverse() override { input_->Reverse(); }
    void GetNull() override { input_->GetNull(); }
    Error StartAt(const ValueList& values) override { return input_->StartAt(values); }
    bool Owns(const Ufo& value) override { return input_->Owns(value); }
    unsigned OrderedBy(const ExprList& order, std::unique_ptr<ViewStage>&) override
    {
        return input_->OrderedBy(order, input_);
    }
    void SetParent(bool driving, ViewStage* parent) override;
    ViewStage* Finish() override;
    void SaveState(ByteBuffer& buffer, bool primaryOnly) override { input_->SaveState(buffer, primaryOnly); }
    void RestoreState(PositionReader& reader, bool primaryOnly) override { input_->RestoreState(reader, primaryOnly); }
    void Hold(bool on) override { input_->Hold(on); }
    void Watch(bool primaryOnly) override { input_->Watch(primaryOnly); }
    void MuteTrace() override { input_->MuteTrace(); }
    void UnmuteTrace() override { input_->UnmuteTrace(); }

    StagePtr& Input() { return input_; }
    StagePtr TakeInput() { return std::move(input_); }

protected:
    StagePtr input_;
};

// Replaces the stage held in the slot by what its Finish answers.
void FinishInPlace(StagePtr& slot);
// Attaches the condition to the stage in the slot, which then holds whatever stands in the stage's place.
void AttachFilter(StagePtr& slot, node* condition);

// The error convention of the stages: an error, a driver's or the end of data that a stage produces itself, is saved
// for the end of the VIEW request and cleared.
Error TakeDriverError();
Error EndOfData();
// Saves whatever the error state now holds, and answers its code.
void SaveViewError();
// The thread's saved error, for the VIEW driver: cleared when a request begins and restored at its end, when it is the
// error with which the request ends.
void ClearSavedViewError();
bool RestoreSavedViewError(int result);

// The value of an expression in a new value of its own type.
UfoPtr EvaluateToValue(node* expression);
// The sign of a comparison of two values.
int CompareValues(const Ufo& a, const Ufo& b);
