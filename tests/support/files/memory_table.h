// The data of the MEMORY driver: what would be on disk for another one.
#pragma once

#include <morvane/error_codes.h>
#include <morvane/sync.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// An entry of an order is the row's sort key followed by its pointer, high byte first, so entries sort as bytes and
// also serve as positions. Order 0 is the record order, whose sort keys are empty; order n is that of key n.
std::string EntryOf(std::string sortKey, unsigned pointer);
unsigned PointerOf(const std::string& entry);

struct MemoryRow {
    std::string record;
    std::vector<std::string> memos;
    std::vector<std::optional<std::string>> sortKeys; // none where an OPT key leaves the row out

    bool operator==(const MemoryRow&) const = default;
};

// An error that a test has ordered.
struct PlannedFailure {
    int request;
    Error error;
    int successesFirst;
};

class MemoryTable {
public:
    // The tables of the process, by name. Find answers null for an unknown one, Create replaces an old one.
    static std::shared_ptr<MemoryTable> Find(const std::string& name);
    static void Create(const std::string& name, unsigned recordLength, unsigned keyCount);
    static bool Remove(const std::string& name);

    MemoryTable(unsigned recordLength, unsigned keyCount) : recordLength{recordLength}, orders(keyCount + 1) {}

    const MemoryRow* Row(unsigned pointer) const;
    // Replaces, adds or, given no row, removes; answers what was there.
    std::optional<MemoryRow> Exchange(unsigned pointer, std::optional<MemoryRow> row);
    // The first row with that sort key, other than `except`; 0 when there is none.
    unsigned FindKey(unsigned order, const std::string& sortKey, unsigned except = 0) const;

    // Whoever uses a table holds its section.
    CriticalSection section;
    const unsigned recordLength;
    std::vector<std::set<std::string>> orders;
    unsigned lastPointer = 0;
    const void* lockedBy = nullptr;
    std::map<unsigned, const void*> heldBy;

    unsigned reads = 0;
    std::optional<PlannedFailure> failure;

private:
    std::map<unsigned, MemoryRow> rows;
};
