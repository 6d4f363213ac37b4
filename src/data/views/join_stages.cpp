/*
 * Reads several inputs as nested loops, and lets an input without rows stand in with a single
 * blank one. The join steps down through depth_ to complete a row and back up when an input runs
 * out. A filter goes to the first input at which all the values it reads are known, while the
 * order is asked of the outermost input alone. Positions and states are written input by input,
 * and must be read back in the same order.
 */
#include "data/views/join_stages.h"

#include <algorithm>

// JoinStage.

Error JoinStage::Start()
{
    depth_ = 0;
    for (StagePtr& input : inputs_) {
        if (const Error error = input->Start(); error != Error::None)
            return error;
    }
    return Error::None;
}

Error JoinStage::Next(int& restart)
{
    for (;;) {
        // After a row depth_ stays on the last input, so the next call goes on there. With two
        // outer and three inner rows, the fourth call finds the inner input at its end, goes back
        // to depth 0, reads the second outer row and comes down again.
        const Error result = inputs_[depth_]->Next(restart);
        if (result == Error::None) {
            if (depth_ + 1 == inputs_.size())
                return Error::None;
            ++depth_;
            // The range of an inner input may depend on the outer row, so it is started again for
            // a new one.
            if (restart)
                inputs_[depth_]->Start();
        } else if (result == Error::RecordNotAvailable && depth_ > 0) {
            --depth_;
        } else {
            // The end of the first input is the end of the join; any other error is passed on from
            // whatever depth it occurs at.
            return result;
        }
    }
}

void JoinStage::SavePosition(ByteBuffer& buffer)
{
    for (StagePtr& input : inputs_)
        input->SavePosition(buffer);
}

Error JoinStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    for (StagePtr& input : inputs_) {
        if (const Error error = input->RestorePosition(reader, explicitly); error != Error::None)
            return error;
    }
    return Error::None;
}

Error JoinStage::ResetPosition(PositionReader& reader)
{
    // The next read begins with the first input. The inner inputs keep the places set below only
    // if that read leaves restart at zero, since Next otherwise starts them over.
    depth_ = 0;
    for (StagePtr& input : inputs_) {
        if (const Error error = input->ResetPosition(reader); error != Error::None)
            return error;
    }
    return Error::None;
}

void JoinStage::ClearRecords()
{
    for (StagePtr& input : inputs_)
        input->ClearRecords();
}

void JoinStage::Reverse()
{
    for (StagePtr& input : inputs_)
        input->Reverse();
}

void JoinStage::GetNull()
{
    for (StagePtr& input : inputs_)
        input->GetNull();
}

Error JoinStage::StartAt(const ValueList& values)
{
    // As Start does, the inner inputs start over: the outer row that comes first is another.
    depth_ = 0;
    if (const Error error = inputs_.front()->StartAt(values); error != Error::None)
        return error;
    for (unsigned n = 1; n < inputs_.size(); ++n) {
        if (const Error error = inputs_[n]->Start(); error != Error::None)
            return error;
    }
    return Error::None;
}

bool JoinStage::Owns(const Ufo& value)
{
    return std::ranges::any_of(inputs_, [&](const StagePtr& input) { return input->Owns(value); });
}

unsigned JoinStage::LastNeededInput(node* expression)
{
    // Finds the deepest input that the expression reads: with fields of inputs 0 and 1 the answer
    // is 1, where both rows are there. An expression without any such field gets 0 and is tested
    // as early as possible.
    const unsigned last = inputs_.size() - 1;
    if (!expression)
        return 0;
    switch (expression->Kind()) {
    case NodeKind::Constant: return 0;
    case NodeKind::Variable: {
        const Ufo& variable = static_cast<NameNode*>(expression)->Variable();
        for (unsigned n = 0; n < inputs_.size(); ++n) {
            if (inputs_[n]->Owns(variable))
                return n;
        }
        return 0; // a variable of the program
    }
    case NodeKind::Call:
        // A procedure may read any field, so it has to wait until all inputs have their rows.
        if (static_cast<CallNode*>(expression)->Function() == func_type::Procedure)
            return last;
        [[fallthrough]];
    case NodeKind::Unary:
    case NodeKind::Binary: {
        unsigned needed = 0;
        for (NodePtr& operand : expression->Operands())
            needed = std::max(needed, LastNeededInput(operand.get()));
        return needed;
    }
    default: return last;
    }
}

ViewStage* JoinStage::AddFilter(node* condition)
{
    // Of A > 3 AND A = B, with A from input 0 and B from input 1, the first test goes to input 0
    // and spares reading input 1 for rows that fail it. An OR stays whole, because one failed side
    // must not reject a row.
    if (OperatorNode* const op = AsOperator(condition); op && op->Code() == node_operator::And) {
        AddFilter(&op->Left());
        AddFilter(&op->Right());
        return this;
    }
    AttachFilter(inputs_[LastNeededInput(condition)], condition);
    return this;
}

unsigned JoinStage::OrderedBy(const ExprList& order, StagePtr&)
{
    return inputs_.front()->OrderedBy(order, inputs_.front());
}

void JoinStage::SetParent(bool driving, ViewStage* parent)
{
    ViewStage::SetParent(driving, parent);
    for (unsigned n = 0; n < inputs_.size(); ++n)
        inputs_[n]->SetParent(n == 0, this);
}

ViewStage* JoinStage::Finish()
{
    for (StagePtr& input : inputs_)
        FinishInPlace(input);
    return this;
}

void JoinStage::SaveState(ByteBuffer& buffer, bool primaryOnly)
{
    // RestoreState must be given the same primaryOnly, which decides how many inputs the buffer
    // holds.
    for (unsigned n = 0; n < Inputs(primaryOnly); ++n)
        inputs_[n]->SaveState(buffer, primaryOnly);
}

void JoinStage::RestoreState(PositionReader& reader, bool primaryOnly)
{
    // The next row begins with the restored outer row, whatever input the join was reading. Inputs that get no state
    // start over for it, from the start of their range.
    depth_ = 0;
    for (unsigned n = 0; n < inputs_.size(); ++n) {
        if (n < Inputs(primaryOnly))
            inputs_[n]->RestoreState(reader, primaryOnly);
        else
            inputs_[n]->Start();
    }
}

void JoinStage::Hold(bool on)
{
    for (StagePtr& input : inputs_)
        input->Hold(on);
}

void JoinStage::Watch(bool primaryOnly)
{
    for (unsigned n = 0; n < Inputs(primaryOnly); ++n)
        inputs_[n]->Watch(primaryOnly);
}

void JoinStage::MuteTrace()
{
    for (StagePtr& input : inputs_)
        input->MuteTrace();
}

void JoinStage::UnmuteTrace()
{
    for (StagePtr& input : inputs_)
        input->UnmuteTrace();
}

// OuterJoinStage.

Error OuterJoinStage::Start()
{
    // NoRow says that nothing was delivered since this start, which lets Next answer an immediate
    // end with a blank row.
    state_ = NoRow;
    return input_->Start();
}

Error OuterJoinStage::Next(int& restart)
{
    // The marks describe a row loaded by RestorePosition, which this read replaces.
    marks_ = 0;
    if (state_ == BlankRowNext) {
        state_ = BlankRow;
        input_->ClearRecords();
        return Error::None;
    }
    // The blank row stood for the whole input, so the end follows without asking the input again.
    if (state_ == BlankRow) {
        state_ = NoRow;
        return EndOfData();
    }
    const Error result = input_->Next(restart);
    if (result == Error::RecordNotAvailable) {
        if (state_ == NoRow) {
            state_ = BlankRow;
            input_->ClearRecords();
            // The input's own end of data is no error of the blank row that is delivered instead.
            return Error::None;
        }
        state_ = NoRow;
        return result;
    }
    state_ = InputRow;
    return result;
}

void OuterJoinStage::SavePosition(ByteBuffer& buffer)
{
    std::uint8_t saved = state_;
    // RestorePosition changes the current row but not state_, so the marks are looked at first. A
    // blank row that is still due is saved as if delivered.
    if ((marks_ & RestoredBlank) || state_ == BlankRowNext)
        saved = BlankRow;
    else if (marks_ & RestoredRow)
        saved = InputRow;
    buffer.Append(&saved, 1);
    if (saved == InputRow)
        input_->SavePosition(buffer);
}

Error OuterJoinStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    std::uint8_t saved = 0;
    if (!reader.Read(&saved, 1))
        return Error::InvalidNumberOfParameters;
    if (saved == InputRow) {
        marks_ |= RestoredRow;
        return input_->RestorePosition(reader, explicitly);
    }
    input_->ClearRecords();
    if (explicitly)
        input_->GetNull();
    marks_ |= RestoredBlank;
    return Error::None;
}

Error OuterJoinStage::ResetPosition(PositionReader& reader)
{
    std::uint8_t saved = 0;
    if (!reader.Read(&saved, 1))
        return Error::InvalidNumberOfParameters;
    // With InputRow in state_, an input that ends at once gives no blank row.
    state_ = saved;
    if (saved == InputRow)
        return input_->ResetPosition(reader);
    // The next read delivers the blank row and the one after it reports the end.
    input_->Start();
    state_ = BlankRowNext;
    return Error::None;
}

void OuterJoinStage::RestoreState(PositionReader& reader, bool primaryOnly)
{
    // The restored row is a row of the input: whatever row was current before, blank or not, is gone.
    state_ = NoRow;
    marks_ = 0;
    input_->RestoreState(reader, primaryOnly);
}
