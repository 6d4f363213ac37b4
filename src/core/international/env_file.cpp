#include "core/international/env_file.h"

#include "core/international/setting_value.h"
#include "core/numbers/number_text.h"

#include <morvane/os_files.h>

#include <windows.h>

#include <algorithm>

namespace {

constexpr size_t BlockSize = 2048;
constexpr char EndOfFileMark = 26;
constexpr size_t MaxKeyLength = 31;
constexpr size_t MaxValueLength = 1024;

std::optional<std::string> ReadContents(const char* path)
{
    OsHandle file;
    if (__OsOpenFile(path, &file, OpenMode::Read | OpenMode::DenyNone) != ERROR_SUCCESS)
        return {};

    std::string contents;
    char buffer[BlockSize];
    for (unsigned long count; __OsReadFile(file, sizeof buffer, buffer, &count) == ERROR_SUCCESS && count;) {
        const std::string_view block{buffer, count};
        const size_t mark = block.find(EndOfFileMark);
        contents += block.substr(0, mark);
        if (mark != block.npos)
            break;
    }
    __OsCloseFile(file);
    return contents;
}

std::string DecodeValue(std::string_view text)
{
    std::string value;
    for (auto next = text.begin(); next != text.end() && value.size() < MaxValueLength;) {
        std::uint8_t character = *next++;
        if (character == '<' && next != text.end() && (*next == '<' || IsDecimalDigit(*next))) {
            if (*next != '<') {
                for (character = 0; next != text.end() && IsDecimalDigit(*next); ++next)
                    character = character * 10 + (*next - '0');
            }
            // The second '<', or whatever closes the number.
            next += next != text.end();
        }
        value += character;
    }
    return std::string{WithoutTrailingSpace(value)};
}

std::optional<EnvLine> ParseLine(std::string_view line)
{
    const size_t equals = line.find('=');
    std::string key{line.substr(0, equals)};
    std::erase(key, ' ');
    const auto isControl = [](std::uint8_t character) { return character < ' '; };
    if (equals == line.npos || key.size() > MaxKeyLength || std::ranges::any_of(key, isControl))
        return {};
    return EnvLine{key, DecodeValue(line.substr(equals + 1))};
}

} // namespace

std::optional<std::vector<EnvLine>> ReadEnvLines(const char* path)
{
    const std::optional<std::string> contents = ReadContents(path);
    if (!contents)
        return {};

    std::vector<EnvLine> lines;
    for (size_t start = 0, end; start < contents->size(); start = end + 1) {
        end = std::min(contents->find_first_of("\r\n", start), contents->size());
        if (auto line = ParseLine(std::string_view{*contents}.substr(start, end - start)))
            lines.push_back(std::move(*line));
    }
    return lines;
}

std::string ProgramEnvFileName()
{
    std::string name(MAX_PATH, '\0');
    name.resize(GetModuleFileNameA(nullptr, name.data(), name.size()));
    if (const size_t last = name.find_last_of(".\\:"); last != name.npos && name[last] == '.')
        name.resize(last);
    return name + ".ENV";
}
