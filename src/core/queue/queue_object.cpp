#include "core/queue/queue_object.h"

#include <morvane/dates.h>

#include <cstring>

namespace {

// Spreads the starting values of NUMCHANGES, so that a QUEUE that was freed and refilled does not look unchanged.
constexpr std::uint32_t changeSeedFactor = 25781083;

} // namespace

QueueObject::QueueObject(const QueueBlock& block)
    : ClassDesc{block.descriptor}, buffer{static_cast<char*>(block.buffer)}, store{*this, block.recordSize},
      changes{static_cast<std::uint32_t>(Mor$CLOCK()) * changeSeedFactor}, bufferFields{*this, buffer},
      entryArea(block.recordSize), entryFields{*this, store.IsPacked() ? entryArea.data() : buffer}
{
    orders.reserve(mostOrders);
    current = orders.emplace_back(std::make_unique<SortOrder>(store)).get();
}

QueueObject::~QueueObject()
{
    store.Clear(current->Entries().Span());
}

int QueueObject::Pointer()
{
    return 1 + (&Front() == current ? current->CurrentIndex() : current->IndexOf(Front().CurrentEntry()));
}

void QueueObject::SelectOrder(SortOrder& order)
{
    if (&Front() == &order)
        return;
    const auto place = std::ranges::find(orders, &order, &std::unique_ptr<SortOrder>::get);
    std::rotate(orders.begin(), place, place + 1);
}

void QueueObject::RemoveOrder(const SortOrder* order)
{
    std::erase_if(orders, [order](const auto& listed) { return listed.get() == order; });
}

SortOrder* QueueObject::FindOrder(const KeyName& name)
{
    const auto found =
        std::ranges::find_if(orders, [&](const auto& order) { return order->Key() && order->Key()->Names(name); });
    return found == orders.end() ? nullptr : found->get();
}

void QueueObject::SelectNoKey()
{
    keyGiven = false;
    SelectOrder(*current);
}

void QueueObject::SelectKey(const KeyName& name)
{
    if (name.IsEmpty())
        return SelectNoKey();
    keyGiven = true;
    if (pendingKey && pendingKey->Names(name))
        return;
    pendingKey.reset();
    if (SortOrder* order = FindOrder(name))
        SelectOrder(*order);
    else
        pendingKey = SortKey::Create(name, *this, store);
}

// The order that was selected longest ago, never the current one.
SortOrder& QueueObject::SpareOrder()
{
    return orders.back().get() == current ? *orders[orders.size() - 2] : *orders.back();
}

void QueueObject::AttachPendingKey(Purpose purpose)
{
    if (!pendingKey)
        return;
    std::unique_ptr<SortKey> key = std::move(pendingKey);
    keyGiven = true;
    if ((purpose == Purpose::Sort && !current->Key()) || (purpose == Purpose::Add && Count() == 0)) {
        current->SetKey(std::move(key));
        return SelectOrder(*current);
    }

    // The new order joins the list only once it is sorted.
    const bool recycles = orders.size() == mostOrders;
    auto order = std::make_unique<SortOrder>(store, &(recycles ? SpareOrder() : *current).Entries());
    order->SetKey(std::move(key));
    if (recycles)
        RemoveOrder(&SpareOrder());
    orders.insert(orders.begin(), std::move(order));
}

// Makes an entry of the buffer, which the caller then puts into the current order.
QueueRecord* QueueObject::AddToOtherOrders()
{
    for (const auto& order : orders)
        order->MakeRoom();
    QueueRecord* entry = store.NewRecord(buffer);
    for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
        if (order->get() != current)
            (*order)->InsertByKey(entry, (*order)->Key());
    }
    ++changes;
    return entry;
}

void QueueObject::Add()
{
    AttachPendingKey(Purpose::Add);
    QueueRecord* entry = AddToOtherOrders();
    if (keyGiven)
        current->InsertByKey(entry, Front().Key());
    else
        current->InsertAtPosition(entry, Count());
}

void QueueObject::AddAt(int position)
{
    current->InsertAtPosition(AddToOtherOrders(), position > 0 ? position - 1 : SortOrder::none);
}

bool QueueObject::GetByPosition(int position)
{
    if (position == 0)
        current->ForgetCurrent();
    if (!HasPosition(position))
        return false;
    store.Load(current->EntryAt(position - 1), buffer);
    return true;
}

bool QueueObject::GetByKey()
{
    if (!keyGiven || Count() == 0)
        return false;
    AttachPendingKey(Purpose::Get);
    const QueueRecord* entry = Front().FindBuffer(buffer);
    if (entry)
        store.Load(entry, buffer);
    return entry;
}

bool QueueObject::PutAt(int position)
{
    if (!HasPosition(position))
        return false;
    AttachPendingKey(Purpose::Put);
    ++changes;
    QueueRecord* entry = current->EntryAt(position - 1);
    Replace(entry, buffer, position);
    if (entry == shownEntry)
        store.Load(entry, entryArea.data());
    return true;
}

// The entry moves in every other order whose key changes, and in the current order only when a key was given.
void QueueObject::Replace(QueueRecord* entry, char* record, int position)
{
    RecordStore::PackedQueueRecord prepared = store.Prepare(record);
    const auto keyChanges = [&](const SortOrder& order) {
        return order.Key() && order.Key()->Compare(record, store.Candidate(entry)) != 0;
    };

    std::array<int, mostOrders> leaves;
    for (std::size_t n = orders.size(); n-- > 0;) {
        SortOrder& order = *orders[n];
        if (&order == current)
            leaves[n] = keyGiven ? position - 1 : SortOrder::none;
        else
            leaves[n] = keyChanges(order) ? order.IndexOf(entry) : SortOrder::none;
    }
    if (!keyGiven && keyChanges(*current))
        current->MakeUnsorted();

    for (std::size_t n = 0; n < orders.size(); ++n) {
        if (leaves[n] != SortOrder::none)
            orders[n]->RemoveAt(leaves[n]);
    }
    store.Store(entry, record, std::move(prepared));
    for (std::size_t n = orders.size(); n-- > 0;) {
        if (leaves[n] != SortOrder::none)
            orders[n]->InsertByKey(entry, orders[n].get() == current ? Front().Key() : orders[n]->Key());
    }
}

bool QueueObject::DeleteCurrent()
{
    const int position = Pointer();
    if (!HasPosition(position))
        return false;
    QueueRecord* entry = current->EntryAt(position - 1);
    for (const auto& order : orders) {
        if (const int place = order.get() == current ? position - 1 : order->IndexOf(entry); place != SortOrder::none)
            order->RemoveAt(place);
    }
    if (entry == shownEntry)
        shownEntry = nullptr;
    store.Destroy(entry);
    if (Count() == 0)
        store.Clear({});
    ++changes;
    return true;
}

void QueueObject::Sort()
{
    if (!keyGiven)
        return;
    AttachPendingKey(Purpose::Sort);
    SortOrder* previous = std::exchange(current, &Front());
    if (previous != current)
        previous->Key() ? previous->ForgetCurrent() : RemoveOrder(previous);
    ++changes;
}

QueueObject::Place QueueObject::Position()
{
    const int before = current->Locate(buffer);
    if (before == 0)
        return {1, false};
    const char* last = store.Candidate(current->EntryAt(before - 1));
    SortKey* key = current->Key();
    if ((key ? key->Compare(buffer, last) : std::memcmp(buffer, last, store.RecordSize())) != 0)
        return {before + 1, false};
    if (key)
        return {key->LowerEqual(current->Entries(), buffer, 0, before - 1) + 1, true};

    // Without a key, the equal entries that end the sequence are the ones that count.
    int first = before;
    while (first > 1 && std::memcmp(buffer, store.Candidate(current->Entries()[first - 2]), store.RecordSize()) == 0)
        --first;
    return {first, true};
}

void QueueObject::DropOrder(const KeyName& name)
{
    ++changes;
    if (pendingKey && !name.IsEmpty() && !pendingKey->Names(name))
        pendingKey.reset();
    SortOrder* order = FindOrder(name);
    if (order == current) {
        SelectOrder(*current);
        current->MakeUnsorted();
    } else if (order) {
        RemoveOrder(order);
    }
}

void QueueObject::Empty()
{
    SelectNoKey();
    store.Clear(current->Entries().Span());
    orders.resize(1);
    current->Reset();
    pendingKey.reset();
    ShowEntry(0);
    ++changes;
}

void QueueObject::ClearBuffer(char mode)
{
    for (unsigned n = 1; n <= NFields(); ++n) {
        if (VarUfo* field = bufferFields.FieldUfo(n))
            field->Clear(mode);
    }
}

bool QueueObject::ShowEntry(int position)
{
    if (position != 0 && !HasPosition(position))
        return false;
    shownEntry = position == 0 ? nullptr : current->Entries()[position - 1];
    if (shownEntry)
        store.Load(shownEntry, entryArea.data());
    else if (store.IsPacked())
        std::memcpy(entryArea.data(), buffer, entryArea.size());
    entryFields.Rebase(shownEntry || store.IsPacked() ? entryArea.data() : buffer);
    return true;
}

void QueueObject::PutEntry()
{
    SelectNoKey();
    if (shownEntry)
        Replace(shownEntry, entryArea.data(), 0);
}
