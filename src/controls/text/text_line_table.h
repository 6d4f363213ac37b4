// The lines of a TEXT as a text printer would break them: words measured in the control's font, since the edit
// window's own breaking does not match such a device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Steps through a text a character at a time, and from word to word.
class WordScanner {
public:
    void Init(const char* text);
    // Null at the end; else moves on one character and answers the new position.
    const char* Advance();
    // The offset of the character before the one at `offset`; 0 for 0.
    std::size_t StepBack(std::size_t offset) const;
    // Reads a word and the blanks after it; answers whether the text or a CR LF ended the scan.
    bool NextWord(std::size_t& length);

    std::size_t Offset() const { return static_cast<std::size_t>(position - base); }
    void Seek(std::size_t offset) { position = base + offset; }

private:
    bool dbcs = false;
    const char* base = nullptr;
    const char* position = nullptr;
};

class TextLineTable {
public:
    struct Line {
        std::uint32_t offset;
        std::uint32_t length;
    };
    // Pixels of a piece of text.
    using Measure = std::function<int(std::string_view)>;

    // Breaks the text into lines no wider than the width.
    void Build(std::string text, int width, const Measure& measure);
    void Reset();
    bool IsBuilt() const { return built; }

    std::uint32_t Count() const { return static_cast<std::uint32_t>(lines.size() - 1); }
    // Copies at most `size` bytes of the line, with no terminator.
    std::uint32_t GetLine(std::uint32_t line, char* buffer, std::uint32_t size) const;
    // -1 beyond the last line; -1 stands for line 0.
    std::int32_t LineIndex(std::uint32_t line) const;
    // The length of the line that holds the offset; 0 at or beyond the end.
    std::uint32_t LineLength(std::uint32_t index) const;

private:
    std::string text;
    // One for each line, and one more that holds the end of the text.
    std::vector<Line> lines{{0, 0}};
    bool built = false;
};
