// A VIEW's record, and the properties through which a program reads and changes it.
#include "data/views/view_record.h"

#include "core/stack/stack_text.h"

#include <morvane/any.h>
#include <morvane/class_desc.h>
#include <morvane/evaluate.h>
#include <morvane/file_driver.h>
#include <morvane/ufo_values.h>

#include <cstdlib>
#include <functional>

namespace {

namespace ViewProperty {
enum : int {
    Filter = 31928,
    Order = 31974,
    StartValue = 29509,
    JoinCondition = 29202,
    TraceIntoFiles = 29479,
    Files = 29477,
    FileBlock = 29478,
    InnerJoin = 29480,
    Fields = 29458,
    FieldNumber = 29471,
    FieldFile = 29514,
};
}

// A text without its trailing blanks, or nothing for an empty or blank one.
std::optional<std::string> Clipped(const std::string& text)
{
    std::unique_ptr<char, decltype(&std::free)> copy{drv_MakeCSTRING(text.data(), static_cast<int>(text.size())),
                                                     &std::free};
    if (!copy)
        return std::nullopt;
    return std::string{copy.get()};
}

// One level of the description as the shape properties see it.
struct Level {
    Mor_FCBBLK* file;
    unsigned fieldCount; // the view fields that the level contributes
    unsigned joinsBelow; // at any depth
    bool inner;
};

class Shape {
public:
    explicit Shape(Mor_VCBBLK& block) : block_{block}, description_{block.description} { Visit(true); }

    std::vector<Level> levels;
    // For each view field: its number in its file's record, or minus the MEMO's number, and its level.
    std::vector<std::pair<long, unsigned>> fields;

private:
    unsigned Visit(bool primary)
    {
        const unsigned index = levels.size();
        void* const entry = block_.components[index];
        const bool byKey = !primary && description_.components() != -1;
        Mor_FCBBLK* const file = byKey ? static_cast<Mor_KEYDESC*>(entry)->file : static_cast<Mor_FCBBLK*>(entry);
        levels.push_back({file, 0, 0, !primary && (description_.get_flags() & ViewDesc::kInnerJoin)});

        const unsigned entries = description_.fields();
        if (entries == ViewDesc::kAllFields) {
            const unsigned count = ClassDesc{file->descriptor}.NFields();
            for (unsigned n = 1; n <= count; ++n)
                fields.emplace_back(n, index);
        } else {
            for (unsigned n = 1; n <= entries; ++n) {
                const unsigned field = description_.field(n);
                fields.emplace_back(field == ViewDesc::kMemoEntry ? -static_cast<long>(description_.memo(n))
                                                                  : static_cast<long>(field),
                                    index);
            }
        }
        levels[index].fieldCount = fields.size();
        for (unsigned n = 0; n < index; ++n)
            levels[index].fieldCount -= levels[n].fieldCount;

        unsigned below = 0;
        for (int join = 1, count = description_.joins(); join <= count; ++join) {
            description_.set_join(join);
            below += 1 + Visit(false);
            description_.unset_join();
        }
        levels[index].joinsBelow = below;
        return below;
    }

    Mor_VCBBLK& block_;
    ViewDesc description_;
};

} // namespace

// The trace log.

ViewTrace::ViewTrace()
    : TraceFile{"VIEW", nullptr}, intoFiles{static_cast<std::uint8_t>(DrvGetProfileInt(section, "TraceIntoFiles", 0))}
{
}

// The record.

ViewRecord::ViewRecord(Mor_VCBBLK& block)
    : block{block},
      alternateKind{block.kind == BlockKind::AlternateView}, trace{new ViewTrace}, order_{std::make_unique<ExprList>()}
{
}

ViewRecord::~ViewRecord()
{
    pendingPosition.reset();
    ClosePipeline(!alternateKind);
    order_.reset();
    joinConditions_.clear();
    trace->DropUse();
}

void ViewRecord::SetFilter(const char* text)
{
    filterText_.reset();
    if (text && *text) {
        filterText_ = text;
        // Parsed now only so that a syntax error is reported now; the pipeline parses it again.
        Mor$FreeParsed(Mor$ParseCString(text));
    }
    rebuild = true;
}

void ViewRecord::SetOrder(const char* text)
{
    ordered = true;
    orderText_.reset();
    if (!retiredOrder_) {
        // A pipeline built earlier may still use the list.
        retiredOrder_ = std::move(order_);
        order_ = std::make_unique<ExprList>();
    } else {
        order_->FreeNodes();
    }
    if (text) {
        orderText_ = text;
        const char* cursor = orderText_->c_str();
        while (*cursor) {
            const char* const itemStart = cursor;
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            const bool descending = *cursor == '-';
            if (*cursor == '-' || *cursor == '+')
                ++cursor;
            NodePtr item{Mor$ParseCStringR(&cursor)};
            if (!item)
                break;
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            const auto offset = static_cast<std::int32_t>(itemStart - orderText_->c_str());
            order_->Add(std::move(item), descending, offset, static_cast<std::int32_t>(cursor - itemStart));
            if (*cursor == ',')
                ++cursor;
        }
    }
    rebuild = true;
    startValues.clear();
    givenByProperty.clear();
}

void ViewRecord::SetJoinCondition(unsigned join, const char* text)
{
    NodePtr parsed{Mor$ParseCString(text)};
    if (!parsed)
        return;
    const auto given = std::ranges::find(joinConditions_, join, &std::pair<unsigned, std::string>::first);
    if (given != joinConditions_.end())
        given->second = text;
    else
        joinConditions_.emplace_back(join, text);
}

void ViewRecord::SetStartValue(unsigned n, const char* text)
{
    const unsigned count = order_->Count();
    if (startValues.size() != count) {
        startValues.resize(count);
        givenByProperty.assign(count, false);
    }
    if (n >= count)
        return;
    PushText(text ? text : "");
    if (!startValues[n])
        startValues[n] = NewUfo<ValueUfo>();
    startValues[n]->Pop();
    givenByProperty[n] = true;
}

// The properties.

void SetViewProperty(ViewRecord& record, const std::string& property, const std::string& value, unsigned index)
{
    const std::optional<std::string> number = Clipped(property);
    const std::optional<std::string> text = Clipped(value);
    if (!number)
        return;
    const char* const given = text ? text->c_str() : nullptr;
    switch (std::atoi(number->c_str())) {
    case ViewProperty::Filter: return record.SetFilter(given);
    case ViewProperty::Order: return record.SetOrder(given);
    case ViewProperty::StartValue:
        if (index >= 1)
            record.SetStartValue(index - 1, given);
        return;
    case ViewProperty::JoinCondition:
        if (index >= 1 && given)
            record.SetJoinCondition(index, given);
        return;
    case ViewProperty::TraceIntoFiles:
        record.trace->intoFiles = static_cast<std::uint8_t>(given ? std::atoi(given) : 0);
        return;
    }
}

void GetViewProperty(ViewRecord& record, const std::string& property, unsigned index, std::string& answer)
{
    const std::optional<std::string> number = Clipped(property);
    answer = "0";
    if (!number)
        return;
    const int which = std::atoi(number->c_str());
    switch (which) {
    case ViewProperty::Filter: answer = record.FilterText().value_or(""); return;
    case ViewProperty::Order: {
        answer.clear();
        const auto& text = record.OrderText();
        if (!text)
            return;
        if (index == 0)
            answer = *text;
        else if (index <= record.Order().Count())
            answer = text->substr(record.Order()[index - 1].number, record.Order()[index - 1].extra);
        return;
    }
    case ViewProperty::StartValue: {
        answer.clear();
        ExprList& order = record.Order();
        if (index < 1 || index > order.Count())
            return;
        if (index <= record.startValues.size() && record.startValues[index - 1])
            Mor$PushUfo(record.startValues[index - 1].get());
        else
            Mor$EvaluateParsed(order[index - 1].node.get());
        answer += PopText();
        return;
    }
    case ViewProperty::JoinCondition: return;
    case ViewProperty::TraceIntoFiles:
        answer = std::to_string(static_cast<std::int8_t>(record.trace->intoFiles));
        return;
    case ViewProperty::Files:
    case ViewProperty::FileBlock:
    case ViewProperty::InnerJoin:
    case ViewProperty::Fields:
    case ViewProperty::FieldNumber:
    case ViewProperty::FieldFile: break;
    default: return;
    }

    const Shape shape{record.block};
    const unsigned files = shape.levels.size();
    const auto level = [&](unsigned n) -> const Level* {
        return n >= 1 && n <= files ? &shape.levels[n - 1] : nullptr;
    };
    const auto field = [&](unsigned n) { return n >= 1 && n <= shape.fields.size() ? &shape.fields[n - 1] : nullptr; };
    std::uint32_t result = 0;
    switch (which) {
    case ViewProperty::Files: result = index == 0 ? files : level(index) ? level(index)->joinsBelow : 0; break;
    case ViewProperty::FileBlock:
        result = level(index) ? reinterpret_cast<std::uint32_t>(level(index)->file) : 0;
        break;
    case ViewProperty::InnerJoin: result = index >= 1 && level(index + 1) && level(index + 1)->inner; break;
    case ViewProperty::Fields:
        result = index == 0 ? shape.fields.size() : level(index) ? level(index)->fieldCount : 0;
        break;
    case ViewProperty::FieldNumber: result = field(index) ? static_cast<std::uint32_t>(field(index)->first) : 0; break;
    case ViewProperty::FieldFile:
        result = field(index) ? reinterpret_cast<std::uint32_t>(shape.levels[field(index)->second].file) : 0;
        break;
    }
    answer = std::to_string(result);
}
