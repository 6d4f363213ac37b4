#include "core/queue/sort_order.h"

#include <algorithm>

SortOrder::SortOrder(RecordStore& store, const PointerArray* sequence) : store{store}
{
    if (sequence)
        entries.Copy(*sequence);
}

void SortOrder::SetKey(std::unique_ptr<SortKey> newKey)
{
    MakeUnsorted();
    ForgetCurrent();
    newKey->SortAll(entries);
    key = std::move(newKey);
}

void SortOrder::MakeUnsorted()
{
    key.reset();
}

void SortOrder::Reset()
{
    MakeUnsorted();
    ForgetCurrent();
    entries.Release();
}

QueueRecord* SortOrder::EntryAt(int position)
{
    currentPosition = position;
    return currentEntry = entries[position];
}

QueueRecord* SortOrder::CurrentEntry()
{
    if (currentPosition != none)
        currentEntry = currentPosition < Count() ? entries[currentPosition] : nullptr;
    return currentEntry;
}

int SortOrder::CurrentIndex()
{
    return currentPosition != none ? currentPosition : IndexOf(currentEntry);
}

// The key only says where to start looking: a compare function need not be consistent, and the collation may have
// changed since the entries were sorted. What the key cannot find is looked for by identity.
int SortOrder::IndexOf(const QueueRecord* entry)
{
    if (!entry || entries.IsEmpty())
        return none;
    int position = key ? key->FindEntry(entries, entry) : none;
    if (position == none)
        position = entries.Find(entry);
    if (position != none && entry == currentEntry)
        currentPosition = position;
    return position;
}

int SortOrder::Locate(SortKey* by, const char* record) const
{
    return by ? by->Locate(entries, record) : Count();
}

// A key changes form only to search faster, so a change that finds no memory is left undone: it may come in the middle
// of an ADD or a PUT, which must not leave the entry out of an order.
void SortOrder::Reconsider()
try {
    if (std::unique_ptr<SortKey> replacement = key->Reconsider(entries))
        key = std::move(replacement);
} catch (const std::bad_alloc&) {
}

QueueRecord* SortOrder::FindBuffer(const char* record)
{
    ForgetCurrent();
    Reconsider();
    int position;
    currentEntry = key->FindEqual(entries, record, position);
    currentPosition = position;
    return currentEntry;
}

// An entry goes behind its equals, so what an index holds is still the first of them.
void SortOrder::Insert(QueueRecord* entry, int position)
{
    if (key)
        position = key->InsertAt(entries, entry, position);
    else if (!entries.InsertAt(entry, position))
        position = none;
    if (position == none)
        throw std::bad_alloc{};
    currentEntry = entry;
    currentPosition = position;
}

void SortOrder::InsertByKey(QueueRecord* entry, SortKey* by)
{
    if (key && by == key.get()) {
        Reconsider();
        by = key.get();
    }
    const int position = Locate(by, store.Probe(entry));
    if (by != key.get())
        MakeUnsorted();
    Insert(entry, position);
}

void SortOrder::InsertAtPosition(QueueRecord* entry, int position)
{
    if (position < 0 || position > Count())
        position = Count();
    if (key && Locate(store.Probe(entry)) != position)
        MakeUnsorted();
    Insert(entry, position);
}

void SortOrder::RemoveAt(int position)
{
    if (currentEntry == entries[position])
        currentEntry = nullptr;
    if (key)
        key->RemoveAt(entries, position);
    else
        entries.RemoveAt(position);
}
