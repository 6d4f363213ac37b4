#pragma once

#include "core/queue/queue_view.h"
#include "core/queue/sort_order.h"

#include <morvane/class_desc.h>
#include <morvane/queue.h>

#include <optional>

// What a built-in does with the key it names: the purpose decides which order takes a pending key.
enum class KeyUse { Add, Get, Put, Sort };

// How a built-in names a key: to work by it, or to drop its order (FREE).
enum class KeyMode { Use, Free };

// The entries of a QUEUE and their sort orders. Positions count from 1 in the current order. The front order, the
// first of the list, is the one the running built-in works with; the list is kept with the one selected last first.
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

    // POINTER: the current order's position of the front order's current entry, counted from 1; 0 for none.
    int Pointer();

    QueueView& BufferView() { return bufferView; }
    QueueView& EntryView() { return entryView; }

    friend void QueueSelectOrder(QueueObject& queue, int n);
    friend void QueueSelectFieldKey(QueueObject& queue, const KeyName& name);
    friend void QueueSelectFunctionKey(QueueObject& queue, QueueCompareFunction function);
    friend void QueueApplyFieldList(QueueObject& queue, KeyMode mode, const KeyName& name);
    friend void QueueAttachPendingKey(QueueObject& queue, KeyUse use);
    friend void QueueRemoveOrder(QueueObject& queue, const SortOrder* order);

    friend void QueueAddWorker(QueueObject& queue);
    friend void QueueAddAt(QueueObject& queue, int position);
    friend bool QueueGetByPosition(QueueObject& queue, int position);
    friend bool QueueGetByKey(QueueObject& queue);

    // A GET by the key that the last call selected, the commonest case, made without selecting it again; no answer when
    // the name is not that key's. Such a key was made from fields the record has.
    friend std::optional<bool> QueueGetBySelectedKey(QueueObject& queue, const KeyName& name);
    friend bool QueuePutAt(QueueObject& queue, int position);
    friend void QueuePutWorker(QueueObject& queue, QueueView& source, QueueRecord* entry, int position);
    friend bool QueueDeleteAt(QueueObject& queue, int position);
    friend void QueueSortWorker(QueueObject& queue);
    friend Place QueuePositionWorker(QueueObject& queue);
    friend void QueueDropOrder(QueueObject& queue);
    friend void QueueEmpty(QueueObject& queue);
    friend void QueueClearBuffer(QueueObject& queue, char mode);

    // The entry view shows entry n of the current order, or with n = 0 the buffer; false when there is no such entry.
    friend bool QueueShowEntry(QueueObject& queue, int position);

private:
    static constexpr std::size_t mostOrders = 16;

    SortOrder& Front() { return *orders.front(); }
    bool HasPosition(int position) const { return position >= 1 && position <= Count(); }
    SortOrder* FindOrder(const KeyName& name);
    void MoveToFront(SortOrder& order);
    void SelectKey(const KeyName& name);
    SortOrder& SpareOrder();
    QueueRecord* AddToOtherOrders(QueueRecord* entry);

    char* const buffer;
    RecordStore store;
    std::uint32_t changes;

    std::vector<std::unique_ptr<SortOrder>> orders;
    SortOrder* current;                  // the only one that may lack a key
    std::unique_ptr<SortKey> pendingKey; // named, but without an order yet
    bool keyGiven = false;

    QueueView bufferView;
    QueueView entryView;
};

// n = 0, or n beyond the order count, selects the current order; else the n-th of the list, counted from 1. The
// selected order moves to the front. Only n = 0 leaves the running built-in without a key.
void QueueSelectOrder(QueueObject& queue, int n);

// Select the order of a key, or make it the pending key when no order has it.
void QueueSelectFieldKey(QueueObject& queue, const KeyName& name);
void QueueSelectFunctionKey(QueueObject& queue, QueueCompareFunction function);

// Use: an empty name selects no key. Free: never makes a key, and selects the key's order only when one exists.
void QueueApplyFieldList(QueueObject& queue, KeyMode mode, const KeyName& name);

// Gives a pending key an order: the current one when it is unsorted and the key is for SORT, or empty and the key is
// for ADD; else a new order, or the least recently selected one when there are 16.
void QueueAttachPendingKey(QueueObject& queue, KeyUse use);
void QueueRemoveOrder(QueueObject& queue, const SortOrder* order);

void QueueAddWorker(QueueObject& queue);
void QueueAddAt(QueueObject& queue, int position);

// Those that answer false found no entry.
bool QueueGetByPosition(QueueObject& queue, int position);
bool QueueGetByKey(QueueObject& queue);
bool QueuePutAt(QueueObject& queue, int position);

// Writes the source view's record into the entry, which is at the position in the current order, or anywhere for
// position 0. The entry moves in every other order whose key changes, and in the current order only when a key was
// given. The stored entry holds the previous contents until the end, so that its old place can be found.
void QueuePutWorker(QueueObject& queue, QueueView& source, QueueRecord* entry, int position);
bool QueueDeleteAt(QueueObject& queue, int position);
void QueueSortWorker(QueueObject& queue);
QueueObject::Place QueuePositionWorker(QueueObject& queue);

// FREE of the selected key: its order goes, or, when it is the current one, becomes unsorted.
void QueueDropOrder(QueueObject& queue);
void QueueEmpty(QueueObject& queue);
void QueueClearBuffer(QueueObject& queue, char mode);
bool QueueShowEntry(QueueObject& queue, int position);
