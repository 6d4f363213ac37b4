#pragma once

#include "core/queue/sort_order.h"

#include <morvane/class_desc.h>
#include <morvane/queue.h>

// The entries of a QUEUE and their sort orders. Positions count from 1 in the current order.
//
// An operation first names its key, or none, and then works by that. What needs memory may throw std::bad_alloc, and
// has then neither added, changed nor lost an entry.
class QueueObject : public ClassDesc {
public:
    struct Place {
        int position;
        bool found;
    };

    explicit QueueObject(const QueueBlock& block);
    ~QueueObject() override;

    int Count() const { return current->Count(); }
    std::uint32_t Changes() const { return changes; }
    int Pointer();

    void SelectKey(const KeyName& name);
    void SelectNoKey();

    // Those that answer false found no entry.
    void Add();
    void AddAt(int position);
    bool GetByPosition(int position);
    bool GetByKey();
    bool PutAt(int position);
    bool DeleteCurrent();
    void Sort();
    Place Position();
    void DropOrder(const KeyName& name);
    void Empty();

    FieldUfoCache& BufferFields() { return bufferFields; }
    void ClearBuffer(char mode);

    // The entry view is a copy of one entry, which a list control reads, edits and writes back.
    bool ShowEntry(int position);
    FieldUfoCache& EntryFields() { return entryFields; }
    void PutEntry();

private:
    static constexpr std::size_t mostOrders = 16;

    enum class Purpose { Add, Get, Put, Sort };

    SortOrder& Front() { return *orders.front(); }
    bool HasPosition(int position) const { return position >= 1 && position <= Count(); }
    SortOrder* FindOrder(const KeyName& name);
    void SelectOrder(SortOrder& order);
    void RemoveOrder(const SortOrder* order);
    void AttachPendingKey(Purpose purpose);
    SortOrder& SpareOrder();
    QueueRecord* AddToOtherOrders();
    void Replace(QueueRecord* entry, char* record, int position);

    char* const buffer;
    RecordStore store;
    std::uint32_t changes;

    std::vector<std::unique_ptr<SortOrder>> orders; // the one selected last comes first
    SortOrder* current;                             // the only one that may lack a key
    std::unique_ptr<SortKey> pendingKey;            // named, but without an order yet
    bool keyGiven = false;

    FieldUfoCache bufferFields;
    std::vector<char> entryArea;
    FieldUfoCache entryFields;
    QueueRecord* shownEntry = nullptr;
};
