#pragma once

#include <cstdint>

// The fixed version information of a file. Outputs may be null; they receive 0 when the answer is false.
bool GetFileVersion(const char* file, std::uint32_t* fileVersionHigh, std::uint32_t* fileVersionLow,
                    std::uint32_t* productVersionHigh, std::uint32_t* productVersionLow);
