// Debug records made by hand, as the toolchain would write them, and modules that carry them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class DebugRecord {
public:
    struct Line {
        std::uint32_t codeOffset;
        std::uint16_t line;
        std::uint16_t source;
    };
    struct Procedure {
        std::uint32_t codeOffset;
        std::uint32_t codeLength;
        std::string name;
        std::uint8_t nameKind; // 1 plain, 6 the language's scheme, else the class scheme
        std::vector<std::string> locals;
    };

    std::vector<std::string> sources;
    std::vector<Line> lines; // in ascending code order
    std::vector<Procedure> procedures;

    std::vector<std::uint8_t> Bytes() const;
};

// The places of the record's tables, for tests that damage them.
namespace DebugRecordField {
constexpr std::size_t lineCount = 0x18, lineTable = 0x1C, procedureCount = 0x30, procedureIndex = 0x34;
}

// Copies a module that has a locator section to `target`, with the locator pointing at the record appended to it.
// An empty record leaves the locator without its mark. A claimed size other than 0 is written in place of the
// record's own, as a damaged locator would hold it.
bool WriteModuleWithRecord(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::uint8_t>& record, std::uint32_t claimedSize = 0);

// The folder of the running program, where the support programs and modules are built.
std::filesystem::path SupportFolder();
