#include "images/colours/median_cut.h"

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

MedianCut::MedianCut(std::span<const COLORREF> collected, int limit)
{
    std::unordered_set<COLORREF> seen;
    for (const COLORREF colour : collected) {
        if (seen.insert(colour).second)
            colours.push_back(colour);
    }
    if (colours.empty())
        return;

    const std::size_t greyCount = Partition(colours, IsGrey);
    greyRoot = greyCount ? AddBox(0, greyCount) : none;
    colourRoot = AddBox(greyCount, colours.size() - greyCount);
    while (std::ssize(leaves) < limit && boxes[leaves.front()].count > 1) {
        const int widest = leaves.front();
        leaves.erase(leaves.begin());
        Cut(widest);
    }

    for (const int leaf : leaves) {
        boxes[leaf].paletteIndex = palette.size();
        palette.push_back(MeanColour(boxes[leaf]));
        exactEntries.emplace(palette.back(), boxes[leaf].paletteIndex);
    }
}

int MedianCut::Lookup(COLORREF colour) const
{
    // A colour that Partition left untested may have its own entry on the other side of a cut.
    if (const auto exact = exactEntries.find(colour); exact != exactEntries.end())
        return exact->second;

    const Box* box = &boxes[IsGrey(colour) && greyRoot != none ? greyRoot : colourRoot];
    while (box->paletteIndex == none)
        box = &boxes[ChannelOf(colour, box->channel) > box->mean ? box->upper : box->lower];
    return box->paletteIndex;
}

int MedianCut::AddBox(std::size_t start, std::size_t count)
{
    Box& box = boxes.emplace_back(Box{start, count});
    Measure(box);

    const auto ranksAbove = [&](const Box& other) {
        return box.count > 1 && (other.count == 1 || box.variance > other.variance);
    };
    auto place = leaves.end();
    while (place != leaves.begin() && ranksAbove(boxes[place[-1]]))
        --place;
    return *leaves.insert(place, boxes.size() - 1);
}

void MedianCut::Measure(Box& box)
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
            box.channel = channel;
            box.mean = sum / box.count;
            box.variance = variance;
        }
    }
}

void MedianCut::Cut(int index)
{
    const Box box = boxes[index];
    std::size_t lowerCount =
        Partition(ColoursOf(box), [&](COLORREF colour) { return ChannelOf(colour, box.channel) <= box.mean; });
    if (lowerCount == 0)
        lowerCount = box.count / 2;
    const int lower = AddBox(box.start, lowerCount);
    const int upper = AddBox(box.start + lowerCount, box.count - lowerCount);
    boxes[index].lower = lower;
    boxes[index].upper = upper;
}

COLORREF MedianCut::MeanColour(const Box& box)
{
    std::size_t sums[channelCount] = {};
    for (const COLORREF colour : ColoursOf(box)) {
        for (int channel = 0; channel < channelCount; ++channel)
            sums[channel] += ChannelOf(colour, channel);
    }
    return RGB(sums[0] / box.count, sums[1] / box.count, sums[2] / box.count);
}
