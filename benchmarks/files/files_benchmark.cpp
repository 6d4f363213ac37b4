// NEXT through the statements and the dispatcher against the same request sent straight to the driver, and files of
// several threads read at once against one thread alone.
#include "benchmark.h"
#include "support/files/declared_file.h"

#include <morvane/errors.h>
#include <morvane/files.h>
#include <morvane/threads.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Declare;

namespace {

constexpr int kRows = 2000;
constexpr int kPasses = 20;

std::unique_ptr<DeclaredFile> FilledFile(const std::string& name)
{
    auto file = std::make_unique<DeclaredFile>(name, std::vector<FieldDeclaration>{Long("Id"), String("Name", 20)},
                                               std::vector<KeyDeclaration>{Declare::Key("ById", {"Id"})});
    file->Create();
    for (int row = 0; row < kRows; ++row)
        file->Add({std::to_string(row), "name " + std::to_string(row)});
    return file;
}

// Counts the rows read that hold the Id due next in key order: kRows a pass when the reading was right.
class RowCount {
public:
    explicit RowCount(const char* id) : id_{id} {}

    void StartPass() { expected_ = 0; }
    void Read()
    {
        std::int32_t id;
        std::memcpy(&id, id_, sizeof id);
        right_ += id == expected_++;
    }
    int Right() const { return right_; }

private:
    const char* id_;
    std::int32_t expected_ = 0;
    int right_ = 0;
};

// Reads the whole file in key order so many times, through the statements. Answers the rows read right.
int ReadThrough(DeclaredFile& file, int passes)
{
    RowCount rows{file.AddressOf("Id")};
    for (int pass = 0; pass < passes; ++pass) {
        rows.StartPass();
        Mor$FILE_SETk(file.Key("ById"));
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0)
            rows.Read();
    }
    return rows.Right();
}

int ReadDirectly(DeclaredFile& file, int passes)
{
    RowCount rows{file.AddressOf("Id")};
    Mor_FCBBLK* const block = file;
    const RequestWord key[] = {reinterpret_cast<RequestWord>(file.Key("ById"))};
    for (int pass = 0; pass < passes; ++pass) {
        rows.StartPass();
        block->entry(DriverOp::SetKey, block, key);
        while (block->entry(DriverOp::Next, block, nullptr), Mor$ERRORCODE() == 0)
            rows.Read();
    }
    return rows.Right();
}

// The processor time, user and system, that the calling thread has had so far. The system counts it in ticks of about
// 10 ms, so a figure worth reading sums many runs.
double ThreadSeconds()
{
    FILETIME created, exited, system, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &system, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>(static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime) *
               1e-7;
    };
    return seconds(system) + seconds(user);
}

// What a machine shared with others gives several threads that share nothing: plain code walking an ordered set of
// row keys and copying each row to a record, as the test driver does for NEXT, with no library call. Each table starts
// a cache line of its own: records of two threads on one line would slow both.
constexpr std::size_t kCacheLine = 64;

class alignas(kCacheLine) PlainTable {
public:
    PlainTable()
    {
        for (unsigned pointer = 1; pointer <= kRows; ++pointer) {
            rows_[pointer] = std::string(sizeof record_, static_cast<char>(pointer));
            entries_.insert(Entry(pointer - 1, pointer));
        }
    }

    // Answers the rows read right, as the readers of files do.
    int ReadThrough(int passes)
    {
        int right = 0;
        for (int pass = 0; pass < passes; ++pass) {
            unsigned expected = 1;
            std::string position;
            for (auto next = entries_.lower_bound(position); next != entries_.end();
                 next = entries_.upper_bound(position)) {
                position = *next;
                const std::string& row = rows_.find(PointerOf(position))->second;
                std::memcpy(record_, row.data(), sizeof record_);
                Keep(record_);
                right += record_[0] == static_cast<char>(expected++);
            }
        }
        return right;
    }

private:
    // The key's eight sort bytes and the row's pointer, high byte first.
    static std::string Entry(unsigned key, unsigned pointer)
    {
        std::string entry(12, '\0');
        for (int byte = 0; byte < 4; ++byte) {
            entry[4 + byte] = static_cast<char>(key >> (24 - 8 * byte));
            entry[8 + byte] = static_cast<char>(pointer >> (24 - 8 * byte));
        }
        return entry;
    }

    static unsigned PointerOf(const std::string& entry)
    {
        unsigned pointer = 0;
        for (int byte = 8; byte < 12; ++byte)
            pointer = pointer << 8 | static_cast<unsigned char>(entry[byte]);
        return pointer;
    }

    std::set<std::string> entries_;
    std::map<unsigned, std::string> rows_;
    alignas(kCacheLine) char record_[28];
};

// Runs each reader on a thread of its own, all at once, and adds up the processor time that their reading took.
class ThreadedReads {
public:
    explicit ThreadedReads(int rowsEachReads) : rowsEachReads_{rowsEachReads} {}

    template <typename Read>
    void Run(int count, Read&& read)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> readers;
        std::vector<double> seconds(count);
        for (int i = 0; i < count; ++i)
            readers.emplace_back([&, i] {
                AttachThreadToMorvane(0);
                const double threadStart = ThreadSeconds();
                const int rowsRight = read(i);
                seconds[i] = ThreadSeconds() - threadStart;
                if (rowsRight != rowsEachReads_)
                    wrong_ = true;
            });
        for (std::thread& reader : readers)
            reader.join();

        wallSeconds_[count] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const double taken : seconds)
            processorSeconds_[count] += taken;
        rowsRead_[count] += static_cast<double>(count) * rowsEachReads_;
    }

    // Whether every reader read every row right.
    bool AllRight() const { return !wrong_; }

    // The processor time a row on `many` threads against one, the figures themselves, and how many cores the readers
    // had on average while they ran.
    void Print(const char* what, int many) const
    {
        std::printf("  %-62s %7.2f  (%.0f ns a row on %d threads, %.0f on one; cores had %.1f and %.1f)\n", what,
                    NanosecondsARow(many) / NanosecondsARow(1), NanosecondsARow(many), many, NanosecondsARow(1),
                    CoresHad(many), CoresHad(1));
        std::fflush(stdout);
    }

private:
    double NanosecondsARow(int count) const { return processorSeconds_.at(count) / rowsRead_.at(count) * 1e9; }
    double CoresHad(int count) const { return processorSeconds_.at(count) / wallSeconds_.at(count); }

    const int rowsEachReads_;
    std::map<int, double> processorSeconds_, wallSeconds_, rowsRead_;
    std::atomic<bool> wrong_ = false;
};

} // namespace

int main()
{
    const auto file = FilledFile("Bench");
    int throughRight = 0, directlyRight = 0;
    Compare(
        "NEXT through the dispatcher against the driver's own entry", 2,
        [&] { throughRight = ReadThrough(*file, kPasses); }, [&] { directlyRight = ReadDirectly(*file, kPasses); },
        [&] { return throughRight == kRows * kPasses && directlyRight == kRows * kPasses; });

    // Each thread reads a file of its own; all of them together should take little longer than one alone. Each reads
    // long enough (about 0.1 s) that starting and attaching the threads does not stand in for the reading. Where the
    // machine has fewer free cores than threads the clock says so and the processor time a row does not: that one
    // shows what the threads cost each other, beside the same for plain code that shares nothing.
    constexpr int threads = 8;
    constexpr int threadPasses = kPasses * 10;
    std::vector<std::unique_ptr<DeclaredFile>> files;
    for (int i = 0; i < threads; ++i)
        files.push_back(FilledFile("Bench" + std::to_string(i)));
    ThreadedReads library{kRows * threadPasses};
    const auto readOwnFile = [&](int i) { return ReadThrough(*files[i], threadPasses); };
    Compare(
        "eight threads reading eight files against one thread reading one", 1.2,
        [&] { library.Run(threads, readOwnFile); }, [&] { library.Run(1, readOwnFile); },
        [&] { return library.AllRight(); }, 3);
    library.Print("processor time a row, eight threads against one", threads);

    // The plain walk takes about half the time a row, so it reads twice as much for as long a run.
    constexpr int plainPasses = threadPasses * 2;
    std::vector<PlainTable> plainTables(threads);
    ThreadedReads plain{kRows * plainPasses};
    const auto plainReads = [&](int count) {
        plain.Run(count, [&](int i) { return plainTables[i].ReadThrough(plainPasses); });
    };
    double plainSeconds[2]{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int run = 0; run < 3; ++run) {
        plainSeconds[0] = std::min(plainSeconds[0], Seconds([&] { plainReads(threads); }, 1));
        plainSeconds[1] = std::min(plainSeconds[1], Seconds([&] { plainReads(1); }, 1));
    }
    constexpr const char* PlainLine = "plain code sharing nothing, eight threads against one";
    if (Check(plain.AllRight(), PlainLine))
        std::printf("  %-62s %7.2f\n", PlainLine, plainSeconds[0] / plainSeconds[1]);
    plain.Print("its processor time a row, eight threads against one", threads);
}
