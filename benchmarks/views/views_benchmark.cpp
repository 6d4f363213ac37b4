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

#include <random>

using namespace Declare;

namespace {

struct Record {
    std::int32_t k;
    std::int32_t v;
    char s[20];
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
            file.Set("S", "text of a row");
            Mor$FILE_ADDf(file);
        }
        Mor$PushBind(0);
        Mor$BindG(file.View().get());
    }
    ~Table() { Mor$PopBind(); }

    Record& Buffer() { return *reinterpret_cast<Record*>(file.data()); }

    // Every row of the VIEW, in its order.
    unsigned ReadView(const char* order, const char* filter)
    {
        DeclaredView view{{.file = &file}};
        if (order)
            view.SetOrder(order);
        if (filter)
            view.SetFilter(filter);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        unsigned rows = 0;
        std::int64_t sum = 0;
        while (Mor$FILE_NEXT(view), Mor$ERRORCODE() == 0) {
            ++rows;
            sum += Buffer().v;
        }
        Keep(sum);
        return rows;
    }

    // The loop that a program would write without a VIEW.
    unsigned FilteredLoop()
    {
        Mor$FILE_SETf(file);
        unsigned rows = 0;
        std::int64_t sum = 0;
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
            if (Buffer().v < 500) {
                ++rows;
                sum += Buffer().v;
            }
        }
        Keep(sum);
        return rows;
    }

    unsigned SortedLoop()
    {
        std::vector<Record> records;
        Mor$FILE_SETf(file);
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0)
            records.push_back(Buffer());
        std::ranges::stable_sort(records, {}, &Record::v);
        std::int64_t sum = 0;
        for (const Record& record : records) {
            Buffer() = record;
            sum += Buffer().v;
        }
        Keep(sum);
        return records.size();
    }

    // The same, leaving the file on each row as a VIEW does, so that PUT and DELETE would reach it: the loop keeps each
    // row's position and reads the row again when its turn comes.
    unsigned SortedRereadingLoop()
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
        std::int64_t sum = 0;
        for (const Entry& entry : entries) {
            Push(entry.position);
            Mor$FILE_REGETf(file);
            sum += Buffer().v;
        }
        Keep(sum);
        return entries.size();
    }

    DeclaredFile file{"Bench", {Long("K"), Long("V"), String("S", 20)}, {Declare::Key("ByK", {"K"})}};
};

// The peak of the process's private memory that a sorted VIEW over that many rows adds, measured in a child process
// of its own, so that no memory freed earlier is handed out again.
double SortPeak(unsigned count)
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
        return 0;
    CloseHandle(writeEnd);
    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read)
        output.append(buffer, read);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return std::atof(output.c_str());
}

int MeasurePeak(unsigned count)
{
    Table table{count};
    const auto counters = [] {
        PROCESS_MEMORY_COUNTERS memory{};
        K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        return memory;
    };
    const double before = std::max(counters().PeakPagefileUsage, counters().PagefileUsage);
    Keep(table.ReadView("V, K", nullptr));
    std::printf("%.0f\n", static_cast<double>(counters().PeakPagefileUsage) - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view{argv[1]} == "peak")
        return MeasurePeak(std::atoi(argv[2]));
    constexpr unsigned count = 100'000;
    Table table{count};
    Compare(
        "Filtered VIEW (no key serves the filter) / hand-written loop", 3, [&] { table.ReadView(nullptr, "V < 500"); },
        [&] { table.FilteredLoop(); }, 3);
    Compare(
        "Sorted VIEW / hand-written loop with std::stable_sort", 4, [&] { table.ReadView("V, K", nullptr); },
        [&] { table.SortedLoop(); }, 3);
    Compare(
        "Sorted VIEW / the same loop, reading each row again as a VIEW does", 1.3,
        [&] { table.ReadView("V, K", nullptr); }, [&] { table.SortedRereadingLoop(); }, 3);

    const double fewer = SortPeak(count), more = SortPeak(4 * count);
    std::printf("Peak memory that a sort adds: %.0f KB for %u rows, %.0f KB for %u rows\n", fewer / 1024, count,
                more / 1024, 4 * count);
    PrintRatio("Peak memory of a sort, four times the rows (bounded)", more, std::max(fewer, 1.0), 1.5);
}
