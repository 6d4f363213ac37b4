// A set of flags that grows on request and never shrinks.
#pragma once

#include <morvane/api.h>

#include <cstdint>

class MOR_CLASS BitSet {
public:
    BitSet() = default;
    BitSet(const BitSet&) = delete;
    BitSet& operator=(const BitSet&) = delete;
    ~BitSet();

    // Makes room for that many flags; new ones are clear. Without memory the set stays as it is.
    void Grow(unsigned count);

    // A flag beyond the room reads as clear and cannot be changed.
    int IsSet(unsigned index) const;
    void Set(unsigned index, int on);
    void Toggle(unsigned index);

    std::uint32_t bytes = 0;
    std::uint8_t* bits = nullptr;
};
