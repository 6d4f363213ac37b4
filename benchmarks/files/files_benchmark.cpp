// NEXT through the statements and the dispatcher against the same request sent straight to the driver, and files of
// several threads read at once against one thread alone.
#include "benchmark.h"
#include "support/files/declared_file.h"

#include <morvane/errors.h>
#include <morvane/files.h>
#include <morvane/threads.h>

#include <memory>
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

// Reads the whole file in key order so many times, through the statements.
void ReadThrough(DeclaredFile& file, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        Mor$FILE_SETk(file.Key("ById"));
        while (Mor$FILE_NEXT(file), Mor$ERRORCODE() == 0) {
        }
    }
}

void ReadDirectly(DeclaredFile& file, int passes)
{
    Mor_FCBBLK* const block = file;
    const RequestWord key[] = {reinterpret_cast<RequestWord>(file.Key("ById"))};
    for (int pass = 0; pass < passes; ++pass) {
        block->entry(DriverOp::SetKey, block, key);
        while (block->entry(DriverOp::Next, block, nullptr), Mor$ERRORCODE() == 0) {
        }
    }
}

} // namespace

int main()
{
    const auto file = FilledFile("Bench");
    Compare(
        "NEXT through the dispatcher against the driver's own entry", 2, [&] { ReadThrough(*file, kPasses); },
        [&] { ReadDirectly(*file, kPasses); });

    // Each thread reads a file of its own; all of them together should take little longer than one alone. Each reads
    // long enough (about 0.1 s) that starting and attaching the threads does not stand in for the reading.
    constexpr int threads = 8;
    constexpr int threadPasses = kPasses * 10;
    std::vector<std::unique_ptr<DeclaredFile>> files;
    for (int i = 0; i < threads; ++i)
        files.push_back(FilledFile("Bench" + std::to_string(i)));
    const auto readAll = [&](int count) {
        std::vector<std::thread> readers;
        for (int i = 0; i < count; ++i)
            readers.emplace_back([&, i] {
                AttachThreadToMorvane(0);
                ReadThrough(*files[i], threadPasses);
            });
        for (std::thread& reader : readers)
            reader.join();
    };
    Compare(
        "eight threads reading eight files against one thread reading one", 1.2, [&] { readAll(threads); },
        [&] { readAll(1); }, 3);
}
