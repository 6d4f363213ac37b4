// Reduces a set of colours to a palette by median cut.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

// The colours collected for a palette. A batch that would take it past its capacity is refused whole.
class ColourList {
public:
    static constexpr std::size_t mostColours = 16000;

    bool Append(std::span<const COLORREF> colours);
    bool Append(COLORREF colour) { return Append({&colour, 1}); }
    std::span<const COLORREF> Colours() const { return items; }
    bool IsEmpty() const { return items.empty(); }

private:
    std::vector<COLORREF> items;
};

// A run of the colours being cut: a leaf until it is divided at the mean of the channel that varies most.
struct ColourBox {
    static constexpr int notIndexed = -1;

    // Leaves of several colours come before single colours, and among them the one that varies more.
    bool RanksAbove(const ColourBox& other) const
    {
        return count > 1 && (other.count == 1 || variance > other.variance);
    }

    std::size_t start;
    std::size_t count;
    int splitChannel = 0;
    BYTE splitValue = 0;
    std::uint64_t variance = 0;
    bool split = false;
    // The colours whose split channel is at most the split value, and the others.
    ColourBox* firstChild = nullptr;
    ColourBox* secondChild = nullptr;
    int paletteIndex = notIndexed;
};

// Greys are first set apart from the other colours. Then the leaf that varies most is divided until there are enough
// leaves. The boxes before the cursor have been divided; those from it on are the leaves, in rank order.
class BoxQueue {
public:
    // Duplicates count once. The first division is always made, so a limit below 2 may still give two leaves.
    void PaletteSplit(std::span<const COLORREF> collected, int limit);
    // The colour of each leaf, in queue order; the leaves take their places in that palette.
    std::vector<COLORREF> PaletteBuild();
    // The palette entry that stands for a colour, after PaletteBuild has given a palette that is not empty.
    int PaletteLookup(COLORREF colour) const;

private:
    std::span<COLORREF> ColoursOf(const ColourBox& box) { return std::span{colours}.subspan(box.start, box.count); }
    ColourBox* AddBox(std::size_t start, std::size_t count);
    void Measure(ColourBox& box);
    void Divide(ColourBox& box);
    COLORREF LeafColour(const ColourBox& box);

    std::vector<COLORREF> colours;
    std::vector<std::unique_ptr<ColourBox>> queue;
    std::size_t cursor = 0;
    ColourBox* greyRoot = nullptr;
    ColourBox* colourRoot = nullptr;
    std::unordered_map<COLORREF, int> exactEntries;
};
