#include "support/debug_record.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &value, 4);
}

void Append(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size)
{
    const auto* start = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), start, start + size);
}

template <typename T>
void AppendValue(std::vector<std::uint8_t>& bytes, T value)
{
    Append(bytes, &value, sizeof value);
}

std::uint32_t AddText(std::vector<std::uint8_t>& strings, const std::string& text)
{
    const auto at = static_cast<std::uint32_t>(strings.size());
    Append(strings, text.c_str(), text.size() + 1);
    return at;
}

} // namespace

std::vector<std::uint8_t> DebugRecord::Bytes() const
{
    constexpr std::size_t headerSize = 0x40;
    std::vector<std::uint8_t> sourceStrings, symbolStrings, symbols, sourceTable, lineTable, index;
    for (const std::string& source : sources)
        AppendValue(sourceTable, AddText(sourceStrings, source));
    for (const Line& line : lines) {
        AppendValue(lineTable, line.codeOffset);
        AppendValue(lineTable, line.line);
        AppendValue(lineTable, line.source);
    }
    for (const Procedure& procedure : procedures) {
        std::vector<std::uint32_t> children;
        for (const std::string& local : procedure.locals) {
            children.push_back(static_cast<std::uint32_t>(symbols.size()));
            AppendValue<std::uint8_t>(symbols, 4);
            AppendValue<std::uint32_t>(symbols, 0);
            AppendValue(symbols, AddText(symbolStrings, local));
        }
        AppendValue(index, procedure.codeOffset);
        AppendValue(index, static_cast<std::uint32_t>(symbols.size()));
        AppendValue<std::uint8_t>(symbols, 5);
        AppendValue(symbols, procedure.codeLength);
        AppendValue(symbols, AddText(symbolStrings, procedure.name));
        AppendValue(symbols, procedure.codeOffset);
        AppendValue<std::uint32_t>(symbols, 0);
        AppendValue<std::uint8_t>(symbols, 0);
        AppendValue(symbols, procedure.nameKind);
        AppendValue<std::uint16_t>(symbols, 0);
        AppendValue(symbols, static_cast<std::uint32_t>(children.size()));
        for (const std::uint32_t child : children)
            AppendValue(symbols, child);
    }

    std::vector<std::uint8_t> bytes(headerSize);
    std::memcpy(bytes.data(), "QMDR", 4);
    Put32(bytes, 0x04, 2);
    const auto place = [&](std::size_t field, const std::vector<std::uint8_t>& part) {
        Put32(bytes, field, static_cast<std::uint32_t>(bytes.size()));
        Append(bytes, part.data(), part.size());
    };
    place(0x08, sourceTable);
    place(0x0C, sourceStrings);
    Put32(bytes, 0x18, static_cast<std::uint32_t>(lines.size()));
    place(0x1C, lineTable);
    place(0x20, symbolStrings);
    place(0x2C, symbols);
    Put32(bytes, 0x30, static_cast<std::uint32_t>(procedures.size()));
    place(0x34, index);
    return bytes;
}

bool WriteModuleWithRecord(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::uint8_t>& record, std::uint32_t claimedSize)
{
    std::ifstream in{source, std::ios::binary};
    std::vector<std::uint8_t> image{std::istreambuf_iterator<char>{in}, {}};
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return false;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
    std::size_t section =
        dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (unsigned count = 0; count < nt.FileHeader.NumberOfSections; ++count, section += sizeof(IMAGE_SECTION_HEADER)) {
        IMAGE_SECTION_HEADER header;
        std::memcpy(&header, image.data() + section, sizeof header);
        if (std::memcmp(header.Name, ".mvdebug", 8) != 0)
            continue;
        const std::size_t locator = header.PointerToRawData;
        const auto recordOffset = static_cast<std::uint32_t>(image.size());
        if (!record.empty()) {
            std::memcpy(image.data() + locator + 0x0C, "QMDR", 4);
            Put32(image, locator + 0x10, claimedSize ? claimedSize : static_cast<std::uint32_t>(record.size()));
            Put32(image, locator + 0x18, recordOffset);
        }
        image.insert(image.end(), record.begin(), record.end());
        std::ofstream out{target, std::ios::binary | std::ios::trunc};
        out.write(reinterpret_cast<const char*>(image.data()), image.size());
        return out.good();
    }
    return false;
}

std::filesystem::path SupportFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return std::filesystem::path{path}.parent_path();
}
