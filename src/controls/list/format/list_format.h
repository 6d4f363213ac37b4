// The columns that a FORMAT string describes, one after another:
//   width, then L, R, C or D with an optional (indent), then options in any order:
//   ~caption~ with its own justification, @picture@, #field#, | (a line at the right), M (resizable),
//   _ (underlined), ? (the locator's column) and T (a tree, whose level is the next field), with options
//   T(L1RBI).
// Widths and indents are in the window's units.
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
    int fieldNumber = 0; // from 1; 0 takes the one after the previous column's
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

ParsedFormat ParseListFormat(std::string_view text);
// Reads back as the same columns.
std::string WriteListFormat(const std::vector<ListColumn>& columns);
