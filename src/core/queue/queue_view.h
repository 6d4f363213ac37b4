#pragma once

#include "core/queue/record_store.h"

#include <morvane/class_desc.h>

// A record of a QUEUE as the program or a list control sees it, with the value objects of its fields. The buffer view
// is the QUEUE's own buffer, into which entries are copied and from which they are stored. The entry view has a
// private copy of the entry it shows, also when entries are stored as they are, so that an edit through it leaves the
// stored entry as it was until it is written back: the other orders need the previous contents to tell whether the
// entry moves. Shown no entry, the entry view is the QUEUE's buffer itself. Searches read stored entries without
// copying them (RecordStore::Probe and Candidate).
class QueueView {
public:
    enum class Kind { Buffer, Private };

    QueueView(const field_list& fields, RecordStore& store, char* buffer, Kind kind);

    FieldUfoCache& Fields() { return fields; }
    char* Record() const { return address; }
    QueueRecord* Shown() const { return shown; }

    // The view shows no entry but the record at the address: the buffer view copies it, the entry view refers to it.
    void ShowAddress(char* source);

    // Copies the entry into the view, which remembers it.
    void ShowRecord(QueueRecord* entry);

    // Tidies the string tails and packs the view's record, before anything else changes; may throw std::bad_alloc.
    RecordStore::PackedQueueRecord Prepare() { return store.Prepare(address); }

    // Stores the prepared record into an entry, which the view then remembers; this needs no memory.
    void StoreInto(QueueRecord* entry, RecordStore::PackedQueueRecord prepared);

    // Stores the view's record into the entry it shows.
    void WriteBack(RecordStore::PackedQueueRecord prepared) { StoreInto(shown, std::move(prepared)); }

    // A new stored entry with a copy of the view's record; throws std::bad_alloc.
    QueueRecord* NewRecord() { return store.NewRecord(address); }

    void FillTails() { store.FillTails(address); }
    void Forget() { shown = nullptr; }

private:
    void Rebase(char* record);

    RecordStore& store;
    const Kind kind;
    std::vector<char> area;
    char* address;
    FieldUfoCache fields;
    QueueRecord* shown = nullptr;
};
