// A page of a report as the composer plans it, in plain numbers: which bands go on it, in what order, and where.
#pragma once

#include <cstdint>
#include <vector>

using BandId = std::uint32_t;

// What the composer knows of a band: its size in device pixels, and how it keeps with others and breaks pages.
struct BandShape {
    static constexpr std::uint32_t BreakHeader = 0x1;
    static constexpr std::uint32_t BreakFooter = 0x2;
    static constexpr std::uint32_t Alone = 0x4;
    static constexpr std::uint32_t SharesLine = 0x20;
    static constexpr std::uint32_t Absolute = 0x40;
    static constexpr std::uint32_t Together = 0x80;
    static constexpr std::uint32_t OfBreak = 0x100;

    bool Is(std::uint32_t bit) const { return (flags & bit) != 0; }
    bool IsHeaderOrFooter() const { return Is(BreakHeader) || Is(BreakFooter); }
    bool IsEmpty() const { return width == 0 || height == 0; }

    BandId id = 0;
    // Bands of one section follow each other as one piece, under one LIST header.
    std::uintptr_t section = 0;
    int width = 0;
    int height = 0;
    // The height when the band's LIST header stands above it.
    int heightWithHeader = 0;
    int withPrior = 0;
    int withNext = 0;
    int pageBefore = 0;
    int pageAfter = 0;
    std::uint32_t flags = 0;
    // The band drew something, has a LIST header, and carries totals that wait for the page.
    bool drawn = false;
    bool listHeader = false;
    bool tallies = false;
};

// The page area in device pixels.
struct PageFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The height that the bands may fill.
    int height = 0;
};

// One band as the page takes it, in the order of the page.
struct PageStep {
    enum class Kind {
        // An empty band: only its totals count, and it starts no page.
        TalliesOnly,
        Draw,
    };

    Kind kind = Kind::Draw;
    BandShape band;
    // The page begins with this band: the form and the band's page header come first.
    bool startsPage = false;
    // The piece before it ends here: its LIST trailer closes it.
    bool endsPiece = false;
    // A new piece begins with this band; with listHeader its LIST header is drawn above it.
    bool startsPiece = false;
    bool listHeader = false;
    // The band is drawn below its LIST header's room.
    bool listShift = false;
    // Where the flow of the page stands when the band is drawn.
    int x = 0;
    int y = 0;
};

struct PagePlan {
    int number = 0;
    // Whether a page is made at all; a plan of empty bands only counts their totals.
    bool made = false;
    std::vector<PageStep> steps{};
};
