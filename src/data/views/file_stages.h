// The leaves of a VIEW's pipeline: each reads one component file through the FILE requests.
#pragma once

#include "data/views/view_stage.h"

#include <morvane/class_desc.h>

class KeyOrderStage;

// What both sources share: the file, the direction, and the INVIEW bracket.
class FileStage : public ViewStage {
public:
    explicit FileStage(Mor_FCBBLK& file);
    ~FileStage() override;

    Error Start() override;
    void ClearRecords() override;
    void Reverse() override { reverse_ = !reverse_; }
    void GetNull() override;
    bool Owns(const Ufo& value) override;
    void Hold(bool on) override;
    void Watch(bool primaryOnly) override;
    void MuteTrace() override;
    void UnmuteTrace() override;

    Mor_FCBBLK& File() const { return file_; }
    // The view of field n of the file's record, which the stage keeps.
    Ufo& Field(unsigned n) { return *fields_.FieldUfo(n); }
    const ClassDesc& Layout() const { return layout_; }
    // The next Start leaves the file where the program positioned it.
    void KeepPositionOnce() { keepPositionOnce_ = true; }

protected:
    bool restart_ = true;
    bool keepPositionOnce_ = false;
    bool reverse_ = false;

private:
    friend class KeyOrderStage;

    Mor_FCBBLK& file_;
    bool held_ = false;
    std::uint8_t savedTracing_ = 0;
    ClassDesc layout_;
    FieldUfoCache fields_;
};

// Reads the file with NEXT and PREVIOUS in whatever order the file is set to.
class RecordOrderStage final : public FileStage {
public:
    explicit RecordOrderStage(Mor_FCBBLK& file);

    Error Next(int& restart) override;
    void SavePosition(ByteBuffer& buffer) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    Error ResetPosition(PositionReader& reader) override;
    long Records() override;
    void SaveState(ByteBuffer& buffer, bool primaryOnly) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    unsigned OrderedBy(const ExprList& order, StagePtr& place) override;
    bool UseKey(node* expression, FilterStage& filter) override;

    // The projection: each projected field or MEMO counts its bytes; projecting a MEMO or BLOB reads them all.
    void ProjectBytes(unsigned size) { projectedBytes_ += size; }
    void ProjectMemo(const Mor_MEMODESC& memo);
    void LockKeys() { keysLocked_ = true; }
    void SetJoinKey(unsigned index) { joinKeyIndex_ = index; }
    unsigned JoinKeyIndex() const { return joinKeyIndex_; }
    bool SkipsMemos() const { return noMemo_; }
    void ClearRestart() { restart_ = false; }

private:
    bool noMemo_;
    unsigned projectedBytes_ = 0;
    bool keysLocked_ = false;
    unsigned joinKeyIndex_ = 0;
};

// Reads the file along one of its keys and, driven by a filter's bounds, range by range.
class KeyOrderStage final : public FileStage {
public:
    enum Usability : std::uint8_t { Unusable = 0, Forwards = 1, Backwards = 0xFF };

    KeyOrderStage(std::unique_ptr<RecordOrderStage> source, FilterStage* filter);
    ~KeyOrderStage() override;

    Error Start() override;
    Error Next(int& restart) override;
    void SavePosition(ByteBuffer& buffer) override;
    Error RestorePosition(PositionReader& reader, bool explicitly) override;
    Error ResetPosition(PositionReader& reader) override;
    void Reverse() override;
    long Records() override;
    Error StartAt(const ValueList& values) override;
    void SaveState(ByteBuffer& buffer, bool primaryOnly) override;
    void RestoreState(PositionReader& reader, bool primaryOnly) override;
    unsigned OrderedBy(const ExprList& order, StagePtr& place) override;
    bool UseKey(node* expression, FilterStage& filter) override;

    // Only that key, counted from 0, may be chosen.
    void OnlyKey(unsigned index);
    std::unique_ptr<RecordOrderStage> TakeSource() { return std::move(source_); }
    void LinkFilter(FilterStage& filter) { filter_ = &filter; }
    Mor_KEYDESC* Key() const { return key_; }

private:
    // Whether the expression is component c of key k.
    bool IsComponent(node* expression, unsigned k, unsigned c);
    // The components of the key: the given values first, the others at their extremes.
    void SetComponents(const ValueList& values, unsigned given);
    Error SetKeyKey();
    Error RangeStep(int& restart);
    // One range value for each bound of the filter, also for bounds that came after the first Start.
    void MatchRangeValues();

    std::vector<std::uint8_t> usable_;
    Mor_KEYDESC* key_ = nullptr;
    FilterStage* filter_;
    std::unique_ptr<RecordOrderStage> source_;
    bool positioned_ = false;
    ValueList rangeValues_;
};
