// What the library's engine keeps for each VIEW that it serves.
#pragma once

#include "data/views/view_stage.h"

#include <morvane/trace_file.h>
#include <morvane/view_description.h>

#include <optional>

// The log of the VIEW's requests. It also says whether the files' own logs go on while a VIEW request runs.
class ViewTrace final : public TraceFile {
public:
    ViewTrace();

    std::uint8_t intoFiles;
};

class ViewRecord {
public:
    explicit ViewRecord(Mor_VCBBLK& block);
    ViewRecord(const ViewRecord&) = delete;
    ~ViewRecord();

    // Builds the pipeline from the description. A failure leaves none.
    Error CompletePipeline();
    void ClosePipeline(bool unmute = true);
    // Keep the files' own logs quiet while a request runs, unless the VIEW's log says otherwise.
    void MuteFiles();
    void UnmuteFiles();

    // The properties that change how the VIEW reads.
    void SetFilter(const char* text);
    void SetOrder(const char* text);
    void SetJoinCondition(unsigned join, const char* text);
    // Start value n, from 0, as property 29509 gives it.
    void SetStartValue(unsigned n, const char* text);
    // The ORDER's items with their texts.
    ExprList& Order() { return *order_; }
    const std::optional<std::string>& OrderText() const { return orderText_; }
    const std::optional<std::string>& FilterText() const { return filterText_; }

    unsigned state = 0;
    unsigned secondState = 0;
    ViewRecord* next = nullptr;
    Mor_VCBBLK& block;
    bool alternateKind;
    unsigned componentIndex = 0;
    bool rebuild = false;
    StagePtr top;
    bool watch = false;
    int direction = 0; // 0 after NEXT, 1 after PREVIOUS
    // The values from which the next read starts. Those given by property are kept until that read.
    ValueList startValues;
    std::vector<bool> givenByProperty;
    std::optional<ByteBuffer> pendingPosition;
    enum PendingStart : int { None = 0, AtStartValues = 1, AtPosition = 2 } pendingStart = None;
    bool ordered = false;
    ViewTrace* trace;

private:
    bool muted_ = false;
    friend class PipelineBuilder;

    std::optional<std::string> filterText_;
    std::optional<std::string> orderText_;
    std::unique_ptr<ExprList> retiredOrder_;
    std::unique_ptr<ExprList> order_;
    // The conditions that property 29202 gives the JOINs, by JOIN number, as text: each build parses them anew.
    std::vector<std::pair<unsigned, std::string>> joinConditions_;
    NodePtr filterExpression_;
    ExprList nodesToFree_;
};

// The VIEW records of the process.
ViewRecord* FindOrMakeViewRecord(Mor_VCBBLK& block);
void RemoveViewRecord(Mor_VCBBLK& block);

// The properties of a VIEW, which the VIEW driver hands over: GET pushes its answer.
void GetViewProperty(ViewRecord& record, const std::string& property, unsigned index, std::string& answer);
void SetViewProperty(ViewRecord& record, const std::string& property, const std::string& value, unsigned index);
