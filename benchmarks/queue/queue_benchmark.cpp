// ADD, SORT and GET against a vector of heap copies.
#include "benchmark.h"
#include "support/queues.h"

#include <windows.h>

#include <psapi.h>

#include <memory>
#include <optional>
#include <random>

namespace {

// The bytes after the Id tell each entry apart: its number in the order of adding, and a word made from the Id, by
// which a GET shows whether it copied an entry with the Id it sought.
struct Record {
    std::int32_t id;
    std::int32_t serial;
    std::int32_t idCheck;
    char rest[20];
};
static_assert(sizeof(Record) == 32, "the QUEUE's LONG and STRING(28)");

struct Times {
    double add, sort, get;
    bool sorted, found; // every entry added in its place, and every GET found its Id
};

constexpr auto idOf = [](const std::unique_ptr<Record>& record) { return record->id; };

// Both sides fill the buffer alike, and after a GET both count what does not belong to the Id sought.
struct Buffer {
    Record& record;
    int serial = 0;
    int misses = 0;

    void Fill(int id) { record = {id, ++serial, ~id, {}}; }
    void Seek(int id) { record.id = id; }
    void Check(int id) { misses += record.idCheck != ~id; }
};

// Sorted by Id, and every entry that was added there once with what it was added with. Where equal Ids go is each
// side's own choice.
bool InOrder(std::vector<Record> sorted, const std::vector<int>& ids)
{
    if (sorted.size() != ids.size() || !std::ranges::is_sorted(sorted, {}, &Record::id))
        return false;
    std::ranges::sort(sorted, {}, &Record::serial);
    for (std::size_t n = 0; n < ids.size(); ++n) {
        const Record& record = sorted[n];
        if (record.serial != static_cast<int>(n + 1) || record.id != ids[n] || record.idCheck != ~ids[n])
            return false;
    }
    return true;
}

Times TimeQueue(const std::vector<int>& ids)
{
    DeclaredQueue queue{Declare::Long("Id"), Declare::String("Name", 28)};
    Buffer buffer{*reinterpret_cast<Record*>(queue.data())};
    const auto each = [&](auto work) { return Seconds([&] { std::ranges::for_each(ids, work); }, 1); };
    Times times{};
    times.add = each([&](int id) {
        buffer.Fill(id);
        Mor$ADDqueue(queue);
    });
    times.sort = Seconds([&] { Mor$SORTqueuekey(queue, 1, 0); }, 1);
    times.get = each([&](int id) {
        buffer.Seek(id);
        Mor$GETqueuekey(queue, 1, 0);
        buffer.Check(id);
    });
    std::vector<Record> sorted;
    for (int position = 1; position <= Mor$RECORDSqueue(queue); ++position) {
        Mor$GETqueueptr(queue, position);
        sorted.push_back(buffer.record);
    }
    times.sorted = InOrder(std::move(sorted), ids);
    times.found = buffer.misses == 0;
    return times;
}

Times TimeVector(const std::vector<int>& ids)
{
    std::vector<std::unique_ptr<Record>> records;
    Record record{};
    Buffer buffer{record};
    const auto each = [&](auto work) { return Seconds([&] { std::ranges::for_each(ids, work); }, 1); };
    Times times{};
    times.add = each([&](int id) {
        buffer.Fill(id);
        records.push_back(std::make_unique<Record>(record));
    });
    times.sort = Seconds([&] { std::ranges::stable_sort(records, {}, idOf); }, 1);
    times.get = each([&](int id) {
        buffer.Seek(id);
        Keep(record = **std::ranges::lower_bound(records, record.id, {}, idOf));
        buffer.Check(id);
    });
    std::vector<Record> sorted;
    for (const auto& entry : records)
        sorted.push_back(*entry);
    times.sorted = InOrder(std::move(sorted), ids);
    times.found = buffer.misses == 0;
    return times;
}

// The library and the baseline take turns, so that a busy moment of a shared machine spoils one run of each at most.
std::pair<Times, Times> Best(const std::vector<int>& ids)
{
    constexpr int turns = 3;
    constexpr double none = std::numeric_limits<double>::max();
    Times queue{none, none, none, true, true}, vector = queue;
    const auto keepBest = [](Times& best, const Times& run) {
        best = {std::min(best.add, run.add), std::min(best.sort, run.sort), std::min(best.get, run.get),
                best.sorted && run.sorted, best.found && run.found};
    };
    for (int turn = 0; turn < turns; ++turn) {
        keepBest(queue, TimeQueue(ids));
        keepBest(vector, TimeVector(ids));
    }
    return {queue, vector};
}

struct Totals {
    double queue, vector;
    bool right;
};

Totals CompareAt(int count)
{
    std::vector<int> ids(count);
    std::ranges::generate(ids, std::minstd_rand{});
    const auto [queue, vector] = Best(ids);
    const std::string entries = ", " + std::to_string(count) + " entries";
    const auto print = [&](std::string what, bool right, double library, double baseline, double goal) {
        what += entries;
        right ? PrintRatio(what.c_str(), library, baseline, goal) : PrintWrong(what.c_str());
    };
    const bool sorted = queue.sorted && vector.sorted;
    print("ADD / vector of heap copies", sorted, queue.add, vector.add, 3);
    print("SORT / std::stable_sort", sorted, queue.sort, vector.sort, 1);
    print("GET by key / std::lower_bound", queue.found && vector.found, queue.get, vector.get, 1);
    return {queue.add + queue.sort + queue.get, vector.add + vector.sort + vector.get,
            sorted && queue.found && vector.found};
}

// The memory that a million entries in one order commit, beyond their records. It is measured before anything else
// has run, so that the heap has no freed blocks to hand out again. Nothing when the QUEUE lost entries.
std::optional<double> BytesPerEntryBeyondTheRecord()
{
    constexpr int count = 1'000'000;
    const auto freeSpace = [] {
        PROCESS_MEMORY_COUNTERS counters{};
        K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return -static_cast<double>(counters.PagefileUsage);
    };
    DeclaredQueue queue{Declare::Long("Id"), Declare::String("Name", 28)};
    auto& buffer = *reinterpret_cast<Record*>(queue.data());
    Mor$ADDqueue(queue);
    const double before = freeSpace();
    for (int id = 1; id < count; ++id) {
        buffer.id = id;
        Mor$ADDqueue(queue);
    }
    const double bytes = (before - freeSpace()) / (count - 1) - sizeof(Record);
    if (Mor$RECORDSqueue(queue) != count)
        return std::nullopt;
    return bytes;
}

} // namespace

int main()
{
    constexpr const char* BytesLine = "Bytes per entry of one order beyond its record (over 1 byte)";
    if (const std::optional<double> bytes = BytesPerEntryBeyondTheRecord(); Check(bytes.has_value(), BytesLine))
        PrintRatio(BytesLine, *bytes, 1, 32);
    const Totals fewer = CompareAt(100'000), more = CompareAt(1'000'000);
    // How much more ten times the entries cost the QUEUE than they cost the baselines, whose growth shows what the
    // machine's caches add.
    constexpr const char* GrowthLine = "QUEUE growth, 100,000 to 1,000,000 / the baselines' growth";
    if (Check(fewer.right && more.right, GrowthLine))
        PrintRatio(GrowthLine, more.queue / fewer.queue, more.vector / fewer.vector, 1);
}
