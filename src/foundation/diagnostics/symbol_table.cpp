// Debug records come from files on disk, which may be damaged or not what they claim: every offset, count, index and
// string is checked against the record's size, and what lies outside it counts as not found.
#include "foundation/diagnostics/symbol_table.h"

#include "foundation/diagnostics/demangle.h"
#include "foundation/diagnostics/memory_read.h"
#include "foundation/support/byte_reader.h"

#include <morvane/os_files.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr char locatorSection[IMAGE_SIZEOF_SHORT_NAME] = {'.', 'm', 'v', 'd', 'e', 'b', 'u', 'g'};
constexpr char recordMagic[4] = {'Q', 'M', 'D', 'R'};
constexpr std::uintptr_t imageAlignment = 4096;
constexpr unsigned denyWriteMode = 0x20;
// Inclusive: an entry 256 bytes below the address still counts, one 257 bytes below does not.
constexpr std::uint32_t farthestLine = 256;

namespace RecordField {
// Byte positions of fields in the record's header. The table and name fields hold offsets that
// count from the start of the record.
constexpr std::size_t sourceNameTable = 0x08, sourceNames = 0x0C, lineCount = 0x18, lineTable = 0x1C,
                      symbolNames = 0x20, symbolRecords = 0x2C, procedureCount = 0x30, procedureIndex = 0x34;
}

namespace SymbolKind {
constexpr std::uint8_t Local = 4, Procedure = 5;
}

namespace NameKind {
constexpr std::uint8_t Plain = 1, Language = 6;
}

// Copied raw from the mapped section, so the layout must stay exactly 28 bytes with the magic at
// byte 12.
struct Locator {
    char ignored[12];
    char magic[4];
    std::uint32_t size;
    std::uint32_t reserved;
    std::uint32_t fileOffset;
};
static_assert(sizeof(Locator) == 0x1C);

// FindSymbolByAddress searches these by halving, which needs them in ascending order of
// codeOffset.
struct LineEntry {
    std::uint32_t codeOffset;
    std::uint16_t line;
    std::uint16_t sourceIndex;
};
static_assert(sizeof(LineEntry) == 8);

// The recordOffset counts from the symbolRecords position, not from the start of the record.
struct ProcedureEntry {
    std::uint32_t codeOffset;
    std::uint32_t recordOffset;
};

#pragma pack(push, 1)
// Packed because the kind byte is followed directly by a 32-bit field. With normal alignment
// codeLength would move from byte 1 to byte 4 and every later field would be misread.
struct ProcedureRecord {
    std::uint8_t kind;
    std::uint32_t codeLength;
    std::uint32_t nameOffset;
    std::uint32_t codeOffset;
    std::uint32_t reserved;
    std::uint8_t flags;
    std::uint8_t nameKind;
    std::uint16_t reserved2;
    std::uint32_t childCount;
};
struct LocalRecord {
    std::uint8_t kind;
    std::uint32_t reserved;
    std::uint32_t nameOffset;
};
#pragma pack(pop)
static_assert(sizeof(ProcedureRecord) == 25 && sizeof(LocalRecord) == 9);

// The image's locator, read without trusting the handle: it may be no image at all.
struct ImageFacts {
    DWORD imageSize = 0;
    DWORD recordSize = 0;
    DWORD fileOffset = 0;
};

// Walks from the DOS header to the NT headers to the section table. Broken headers give nullopt.
// An image without a usable locator still gives its size, with recordSize left at 0.
std::optional<ImageFacts> ReadImage(HINSTANCE module)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (!ProtectedReadValue(base, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        !ProtectedReadValue(base + dos.e_lfanew, nt) || nt.Signature != IMAGE_NT_SIGNATURE)
        return std::nullopt;

    ImageFacts facts{.imageSize = nt.OptionalHeader.SizeOfImage};
    // The section table follows the optional header, whose size the file header gives. With
    // e_lfanew 0x80 and an optional header of 0xE0 bytes, it starts at 0x80 + 0x18 + 0xE0 = 0x178.
    const std::uint8_t* section =
        base + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (unsigned index = 0; index < nt.FileHeader.NumberOfSections; ++index, section += sizeof(IMAGE_SECTION_HEADER)) {
        IMAGE_SECTION_HEADER header;
        if (!ProtectedReadValue(section, header))
            break;
        // The name fills all eight bytes and has no terminating NUL, so the whole field is
        // compared as memory, not as a string.
        if (std::memcmp(header.Name, locatorSection, sizeof locatorSection) != 0)
            continue;
        Locator locator;
        if (header.VirtualAddress < facts.imageSize && ProtectedReadValue(base + header.VirtualAddress, locator) &&
            std::memcmp(locator.magic, recordMagic, sizeof recordMagic) == 0) {
            facts.recordSize = locator.size;
            facts.fileOffset = locator.fileOffset;
        }
        // The first section with this name decides, whether or not its locator was usable.
        break;
    }
    return facts;
}

// The module's file, open while its record is read.
class RecordFile {
public:
    // A null name opens nothing: a module without a locator needs no file.
    explicit RecordFile(const char* name) { opened = name && __OsOpenFile(name, &file, denyWriteMode) == 0; }
    ~RecordFile()
    {
        if (opened)
            __OsCloseFile(file);
    }
    RecordFile(const RecordFile&) = delete;

    // Whether the file holds the record's bytes: a damaged locator must not make the report take a block larger
    // than the file.
    bool Holds(DWORD offset, DWORD size) const
    {
        unsigned long length = 0;
        // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes,
        // offset 900 leaves room for a size of 100 but not 101.
        return opened && __OsGetFileLen(file, &length) == 0 && offset <= length && size <= length - offset;
    }

    bool Read(DWORD offset, DWORD size, std::uint8_t* into) const
    {
        unsigned long read = 0;
        // A short read counts as a failure, so a record is never accepted partly filled.
        return __OsSeekFile(file, offset, 0) == 0 && __OsReadFile(file, size, into, &read) == 0 && read == size;
    }

private:
    OsHandle file{};
    bool opened = false;
};

// A table without a record gives an empty range, on which the bounded lookups below find nothing.
// Callers therefore need no null test of their own.
Bytes RecordOf(const SymbolTable& table)
{
    return table.record ? BytesAt(table.record, table.recordSize) : Bytes{};
}

// A NUL-terminated text that lies wholly inside the record.
std::optional<std::string_view> TextAt(Bytes record, std::optional<std::uint32_t> start, std::uint32_t offset)
{
    // Comparing with what remains after the start, rather than adding first, keeps two large
    // 32-bit offsets from wrapping round to a small sum that would pass.
    if (!start || *start > record.size() || offset > record.size() - *start)
        return std::nullopt;
    const Bytes rest = record.subspan(*start + offset);
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
    if (!end)
        return std::nullopt;
    return std::string_view{reinterpret_cast<const char*>(rest.data()), static_cast<std::size_t>(end - rest.data())};
}

// The position of entry `index` of a table of `count` entries, when the whole table lies inside the record.
std::optional<std::size_t> EntryAt(Bytes record, std::size_t tableField, std::size_t countField, std::size_t entrySize,
                                   std::size_t index)
{
    // The whole table is checked, not just the wanted entry, so success for one index proves that
    // every index below the count is inside. For a table at 100 with 8-byte entries, index 3 gives
    // 124. The checked multiplication rejects a count whose byte size would overflow.
    const auto table = ReadAt<std::uint32_t>(record, tableField);
    const auto count = ReadAt<std::uint32_t>(record, countField);
    const auto bytes = count ? CheckedMultiply(*count, entrySize) : std::nullopt;
    if (!table || !bytes || index >= *count || *table > record.size() || *bytes > record.size() - *table)
        return std::nullopt;
    return *table + index * entrySize;
}

std::optional<std::uint32_t> CountAt(Bytes record, std::size_t countField)
{
    return ReadAt<std::uint32_t>(record, countField);
}

// With a base of 0x400000, address 0x401234 gives 0x1234. An address below the base wraps to a
// large offset, so call Contains first where that matters.
std::uint32_t OffsetInModule(const SymbolTable& table, const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(table.base);
}

// Looks through the procedure's children for a local named SELF in any case. The answer goes to
// DemangleLanguageName. The caller must already have checked that symbolRecords lies inside the
// record, because the subtraction below depends on it.
bool HasSelfParameter(Bytes record, std::size_t procedure, std::uint32_t childCount)
{
    const auto symbolRecords = ReadAt<std::uint32_t>(record, RecordField::symbolRecords);
    const auto symbolNames = ReadAt<std::uint32_t>(record, RecordField::symbolNames);
    for (std::uint32_t child = 0; child < childCount && symbolRecords; ++child) {
        // The children's offsets are 4-byte values straight after the 25-byte procedure record:
        // child 2 is found 33 bytes past its start.
        const auto childOffset = ReadAt<std::uint32_t>(record, procedure + sizeof(ProcedureRecord) + 4 * child);
        if (!childOffset || *childOffset > record.size() - *symbolRecords)
            return false;
        const auto local = ReadAt<LocalRecord>(record, std::size_t{*symbolRecords} + *childOffset);
        if (!local || local->kind != SymbolKind::Local)
            continue;
        const auto name = TextAt(record, symbolNames, local->nameOffset);
        // The length is compared as well, so a name that merely begins with "self" does not match.
        if (name && name->size() == 4 && _strnicmp(name->data(), "SELF", 4) == 0)
            return true;
    }
    return false;
}

} // namespace

// Gathers the image facts, then the file name, then the record. Trouble with the file or the
// record still yields a table, which can name the module and give offsets but finds no symbols.
// The caller releases it with FreeSymbolTable.
SymbolTable* LoadSymbolTable(HINSTANCE module)
{
    if (!module || reinterpret_cast<std::uintptr_t>(module) % imageAlignment != 0)
        return nullptr;
    const std::optional facts = ReadImage(module);
    if (!facts)
        return nullptr;
    char fileName[sizeof SymbolTable::fileName] = "";
    // One byte less than the buffer is offered, so the last byte keeps its initial zero and a
    // cut-off path is still terminated.
    GetModuleFileNameA(module, fileName, sizeof fileName - 1);
    const RecordFile file{facts->recordSize > 0 ? fileName : nullptr};
    // The size is settled against the real file before allocating. It becomes 0 when the file did
    // not open or is too short.
    const DWORD recordSize = file.Holds(facts->fileOffset, facts->recordSize) ? facts->recordSize : 0;
    // Zeroed memory matters: record and recordSize stay null and 0 unless the read below succeeds.
    auto* table =
        static_cast<SymbolTable*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SymbolTable) + recordSize));
    if (!table)
        return nullptr;
    table->base = module;
    table->imageSize = facts->imageSize;
    std::memcpy(table->fileName, fileName, sizeof fileName);
    table->namePart = table->fileName;
    // Each separator moves the start past itself, so the last one wins: "C:\app\main.exe" gives
    // "main.exe". The pointer refers to this block's own copy of the name.
    for (const char* at = table->fileName; *at; ++at) {
        if (*at == '\\' || *at == ':' || *at == '/')
            table->namePart = at + 1;
    }
    // The record's bytes begin right behind the fields, in the same allocation.
    auto* record = reinterpret_cast<std::uint8_t*>(table + 1);
    if (recordSize > 0 && file.Read(facts->fileOffset, recordSize, record)) {
        table->record = record;
        table->recordSize = recordSize;
    }
    return table;
}

// Also ends the life of the source names handed out by FindSymbolByAddress and of namePart, which
// point into the block. Null is accepted.
void FreeSymbolTable(SymbolTable* table)
{
    if (table)
        HeapFree(GetProcessHeap(), 0, table);
}

bool SymbolTable::Contains(const void* address) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    // The lower bound is tested first, so the unsigned difference cannot wrap. The address just
    // past the image is outside.
    return record && at >= start && at - start < imageSize;
}

// Needs no record and does not test whether the address is inside the module. Either output may be
// null when it is not wanted.
void SymbolTable::ModuleOffset(const void* address, const char** name, DWORD* offset) const
{
    if (name)
        *name = namePart;
    if (offset)
        *offset = OffsetInModule(*this, address);
}

bool FindSymbolByAddress(const SymbolTable* table, const void* address, const char** sourceName, int* line)
{
    *sourceName = nullptr;
    *line = 0;
    if (!table)
        return false;
    const Bytes record = RecordOf(*table);
    const std::uint32_t offset = OffsetInModule(*table, address);
    const std::uint32_t count = CountAt(record, RecordField::lineCount).value_or(0);
    // Checking entry 0 proves the whole line table is inside the record, which is what allows the
    // lambda below to dereference without tests. An empty table stops here too.
    if (!EntryAt(record, RecordField::lineTable, RecordField::lineCount, sizeof(LineEntry), 0))
        return false;

    const auto entry = [&](std::uint32_t index) {
        return *ReadAt<LineEntry>(
            record, *EntryAt(record, RecordField::lineTable, RecordField::lineCount, sizeof(LineEntry), index));
    };
    // Finds the first entry above the offset; the one before it is the answer. With entries at
    // 0x100, 0x110 and 0x130 and offset 0x118, low ends at 2 and entry 1, at 0x110, is taken.
    std::uint32_t low = 0, high = count; // the answer lies below high
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (entry(middle).codeOffset <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    // The address lies before the first entry.
    if (low == 0)
        return false;
    const LineEntry found = entry(low - 1);
    if (offset - found.codeOffset > farthestLine)
        return false;
    // The entry's sourceIndex selects a 4-byte slot, index 3 being 12 bytes into the table. The
    // slot holds the name's offset within the sourceNames area.
    const auto nameTable = ReadAt<std::uint32_t>(record, RecordField::sourceNameTable);
    const auto nameOffset =
        nameTable && *nameTable <= record.size() && 4u * found.sourceIndex <= record.size() - *nameTable
            ? ReadAt<std::uint32_t>(record, std::size_t{*nameTable} + 4u * found.sourceIndex)
            : std::nullopt;
    const auto name = nameOffset ? TextAt(record, ReadAt<std::uint32_t>(record, RecordField::sourceNames), *nameOffset)
                                 : std::nullopt;
    if (!name)
        return false;
    *sourceName = name->data();
    *line = found.line;
    return true;
}

// Scans the procedure index from the start, so the entries need no order. The first procedure
// whose code range holds the address decides, even if its name turns out to be unreadable and the
// text stays empty.
void SymbolTable::ProcedureName(const void* address, char* buffer, std::size_t size) const
{
    if (!buffer || size == 0)
        return;
    *buffer = '\0';
    const Bytes bytes = RecordOf(*this);
    const std::uint32_t offset = OffsetInModule(*this, address);
    const auto symbolRecords = ReadAt<std::uint32_t>(bytes, RecordField::symbolRecords);
    const std::uint32_t count = CountAt(bytes, RecordField::procedureCount).value_or(0);
    for (std::uint32_t index = 0; index < count && symbolRecords; ++index) {
        const auto at =
            EntryAt(bytes, RecordField::procedureIndex, RecordField::procedureCount, sizeof(ProcedureEntry), index);
        // The index is below the count, so a failure here concerns the table as a whole and the
        // later entries would fail as well.
        if (!at)
            return;
        const ProcedureEntry entry = *ReadAt<ProcedureEntry>(bytes, *at);
        if (*symbolRecords > bytes.size() || entry.recordOffset > bytes.size() - *symbolRecords)
            continue;
        const std::size_t position = std::size_t{*symbolRecords} + entry.recordOffset;
        const auto procedure = ReadAt<ProcedureRecord>(bytes, position);
        // The range excludes its end: code at 0x100 with length 0x20 covers 0x100 to 0x11F.
        // Testing the lower bound first keeps the subtraction from wrapping.
        if (!procedure || procedure->kind != SymbolKind::Procedure || offset < procedure->codeOffset ||
            offset - procedure->codeOffset >= procedure->codeLength)
            continue;
        const auto name = TextAt(bytes, ReadAt<std::uint32_t>(bytes, RecordField::symbolNames), procedure->nameOffset);
        if (!name)
            return;
        // The name's kind selects how it is made readable. Passing the bare pointer works because
        // TextAt accepts only text with a NUL inside the record.
        if (procedure->nameKind == NameKind::Plain)
            DemangleBuffer{buffer, size}.Append(*name);
        else if (procedure->nameKind == NameKind::Language)
            DemangleLanguageName(name->data(), buffer, size, HasSelfParameter(bytes, position, procedure->childCount));
        else
            DemangleName(name->data(), buffer, size);
        return;
    }
}
