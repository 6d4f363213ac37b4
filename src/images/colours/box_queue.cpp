#include "images/colours/box_queue.h"

#include "images/colours/channels.h"

#include <unordered_set>

namespace {

// Moves the colours that pass the test to the front and answers where the others start. The colour at which the two
// scans meet is not tested and counts among the others; the order of a palette depends on that.
template <typename Test>
std::size_t Partition(std::span<COLORREF> colours, Test isLower)
{
    std::size_t low = 0;
    std::size_t high = colours.size() - 1;
    while (low < high) {
        if (isLower(colours[low]))
            ++low;
        else if (!isLower(colours[high]))
            --high;
        else
            std::swap(colours[low++], colours[high--]);
    }
    return low;
}

} // namespace

bool ColourList::Append(std::span<const COLORREF> colours)
{
    if (items.size() + colours.size() > mostColours)
        return false;
    items.insert(items.end(), colours.begin(), colours.end());
    return true;
}

void BoxQueue::PaletteSplit(std::span<const COLORREF> collected, int limit)
{
    std::unordered_set<COLORREF> seen;
    for (const COLORREF colour : collected) {
        if (seen.insert(colour).second)
            colours.push_back(colour);
    }
    if (colours.empty())
        return;

    // The colour part is never empty: the colour where the scans meet belongs to it.
    const std::size_t greyCount = Partition(colours, IsGrey);
    greyRoot = greyCount ? AddBox(0, greyCount) : nullptr;
    colourRoot = AddBox(greyCount, colours.size() - greyCount);
    while (std::ssize(queue) - static_cast<std::ptrdiff_t>(cursor) < limit && queue[cursor]->count > 1)
        Divide(*queue[cursor++]);
}

std::vector<COLORREF> BoxQueue::PaletteBuild()
{
    std::vector<COLORREF> palette;
    for (std::size_t leaf = cursor; leaf < queue.size(); ++leaf) {
        ColourBox& box = *queue[leaf];
        box.paletteIndex = palette.size();
        palette.push_back(LeafColour(box));
        exactEntries.emplace(palette.back(), box.paletteIndex);
    }
    return palette;
}

int BoxQueue::PaletteLookup(COLORREF colour) const
{
    // A colour that Partition left untested may have its own entry on the other side of a division.
    if (const auto exact = exactEntries.find(colour); exact != exactEntries.end())
        return exact->second;

    const ColourBox* box = IsGrey(colour) && greyRoot ? greyRoot : colourRoot;
    while (box->split)
        box = ChannelOf(colour, box->splitChannel) > box->splitValue ? box->secondChild : box->firstChild;
    return box->paletteIndex;
}

ColourBox* BoxQueue::AddBox(std::size_t start, std::size_t count)
{
    auto box = std::make_unique<ColourBox>(ColourBox{start, count});
    Measure(*box);

    auto place = queue.end();
    const auto leaves = queue.begin() + cursor;
    while (place != leaves && box->RanksAbove(*place[-1]))
        --place;
    return queue.insert(place, std::move(box))->get();
}

void BoxQueue::Measure(ColourBox& box)
{
    // The smallest boxes count double, so that isolated colours get entries of their own.
    constexpr std::size_t smallBox = 3;
    for (int channel = 0; channel < channelCount; ++channel) {
        std::uint64_t sum = 0;
        std::uint64_t squares = 0;
        for (const COLORREF colour : ColoursOf(box)) {
            const unsigned value = ChannelOf(colour, channel);
            sum += value;
            squares += value * value;
        }
        const std::uint64_t variance = (squares - sum * sum / box.count) * (box.count <= smallBox ? 2 : 1);
        if (channel == 0 || variance > box.variance) {
            box.splitChannel = channel;
            box.splitValue = sum / box.count;
            box.variance = variance;
        }
    }
}

void BoxQueue::Divide(ColourBox& box)
{
    std::size_t firstCount = Partition(
        ColoursOf(box), [&](COLORREF colour) { return ChannelOf(colour, box.splitChannel) <= box.splitValue; });
    if (firstCount == 0)
        firstCount = box.count / 2;
    // Adding boxes moves the queue's entries but not the boxes themselves.
    box.firstChild = AddBox(box.start, firstCount);
    box.secondChild = AddBox(box.start + firstCount, box.count - firstCount);
    box.split = true;
}

// The mean of the leaf's colours, which on its split channel is the split value.
COLORREF BoxQueue::LeafColour(const ColourBox& box)
{
    std::size_t sums[channelCount] = {};
    for (const COLORREF colour : ColoursOf(box)) {
        for (int channel = 0; channel < channelCount; ++channel)
            sums[channel] += ChannelOf(colour, channel);
    }
    return RGB(sums[0] / box.count, sums[1] / box.count, sums[2] / box.count);
}
