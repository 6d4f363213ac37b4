#include "core/queue/queue_object.h"

#include <morvane/dates.h>

#include <cstring>

namespace {

// Spreads the starting values of NUMCHANGES, so that a QUEUE that was freed and refilled does not look unchanged.
constexpr std::uint32_t changeSeedFactor = 25781083;

} // namespace

QueueObject::QueueObject(const QueueBlock& block)
    : ClassDesc{block.descriptor}, buffer{static_cast<char*>(block.buffer)}, store{*this, block.recordSize},
      changes{static_cast<std::uint32_t>(Mor$CLOCK()) * changeSeedFactor},
      bufferView{*this, store, buffer, QueueView::Kind::Buffer}, entryView{*this, store, buffer,
                                                                           QueueView::Kind::Private}
{
    orders.reserve(mostOrders);
    current = orders.emplace_back(std::make_unique<SortOrder>(store)).get();
    entryView.ShowAddress(buffer);
}

QueueObject::~QueueObject()
{
    store.Clear(current->Entries().Span());
}

int QueueObject::Pointer()
{
    return 1 + (&Front() == current ? current->CurrentIndex() : current->IndexOf(Front().CurrentEntry()));
}

void QueueObject::MoveToFront(SortOrder& order)
{
    const auto place = std::ranges::find(orders, &order, &std::unique_ptr<SortOrder>::get);
    std::rotate(orders.begin(), place, place + 1);
}

SortOrder* QueueObject::FindOrder(const KeyName& name)
{
    const auto found =
        std::ranges::find_if(orders, [&](const auto& order) { return order->Key() && order->Key()->Names(name); });
    return found == orders.end() ? nullptr : found->get();
}

// A pending key that a call ending early left behind gives way to any other key that is named.
void QueueObject::SelectKey(const KeyName& name)
{
    keyGiven = true;
    if (pendingKey ? pendingKey->Names(name) : Front().Key() && Front().Key()->Names(name))
        return; // the key that the last call named, the commonest case
    pendingKey.reset();
    if (SortOrder* order = FindOrder(name))
        MoveToFront(*order);
    else
        pendingKey = SortKey::Create(name, *this, store, buffer);
}

void QueueSelectOrder(QueueObject& queue, int n)
{
    queue.keyGiven = n != 0;
    const bool listed = n > 0 && static_cast<std::size_t>(n) <= queue.orders.size();
    queue.MoveToFront(listed ? *queue.orders[n - 1] : *queue.current);
}

void QueueSelectFieldKey(QueueObject& queue, const KeyName& name)
{
    queue.SelectKey(name);
}

void QueueSelectFunctionKey(QueueObject& queue, QueueCompareFunction function)
{
    queue.SelectKey(KeyName{.function = function});
}

void QueueApplyFieldList(QueueObject& queue, KeyMode mode, const KeyName& name)
{
    if (mode == KeyMode::Use) {
        if (name.IsEmpty())
            QueueSelectOrder(queue, 0);
        else if (name.function)
            QueueSelectFunctionKey(queue, name.function);
        else
            QueueSelectFieldKey(queue, name);
        return;
    }
    queue.keyGiven = false;
    if (name.IsEmpty())
        return;
    if (queue.pendingKey && !queue.pendingKey->Names(name))
        queue.pendingKey.reset();
    if (SortOrder* order = queue.FindOrder(name)) {
        queue.MoveToFront(*order);
        queue.keyGiven = true;
    }
}

void QueueRemoveOrder(QueueObject& queue, const SortOrder* order)
{
    std::erase_if(queue.orders, [order](const auto& listed) { return listed.get() == order; });
}

// The order that was selected longest ago, never the current one.
SortOrder& QueueObject::SpareOrder()
{
    return orders.back().get() == current ? *orders[orders.size() - 2] : *orders.back();
}

void QueueAttachPendingKey(QueueObject& queue, KeyUse use)
{
    if (!queue.pendingKey)
        return;
    std::unique_ptr<SortKey> key = std::move(queue.pendingKey);
    queue.keyGiven = true;
    SortOrder* current = queue.current;
    if ((use == KeyUse::Sort && !current->Key()) || (use == KeyUse::Add && queue.Count() == 0)) {
        current->SetKey(std::move(key));
        return queue.MoveToFront(*current);
    }

    // The new order joins the list only once it is sorted.
    const bool recycles = queue.orders.size() == QueueObject::mostOrders;
    auto order = std::make_unique<SortOrder>(queue.store, &(recycles ? queue.SpareOrder() : *current).Entries());
    order->SetKey(std::move(key));
    if (recycles)
        QueueRemoveOrder(queue, &queue.SpareOrder());
    queue.orders.insert(queue.orders.begin(), std::move(order));
}

// Every order but the current one takes the new entry by its own key, from the back of the list.
QueueRecord* QueueObject::AddToOtherOrders(QueueRecord* entry)
{
    for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
        if (order->get() != current)
            (*order)->InsertByKey(entry, (*order)->Key());
    }
    ++changes;
    return entry;
}

// Room is made in every order before the entry exists, so that nothing can fail once it is being placed.
void QueueAddWorker(QueueObject& queue)
{
    QueueAttachPendingKey(queue, KeyUse::Add);
    for (const auto& order : queue.orders)
        order->MakeRoom();
    QueueRecord* entry = queue.AddToOtherOrders(queue.bufferView.NewRecord());
    if (queue.keyGiven)
        queue.current->InsertByKey(entry, queue.Front().Key());
    else
        queue.current->InsertAtPosition(entry, queue.Count());
}

void QueueAddAt(QueueObject& queue, int position)
{
    for (const auto& order : queue.orders)
        order->MakeRoom();
    QueueRecord* entry = queue.AddToOtherOrders(queue.bufferView.NewRecord());
    queue.current->InsertAtPosition(entry, position > 0 ? position - 1 : SortOrder::none);
}

bool QueueGetByPosition(QueueObject& queue, int position)
{
    if (position == 0)
        queue.current->ForgetCurrent();
    if (!queue.HasPosition(position))
        return false;
    queue.bufferView.ShowRecord(queue.current->EntryAt(position - 1));
    return true;
}

bool QueueGetByKey(QueueObject& queue)
{
    if (!queue.keyGiven || queue.Count() == 0)
        return false;
    QueueAttachPendingKey(queue, KeyUse::Get);
    QueueRecord* entry = queue.Front().FindBuffer(queue.buffer);
    queue.bufferView.ShowRecord(entry);
    return entry;
}

std::optional<bool> QueueGetBySelectedKey(QueueObject& queue, const KeyName& name)
{
    const SortKey* key = queue.Front().Key();
    if (queue.pendingKey || !key || !key->Names(name))
        return std::nullopt;
    queue.keyGiven = true;
    return QueueGetByKey(queue);
}

bool QueuePutAt(QueueObject& queue, int position)
{
    if (!queue.HasPosition(position))
        return false;
    QueueAttachPendingKey(queue, KeyUse::Put);
    ++queue.changes;
    QueuePutWorker(queue, queue.bufferView, queue.current->EntryAt(position - 1), position);
    return true;
}

void QueuePutWorker(QueueObject& queue, QueueView& source, QueueRecord* entry, int position)
{
    RecordStore::PackedQueueRecord prepared = source.Prepare();
    const char* record = source.Record();
    const auto keyChanges = [&](const SortOrder& order) {
        return order.Key() && order.Key()->Compare(record, queue.store.Candidate(entry)) != 0;
    };

    auto& orders = queue.orders;
    std::array<int, QueueObject::mostOrders> leaves;
    for (std::size_t n = orders.size(); n-- > 0;) {
        SortOrder& order = *orders[n];
        if (&order == queue.current)
            leaves[n] = queue.keyGiven ? (position > 0 ? position - 1 : order.IndexOf(entry)) : SortOrder::none;
        else
            leaves[n] = keyChanges(order) ? order.IndexOf(entry) : SortOrder::none;
    }
    if (!queue.keyGiven && keyChanges(*queue.current))
        queue.current->MakeUnsorted();

    for (std::size_t n = 0; n < orders.size(); ++n) {
        if (leaves[n] != SortOrder::none)
            orders[n]->RemoveAt(leaves[n]);
    }
    source.StoreInto(entry, std::move(prepared));
    if (&source != &queue.entryView && entry == queue.entryView.Shown())
        queue.entryView.ShowRecord(entry);
    for (std::size_t n = orders.size(); n-- > 0;) {
        if (leaves[n] != SortOrder::none)
            orders[n]->InsertByKey(entry, orders[n].get() == queue.current ? queue.Front().Key() : orders[n]->Key());
    }
}

bool QueueDeleteAt(QueueObject& queue, int position)
{
    if (!queue.HasPosition(position))
        return false;
    // Every place is found before any is emptied, so that an order that cannot find its place removes from none.
    QueueRecord* entry = queue.current->EntryAt(position - 1);
    auto& orders = queue.orders;
    std::array<int, QueueObject::mostOrders> places;
    for (std::size_t n = 0; n < orders.size(); ++n)
        places[n] = orders[n].get() == queue.current ? position - 1 : orders[n]->IndexOf(entry);
    for (std::size_t n = 0; n < orders.size(); ++n) {
        if (places[n] != SortOrder::none)
            orders[n]->RemoveAt(places[n]);
    }
    if (entry == queue.entryView.Shown())
        queue.entryView.ShowAddress(queue.buffer);
    queue.store.Destroy(entry);
    if (queue.Count() == 0)
        queue.store.Clear({});
    ++queue.changes;
    return true;
}

void QueueSortWorker(QueueObject& queue)
{
    if (!queue.keyGiven)
        return;
    QueueAttachPendingKey(queue, KeyUse::Sort);
    SortOrder* previous = std::exchange(queue.current, &queue.Front());
    if (previous != queue.current)
        previous->Key() ? previous->ForgetCurrent() : QueueRemoveOrder(queue, previous);
    ++queue.changes;
}

QueueObject::Place QueuePositionWorker(QueueObject& queue)
{
    SortOrder& current = *queue.current;
    const char* buffer = queue.buffer;
    const int before = current.Locate(buffer);
    if (before == 0)
        return {1, false};
    const char* last = queue.store.Candidate(current.EntryAt(before - 1));
    SortKey* key = current.Key();
    const unsigned size = queue.store.RecordSize();
    if ((key ? key->Compare(buffer, last) : std::memcmp(buffer, last, size)) != 0)
        return {before + 1, false};
    if (key)
        return {key->LowerEqual(current.Entries(), buffer, 0, before - 1) + 1, true};

    // Without a key, the equal entries that end the sequence are the ones that count.
    int first = before;
    while (first > 1 && std::memcmp(buffer, queue.store.Candidate(current.Entries()[first - 2]), size) == 0)
        --first;
    return {first, true};
}

void QueueDropOrder(QueueObject& queue)
{
    ++queue.changes;
    if (!queue.keyGiven)
        return;
    SortOrder* order = &queue.Front();
    if (order == queue.current)
        order->MakeUnsorted();
    else
        QueueRemoveOrder(queue, order);
}

void QueueEmpty(QueueObject& queue)
{
    QueueSelectOrder(queue, 0);
    queue.store.Clear(queue.current->Entries().Span());
    queue.orders.resize(1);
    queue.current->Reset();
    queue.pendingKey.reset();
    queue.entryView.ShowAddress(queue.buffer);
    queue.bufferView.Forget();
    ++queue.changes;
}

void QueueClearBuffer(QueueObject& queue, char mode)
{
    for (unsigned n = 1; n <= queue.NFields(); ++n) {
        if (VarUfo* field = queue.bufferView.Fields().FieldUfo(n))
            field->Clear(mode);
    }
}

bool QueueShowEntry(QueueObject& queue, int position)
{
    if (position == 0) {
        queue.entryView.ShowAddress(queue.buffer);
        return true;
    }
    if (!queue.HasPosition(position))
        return false;
    queue.entryView.ShowRecord(queue.current->Entries()[position - 1]);
    return true;
}
