// Checking a FORMAT text without building anything.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

struct FormatCheck {
    // From 1: the character after the last one read when the check failed; 0 for a valid text.
    std::size_t errorPosition = 0;
    // Each column's text, from its first width character to the one after its last; empty after an error.
    std::vector<std::pair<std::size_t, std::size_t>> columns;
};

FormatCheck CheckListFormat(std::string_view text);
