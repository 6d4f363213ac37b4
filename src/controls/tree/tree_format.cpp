// A column of a FORMAT begins with its width and brings its attribute letters to the next column's start, so each
// start lists the texts and attributes of the column before it.
#include "controls/tree/tree_format.h"

#include <cctype>

namespace {

struct Attributes {
    bool colours = false;
    bool icon = false;
    bool tree = false;
    bool style = false;
    bool tip = false;
};

void Emit(std::string& letters, Attributes& found)
{
    letters += 'S';
    if (found.colours)
        letters += "FBfb";
    if (found.icon)
        letters += 'I';
    if (found.tree)
        letters += 'T';
    if (found.style)
        letters += 'Y';
    if (found.tip)
        letters += 'P';
    found = {};
}

// Only the first tree attribute of the whole FORMAT counts.
void NoteAttribute(char c, Attributes& found, bool& treeSeen)
{
    switch (c) {
    case 'T':
    case 't':
        found.tree = found.tree || !treeSeen;
        treeSeen = true;
        break;
    case 'I':
    case 'i':
    case 'J':
    case 'j': found.icon = true; break;
    case '*': found.colours = true; break;
    case 'Y':
    case 'y': found.style = true; break;
    case 'P':
    case 'p': found.tip = true; break;
    default: break;
    }
}

std::string Letters(const char* format)
{
    std::string letters;
    Attributes found;
    char partEnd = 0;
    bool inDigits = false;
    bool groupEnded = false;
    bool treeSeen = false;
    int depth = 0;
    const std::string text = format ? format : "";
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '\0') {
            if (!groupEnded)
                Emit(letters, found);
            break;
        }
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (partEnd) {
            inDigits = false;
            if (c != partEnd)
                continue;
            // A doubled quote belongs to the quoted text.
            if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
                continue;
            }
            partEnd = 0;
            continue;
        }
        if (digit) {
            if (!inDigits) {
                Emit(letters, found);
                groupEnded = false;
            }
            inDigits = true;
            continue;
        }
        inDigits = false;
        switch (c) {
        case '(': partEnd = ')'; break;
        case '@':
        case '~':
        case '#':
        case '\'': partEnd = c; break;
        case '[': ++depth; break;
        case ']':
            if (depth > 0) {
                --depth;
                groupEnded = true;
                Emit(letters, found);
            }
            break;
        default: NoteAttribute(c, found, treeSeen); break;
        }
    }
    return letters;
}

} // namespace

TreeColumns ReadTreeColumns(const char* format)
{
    TreeColumns columns;
    columns.letters = Letters(format);
    int texts = 0;
    for (const char letter : columns.letters) {
        if (letter == 'S')
            ++texts;
        if (letter == 'T' && columns.TreeColumn == 0)
            columns.TreeColumn = texts;
        columns.ColumnMap.push_back(texts - 1);
    }
    columns.columnCount = texts - 1;
    return columns;
}
