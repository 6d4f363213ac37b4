// INSTRING.
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/strings.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t NotFound = std::string_view::npos;

// The sizes for which a skip table repays the work of filling it.
constexpr size_t ShortestSkipped = 4;
constexpr size_t LongestSkipped = 255;
constexpr size_t ShortestSkippedText = 256;

bool OccursAt(std::string_view text, std::string_view sought, size_t offset)
{
    return text[offset] == sought.front() && std::memcmp(text.data() + offset, sought.data(), sought.size()) == 0;
}

// Horspool's search: the text's byte under the end of the substring tells how far the next try may lie.
size_t FindBySkipping(std::string_view text, std::string_view sought, size_t offset)
{
    const size_t last = sought.size() - 1;
    std::array<uint8_t, 256> skips;
    skips.fill(sought.size());
    for (size_t index = 0; index < last; ++index)
        skips[static_cast<uint8_t>(sought[index])] = last - index;

    while (offset + last < text.size()) {
        const char underEnd = text[offset + last];
        if (underEnd == sought.back() && OccursAt(text, sought, offset))
            return offset;
        offset += skips[static_cast<uint8_t>(underEnd)];
    }
    return NotFound;
}

size_t FindForward(std::string_view text, std::string_view sought, size_t offset, size_t step)
{
    if (step == 1) {
        const bool skips =
            sought.size() >= ShortestSkipped && sought.size() <= LongestSkipped && text.size() >= ShortestSkippedText;
        return skips ? FindBySkipping(text, sought, offset) : text.find(sought, offset);
    }
    for (; offset <= text.size() - sought.size(); offset += step) {
        if (OccursAt(text, sought, offset))
            return offset;
    }
    return NotFound;
}

size_t FindBackward(std::string_view text, std::string_view sought, int64_t offset, size_t step)
{
    const int64_t overhang = offset - static_cast<int64_t>(text.size() - sought.size());
    if (overhang > 0)
        offset -= (overhang + step - 1) / step * step;
    for (; offset >= 0; offset -= step) {
        if (OccursAt(text, sought, offset))
            return offset;
    }
    return NotFound;
}

} // namespace

MOR_API int Mor$StackINSTRING(int step, int start)
{
    PoppedValue substring;
    if (!substring)
        return 0;
    PoppedValue string;
    const std::string_view sought = substring.text();
    const std::string_view text = string.text();
    if (sought.empty() || text.size() < sought.size() || start <= 0)
        return 0;

    const size_t stride = step ? MagnitudeOf(step) : sought.size();
    const size_t offset =
        step < 0 ? FindBackward(text, sought, start - 1, stride) : FindForward(text, sought, start - 1, stride);
    return offset == NotFound ? 0 : offset / stride + 1;
}
