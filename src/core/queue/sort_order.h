#pragma once

#include "core/queue/pointer_array.h"
#include "core/queue/sort_key.h"

// All the entries of a QUEUE in one sequence, and the one of them that was last used. Positions count from 0.
// An order without a key is in insertion order.
class SortOrder {
public:
    static constexpr int none = -1;

    // A new order starts with the sequence of another, or empty.
    explicit SortOrder(RecordStore& store, const PointerArray* sequence = nullptr);

    const PointerArray& Entries() const { return entries; }
    int Count() const { return entries.Count(); }
    SortKey* Key() const { return key.get(); }

    // Installs the key and sorts the sequence by it.
    void SetKey(std::unique_ptr<SortKey> newKey);
    void MakeUnsorted();

    // Leaves the order without entries and without a key.
    void Reset();

    // Makes the entry at a position, which must exist, the current one.
    QueueRecord* EntryAt(int position);

    // Whatever now lies at the current position; null when there is nothing.
    QueueRecord* CurrentEntry();
    int CurrentIndex();
    int IndexOf(const QueueRecord* entry);
    void ForgetCurrent()
    {
        currentEntry = nullptr;
        currentPosition = none;
    }

    // Where a record belongs: after its equals, or at the end when there is no key.
    int Locate(const char* record) const { return Locate(key.get(), record); }

    // Makes the first entry that equals the record by the order's key the current one; null when there is none.
    QueueRecord* FindBuffer(const char* record);

    // After this an insertion cannot fail. The inserted entry becomes the current one. An order that gets an entry
    // by another key, or at a position where its own key would not put it, loses its key.
    void MakeRoom() { entries.MakeRoom(); }
    void InsertByKey(QueueRecord* entry, SortKey* by);
    void InsertAtPosition(QueueRecord* entry, int position);

    // The current position keeps its number.
    void RemoveAt(int position);

private:
    int Locate(SortKey* by, const char* record) const;
    void Insert(QueueRecord* entry, int position);
    void Reconsider();

    RecordStore& store;
    PointerArray entries;
    std::unique_ptr<SortKey> key;
    QueueRecord* currentEntry = nullptr;
    int currentPosition = none; // none also while the current entry's place has not been looked up
};
