// Reaching the fields of a QUEUE's buffer and entries.
#include "core/queue/queue_object.h"

#include <morvane/errors.h>
#include <morvane/introspection.h>

namespace {

// The built-ins give their failure answer for a record without a descriptor.
QueueBlock OrEmpty(const QueueBlock* block)
{
    return block ? *block : QueueBlock{};
}

} // namespace

unsigned Mor$HOWMANYqueue(QueueBlock* block, unsigned n)
{
    return Mor$HOWMANY(OrEmpty(block).buffer, OrEmpty(block).descriptor, n);
}

unsigned Mor$ISGROUPqueue(QueueBlock* block, unsigned n)
{
    return Mor$ISGROUP(OrEmpty(block).buffer, OrEmpty(block).descriptor, n);
}

void Mor$WHOqueue(QueueBlock* block, unsigned n)
{
    Mor$WHO(OrEmpty(block).buffer, OrEmpty(block).descriptor, n);
}

Ufo* Mor$WHATqueue(QueueBlock* block, unsigned n, unsigned element)
{
    if (!block || !block->object)
        return Mor$WHAT(OrEmpty(block).buffer, OrEmpty(block).descriptor, n, element);
    const VarUfo* field = QueueBufferFieldUfo(block->object, n, element);
    return field ? field->Clone(CloneView) : nullptr;
}

unsigned Mor$WHEREqueue(QueueBlock* block, const Ufo* value)
{
    return Mor$WHERE(OrEmpty(block).buffer, OrEmpty(block).descriptor, value);
}

void Mor$GETGROUPqueue(QueueBlock* block, unsigned n, unsigned element)
{
    Mor$GETGROUP(0, OrEmpty(block).buffer, OrEmpty(block).descriptor, n, element);
}

unsigned QueueFieldCount(QueueBlock* block)
{
    return QueueEnsureObject(block) == 0 ? block->object->NFields() : 0;
}

unsigned QueueObjFieldCount(QueueObject* queue)
{
    return queue->NFields();
}

unsigned QueueObjChangeCount(QueueObject* queue)
{
    return queue->Changes();
}

int QueuePointer(QueueObject* queue)
{
    return queue->Pointer();
}

VarUfo* QueueBufferFieldUfo(QueueObject* queue, unsigned n, unsigned element)
{
    return queue->BufferView().Fields().FieldUfo(n, element);
}

int QueueGetAt(QueueObject* queue, int position)
{
    return QueueShowEntry(*queue, position) ? 0 : 1;
}

VarUfo* QueueEntryFieldUfo(QueueObject* queue, unsigned n)
{
    return queue->EntryView().Fields().FieldUfo(n);
}

char* QueueEntryRecord(QueueObject* queue)
{
    return queue->EntryView().Record();
}

void QueuePutEntry(QueueObject* queue)
try {
    QueueObject& object = *queue;
    QueueSelectOrder(object, 0);
    QueueView& entryView = object.EntryView();
    if (QueueRecord* entry = entryView.Shown())
        QueuePutWorker(object, entryView, entry, 0);
} catch (const std::bad_alloc&) {
    SetError(Error::InsufficientMemory);
}
