/*
 * Reads the records of one file for a view, in file order or through a key, and turns driver
 * errors into Error values. OrderedBy and UseKey of RecordOrderStage wrap it in a KeyOrderStage,
 * which takes its place if a key serves the order or the filter and gives it back if not.
 * KeyOrderStage sets the key's position and lets the wrapped stage read on from there. Keys are
 * narrowed down in usable_ before Start, which settles on one of them once. In both stages
 * restart_ makes the following Next begin anew.
 */
#include "data/views/file_stages.h"

#include "core/stack/stack_text.h"
#include "data/views/filter_stage.h"

#include <morvane/any.h>
#include <morvane/evaluate.h>
#include <morvane/files.h>
#include <morvane/trace_file.h>
#include <morvane/ufo_values.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBlobSizeProperty = 0x7CB9;

// A key component is a field number whose sign gives the direction: -3 is field 3, descending.
bool IsDescending(std::int32_t component)
{
    return component < 0;
}

} // namespace

// FileStage.

FileStage::FileStage(Mor_FCBBLK& file) : file_{file}, layout_{file.descriptor}, fields_{layout_, file.record} {}

FileStage::~FileStage()
{
    Hold(false);
}

Error FileStage::Start()
{
    // The flag serves one Start only: a position set beforehand survives it, and the Start after
    // that begins anew.
    if (keepPositionOnce_)
        keepPositionOnce_ = restart_ = false;
    else
        restart_ = true;
    return Error::None;
}

void FileStage::ClearRecords()
{
    Mor$CLEAR(file_.record, file_.descriptor, 0);
    for (const Mor_MEMODESC* memo : file_.Memos()) {
        if (memo->flags & MemoFlag::Blob) {
            // The property and its value are pushed in this order for the call that follows, which
            // sets the size of the blob to 0.
            PushText(std::to_string(kBlobSizeProperty));
            PushText("0");
            Mor$BLOB_SET_PROPERTY(&file_, memo->number);
            TakeDriverError();
        } else if (memo->data) {
            std::memset(memo->data, memo->flags & MemoFlag::Binary ? '\0' : ' ', memo->size);
        }
    }
}

void FileStage::GetNull()
{
    Mor$FILE_GETfl(&file_, 0);
    TakeDriverError();
}

bool FileStage::Owns(const Ufo& value)
{
    const auto address = reinterpret_cast<std::uintptr_t>(value.Address());
    // The unsigned difference tests both ends at once. For a record of 50 bytes at 1000, address
    // 1049 gives 49 and is inside, 1050 gives 50 and is not, and 990 wraps to a huge number.
    if (address - reinterpret_cast<std::uintptr_t>(file_.record) < file_.recordLength)
        return true;
    for (const Mor_MEMODESC* memo : file_.Memos()) {
        if (memo->data && address - reinterpret_cast<std::uintptr_t>(memo->data) < memo->size)
            return true;
    }
    return false;
}

void FileStage::Hold(bool on)
{
    // The bracket is opened only on an open file that is not in a view already. held_ records that
    // this stage opened it, so that only this stage closes it, and only once.
    if (on && !held_ && file_.driverFile && !(file_.driverFile->state & FileState::InView)) {
        FileViewBracket(&file_, 1);
        held_ = true;
    } else if (!on && held_) {
        held_ = false;
        FileViewBracket(&file_, 0);
    } else {
        return;
    }
    // A driver need not serve the brackets. Its refusal is no error of the request, and must not stand in the place
    // of the error that a read saved.
    if (CurrentError() == Error::UnsupportedDriverFunction)
        Mor$clearerror();
    else
        TakeDriverError();
}

void FileStage::Watch(bool)
{
    Mor$FILE_WATCH(&file_);
    TakeDriverError();
}

void FileStage::MuteTrace()
{
    // Mute and unmute must come in pairs: a second mute would save the 0 of the first, and tracing
    // would stay off.
    if (file_.driverFile && file_.driverFile->trace)
        savedTracing_ = std::exchange(file_.driverFile->trace->tracing, 0);
}

void FileStage::UnmuteTrace()
{
    if (file_.driverFile && file_.driverFile->trace)
        file_.driverFile->trace->tracing = savedTracing_;
}

// RecordOrderStage.

RecordOrderStage::RecordOrderStage(Mor_FCBBLK& file) : FileStage{file}, noMemo_{file.memoCount > 0} {}

void RecordOrderStage::ProjectMemo(const Mor_MEMODESC& memo)
{
    // One projected memo is enough to have memos read with every record. Blobs do not add to the
    // byte count.
    noMemo_ = false;
    if (!(memo.flags & MemoFlag::Blob))
        projectedBytes_ += memo.size;
}

Error RecordOrderStage::Next(int&)
{
    if (restart_) {
        Mor$FILE_SETf(&File());
        if (const Error error = TakeDriverError(); error != Error::None)
            return error;
    }
    // Asked for again before each read, since it is a request for the read that follows.
    if (noMemo_)
        Mor$FILE_NOMEMO(&File());
    if (reverse_)
        Mor$FILE_PREV(&File());
    else
        Mor$FILE_NEXT(&File());
    const Error result = TakeDriverError();
    // After the end of the records the next call starts over. Another error leaves the position
    // alone, so that a further call goes on from it.
    restart_ = result == Error::RecordNotAvailable;
    return result;
}

void RecordOrderStage::SavePosition(ByteBuffer& buffer)
{
    Mor$FILE_POSITIONf(&File());
    buffer.AppendItem();
    TakeDriverError();
}

Error RecordOrderStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    if (!reader.PushItem())
        return Error::InvalidNumberOfParameters;
    // A position restored explicitly brings the memos too, even when the view projects none.
    if (noMemo_ && !explicitly)
        Mor$FILE_NOMEMO(&File());
    Mor$FILE_REGETf(&File());
    return TakeDriverError();
}

Error RecordOrderStage::ResetPosition(PositionReader& reader)
{
    if (!reader.PushItem())
        return Error::InvalidNumberOfParameters;
    Mor$FILE_RESETf(&File());
    const Error error = TakeDriverError();
    // Without this the next read would go to the start of the file and lose the position. After a
    // failed reset restart_ keeps its value.
    if (error == Error::None)
        restart_ = false;
    return error;
}

long RecordOrderStage::Records()
{
    const long count = Mor$FILE_RECORDSf(&File());
    TakeDriverError();
    return count;
}

void RecordOrderStage::SaveState(ByteBuffer& buffer, bool)
{
    SavePosition(buffer);
}

void RecordOrderStage::RestoreState(PositionReader& reader, bool)
{
    // With nothing saved the stage stays as it is; a saved position that cannot be reset makes it
    // start over.
    if (reader.AtEnd() || !reader.PushItem())
        return;
    Mor$FILE_RESETf(&File());
    restart_ = TakeDriverError() != Error::None;
}

unsigned RecordOrderStage::OrderedBy(const ExprList& order, StagePtr& place)
{
    if (keysLocked_)
        return 0;
    // The place must hold a RecordOrderStage, since the cast does not check. The candidate owns it
    // from here on, so each way out must put either the candidate or the stage taken back from it
    // into the place.
    auto candidate = std::make_unique<KeyOrderStage>(
        std::unique_ptr<RecordOrderStage>{static_cast<RecordOrderStage*>(place.release())}, nullptr);
    StagePtr unused;
    if (const unsigned count = candidate->OrderedBy(order, unused); count > 0) {
        place = std::move(candidate);
        return count;
    }
    place = candidate->TakeSource();
    return 0;
}

bool RecordOrderStage::UseKey(node* expression, FilterStage& filter)
{
    if (keysLocked_)
        return false;
    StagePtr& place = filter.Input();
    auto candidate = std::make_unique<KeyOrderStage>(
        std::unique_ptr<RecordOrderStage>{static_cast<RecordOrderStage*>(place.release())}, &filter);
    if (candidate->UseKey(expression, filter)) {
        // The candidate now stands directly under the filter and takes over this stage's part as
        // the driving one or not.
        candidate->SetParent(IsDriving(), &filter);
        place = std::move(candidate);
        return true;
    }
    place = candidate->TakeSource();
    return ViewStage::UseKey(expression, filter);
}

// KeyOrderStage.

KeyOrderStage::KeyOrderStage(std::unique_ptr<RecordOrderStage> source, FilterStage* filter)
    : FileStage{source->File()}, usable_(source->File().keyCount, Forwards), filter_{filter}, source_{std::move(source)}
{
    driving_ = source_->IsDriving();
    parent_ = source_->Parent();
}

KeyOrderStage::~KeyOrderStage() = default;

// The key kept is read forwards, even if OrderedBy had marked it Backwards.
void KeyOrderStage::OnlyKey(unsigned index)
{
    for (unsigned k = 0; k < usable_.size(); ++k)
        usable_[k] = k == index ? Forwards : Unusable;
}

Error KeyOrderStage::Start()
{
    // The key is chosen at the first Start only; doing it again would reverse the stage and its
    // bounds a second time. The join key is preferred while it is usable, then the first usable
    // key, then key 0. A file without keys leaves key_ null.
    if (!key_ && !usable_.empty()) {
        unsigned chosen = source_->JoinKeyIndex();
        if (chosen >= usable_.size() || usable_[chosen] == Unusable)
            chosen = std::ranges::find_if(usable_, [](std::uint8_t u) { return u != Unusable; }) - usable_.begin();
        if (chosen >= usable_.size())
            chosen = 0;
        key_ = File().keys[chosen];
        const bool backwards = usable_[chosen] == Backwards;
        if (backwards)
            Reverse();
        if (filter_) {
            const auto components = key_->Components();
            for (unsigned b = 0; b < filter_->BoundCount() && b < components.size(); ++b) {
                // A bound's direction is turned when its component runs against the reading: a
                // descending component of a key read forwards, or an ascending one of a key read
                // backwards. A descending component read backwards keeps it.
                if (IsDescending(components[b]) != backwards)
                    filter_->Bound(b).direction = -filter_->Bound(b).direction;
            }
            rangeValues_.clear();
            for (unsigned b = 0; b < filter_->BoundCount(); ++b)
                rangeValues_.push_back(NewUfo<ValueUfo>());
        }
    }
    return FileStage::Start();
}

void KeyOrderStage::Reverse()
{
    // The wrapped stage does the reading and this one places the key, so both must turn together.
    source_->Reverse();
    FileStage::Reverse();
    positioned_ = false;
}

Error KeyOrderStage::SetKeyKey()
{
    // The key is set from the values now in the record's fields, so callers fill every component
    // first.
    Mor$FILE_SETkk(key_, key_);
    return TakeDriverError();
}

void KeyOrderStage::SetComponents(const ValueList& values, unsigned given)
{
    const auto components = key_->Components();
    for (unsigned c = 0; c < components.size(); ++c) {
        Ufo& field = Field(std::abs(components[c]));
        if (c < given)
            Mor$AssignUfo(&field, values[c].get());
        else
            Mor$ClearUfo(&field, reverse_ != IsDescending(components[c]) ? 1 : -1);
    }
}

Error KeyOrderStage::StartAt(const ValueList& values)
{
    if (!key_)
        return Error::None;
    SetComponents(values, std::min<unsigned>(values.size(), key_->componentCount));
    const Error error = SetKeyKey();
    positioned_ = false;
    // Next would otherwise set the key to its start. positioned_ is off because rangeValues_ does
    // not describe this place.
    restart_ = false;
    return error;
}

void KeyOrderStage::MatchRangeValues()
{
    // Next compares each bound with the value of the same number, so there must be at least as
    // many values as bounds.
    while (filter_ && rangeValues_.size() < filter_->BoundCount())
        rangeValues_.push_back(NewUfo<ValueUfo>());
}

Error KeyOrderStage::RangeStep(int& restart)
{
    restart = 1;
    MatchRangeValues();
    const auto components = key_->Components();
    unsigned inUse = filter_->BoundCount();
    bool skipEqual = false;
    for (unsigned c = 0; c < components.size(); ++c) {
        Ufo& field = Field(std::abs(components[c]));
        if (c < inUse && filter_->Bound(c).present) {
            KeyBound& bound = filter_->Bound(c);
            Mor$AssignUfo(&field, bound.value.get());
            rangeValues_[c]->Assign(*bound.value);
            // An exclusive bound ends the use of bounds, and the components after it are cleared
            // to the far end instead. For A > 5 on an ascending key (A, B) read forwards, A is 5
            // and B is cleared with 1 rather than -1.
            if (bound.exclusive) {
                inUse = c;
                skipEqual = true;
            }
        } else {
            Mor$ClearUfo(&field, (reverse_ != skipEqual) != IsDescending(components[c]) ? 1 : -1);
        }
    }
    if (const Error error = SetKeyKey(); error != Error::None)
        return error;
    positioned_ = true;
    if (skipEqual) {
        // One record against the direction, so that the next read passes every record equal to the bound.
        Mor$FILE_NOMEMO(&File());
        if (reverse_)
            Mor$FILE_NEXT(&File());
        else
            Mor$FILE_PREV(&File());
        // An error here is taken to mean that no record lies on the other side, so there is
        // nothing to pass and the key begins at its start.
        if (CurrentError() != Error::None) {
            Mor$clearerror();
            Mor$FILE_SETk(key_);
            if (const Error error = TakeDriverError(); error != Error::None)
                return error;
        }
    }
    restart_ = false;
    return Error::None;
}

Error KeyOrderStage::Next(int& restart)
{
    Error result = Error::None;
    for (;;) {
        if (restart_) {
            positioned_ = false;
        } else {
            // If the wrapped stage restarted, it would set the file to record order and lose the
            // place in the key.
            source_->ClearRestart();
            int ownRestart = 0;
            result = source_->Next(ownRestart);
            if (result != Error::None)
                break;
        }
        FilterStage::RangeAnswer answer = FilterStage::InRange;
        if (filter_ && filter_->BoundCount()) {
            for (unsigned b = 0; b < filter_->BoundCount(); ++b) {
                // On a restart no record has been read, so there are no values to take.
                if (restart_)
                    filter_->Bound(b).present = false;
                else
                    filter_->Bound(b).TakeValue();
            }
            bool deliver = false;
            MatchRangeValues();
            // The record is compared with the values the key was last set to. The first bound that
            // differs decides alone: a sign opposite to its direction delivers the record without
            // CheckRange. If all are equal, CheckRange decides.
            if (!restart_ && positioned_) {
                for (unsigned b = 0; b < filter_->BoundCount(); ++b) {
                    const KeyBound& bound = filter_->Bound(b);
                    const int sign = CompareValues(*bound.value, *rangeValues_[b]);
                    if (sign != 0) {
                        deliver = sign == -bound.direction;
                        break;
                    }
                }
            }
            if (deliver)
                break;
            answer = filter_->CheckRange();
        }
        if (answer == FilterStage::InRange) {
            if (!restart_)
                break;
            // In range with nothing read yet means that no bound places the key, so it begins at
            // its start and the loop reads the first record.
            Mor$FILE_SETk(key_);
            if ((result = TakeDriverError()) != Error::None)
                break;
            restart_ = false;
        } else if (answer == FilterStage::Moved) {
            if ((result = RangeStep(restart)) != Error::None)
                break;
        } else {
            result = EndOfData();
            break;
        }
    }
    restart_ = result == Error::RecordNotAvailable;
    return result;
}

void KeyOrderStage::SavePosition(ByteBuffer& buffer)
{
    Mor$FILE_POSITIONk(key_);
    buffer.AppendItem();
    TakeDriverError();
}

Error KeyOrderStage::RestorePosition(PositionReader& reader, bool explicitly)
{
    if (!reader.PushItem())
        return Error::InvalidNumberOfParameters;
    // The wrapped stage knows whether memos are projected, so it is asked here.
    if (source_->SkipsMemos() && !explicitly)
        Mor$FILE_NOMEMO(&File());
    Mor$FILE_REGETk(key_);
    return TakeDriverError();
}

Error KeyOrderStage::ResetPosition(PositionReader& reader)
{
    if (!reader.PushItem())
        return Error::InvalidNumberOfParameters;
    Mor$FILE_RESETk(key_);
    const Error error = TakeDriverError();
    if (error == Error::None)
        restart_ = false;
    positioned_ = false;
    return error;
}

long KeyOrderStage::Records()
{
    const long count = Mor$FILE_RECORDSk(key_);
    TakeDriverError();
    return count;
}

void KeyOrderStage::SaveState(ByteBuffer& buffer, bool)
{
    // The state holds the place in the file, not in the key, as the state of RecordOrderStage
    // does. RestoreState therefore has to find the key's place again.
    Mor$FILE_POSITIONf(&File());
    buffer.AppendItem();
    TakeDriverError();
}

void KeyOrderStage::RestoreState(PositionReader& reader, bool)
{
    if (reader.AtEnd() || !reader.PushItem())
        return;
    // The record is read back only so that the key can take its position from it, and needs no
    // memos for that.
    Mor$FILE_NOMEMO(&File());
    Mor$FILE_REGETf(&File());
    if (TakeDriverError() != Error::None) {
        restart_ = true;
        return;
    }
    // The key goes on from that record.
    Mor$FILE_POSITIONk(key_);
    Mor$FILE_RESETk(key_);
    restart_ = TakeDriverError() != Error::None;
    positioned_ = false;
}

bool KeyOrderStage::IsComponent(node* expression, unsigned k, unsigned c)
{
    const Mor_KEYDESC& key = *File().keys[k];
    if (c >= key.componentCount || !expression)
        return false;
    // A key that ignores case orders text otherwise than a plain comparison does, so a string
    // matches its component only inside Upper or Lower. A number is compared as it stands.
    if ((key.flags & KeyFlag::NoCase) && expression->Type() == node_type::String) {
        CallNode* const call = AsCall(expression, func_type::Upper) ? AsCall(expression, func_type::Upper)
                                                                    : AsCall(expression, func_type::Lower);
        if (!call)
            return false;
        expression = call->Argument(0);
    }
    const NameNode* const name = AsName(expression);
    if (!name)
        return false;
    const Ufo& field = Field(std::abs(key.components[c]));
    // The name must stand for the very field of this file, at the same address and of the same
    // type.
    return name->Variable().Address() == field.Address() && name->Variable().Type() == field.Type();
}

unsigned KeyOrderStage::OrderedBy(const ExprList& order, StagePtr&)
{
    for (unsigned i = 0; i < order.Count(); ++i) {
        bool found = false;
        for (unsigned j = 0; j < usable_.size(); ++j) {
            if (usable_[j] == Unusable)
                continue;
            if (!IsComponent(order[i].node.get(), j, i)) {
                // Keys are ruled out only once one is found to serve this item, so that if none
                // does, those that served the items before remain usable.
                if (found)
                    usable_[j] = Unusable;
                continue;
            }
            const bool componentDescending = IsDescending(File().keys[j]->components[i]);
            if (i == 0 && order.Descending(i) != componentDescending)
                usable_[j] = Backwards;
            // The first item fixes the direction of each key and later ones must agree with it. On
            // an ascending key (A, B), descending A and B reads backwards and serves both items,
            // while ascending A with descending B serves only the first.
            const bool agrees = (order.Descending(i) != componentDescending) != (usable_[j] == Forwards);
            if (agrees && !found) {
                std::fill(usable_.begin(), usable_.begin() + j, Unusable);
                found = true;
            } else if (!agrees && found) {
                usable_[j] = Unusable;
            }
        }
        if (!found)
            return i;
    }
    return order.Count();
}

bool KeyOrderStage::UseKey(node* expression, FilterStage& filter)
{
    // The number of bounds so far is the component to match next, so conditions use a key from its
    // first component on without gaps. With one bound on key (A, B), only a condition on B fits.
    const unsigned c = filter.BoundCount();
    bool found = false;
    for (unsigned k = 0; k < usable_.size(); ++k) {
        if (usable_[k] == Unusable)
            continue;
        if (IsComponent(expression, k, c)) {
            if (!found)
                std::fill(usable_.begin(), usable_.begin() + k, Unusable);
            found = true;
        } else if (found) {
            usable_[k] = Unusable;
        }
    }
    // The first filter to find a key keeps the stage; another filter is refused.
    if (found && !filter_)
        filter_ = &filter;
    return found && filter_ == &filter;
}
