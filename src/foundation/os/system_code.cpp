#include "foundation/os/system_code.h"

#include "foundation/process/library_init.h"
#include "foundation/support/byte_reader.h"

#include <morvane/diagnostics.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// An exported routine of the base module, by where it begins, and whether it enters the system.
struct Entry {
    DWORD start;
    bool systemCall;
};

struct BaseModule {
    DWORD base = 0;
    DWORD size = 0;
    std::vector<Entry> entries; // by start
};

// Read once as the library starts, under the loader's lock, which a stop may not take (its holder may be allocating).
BaseModule baseModule;

// Where a module's image lies.
struct ImageSpan {
    DWORD base = 0;
    DWORD size = 0;

    bool Holds(DWORD address) const { return size != 0 && address - base < size; }
};

// The modules whose code starts a thread and calls its function: the base module and the one above it that holds the
// thread's start routine. Read as the library starts, for the same reason.
ImageSpan threadStartModules[2];

// The routines that enter the system are exported under names of "Nt" or "Zw" and a capital; the module's own helpers
// named so ("Ntdll...") are not entry routines. The few entry routines that answer without entering the system (the
// thread's block, the tick count) take no lock either.
bool IsSystemCallName(std::string_view name)
{
    return name.size() > 2 && (name.starts_with("Nt") || name.starts_with("Zw")) && name[2] >= 'A' && name[2] <= 'Z';
}

// The exported routines of the image, from its export table, read through the bounds of the image; none when a
// structure does not lie inside it.
std::vector<Entry> ExportedRoutines(Bytes image, const IMAGE_NT_HEADERS32& headers)
{
    const IMAGE_DATA_DIRECTORY& directory = headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto exports = ReadAt<IMAGE_EXPORT_DIRECTORY>(image, directory.VirtualAddress);
    if (!directory.VirtualAddress || !exports)
        return {};
    std::vector<Entry> entries;
    for (DWORD index = 0; index < exports->NumberOfFunctions; ++index) {
        const auto start = ReadAt<DWORD>(image, exports->AddressOfFunctions + std::size_t{index} * sizeof(DWORD));
        if (!start)
            return {};
        // A forwarded export names another module's routine, inside the export table rather than the code.
        const bool forwarded = *start >= directory.VirtualAddress && *start - directory.VirtualAddress < directory.Size;
        entries.push_back({forwarded ? 0 : *start, false});
    }
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        const auto name = ReadAt<DWORD>(image, exports->AddressOfNames + std::size_t{index} * sizeof(DWORD));
        const auto ordinal = ReadAt<WORD>(image, exports->AddressOfNameOrdinals + std::size_t{index} * sizeof(WORD));
        if (!name || !ordinal || *ordinal >= entries.size() || *name >= image.size())
            return {};
        ByteReader text{image.subspan(*name)};
        if (IsSystemCallName(text.Text()))
            entries[*ordinal].systemCall = true;
    }
    std::erase_if(entries, [](const Entry& entry) { return entry.start == 0; });
    // Two names may share a start (an entry routine is exported under both of its names); the routine enters the system
    // if either does.
    std::ranges::sort(entries, {}, &Entry::start);
    std::vector<Entry> merged;
    for (const Entry& entry : entries) {
        if (!merged.empty() && merged.back().start == entry.start)
            merged.back().systemCall = merged.back().systemCall || entry.systemCall;
        else
            merged.push_back(entry);
    }
    return merged;
}

// The image's headers, read through the first page, which the loader always maps, and then bounded by the size that
// the headers give themselves; none when they do not lie there.
const IMAGE_NT_HEADERS32* ImageHeaders(const std::uint8_t* base)
{
    constexpr std::size_t firstPage = 4096;
    const Bytes page = BytesAt(base, firstPage);
    const auto dos = ReadAt<IMAGE_DOS_HEADER>(page, 0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0)
        return nullptr;
    const auto headers = ReadAt<IMAGE_NT_HEADERS32>(page, static_cast<std::size_t>(dos->e_lfanew));
    if (!headers || headers->Signature != IMAGE_NT_SIGNATURE)
        return nullptr;
    const DWORD headerSize = headers->OptionalHeader.SizeOfHeaders;
    if (static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > headerSize ||
        headerSize > headers->OptionalHeader.SizeOfImage)
        return nullptr;
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

bool ReadBaseModule()
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleA("ntdll.dll"));
    const IMAGE_NT_HEADERS32* headers = base ? ImageHeaders(base) : nullptr;
    if (!headers)
        return false;
    const Bytes image = BytesAt(base, headers->OptionalHeader.SizeOfImage);
    std::vector<Entry> entries = ExportedRoutines(image, *headers);
    if (entries.empty())
        return false;
    baseModule = {reinterpret_cast<DWORD>(base), headers->OptionalHeader.SizeOfImage, std::move(entries)};
    return true;
}

ImageSpan SpanOf(const char* module)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleA(module));
    const IMAGE_NT_HEADERS32* headers = base ? ImageHeaders(base) : nullptr;
    return headers ? ImageSpan{reinterpret_cast<DWORD>(base), headers->OptionalHeader.SizeOfImage} : ImageSpan{};
}

// Without the module's routines no stop can tell where a thread stands in it, and each leaves its thread stopped
// wherever it is found; the log says so once, as the library starts, when nothing holds the heaps.
void Start()
{
    threadStartModules[0] = SpanOf("ntdll.dll");
    threadStartModules[1] = SpanOf("kernel32.dll");
    if (!ReadBaseModule())
        WslDebug$Diagnostic("Error: the system's base module could not be read; a thread is suspended wherever it "
                            "stands, even inside that module\r\n");
}

const LibraryInit readBaseModule{{.priority = InitPriority::System, .processInit = Start}};

} // namespace

bool IsSafeToLeaveStoppedAt(DWORD address)
{
    const DWORD offset = address - baseModule.base;
    if (baseModule.entries.empty() || address < baseModule.base || offset >= baseModule.size)
        return true;
    // The routine that the address lies in is taken to be the nearest exported one that begins below it, so a helper
    // that no name leads to counts as the routine before it; code before the first export counts as no entry routine.
    const auto after = std::ranges::upper_bound(baseModule.entries, offset, {}, &Entry::start);
    return after != baseModule.entries.begin() && std::prev(after)->systemCall;
}

namespace {

// The code of a module image that the address points into and that may be read, from the page that holds it to the end
// of the pages alike.
struct CodeRegion {
    DWORD base = 0;
    DWORD end = 0;

    bool Holds(DWORD address) const { return address >= base && address < end; }
};

CodeRegion CodeRegionOf(DWORD address)
{
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) || region.State != MEM_COMMIT ||
        region.Type != MEM_IMAGE)
        return {};
    // Code that may only be run faults on a read.
    constexpr DWORD readableCode = PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(region.Protect & readableCode) || (region.Protect & PAGE_GUARD))
        return {};
    const auto base = reinterpret_cast<DWORD>(region.BaseAddress);
    return {base, base + static_cast<DWORD>(region.RegionSize)};
}

// Whether the bytes before `address` end with one of the encodings of a call: direct, or through a register or memory.
bool FollowsACall(const std::uint8_t* after)
{
    const auto at = [after](int back) { return after[-back]; };
    const auto indirect = [&](int back, std::uint8_t modrm) { return at(back) == 0xFF && at(back - 1) == modrm; };
    const auto indirectThrough = [&](int back, std::uint8_t first) {
        return at(back) == 0xFF && (at(back - 1) & 0xF8) == first;
    };
    return at(5) == 0xE8 || indirectThrough(2, 0xD0) || (indirectThrough(2, 0x10) && at(1) != 0x14 && at(1) != 0x15) ||
           (indirectThrough(3, 0x50) && at(2) != 0x54) || indirect(3, 0x14) || indirect(4, 0x54) || indirect(6, 0x15) ||
           (indirectThrough(6, 0x90) && at(5) != 0x94) || indirect(7, 0x94);
}

// The longest encoding that FollowsACall reads.
constexpr DWORD longestCall = 7;

} // namespace

bool HoldsACallFromOtherCode(const void* inner, const void* outer)
{
    CodeRegion known;
    const auto isCode = [&known](DWORD address) {
        if (!known.Holds(address))
            known = CodeRegionOf(address);
        return known.Holds(address);
    };
    for (auto word = static_cast<const DWORD*>(inner); word < static_cast<const DWORD*>(outer); ++word) {
        const DWORD address = *word;
        if (address < longestCall || IsInThreadStartCode(reinterpret_cast<const void*>(address)))
            continue;
        // The bytes read lie on one page or two: the call may begin on the page before the one it returns to.
        if (isCode(address - longestCall) && isCode(address - 1) &&
            FollowsACall(reinterpret_cast<const std::uint8_t*>(address)))
            return true;
    }
    return false;
}

bool IsInThreadStartCode(const void* address)
{
    return std::ranges::any_of(
        threadStartModules, [address](const ImageSpan& span) { return span.Holds(reinterpret_cast<DWORD>(address)); });
}
