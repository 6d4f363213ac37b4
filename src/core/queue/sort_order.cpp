#include "core/queue/sort_order.h"

namespace {

constexpr unsigned searchesBeforeHashing = 64;
constexpr int mostEntriesUnhashed = 32;
constexpr std::size_t leastCapacity = 16;

} // namespace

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
    index.Clear();
    searches = 0;
}

void SortOrder::Reset()
{
    MakeUnsorted();
    ForgetCurrent();
    entries = PointerArray{};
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
// changed since the entries were sorted.
int SortOrder::IndexOf(const QueueRecord* entry)
{
    if (!entry || entries.empty())
        return none;
    const int first = key ? key->LowerEqual(entries, store.Probe(entry), 0, Count() - 1) : 0;
    auto found = std::find(entries.begin() + std::max(first, 0), entries.end(), entry);
    if (found == entries.end())
        found = std::ranges::find(entries, entry);
    if (found == entries.end())
        return none;
    const int position = found - entries.begin();
    if (entry == currentEntry)
        currentPosition = position;
    return position;
}

void SortOrder::ForgetCurrent()
{
    currentEntry = nullptr;
    currentPosition = none;
}

int SortOrder::Locate(SortKey* by, const char* record) const
{
    return by && !entries.empty() ? by->UpperBound(entries, record, 0, Count() - 1) : Count();
}

// Counts a search, and answers whether the order is now searched often enough, and large enough, to use its index.
bool SortOrder::Reconsider()
{
    if (searches < searchesBeforeHashing) {
        ++searches;
        return false;
    }
    if (Count() > mostEntriesUnhashed)
        return key->SuitsHashing();
    index.Clear();
    return false;
}

QueueRecord* SortOrder::FindEqual(const char* record)
{
    ForgetCurrent();
    const bool hashed = Reconsider();
    if (hashed) {
        const auto equals = [&](const QueueRecord* entry) { return key->Compare(record, store.Candidate(entry)) == 0; };
        if ((currentEntry = index.Lookup(key->Hash(record), equals)))
            return currentEntry;
    }
    const int position = key->LowerEqual(entries, record, 0, Count() - 1);
    if (position == SortKey::notFound)
        return nullptr;
    if (hashed)
        index.Add(key->Hash(store.Candidate(entries[position])), entries[position]);
    return EntryAt(position);
}

void SortOrder::MakeRoom()
{
    if (entries.size() == entries.capacity())
        entries.reserve(std::max(leastCapacity, 2 * entries.size()));
}

// An entry goes behind its equals, so what the index holds is still the first of them.
void SortOrder::Insert(QueueRecord* entry, int position)
{
    entries.insert(entries.begin() + position, entry);
    currentEntry = entry;
    currentPosition = position;
}

void SortOrder::InsertByKey(QueueRecord* entry, SortKey* by)
{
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
    Unindex(entries[position]);
    if (currentEntry == entries[position])
        currentEntry = nullptr;
    entries.erase(entries.begin() + position);
}

void SortOrder::ReleaseSpareRoom()
{
    if (entries.capacity() > 4 * std::max(leastCapacity, entries.size()))
        entries.shrink_to_fit();
}

void SortOrder::Unindex(const QueueRecord* entry)
{
    if (!index.IsEmpty())
        index.Remove(key->Hash(store.Candidate(entry)), entry);
}
