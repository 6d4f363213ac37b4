// ADD, SORT and GET against a vector of heap copies.
#include "benchmark.h"
#include "support/queues.h"

#include <windows.h>

#include <psapi.h>

#include <memory>
#include <random>

namespace {

struct Record {
    std::int32_t id;
    char name[28];
};

struct Times {
    double add, sort, get;
};

constexpr auto idOf = [](const std::unique_ptr<Record>& record) { return record->id; };

Times TimeQueue(const std::vector<int>& ids)
{
    DeclaredQueue queue{Declare::Long("Id"), Declare::String("Name", 28)};
    auto& buffer = *reinterpret_cast<Record*>(queue.data());
    const auto each = [&](auto work) {
        return Seconds(
            [&] {
                for (const int id : ids) {
                    buffer.id = id;
                    work();
                }
            },
            1);
    };
    return {each([&] { Mor$ADDqueue(queue); }), Seconds([&] { Mor$SORTqueuekey(queue, 1, 0); }, 1),
            each([&] { Mor$GETqueuekey(queue, 1, 0); })};
}

Times TimeVector(const std::vector<int>& ids)
{
    std::vector<std::unique_ptr<Record>> records;
    Record buffer{};
    const auto each = [&](auto work) {
        return Seconds(
            [&] {
                for (const int id : ids) {
                    buffer.id = id;
                    work();
                }
            },
            1);
    };
    return {each([&] { records.push_back(std::make_unique<Record>(buffer)); }),
            Seconds([&] { std::ranges::stable_sort(records, {}, idOf); }, 1),
            each([&] { Keep(buffer = **std::ranges::lower_bound(records, buffer.id, {}, idOf)); })};
}

// The library and the baseline take turns, so that a busy moment of a shared machine spoils one run of each at most.
std::pair<Times, Times> Best(const std::vector<int>& ids)
{
    constexpr int turns = 3;
    constexpr double none = std::numeric_limits<double>::max();
    Times queue{none, none, none}, vector{none, none, none};
    const auto keepBest = [](Times& best, const Times& run) {
        best = {std::min(best.add, run.add), std::min(best.sort, run.sort), std::min(best.get, run.get)};
    };
    for (int turn = 0; turn < turns; ++turn) {
        keepBest(queue, TimeQueue(ids));
        keepBest(vector, TimeVector(ids));
    }
    return {queue, vector};
}

struct Totals {
    double queue, vector;
};

Totals CompareAt(int count)
{
    std::vector<int> ids(count);
    std::ranges::generate(ids, std::minstd_rand{});
    const auto [queue, vector] = Best(ids);
    const std::string entries = ", " + std::to_string(count) + " entries";
    PrintRatio(("ADD / vector of heap copies" + entries).c_str(), queue.add, vector.add, 3);
    PrintRatio(("SORT / std::stable_sort" + entries).c_str(), queue.sort, vector.sort, 1);
    PrintRatio(("GET by key / std::lower_bound" + entries).c_str(), queue.get, vector.get, 1);
    return {queue.add + queue.sort + queue.get, vector.add + vector.sort + vector.get};
}

// The memory that a million entries in one order commit, beyond their records. It is measured before anything else
// has run, so that the heap has no freed blocks to hand out again.
double BytesPerEntryBeyondTheRecord()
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
    return (before - freeSpace()) / (count - 1) - sizeof(Record);
}

} // namespace

int main()
{
    PrintRatio("Bytes per entry of one order beyond its record (over 1 byte)", BytesPerEntryBeyondTheRecord(), 1, 32);
    const Totals fewer = CompareAt(100'000), more = CompareAt(1'000'000);
    PrintRatio("All three, ten times the entries", more.queue, fewer.queue, 15);
    PrintRatio("(the same for the baselines, which shows what the machine's caches add)", more.vector, fewer.vector,
               15);
}
