#include "foundation/diagnostics/symbol_table.h"
#include "support/debug_record.h"
#include "support/faults.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace fs = std::filesystem;

// The original module tells where its functions lie; the copy with the record is loaded under another name.
class ModuleWithRecord {
public:
    explicit ModuleWithRecord(const std::vector<std::uint8_t>& record, const std::string& name = "recorded.dll",
                              std::uint32_t claimedSize = 0)
        : path{fs::temp_directory_path() / name}
    {
        if (!WriteModuleWithRecord(SupportFolder() / "debug_record_module.dll", path, record, claimedSize))
            ADD_FAILURE() << "cannot write " << path;
        module = LoadLibraryA(path.string().c_str());
        table = LoadSymbolTable(module);
    }

    ~ModuleWithRecord()
    {
        FreeSymbolTable(table);
        FreeLibrary(module);
        fs::remove(path);
    }

    const void* At(std::uint32_t offset) const { return reinterpret_cast<const char*>(module) + offset; }

    fs::path path;
    HMODULE module = nullptr;
    SymbolTable* table = nullptr;
};

std::string LineAt(const SymbolTable* table, const void* address)
{
    const char* source = "unchanged";
    int line = -1;
    if (!FindSymbolByAddress(table, address, &source, &line))
        return source || line ? "bad miss" : "none";
    return std::string{source} + ":" + std::to_string(line);
}

std::string NameAt(const SymbolTable* table, const void* address)
{
    char name[296] = "unchanged";
    table->ProcedureName(address, name, sizeof name);
    return name;
}

DebugRecord SampleRecord()
{
    DebugRecord record;
    record.sources = {"main.mv", "invoice.mv"};
    record.lines = {{0x1000, 10, 0}, {0x1010, 11, 0}, {0x1200, 40, 1}, {0x1400, 0, 1}};
    record.procedures = {
        {0x1000, 0x100, "Main", 1, {}},
        {0x1100, 0x80, "Save@F7InvoiceRsb", 6, {"Total", "self"}},
        {0x1180, 0x80, "Print@Fl", 6, {"Copies"}},
        {0x1200, 0x40, "5CPPEH__ct__@FUl", 0, {}},
        {0x1200, 0x80, "Shadowed", 1, {}},
    };
    return record;
}

TEST(SymbolTables, FindLinesWithinTheirReach)
{
    const ModuleWithRecord loaded{SampleRecord().Bytes()};
    ASSERT_TRUE(loaded.table);
    ASSERT_TRUE(loaded.table->record);
    const struct {
        std::uint32_t offset;
        const char* line;
    } cases[] = {
        {0x0FFF, "none"},         {0x1000, "main.mv:10"}, {0x100F, "main.mv:10"},    {0x1010, "main.mv:11"},
        {0x1110, "main.mv:11"},   {0x1111, "none"},       {0x1200, "invoice.mv:40"}, {0x1400, "invoice.mv:0"},
        {0x1500, "invoice.mv:0"}, {0x1501, "none"},
    };
    for (const auto& [offset, line] : cases)
        EXPECT_EQ(LineAt(loaded.table, loaded.At(offset)), line) << std::hex << offset;
}

TEST(SymbolTables, NameTheProcedureThatHoldsAnAddress)
{
    const ModuleWithRecord loaded{SampleRecord().Bytes()};
    ASSERT_TRUE(loaded.table);
    const struct {
        std::uint32_t offset;
        const char* name;
    } cases[] = {
        {0x1000, "Main"},
        {0x10FF, "Main"},
        {0x1100, "Invoice.Save(*STRING)"},
        {0x1180, "Print(LONG)"},
        {0x1210, "CPPEH::CPPEH(unsigned long)"},
        {0x1250, "Shadowed"},
        {0x1280, ""},
        {0x0800, ""},
    };
    for (const auto& [offset, name] : cases)
        EXPECT_EQ(NameAt(loaded.table, loaded.At(offset)), name) << std::hex << offset;

    char shortName[6];
    loaded.table->ProcedureName(loaded.At(0x1100), shortName, sizeof shortName);
    EXPECT_STREQ(shortName, "Invoi");
}

TEST(SymbolTables, KnowTheirModule)
{
    const ModuleWithRecord loaded{SampleRecord().Bytes()};
    ASSERT_TRUE(loaded.table);
    const char* name = nullptr;
    DWORD offset = 0;
    loaded.table->ModuleOffset(loaded.At(0x1234), &name, &offset);
    EXPECT_STREQ(name, "recorded.dll");
    EXPECT_EQ(offset, 0x1234u);
    EXPECT_TRUE(loaded.table->Contains(loaded.At(0)));
    EXPECT_FALSE(loaded.table->Contains(loaded.At(loaded.table->imageSize)));
    EXPECT_FALSE(loaded.table->Contains(reinterpret_cast<const char*>(loaded.module) - 1));
}

TEST(SymbolTables, OfModulesWithoutRecordsMatchNothing)
{
    const ExpectedFaults faults;
    const ModuleWithRecord unmarked{{}, "unmarked.dll"};
    ASSERT_TRUE(unmarked.table);
    EXPECT_FALSE(unmarked.table->record);
    EXPECT_FALSE(unmarked.table->Contains(unmarked.At(0x1000)));
    EXPECT_EQ(LineAt(unmarked.table, unmarked.At(0x1000)), "none");

    const SymbolTable* program = LoadSymbolTable(GetModuleHandleA(nullptr));
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->record);
    FreeSymbolTable(const_cast<SymbolTable*>(program));

    alignas(4096) static char notAnImage[8192] = "MZ";
    EXPECT_FALSE(LoadSymbolTable(reinterpret_cast<HINSTANCE>(notAnImage)));
    EXPECT_FALSE(LoadSymbolTable(reinterpret_cast<HINSTANCE>(notAnImage + 4)));
    EXPECT_FALSE(LoadSymbolTable(reinterpret_cast<HINSTANCE>(0x10000)));
    EXPECT_FALSE(LoadSymbolTable(nullptr));
}

// A locator may claim more than the file holds; the table then has no record, and taking it costs no more memory
// than that of a module without one.
TEST(SymbolTables, OfLocatorsThatClaimTooMuchHaveNoRecord)
{
    const std::vector<std::uint8_t> whole = SampleRecord().Bytes();
    for (const std::uint32_t claimed :
         {static_cast<std::uint32_t>(whole.size() + 1), 0x04000000u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        const ModuleWithRecord loaded{whole, "overclaimed.dll", claimed};
        ASSERT_TRUE(loaded.table) << std::hex << claimed;
        EXPECT_FALSE(loaded.table->record) << std::hex << claimed;
        EXPECT_EQ(loaded.table->recordSize, 0u);
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, loaded.table), sizeof(SymbolTable)) << std::hex << claimed;
        EXPECT_EQ(LineAt(loaded.table, loaded.At(0x1000)), "none");
    }
    const ModuleWithRecord exact{whole, "exact.dll", static_cast<std::uint32_t>(whole.size())};
    ASSERT_TRUE(exact.table);
    EXPECT_EQ(LineAt(exact.table, exact.At(0x1000)), "main.mv:10");
}

// Whatever the damage, a lookup answers, and an answer points inside the record.
void LookEverywhere(const ModuleWithRecord& loaded)
{
    if (!loaded.table || !loaded.table->record)
        return;
    const auto* start = reinterpret_cast<const char*>(loaded.table->record);
    for (std::uint32_t offset = 0xFF0; offset < 0x1510; offset += 8) {
        const char* source = nullptr;
        int line = 0;
        if (FindSymbolByAddress(loaded.table, loaded.At(offset), &source, &line)) {
            ASSERT_GE(source, start);
            ASSERT_LT(source + std::strlen(source), start + loaded.table->recordSize);
        }
        NameAt(loaded.table, loaded.At(offset));
    }
}

TEST(SymbolTables, SurviveTruncatedAndMutatedRecords)
{
    const std::vector<std::uint8_t> whole = SampleRecord().Bytes();
    for (std::size_t size = 1; size < whole.size(); size += 7) {
        const ModuleWithRecord loaded{{whole.begin(), whole.begin() + size}, "truncated.dll"};
        LookEverywhere(loaded);
    }

    std::mt19937 random{17};
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> mutated = whole;
        for (int change = 0; change < 4; ++change)
            mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
        const ModuleWithRecord loaded{mutated, "mutated.dll"};
        LookEverywhere(loaded);
    }

    // Counts and offsets that point far outside, and strings without an end.
    const std::pair<std::size_t, std::uint32_t> damages[] = {
        {DebugRecordField::lineCount, 0xFFFFFFFF},
        {DebugRecordField::lineCount, 0x20000000},
        {DebugRecordField::lineTable, 0xFFFFFFF0},
        {DebugRecordField::procedureCount, 0x7FFFFFFF},
        {DebugRecordField::procedureIndex, 0xFFFFFFFC},
        {0x0C, 0xFFFFFF00},
        {0x20, static_cast<std::uint32_t>(whole.size() - 1)},
        {0x2C, 0xFFFFFFFF},
    };
    for (const auto& [field, value] : damages) {
        std::vector<std::uint8_t> damaged = whole;
        std::memcpy(damaged.data() + field, &value, 4);
        const ModuleWithRecord loaded{damaged, "damaged.dll"};
        LookEverywhere(loaded);
    }
    std::vector<std::uint8_t> unterminated = whole;
    unterminated.back() = 'x';
    const ModuleWithRecord loaded{unterminated, "unterminated.dll"};
    LookEverywhere(loaded);
}

} // namespace
