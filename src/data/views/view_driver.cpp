// The driver entries of VIEW blocks: the offer to the primary file's driver, and the library's own engine.
#include "data/views/view_record.h"

#include "core/stack/stack_text.h"
#include "foundation/threads/thread_local.h"

#include <morvane/evaluate.h>
#include <morvane/file_driver.h>
#include <morvane/files.h>
#include <morvane/sync.h>
#include <morvane/ufo_values.h>
#include <morvane/view_driver.h>

#include <array>

namespace {

using namespace DriverOp;

// The records of every VIEW that the engine serves, guarded for creation and removal.
struct ViewRecordList {
    ~ViewRecordList()
    {
        section.enter();
        while (ViewRecord* const record = head) {
            head = record->next;
            // The files may be gone by now: the record is freed without a word to them.
            record->ClosePipeline(false);
            delete record;
        }
        section.leave();
    }

    CriticalSection section;
    ViewRecord* head = nullptr;
};

ViewRecordList viewRecords;

// How the engine treats a request's texts and answer. Every request of a row passes here, so it is looked up.
struct RequestShape {
    std::uint8_t textsPopped = 0;
    bool pushesText = false;
    bool rowRequest = false;
};

constexpr auto kRequestShapes = [] {
    std::array<RequestShape, DriverOp::Last + 1> shapes{};
    for (const int request : {BuildDynamicFilter, SetProperty, BlobSetProperty})
        shapes[request].textsPopped = 2;
    for (const int request :
         {Send, BuildDynamic, Copy, GetProperty, RegetFile, RegetKey, Rename, ResetFile, ResetKey, BlobGetProperty})
        shapes[request].textsPopped = 1;
    for (const int request : {GetProperty, BlobGetProperty, Name, PositionFile, PositionKey, Send})
        shapes[request].pushesText = true;
    for (const int request : {Next, Previous, Skip, PositionFile, RegetFile, ResetFile, GetFilePointer, RecordsFile})
        shapes[request].rowRequest = true;
    return shapes;
}();

const RequestShape& ShapeOf(int request)
{
    static constexpr RequestShape unknown{};
    return request >= 0 && request <= DriverOp::Last ? kRequestShapes[request] : unknown;
}

// One request of the engine, from its texts to its result.
class ViewRequest {
public:
    ViewRequest(ViewRecord& record, int request, const RequestWord* arguments)
        : record_{record}, request_{request}, arguments_{arguments}
    {
    }

    int Serve();

private:
    Mor_FCBBLK& Primary() { return *record_.block.PrimaryFile(); }
    unsigned FirstArgument() const { return arguments_ ? arguments_[0] : 0; }
    bool UnorderedRead() const { return (request_ == Next || request_ == Previous) && !record_.ordered; }

    int Carry();
    int RowRequest();
    Error Read(int direction);
    int SetWithValues(unsigned count);
    int ResetToFile();
    int ResetToPosition();
    void UpdateState(int result);

    ViewRecord& record_;
    int request_;
    const RequestWord* arguments_;
    std::string texts_[2];
    std::string answer_;
    long records_ = 0;
};

int ViewRequest::Serve()
{
    const bool tracing = record_.trace->tracing;
    const long start = tracing ? record_.trace->StartTiming(nullptr) : 0;
    for (unsigned n = 0; n < ShapeOf(request_).textsPopped; ++n)
        texts_[n] = PopText();

    if (UnorderedRead() && Primary().driverFile && (Primary().driverFile->state & FileState::Positioned))
        drv_update_any_state(nullptr, &record_.state, &record_.secondState, SetFile, 0);
    const TextReference position{texts_[0].data(), static_cast<std::uint32_t>(texts_[0].size())};
    int result = drv_check_any_state(nullptr, record_.state, &record_.secondState, request_, &position);
    if (result == kRequestRefused)
        result = 0;
    else if (result == 0)
        result = Carry();

    if (ShapeOf(request_).pushesText)
        PushText(answer_);
    // A destroyed block takes its record along: nothing may be left that still points at the block or its files.
    const bool closing =
        (request_ == Close && (result == 0 || result == static_cast<int>(Error::FileNotOpen))) || request_ == Destroy;
    if (tracing)
        record_.trace->WriteOp(&record_.block, request_, start, result);
    if (closing) {
        RemoveViewRecord(record_.block);
    } else {
        record_.UnmuteFiles();
        UpdateState(result);
    }

    if (result != 0 && result != Mor$ERRORCODE() && !RestoreSavedViewError(result))
        Mor$seterror(result);
    return request_ == RecordsFile && result == 0 ? records_ : 0;
}

void ViewRequest::UpdateState(int result)
{
    drv_update_any_state(nullptr, &record_.state, &record_.secondState, request_, result);
    if (UnorderedRead() && Primary().driverFile)
        Primary().driverFile->state &= ~FileState::Positioned;
}

int ViewRequest::Carry()
{
    if (ShapeOf(request_).rowRequest)
        return RowRequest();
    switch (request_) {
    case DriverOp::Open:
        record_.ClosePipeline();
        if (const Drv_FCB* file = Primary().driverFile)
            record_.state |= file->state & (FileState::Write | FileState::Exclusive);
        return 0;
    case Close:
    case Destroy: return 0;
    case SetView: return SetWithValues(FirstArgument());
    case ResetViewFile: return ResetToFile();
    case Flush: record_.rebuild = true; return 0;
    case DriverOp::Watch: record_.watch = true; return 0;
    case Delete:
    case Put:
    case DriverOp::Hold:
    case HoldSeconds:
    case Release: Primary().entry(request_, &Primary(), arguments_); return Mor$ERRORCODE();
    case SetProperty: SetViewProperty(record_, texts_[1], texts_[0], FirstArgument()); return 0;
    case GetProperty: GetViewProperty(record_, texts_[0], FirstArgument(), answer_); return 0;
    default: return static_cast<int>(Error::UnsupportedDriverFunction);
    }
}

int ViewRequest::RowRequest()
{
    int result = 0;
    if (!record_.top)
        result = static_cast<int>(record_.CompletePipeline());
    if (record_.top)
        record_.top->Hold(true);
    if (result == 0) {
        ViewStage& top = *record_.top;
        switch (request_) {
        case Next:
        case Previous:
            if (std::exchange(record_.watch, false))
                top.Watch(true);
            result = static_cast<int>(Read(request_ == Previous));
            break;
        case Skip: {
            const auto count = static_cast<int>(FirstArgument());
            for (int left = count; result == 0 && left != 0; left += left > 0 ? -1 : 1)
                result = static_cast<int>(Read(left < 0));
            break;
        }
        case PositionFile: {
            ByteBuffer position;
            top.SavePosition(position);
            answer_ = position.Bytes();
            break;
        }
        case RegetFile: {
            if (std::exchange(record_.watch, false))
                top.Watch(false);
            PositionReader reader{texts_[0]};
            result = static_cast<int>(top.RestorePosition(reader, true));
            break;
        }
        case ResetFile: result = ResetToPosition(); break;
        case GetFilePointer: top.GetNull(); break;
        case RecordsFile: records_ = top.Records(); break;
        }
    }
    if (record_.top)
        record_.top->Hold(false);
    return result;
}

Error ViewRequest::Read(int direction)
{
    ViewStage& top = *record_.top;
    if (direction != record_.direction) {
        top.Reverse();
        record_.direction = direction;
    }
    // A start that fails, such as the sort of the group where the start values lie, fails the read: the rows that
    // follow it would not be those asked for.
    Error result = Error::None;
    if (record_.pendingStart == ViewRecord::AtStartValues) {
        result = top.Start();
        // The leading values that are there: a property may have made room for more than SET gave.
        ValueList values;
        for (const UfoPtr& value : record_.startValues) {
            if (!value)
                break;
            values.push_back(UfoPtr{value->Clone(CloneSnapshot)});
        }
        if (result == Error::None && !values.empty())
            result = top.StartAt(values);
    } else if (record_.pendingStart == ViewRecord::AtPosition) {
        PositionReader reader{record_.pendingPosition->Bytes()};
        top.RestoreState(reader, true);
        record_.pendingPosition.reset();
    }
    record_.pendingStart = ViewRecord::None;
    if (result == Error::None) {
        int restart = 0;
        result = top.Next(restart);
        if (result == Error::RecordNotAvailable) {
            top.ClearRecords();
            top.Start();
        }
    }
    record_.startValues.clear();
    record_.givenByProperty.clear();
    return result;
}

int ViewRequest::SetWithValues(unsigned count)
{
    if (record_.rebuild)
        record_.ClosePipeline();
    record_.pendingStart = ViewRecord::AtStartValues;
    ExprList& order = record_.Order();
    count = std::min(count, order.Count());
    record_.startValues.resize(count);
    record_.givenByProperty.resize(count);
    for (unsigned n = 0; n < count; ++n) {
        // A value that an earlier SET captured is captured anew; only one given by property stays.
        if (record_.givenByProperty[n] && record_.startValues[n])
            continue;
        record_.startValues[n] = EvaluateToValue(order[n].node.get());
    }
    return 0;
}

int ViewRequest::ResetToFile()
{
    if (record_.rebuild)
        record_.ClosePipeline();
    record_.pendingStart = ViewRecord::AtPosition;
    record_.pendingPosition.emplace();
    auto* const file = reinterpret_cast<Mor_FCBBLK*>(FirstArgument());
    Mor$FILE_POSITIONf(file ? file : &Primary());
    record_.pendingPosition->AppendItem();
    return 0;
}

int ViewRequest::ResetToPosition()
{
    ViewStage* top = record_.top.get();
    PositionReader reader{texts_[0]};
    if (!record_.rebuild) {
        record_.pendingStart = ViewRecord::None;
        return static_cast<int>(top->ResetPosition(reader));
    }
    // The position is carried into a new pipeline.
    top->RestorePosition(reader, true);
    ByteBuffer state;
    top->SaveState(state, false);
    record_.ClosePipeline();
    const Error built = record_.CompletePipeline();
    if (built != Error::None)
        return static_cast<int>(built);
    record_.pendingStart = ViewRecord::None;
    PositionReader saved{state.Bytes()};
    record_.top->RestoreState(saved, false);
    return 0;
}

} // namespace

// The record list.

ViewRecord* FindOrMakeViewRecord(Mor_VCBBLK& block)
{
    if (block.record)
        return block.record;
    viewRecords.section.enter();
    auto* const record = new ViewRecord{block};
    record->next = viewRecords.head;
    viewRecords.head = record;
    viewRecords.section.leave();
    if (block.filter)
        record->SetFilter(block.filter);
    if (block.order)
        record->SetOrder(block.order);
    block.record = record;
    return record;
}

void RemoveViewRecord(Mor_VCBBLK& block)
{
    viewRecords.section.enter();
    for (ViewRecord** link = &viewRecords.head; *link; link = &(*link)->next) {
        if (*link == block.record) {
            ViewRecord* const record = *link;
            *link = record->next;
            delete record;
            break;
        }
    }
    viewRecords.section.leave();
    // Both kinds of block forget the record, so that no later request reaches freed memory.
    block.record = nullptr;
    block.entry = VIEWDRIVER;
}

// The entries.

int VIEWDRIVER(int request, void* address, const RequestWord* arguments)
{
    auto& view = *static_cast<Mor_VCBBLK*>(address);
    Mor_FCBBLK& primary = *view.PrimaryFile();
    const int offered = primary.entry(DriverOp::QueryView, &primary, nullptr);
    if (offered) {
        view.entry = reinterpret_cast<DriverEntry>(offered);
        return view.entry(request, &view, arguments);
    }
    return VIEWDRIVER2(request, &view, arguments);
}

int VIEWDRIVER2(int request, void* address, const RequestWord* arguments)
{
    auto& view = *static_cast<Mor_VCBBLK*>(address);
    ClearSavedViewError();
    Mor$clearerror();
    if (!view.record && (request == Close || request == Destroy))
        return 0;
    ViewRecord* const record = FindOrMakeViewRecord(view);
    record->MuteFiles();
    return ViewRequest{*record, request, arguments}.Serve();
}
