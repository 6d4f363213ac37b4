// JOINs as nested loops: for every row of the outer input, the rows of each inner input that meet its condition.
#pragma once

#include "data/views/view_stage.h"

class JoinStage final : public ViewStage {
public:
    explicit JoinStage(StagePtr first) { inputs_.push_back(std::move(first)); }

    void AddInput(StagePtr input) { inputs_.push_back(std::move(input)); }

    Error Start() override;
    Error Next(int& restart) override;
    void SavePosition(ByteBuffer& buffer) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    Error ResetPosition(PositionReader& reader) override;
    void ClearRecords() override;
    void Reverse() override;
    void GetNull() override;
    Error StartAt(const ValueList& values) override;
    bool Owns(const Ufo& value) override;
    ViewStage* AddFilter(node* condition) override;
    unsigned OrderedBy(const ExprList& order, StagePtr& place) override;
    void SetParent(bool driving, ViewStage* parent) override;
    ViewStage* Finish() override;
    void SaveState(ByteBuffer& buffer, bool primaryOnly) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    void Hold(bool on) override;
    void Watch(bool primaryOnly) override;
    void MuteTrace() override;
    void UnmuteTrace() override;

private:
    // The last input whose rows the expression reads.
    unsigned LastNeededInput(node* expression);
    unsigned Inputs(bool primaryOnly) const { return primaryOnly ? 1 : inputs_.size(); }

    std::vector<StagePtr> inputs_;
    unsigned depth_ = 0;
};

// Gives one row with the input's buffers blank when the input has none for the present outer row.
class OuterJoinStage final : public WrapStage {
public:
    explicit OuterJoinStage(StagePtr input) : WrapStage{std::move(input)} {}

    Error Start() override;
    Error Next(int& restart) override;
    void SavePosition(ByteBuffer& buffer) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    Error ResetPosition(PositionReader& reader) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    bool UseKey(node*, FilterStage&) override { return false; }

private:
    enum State : std::uint8_t { NoRow = 0, InputRow = 1, BlankRow = 2, BlankRowNext = 3 };
    enum Mark : std::uint8_t { RestoredBlank = 0x10, RestoredRow = 0x20 };

    std::uint8_t state_ = NoRow;
    std::uint8_t marks_ = 0;
};
