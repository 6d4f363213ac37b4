/*
 * Points the field objects at the view's own area, the QUEUE's buffer or a record elsewhere, moves
 * contents to and from the store, and notes which entry they belong to.
 */
#include "core/queue/queue_view.h"

#include <cstring>

QueueView::QueueView(const field_list& fields, RecordStore& store, char* buffer, Kind kind)
    : store{store}, kind{kind}, area(kind == Kind::Private ? store.RecordSize() : 0),
      address{kind == Kind::Private ? area.data() : buffer}, fields{fields, address}
{
}

void QueueView::Rebase(char* record)
{
    if (record != address) {
        address = record;
        fields.Rebase(record);
    }
}

void QueueView::ShowAddress(char* source)
{
    shown = nullptr;
    if (!source)
        return;
    if (kind == Kind::Private)
        Rebase(source);
    else if (source != address)
        std::memcpy(address, source, store.RecordSize());
}

void QueueView::ShowRecord(QueueRecord* entry)
{
    if (!entry)
        return;
    shown = entry;
    // ShowAddress may have left the view on another record, which Load would otherwise overwrite.
    if (kind == Kind::Private)
        Rebase(area.data());
    store.Load(entry, address);
}

void QueueView::StoreInto(QueueRecord* entry, RecordStore::PackedQueueRecord prepared)
{
    store.Store(entry, address, std::move(prepared));
    shown = entry;
}
