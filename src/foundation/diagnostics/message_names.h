#pragma once

#include <morvane/diagnostics.h>

#include <cstddef>

// What WslDebug$NameMessage writes at most, with its terminator.
constexpr std::size_t messageNameRoom = 100;

// Null for a number without a name.
const char* MessageNameOf(unsigned number);
