#include <morvane/use_binding.h>

#include "foundation/errors/error_state.h"

#include <morvane/any.h>
#include <morvane/queue.h>
#include <morvane/value_stack.h>

#include <algorithm>

namespace {

// A QUEUE has no object before its first use and after FREE. Displaying it must not disturb ERRORCODE.
QueueObject* ObjectOf(QueueBlock* queue)
{
    if (queue && !queue->object) {
        const auto keep = KeepingErrorState();
        QueueEnsureObject(queue);
    }
    return queue ? queue->object : nullptr;
}

unsigned ChangesOf(const QueueBlock* queue)
{
    return queue && queue->object ? QueueObjChangeCount(queue->object) : 0;
}

} // namespace

QueueUseBinding::QueueUseBinding(QueueBlock* queue, int fieldNumber)
    : UseBinding(nullptr), queue_(queue), field_(queue ? fieldNumber : 0)
{
    QueueObject* object = ObjectOf(queue);
    if (!object)
        return;
    seenChanges_ = ChangesOf(queue);
    if (field_ == 0 && FieldCount() == 1)
        field_ = 1;
    if (field_ == 0)
        value_.reset(Mor$Group2Ufo(QueueEntryRecord(object), queue->descriptor));
    else if (const Ufo* view = QueueEntryFieldUfo(object, field_))
        value_.reset(view->Clone(CloneView));
}

Ufo* QueueUseBinding::Value()
{
    QueueObject* object = value_ ? ObjectOf(queue_) : nullptr;
    if (!object)
        return nullptr;
    static_cast<VarUfo&>(*value_).SetAddress(field_ == 0 ? QueueEntryRecord(object)
                                                         : QueueEntryFieldUfo(object, field_)->Address());
    return value_.get();
}

bool QueueUseBinding::IsChanged() const
{
    return ChangesOf(queue_) != seenChanges_;
}

void QueueUseBinding::ClearChanged()
{
    UseBinding::ClearChanged();
    seenChanges_ = ChangesOf(queue_);
}

QueueUseBinding* QueueUseBinding::AsQueue()
{
    return this;
}

int QueueUseBinding::FieldCount() const
{
    QueueObject* object = ObjectOf(queue_);
    return object ? QueueObjFieldCount(object) : 0;
}

Ufo* QueueUseBinding::FieldUfo(int fieldNumber)
{
    if (!queue_ || !queue_->object)
        return nullptr;
    return fieldNumber == 0 ? Value() : QueueEntryFieldUfo(queue_->object, fieldNumber);
}

bool QueueUseBinding::HasRecord(int position)
{
    if (!queue_ || !queue_->object)
        return false;
    if (position == CurrentEntry)
        position = QueuePointer(queue_->object);
    return QueueGetAt(queue_->object, std::max(position, 0)) == 0;
}

void QueueUseBinding::PutFieldAt(int position, const Ufo* newValue)
{
    if (Ufo* target = HasRecord(position) ? Value() : nullptr) {
        target->Assign(*newValue);
        QueuePutEntry(queue_->object);
    }
}

void QueueUseBinding::SetFieldText(const char* text)
{
    if (Ufo* target = HasRecord(CurrentEntry) ? Value() : nullptr) {
        Mor$PushCString(text);
        target->Pop();
        QueuePutEntry(queue_->object);
    }
}

void QueueUseBinding::Add(const char* text)
{
    if (!queue_)
        return;
    const unsigned before = ChangesOf(queue_);
    Mor$ADDqueue(queue_);
    // After a failed ADD the current entry is somebody else's.
    if (ChangesOf(queue_) != before)
        SetFieldText(text);
}
