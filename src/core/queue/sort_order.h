#pragma once

#include "core/queue/key_hash_index.h"
#include "core/queue/sort_key.h"

// All the entries of a QUEUE in one sequence, and the one of them that was last used. Positions count from 0.
// An order without a key is in insertion order.
class SortOrder {
public:
    static constexpr int none = -1;

    explicit SortOrder(RecordStore& store, PointerArray entries = {}) : store{store}, entries{std::move(entries)} {}

    const PointerArray& Entries() const { return entries; }
    int Count() const { return entries.size(); }
    SortKey* Key() const { return key.get(); }

    // Sorts by the key.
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
    void ForgetCurrent();

    // Where a record belongs: after its equals, or at the end when there is no key.
    int Locate(const char* record) const { return Locate(key.get(), record); }

    // Makes the first entry that equals the record by the order's key the current one; null when there is none.
    QueueRecord* FindEqual(const char* record);

    // After this an insertion cannot fail. The inserted entry becomes the current one. An order that gets an entry
    // by another key, or at a position where its own key would not put it, loses its key.
    void MakeRoom();
    void InsertByKey(QueueRecord* entry, SortKey* by);
    void InsertAtPosition(QueueRecord* entry, int position);

    // The current position keeps its number.
    void RemoveAt(int position);
    void ReleaseSpareRoom();

    // To be called before an entry's bytes change.
    void Unindex(const QueueRecord* entry);

private:
    int Locate(SortKey* by, const char* record) const;
    void Insert(QueueRecord* entry, int position);
    bool Reconsider();

    RecordStore& store;
    PointerArray entries;
    std::unique_ptr<SortKey> key;
    KeyHashIndex index;
    unsigned searches = 0;
    QueueRecord* currentEntry = nullptr;
    int currentPosition = none; // none also while the current entry's place has not been looked up
};
