// Turning a VIEW's description into its pipeline.
#include "data/views/file_stages.h"
#include "data/views/filter_stage.h"
#include "data/views/join_stages.h"
#include "data/views/sort_stages.h"
#include "data/views/view_record.h"

#include <morvane/any.h>
#include <morvane/evaluate.h>
#include <morvane/file_driver.h>

#include <algorithm>
#include <cstdlib>

class PipelineBuilder {
public:
    PipelineBuilder(ViewRecord& record, ViewDesc& description) : record_{record}, description_{description} {}

    // The stage of the level at which the description stands; null when a JOIN's condition gives no expression.
    StagePtr BuildViewPipeline(Ufo* parent);

private:
    void Project(RecordOrderStage& source, Ufo& group);
    StagePtr StartPrimary(std::unique_ptr<RecordOrderStage> source);
    bool AttachCondition(StagePtr& stage, unsigned joinNumber);
    void AttachKeyLinks(StagePtr& stage, RecordOrderStage& source, Mor_KEYDESC& key, Ufo& parent, Ufo& group,
                        int links);

    ViewRecord& record_;
    ViewDesc& description_;
    unsigned joinCounter_ = 0;
};

void PipelineBuilder::Project(RecordOrderStage& source, Ufo& group)
{
    const Mor_FCBBLK& file = source.File();
    const unsigned entries = description_.fields();
    if (entries == ViewDesc::kAllFields) {
        source.ProjectBytes(file.recordLength);
        for (const Mor_MEMODESC* memo : file.Memos())
            source.ProjectMemo(*memo);
        return;
    }
    for (unsigned n = 1; n <= entries; ++n) {
        if (const unsigned field = description_.field(n); field != ViewDesc::kMemoEntry) {
            const UfoPtr view{group.Designate(field)};
            source.ProjectBytes(Mor$SizeUfo(view.get()));
            continue;
        }
        const unsigned number = description_.memo(n);
        for (const Mor_MEMODESC* memo : file.Memos()) {
            if (memo->number == number)
                source.ProjectMemo(*memo);
        }
    }
}

StagePtr PipelineBuilder::StartPrimary(std::unique_ptr<RecordOrderStage> source)
{
    Mor_FCBBLK& file = source->File();
    // A question between the library and the driver: whatever the driver sets on the way is none of the program's.
    ErrorState errors;
    ErrorBlock::save(&errors);
    const int key = file.entry(DriverOp::QueryKey, &file, nullptr);
    ErrorBlock::restore(&errors);
    if (key <= 0 || key > file.keyCount) {
        source->LockKeys();
        source->KeepPositionOnce();
        return source;
    }
    auto keySource = std::make_unique<KeyOrderStage>(std::move(source), nullptr);
    keySource->OnlyKey(key - 1);
    keySource->KeepPositionOnce();
    KeyOrderStage& linked = *keySource;
    auto filter = std::make_unique<FilterStage>(std::move(keySource));
    linked.LinkFilter(*filter);
    return filter;
}

bool PipelineBuilder::AttachCondition(StagePtr& stage, unsigned joinNumber)
{
    const auto given = std::ranges::find(record_.joinConditions_, joinNumber, &std::pair<unsigned, std::string>::first);
    const std::string text =
        given != record_.joinConditions_.end() ? given->second : std::string{description_.condition()};
    NodePtr condition{Mor$ParseCString(text.c_str())};
    if (!condition)
        return false;
    AttachFilter(stage, condition.get());
    record_.nodesToFree_.Add(std::move(condition));
    return true;
}

void PipelineBuilder::AttachKeyLinks(StagePtr& stage, RecordOrderStage& source, Mor_KEYDESC& key, Ufo& parent,
                                     Ufo& group, int links)
{
    const auto keys = source.File().Keys();
    source.SetJoinKey(std::ranges::find(keys, &key) - keys.begin());
    const auto operand = [&key](Ufo* variable) {
        NodePtr name = NewNode<NameNode>(UfoPtr{variable});
        if ((key.flags & KeyFlag::NoCase) && name->Type() == node_type::String)
            return MakeCall(func_type::Lower, std::move(name));
        return name;
    };
    for (int c = 0; c < links && c < key.componentCount; ++c) {
        NodePtr condition =
            NewNode<OperatorNode>(node_operator::Equal, operand(parent.Designate(description_.component(c + 1))),
                                  operand(group.Designate(std::abs(key.components[c]))));
        AttachFilter(stage, condition.get());
        record_.nodesToFree_.Add(std::move(condition));
    }
}

StagePtr PipelineBuilder::BuildViewPipeline(Ufo* parent)
{
    const unsigned joinNumber = joinCounter_;
    const bool isJoin = record_.componentIndex != 0;
    const int links = isJoin ? description_.components() : 0;
    void* const entry = record_.block.components[record_.componentIndex++];
    Mor_KEYDESC* const joinKey = isJoin && links != -1 ? static_cast<Mor_KEYDESC*>(entry) : nullptr;
    Mor_FCBBLK& file = joinKey ? *joinKey->file : *static_cast<Mor_FCBBLK*>(entry);

    const UfoPtr group{Mor$Group2Ufo(file.record, file.descriptor)};
    auto source = std::make_unique<RecordOrderStage>(file);
    RecordOrderStage& recordSource = *source;
    Project(recordSource, *group);
    StagePtr stage = !isJoin && !record_.ordered ? StartPrimary(std::move(source)) : std::move(source);

    if (const int joins = description_.joins(); joins > 0) {
        auto join = std::make_unique<JoinStage>(std::move(stage));
        for (int n = 1; n <= joins; ++n) {
            description_.set_join(n);
            ++joinCounter_;
            StagePtr inner = BuildViewPipeline(group.get());
            if (!inner)
                return nullptr;
            if (!(description_.get_flags() & ViewDesc::kInnerJoin))
                inner = std::make_unique<OuterJoinStage>(std::move(inner));
            join->AddInput(std::move(inner));
            description_.unset_join();
        }
        stage = std::move(join);
    }
    if (!isJoin)
        return stage;
    if (links == -1) {
        if (!AttachCondition(stage, joinNumber))
            return nullptr;
    } else {
        AttachKeyLinks(stage, recordSource, *joinKey, *parent, *group, links);
    }
    return stage;
}

Error ViewRecord::CompletePipeline()
{
    ViewDesc description{block.description};
    componentIndex = 0;
    StagePtr built = PipelineBuilder{*this, description}.BuildViewPipeline(nullptr);
    if (built && filterText_) {
        filterExpression_.reset(Mor$ParseCString(filterText_->c_str()));
        if (filterExpression_) {
            ViewExpressions::RewritePrefixTests(filterExpression_, *built);
            AttachFilter(built, filterExpression_.get());
        }
    }

    Error result = CurrentError();
    if (!built && result == Error::None) {
        // A JOIN condition that is empty gives no expression and no parse error.
        Mor$seterror(static_cast<int>(Error::InvalidExpression));
        result = Error::InvalidExpression;
    }
    if (built && result == Error::None) {
        if (order_->Count())
            built = std::make_unique<OrderStage>(std::move(built), *order_);
        built->SetParent(true, nullptr);
        result = built->Start();
        FinishInPlace(built);
        if (result == Error::None)
            result = built->FinishError();
        direction = 0;
    }
    top = std::move(built);
    MuteFiles();
    if (result != Error::None)
        ClosePipeline();
    return result;
}

void ViewRecord::MuteFiles()
{
    if (top && !muted_ && !trace->intoFiles) {
        top->MuteTrace();
        muted_ = true;
    }
}

void ViewRecord::UnmuteFiles()
{
    if (top && muted_)
        top->UnmuteTrace();
    muted_ = false;
}

void ViewRecord::ClosePipeline(bool unmute)
{
    if (unmute)
        UnmuteFiles();
    muted_ = false;
    top.reset();
    filterExpression_.reset();
    nodesToFree_.FreeNodes();
    rebuild = false;
    retiredOrder_.reset();
}
