// The numbers, colours and quoted texts within a FORMAT string.
#pragma once

#include <morvane/colours.h>

#include <optional>
#include <string>
#include <string_view>

// A position in a FORMAT string. At the end it reads NUL and stays there.
class FormatReader {
public:
    explicit FormatReader(std::string_view text) : text_{text} {}

    std::size_t position() const { return position_; }
    bool AtEnd() const { return position_ == text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
    // For the option letters, which may be in either case.
    char PeekOption() const;
    char Next() { return AtEnd() ? '\0' : text_[position_++]; }
    // Step over the next character only if it is the one.
    bool Take(char wanted);
    bool TakeOption(char wanted);
    // Steps over L, R, C or D, and answers its place in that row.
    std::optional<int> TakeJustificationLetter();

    // These two consume nothing when they fail.
    std::optional<int> ReadInteger();
    std::optional<ColourValue> ReadColour();
    // In single or double quotes, where a doubled quote stands for one.
    std::optional<std::string> ReadQuoted();
    // The text up to the end or a delimiter, which is left unread.
    std::string_view ReadUpTo(char delimiter);

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

inline constexpr std::string_view JustificationLetters = "LRCD";

// Appends nothing for NoColour.
void FormatColour(std::string& out, ColourValue colour);
void AppendQuoted(std::string& out, std::string_view text);
