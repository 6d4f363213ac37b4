#include <morvane/scrolling.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int linesPerPage = 24;
constexpr int propertyScale = 255;

struct BarRange {
    int first;
    int last;
    int thumb;
};

std::optional<BarRange> ReadBar(HWND window, int bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!GetScrollInfo(window, bar, &info))
        return std::nullopt;
    return BarRange{info.nMin, info.nMax - static_cast<int>(info.nPage), info.nPos};
}

} // namespace

int WindowScrollAxis::ScrollBy(int delta, ScrollMode mode)
{
    if (!CanScroll(mode))
        return 0;
    switch (mode) {
    case ScrollMode::Absolute: return SetPosition(delta);
    case ScrollMode::Line: return SetPosition(position - MulDiv(delta, page, linesPerPage * WHEEL_DELTA));
    // An eighth of the page stays in view.
    case ScrollMode::Page: return SetPosition(position - MulDiv(7 * delta, page, 8 * WHEEL_DELTA));
    case ScrollMode::Pan: return SetPosition(panAnchor - delta);
    }
    return 0;
}

int WindowScrollAxis::SetPosition(int wanted)
{
    if (total <= page)
        return 0;
    const int before = std::exchange(position, std::clamp(wanted, 0, total - page));
    return position - before;
}

int WindowScrollAxis::MakeVisible(int low, int high)
{
    if (high - low > page)
        return SetPosition(low + (high - low - page) / 2);
    if (low < position)
        return SetPosition(low);
    return high <= position + page ? 0 : SetPosition(high - page);
}

int WindowScrollAxis::ScrollPosition255() const
{
    return total > page ? MulDiv(position, propertyScale, total - page) : 0;
}

int WindowScrollAxis::PositionFrom255(int value) const
{
    return total > page ? MulDiv(std::clamp(value, 0, propertyScale), total - page, propertyScale) : 0;
}

bool WindowScrollAxis::ApplyBarInfo(HWND window) const
{
    if (total <= page)
        return false;
    const SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, total, static_cast<UINT>(page), position, 0};
    SetScrollInfo(window, bar, &info, TRUE);
    return true;
}

void WindowScrollAxis::HideBar(HWND window) const
{
    SetScrollRange(window, bar, 0, 0, TRUE);
}

int WindowScrollAxis::PositionToBar(HWND window) const
{
    const std::optional range = ReadBar(window, bar);
    return range ? range->first + MulDiv(position, range->last - range->first, total - page) : NoScrollPosition;
}

int WindowScrollAxis::BarToPosition(HWND window, int barPosition) const
{
    const std::optional range = total > page ? ReadBar(window, bar) : std::nullopt;
    if (!range || range->last <= range->first)
        return 0;
    const int thumb = barPosition == NoScrollPosition ? range->thumb : barPosition;
    return MulDiv(std::clamp(thumb, range->first, range->last) - range->first, total - page,
                  range->last - range->first);
}

void WindowScrollAxis::SyncBar(HWND window) const
{
    if (total <= page)
        return HideBar(window);
    if (const int thumb = PositionToBar(window); thumb != NoScrollPosition) {
        const SCROLLINFO info{sizeof info, SIF_POS | SIF_TRACKPOS, 0, 0, 0, thumb, thumb};
        SetScrollInfo(window, bar, &info, TRUE);
    }
}

void WindowScrollAxis::SyncFromBar(HWND window)
{
    if (total > page)
        position = BarToPosition(window, NoScrollPosition);
}
