/*
 * Keeps the process's tables in a list by name and, in each table, the rows by pointer with one
 * sorted set of entries per order. Rows change through Exchange, which keeps the orders in step
 * with them. The mutex guards the list alone, not the contents of the tables.
 */
#include "memory_table.h"

#include <mutex>

namespace {

constexpr unsigned kPointerSize = 4;

std::mutex tablesMutex;
std::map<std::string, std::shared_ptr<MemoryTable>> tables;

} // namespace

std::string EntryOf(std::string sortKey, unsigned pointer)
{
    for (int shift = 8 * (kPointerSize - 1); shift >= 0; shift -= 8)
        sortKey += static_cast<char>(pointer >> shift);
    return sortKey;
}

unsigned PointerOf(const std::string& entry)
{
    unsigned pointer = 0;
    // Unsigned, so that a byte such as 0x80 does not spread its sign over the higher bits. The
    // entry must have at least four bytes.
    for (const unsigned char byte : std::string_view{entry}.substr(entry.size() - kPointerSize))
        pointer = pointer << 8 | byte;
    return pointer;
}

std::shared_ptr<MemoryTable> MemoryTable::Find(const std::string& name)
{
    const std::lock_guard locked{tablesMutex};
    const auto found = tables.find(name);
    return found == tables.end() ? nullptr : found->second;
}

void MemoryTable::Create(const std::string& name, unsigned recordLength, unsigned keyCount)
{
    const std::lock_guard locked{tablesMutex};
    tables[name] = std::make_shared<MemoryTable>(recordLength, keyCount);
}

bool MemoryTable::Remove(const std::string& name)
{
    const std::lock_guard locked{tablesMutex};
    return tables.erase(name) != 0;
}

const MemoryRow* MemoryTable::Row(unsigned pointer) const
{
    const auto found = rows.find(pointer);
    return found == rows.end() ? nullptr : &found->second;
}

std::optional<MemoryRow> MemoryTable::Exchange(unsigned pointer, std::optional<MemoryRow> row)
{
    std::optional<MemoryRow> old;
    if (auto node = rows.extract(pointer))
        old = std::move(node.mapped());
    for (unsigned order = 0; order < orders.size(); ++order) {
        // The old entry goes first: with an unchanged key it equals the new one, and erasing last
        // would lose the row from the order.
        if (old && old->sortKeys[order])
            orders[order].erase(EntryOf(*old->sortKeys[order], pointer));
        if (row && row->sortKeys[order])
            orders[order].insert(EntryOf(*row->sortKeys[order], pointer));
    }
    if (row)
        rows.emplace(pointer, std::move(*row));
    return old;
}

unsigned MemoryTable::FindKey(unsigned order, const std::string& sortKey, unsigned except) const
{
    const std::set<std::string>& entries = orders[order];
    // The bare key sorts just before its entries, so the lowest pointer is met first.
    for (auto entry = entries.lower_bound(sortKey); entry != entries.end() && entry->starts_with(sortKey); ++entry) {
        if (PointerOf(*entry) != except)
            return PointerOf(*entry);
    }
    return 0;
}
