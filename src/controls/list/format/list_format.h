// The columns of a FORMAT as plain values in window units, for controls that need no more than a column's width,
// justification, caption, picture and field. The LIST itself keeps the full records (format_records.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class Justification { Left, Right, Centre, Decimal };

struct ListColumn {
    int width = 0;
    Justification justification = Justification::Left;
    int indent = 0;
    bool hasCaption = false;
    std::string caption;
    Justification captionJustification = Justification::Left;
    int captionIndent = 0;
    std::string picture; // without its "@"s
    int fieldNumber = 0; // from 1
    bool explicitField = false;
    bool rightLine = false;
    bool resizable = false;
    bool underline = false;
    bool locator = false;
    bool tree = false;
    unsigned treeOptions = 0; // TreeOption bits
    int treeOffset = 0;       // 1 with T(1)
};

struct ParsedFormat {
    std::vector<ListColumn> columns;
    // Where each column's text lies: its first character and the one after its last.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // From 1: the character after the last one read when the text is malformed; 0 when it is sound.
    std::size_t errorPosition = 0;
};

// Every column, the ones inside brackets one by one.
ParsedFormat ParseListFormat(std::string_view text);
