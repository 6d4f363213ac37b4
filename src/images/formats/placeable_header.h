#pragma once

#include <cstdint>

// What precedes a Windows metafile in a .WMF file and in a page of a report's preview.
struct [[gnu::packed]] PlaceableHeader {
    static constexpr std::uint32_t expectedKey = 0x9AC6CDD7;

    std::uint32_t key;
    std::uint16_t handle;
    std::int16_t left, top, right, bottom;
    std::uint16_t unitsPerInch;
    std::uint32_t reserved;
    std::uint16_t checksum;
};
static_assert(sizeof(PlaceableHeader) == 22);
