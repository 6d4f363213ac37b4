// Which LIST data columns a tree's FORMAT asks for, and what each carries.
#pragma once

#include <string>
#include <vector>

struct TreeColumns {
    // One letter per data column, the node's own first: S text, F B f b colours, I icon, T level, Y style, P tip.
    std::string letters;
    // For each letter, the FORMAT column from 1; 0 for the node's column.
    std::vector<int> ColumnMap;
    int columnCount = 0;
    // The number of texts up to the tree column, the node's included; 0 without a tree column.
    int TreeColumn = 0;
};

TreeColumns ReadTreeColumns(const char* format);
