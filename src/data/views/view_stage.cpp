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
