// Reduces a set of colours to a palette.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

// Greys are first set apart from the other colours. Then the box whose colours vary most is cut in two, at the mean of
// the channel that varies most, until there are enough boxes. Each box gives one colour.
class MedianCut {
public:
    // Colours beyond this number are not collected.
    static constexpr std::size_t mostColours = 16000;

    // The first cut is always made, so a limit below 2 may still give two colours.
    MedianCut(std::span<const COLORREF> collected, int limit);

    const std::vector<COLORREF>& Palette() const { return palette; }

    // The palette entry that stands for a colour. The palette must not be empty.
    int Lookup(COLORREF colour) const;

private:
    static constexpr int none = -1;

    struct Box {
        std::size_t start;
        std::size_t count;
        int channel = 0;
        BYTE mean = 0;
        std::uint64_t variance = 0;
        int lower = none; // The two halves, once it is cut.
        int upper = none;
        int paletteIndex = none;
    };

    std::span<COLORREF> ColoursOf(const Box& box) { return std::span{colours}.subspan(box.start, box.count); }
    int AddBox(std::size_t start, std::size_t count);
    void Measure(Box& box);
    void Cut(int index);
    COLORREF MeanColour(const Box& box);

    std::vector<COLORREF> colours;
    std::vector<Box> boxes;
    std::vector<int> leaves; // The next to be cut comes first.
    int greyRoot = none;
    int colourRoot = none;
    std::vector<COLORREF> palette;
    std::unordered_map<COLORREF, int> exactEntries;
};
