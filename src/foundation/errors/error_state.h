// What higher layers add to the error state, and keeping it across nested work.
#pragma once

#include "foundation/errors/unwinding.h"

#include <morvane/errors.h>

#include <string_view>

// Answers the program's own text for an error number, or null. The international settings install it.
extern const char* (*programErrorText)(int code);

// Called after each change of the error state. The window layer's event tracing installs it.
extern void (*DebugEventSnapshotHook)();

// Pushes the text of a fatal error for the program's hook. The language core installs it.
extern void (*pushFatalErrorText)(const char* text);

// Leaves the error state, at the end of a scope, as it was:  const auto kept = KeepingErrorState();
[[nodiscard]] inline auto KeepingErrorState()
{
    ErrorState state;
    ErrorBlock::save(&state);
    return Finally{[state] { ErrorBlock::restore(&state); }};
}

// One of the state's texts without its padding.
template <std::size_t size>
std::string_view Unpadded(const char (&field)[size])
{
    const std::string_view text{field, size};
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
