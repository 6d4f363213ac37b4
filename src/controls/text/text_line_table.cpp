#include "controls/text/text_line_table.h"

#include <windows.h>

#include <cctype>

namespace {

bool IsBlank(char character)
{
    return std::isspace(static_cast<unsigned char>(character)) != 0;
}

} // namespace

void WordScanner::Init(const char* text)
{
    base = position = text;
    dbcs = GetSystemMetrics(SM_DBCSENABLED) != 0;
}

const char* WordScanner::Advance()
{
    if (*position == '\0')
        return nullptr;
    position = dbcs ? CharNextA(position) : position + 1;
    return position;
}

std::size_t WordScanner::StepBack(std::size_t offset) const
{
    if (offset == 0)
        return 0;
    return dbcs ? static_cast<std::size_t>(CharPrevA(base, base + offset) - base) : offset - 1;
}

bool WordScanner::NextWord(std::size_t& length)
{
    const char* start = position;
    while (*position != '\0' && !IsBlank(*position))
        Advance();
    length = static_cast<std::size_t>(position - start);
    while (*position != '\0' && IsBlank(*position)) {
        if (position[0] == '\r' && position[1] == '\n') {
            position += 2;
            return true;
        }
        Advance();
    }
    return *position == '\0';
}

void TextLineTable::Reset()
{
    text.clear();
    lines.assign(1, {0, 0});
    built = false;
}

void TextLineTable::Build(std::string newText, int width, const Measure& measure)
{
    text = std::move(newText);
    lines.clear();
    built = true;
    WordScanner scanner;
    scanner.Init(text.c_str());
    const auto fits = [&](std::size_t start, std::size_t length) {
        return length == 0 || measure(std::string_view{text}.substr(start, length)) <= width;
    };

    std::size_t start = 0;
    for (;;) {
        std::size_t accepted = 0;
        bool holdsWords = false;
        for (;;) {
            const std::size_t token = scanner.Offset();
            std::size_t wordLength = 0;
            const bool hardEnd = scanner.NextWord(wordLength);
            const std::size_t candidate = token - start + wordLength;
            if (fits(start, candidate)) {
                accepted = candidate;
                holdsWords = candidate > 0;
                if (hardEnd)
                    break;
                continue;
            }
            if (holdsWords) {
                // The word starts the next line, and is measured again there.
                scanner.Seek(token);
                break;
            }
            // A word wider than the line is broken, and each piece keeps at least one character.
            std::size_t end = candidate;
            const std::size_t least = token - start + 1;
            while (end > least && !fits(start, end))
                end = scanner.StepBack(start + end) - start;
            accepted = end;
            scanner.Seek(start + end);
            break;
        }
        const std::size_t next = scanner.Offset();
        if (accepted == 0 && start >= text.size()) {
            lines.push_back({static_cast<std::uint32_t>(text.size()), 0});
            return;
        }
        lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(accepted)});
        start = next;
    }
}

std::uint32_t TextLineTable::GetLine(std::uint32_t line, char* buffer, std::uint32_t size) const
{
    if (!buffer || size == 0 || line >= Count())
        return 0;
    const std::uint32_t copied = std::min(lines[line].length, size);
    text.copy(buffer, copied, lines[line].offset);
    return copied;
}

std::int32_t TextLineTable::LineIndex(std::uint32_t line) const
{
    if (line == UINT32_MAX)
        line = 0;
    return line >= Count() ? -1 : static_cast<std::int32_t>(lines[line].offset);
}

std::uint32_t TextLineTable::LineLength(std::uint32_t index) const
{
    if (index == UINT32_MAX)
        index = 0;
    for (std::uint32_t line = 0; line < Count(); ++line) {
        if (lines[line + 1].offset > index)
            return lines[line].length;
    }
    return 0;
}
