// A filtered and a sorted VIEW against hand-written loops over the same driver.
#include "benchmark.h"
#include "support/values.h"
#include "data/views/declared_view.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/files.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <utility>

using namespace Declare;

namespace {

struct Record {
    std::int32_t k;
    std::int32_t v;
    char s[20];
};

// The order in which a reading must deliver its rows.
enum class Wanted { ByVThenK, ByKThenV, AnyOrder };

// A row's fields, summed so that the sum of the rows read does not depend on their order.
std::uint64_t RowSum(const Record& record)
{
    std::uint64_t sum = static_cast<std::uint32_t>(record.k) * 2654435761u + static_cast<std::uint32_t>(record.v);
    for (const char c : record.s)
        sum = sum * 31 + static_cast<unsigned char>(c);
    return sum;
}

// What a reading delivered: the rows, their keys in the order they came in, the sum of their fields, and whether
// each came in the order wanted. While a reading is timed only its rows are counted, so that summing them, the check's
// work, is timed on neither side.
struct Digest {
    explicit Digest(Wanted wanted, bool summing = true) : wanted{wanted}, summing{summing} {}

    Wanted wanted;
    bool summing;
    unsigned rows = 0;
    std::uint64_t order = 0;
    std::uint64_t fields = 0;
    bool inOrder = true;
    Record last{};

    void Add(const Record& record)
    {
        if (!summing) {
            ++rows;
            return;
        }
        if (rows > 0 && wanted == Wanted::ByVThenK)
            inOrder = inOrder && std::pair{last.v, last.k} < std::pair{record.v, record.k};
        if (rows > 0 && wanted == Wanted::ByKThenV)
            inOrder = inOrder && std::pair{last.k, last.v} <= std::pair{record.k, record.v};
        last = record;
        ++rows;
        order = order * 1000003 + static_cast<std::uint32_t>(record.k);
        fields += RowSum(record);
    }
    bool SameRows(const Digest& other) const
    {
        return rows == other.rows && order == other.order && fields == other.fields;
    }
};

class Table {
public:
    explicit Table(unsigned count)
    {
        file.Create();
        std::minstd_rand random{7};
        for (unsigned k = 0; k < count; ++k) {
            file.Set("K", static_cast<long>(k));
            file.Set("V", static_cast<long>(random() % 1000));
            file.Set("S", "text of a row " + std::to_string(k % 97));
            Mor$FILE_ADDf(file);
            all.Add(Buffer());
            if (Buffer().v < 500)
                belowHalf.Add(Buffer());
        }
        Mor$PushBind(0);
        Mor$BindG(file.View().get());
    }
    ~Table() { Mor$PopBind(); }

    Record& Buffer() { return *reinterpret_cast<Record*>(file.data()); }

    // Every row of the VIEW, in its order.
    Digest ReadView(const char* order, const char* filter, Wanted wanted)
    {
        DeclaredView view{{.file = &file}};
        if (order)
            view.SetOrder(order);
        if (filter)
            view.SetFilter(filter);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        Digest digest{wanted, summing};
        while (Mor$FILE_NEXT(view), Mor$ERRORCODE() == 0)
            digest.Add(Buffer());
        return digest;
    }

    // The loop that a program would write without a VIEW.
    Digest FilteredLoop()
    {
        Mor$FILE_SETf(file);
        Digest digest{Wanted::AnyOrder, summing};
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
            if (Buffer().v < 500)
                digest.Add(Buffer());
        }
        return digest;
    }

    Digest SortedLoop()
    {
        std::vector<Record> records;
        Mor$FILE_SETf(file);
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0)
            records.push_back(Buffer());
        std::ranges::stable_sort(records, {}, &Record::v);
        Digest digest{Wanted::ByVThenK, summing};
        for (const Record& record : records) {
            Buffer() = record;
            digest.Add(Buffer());
        }
        return digest;
    }

    // The same, leaving the file on each row as a VIEW does, so that PUT and DELETE would reach it: the loop keeps each
    // row's position and reads the row again when its turn comes.
    Digest SortedRereadingLoop()
    {
        struct Entry {
            std::int32_t v;
            std::string position;
        };
        std::vector<Entry> entries;
        Mor$FILE_SETf(file);
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
            Mor$FILE_POSITIONf(file);
            entries.push_back({Buffer().v, Pop()});
        }
        std::ranges::stable_sort(entries, {}, &Entry::v);
        Digest digest{Wanted::ByVThenK, summing};
        for (const Entry& entry : entries) {
            Push(entry.position);
            Mor$FILE_REGETf(file);
            digest.Add(Buffer());
        }
        return digest;
    }

    // Ordered by the key and then by V, the rows of one key value are sorted by V apart from the others. The loop reads
    // by the key, keeping each row's position, sorts each run of one key value by V and reads its rows again in turn.
    Digest GroupedRereadingLoop()
    {
        struct Entry {
            std::int32_t k;
            std::int32_t v;
            std::string position;
        };
        std::vector<Entry> entries;
        Mor$FILE_SETk(file.Key("ByK"));
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
            Mor$FILE_POSITIONf(file);
            entries.push_back({Buffer().k, Buffer().v, Pop()});
        }
        Digest digest{Wanted::ByKThenV, summing};
        for (auto run = entries.begin(); run != entries.end();) {
            const auto end =
                std::ranges::find_if(run, entries.end(), [&](const Entry& entry) { return entry.k != run->k; });
            std::ranges::stable_sort(run, end, {}, &Entry::v);
            for (; run != end; ++run) {
                Push(run->position);
                Mor$FILE_REGETf(file);
                digest.Add(Buffer());
            }
        }
        return digest;
    }

    DeclaredFile file{"Bench", {Long("K"), Long("V"), String("S", 20)}, {Declare::Key("ByK", {"K"})}};
    // The rows of the table, all of them and those with V below 500, in no order that matters.
    Digest all{Wanted::AnyOrder}, belowHalf{Wanted::AnyOrder};
    // Whether the readings sum what they read, as they do for the check after the timing.
    bool summing = true;
};

// The peak of the process's private memory that a sorted VIEW over that many rows adds, measured in a child process
// of its own, so that no memory freed earlier is handed out again; none when the child failed or read wrong rows.
std::optional<double> SortPeak(unsigned count)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string command = std::string{"\""} + program + "\" peak " + std::to_string(count);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    CloseHandle(writeEnd);
    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read)
        output.append(buffer, read);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    if (exitCode != 0)
        return std::nullopt;
    return std::atof(output.c_str());
}

// The private memory that the process holds now.
double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS memory{};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return static_cast<double>(memory.PagefileUsage);
}

// The highest private memory that a sampling thread has seen, and when it is to stop.
struct Sampling {
    double highest = 0;
    std::atomic<bool> done = false;
};

DWORD WINAPI SamplePrivateBytes(void* shared)
{
    auto& sampling = *static_cast<Sampling*>(shared);
    while (!sampling.done) {
        sampling.highest = std::max(sampling.highest, PrivateBytes());
        Sleep(1);
    }
    return 0;
}

// The most private memory that the process held while the work ran, beyond what it held before. The system's own peak
// cannot serve: it counts what building the table held for a moment too, and some systems give only the present
// figure for it, which once the work is over tells what the heap kept of it, not what the work held. So a thread
// samples the present figure instead, often enough to see any state that the work keeps for more than a moment.
template <typename Work>
std::optional<double> PeakGrowth(Work&& work)
{
    Sampling sampling;
    const double before = PrivateBytes();
    sampling.highest = before;
    const HANDLE sampler = CreateThread(nullptr, 0, SamplePrivateBytes, &sampling, 0, nullptr);
    if (!sampler)
        return std::nullopt;
    work();
    sampling.done = true;
    WaitForSingleObject(sampler, INFINITE);
    CloseHandle(sampler);
    return std::max(sampling.highest, PrivateBytes()) - before;
}

int MeasurePeak(unsigned count)
{
    Table table{count};
    unsigned rows = 0;
    const std::optional<double> growth =
        PeakGrowth([&] { rows = table.ReadView("V, K", nullptr, Wanted::ByVThenK).rows; });
    // A reading that lost rows would hold less than the sort must.
    if (!growth || rows != count)
        return 1;
    std::printf("%.0f\n", *growth);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view{argv[1]} == "peak")
        return MeasurePeak(std::atoi(argv[2]));
    constexpr unsigned count = 100'000;
    Table table{count};
    // Each side's rows of its checked round: the table's rows, or those that the filter lets through, and the same rows
    // in the same order on both sides, the order wanted.
    Digest viewRows{Wanted::AnyOrder}, loopRows{Wanted::AnyOrder};
    // On a shared machine the best of three differed by a fifth or more from one run of the benchmark to the next.
    constexpr int Runs = 9;
    const auto compareReadings = [&](const char* what, double goal, const char* order, const char* filter,
                                     Wanted wanted, Digest (Table::*loop)()) {
        const Digest& expected = filter ? table.belowHalf : table.all;
        table.summing = false;
        Compare(
            what, goal, [&] { viewRows = table.ReadView(order, filter, wanted); }, [&] { loopRows = (table.*loop)(); },
            // Each side reads once more, summing what it reads.
            [&] {
                table.summing = true;
                viewRows = table.ReadView(order, filter, wanted);
                loopRows = (table.*loop)();
                return viewRows.SameRows(loopRows) && viewRows.inOrder && loopRows.inOrder &&
                       viewRows.rows == expected.rows && viewRows.fields == expected.fields;
            },
            Runs);
    };
    compareReadings("Filtered VIEW (no key serves the filter) / hand-written loop", 3, nullptr, "V < 500",
                    Wanted::AnyOrder, &Table::FilteredLoop);
    compareReadings("Sorted VIEW / hand-written loop with std::stable_sort", 4, "V, K", nullptr, Wanted::ByVThenK,
                    &Table::SortedLoop);
    compareReadings("Sorted VIEW / the same loop, reading each row again as a VIEW does", 1.2, "V, K", nullptr,
                    Wanted::ByVThenK, &Table::SortedRereadingLoop);
    compareReadings("VIEW by its key, then V / the loop sorting each key value's rows by V", 8.5, "K, V", nullptr,
                    Wanted::ByKThenV, &Table::GroupedRereadingLoop);

    constexpr const char* PeakLine = "Peak memory of a sort, four times the rows (bounded)";
    const std::optional<double> fewer = SortPeak(count), more = SortPeak(4 * count);
    if (!fewer || !more) {
        PrintWrong(PeakLine);
        return 0;
    }
    std::printf("Peak memory that a sort adds: %.0f KB for %u rows, %.0f KB for %u rows\n", *fewer / 1024, count,
                *more / 1024, 4 * count);
    PrintRatio(PeakLine, *more, std::max(*fewer, 1.0), 1.5);
}
