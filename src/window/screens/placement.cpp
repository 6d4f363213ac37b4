// From AT values to the outer rectangle of a window, and back.
#include "window/screens/placement.h"

#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"

#include <morvane/window_utilities.h>

namespace {

int Or(int value, int fallback)
{
    return value == NotGiven ? fallback : value;
}

// What the frame, the caption, the menu bar and the status bar add to the size that the program sees.
SIZE NonClientSize(const screen* window, DWORD style)
{
    RECT frame{};
    window->AdjustRect(&frame, style);
    return {Width(frame), Height(frame) + window->StatusBarHeight()};
}

// The height of a frame and a caption, whether or not the window has one.
int CascadeStep(DWORD style)
{
    RECT frame{};
    AdjustWindowRect(&frame, style, FALSE);
    return -frame.top + ((style & WS_CAPTION) == WS_CAPTION ? 0 : GetSystemMetrics(SM_CYCAPTION));
}

// The corner from which a window without a position starts.
std::optional<POINT> CascadeOrigin(const screen* window, int step)
{
    if (window->IsFrame())
        return std::nullopt;
    const screen* reference = window->below;
    if (!window->IsMDIChild() && systemSettings.mdiClientWindow && (!reference || reference->IsFrame())) {
        RECT client{};
        GetWindowRect(systemSettings.mdiClientWindow, &client);
        return POINT{client.left, client.top};
    }
    if (!reference)
        return std::nullopt;

    RECT rect = OuterRect(reference);
    if (reference->IsMDIChild() && !window->IsMDIChild())
        rect = Mapped(rect, systemSettings.mdiClientWindow, nullptr);
    return POINT{rect.left + step, rect.top + step};
}

// Along one axis: no larger than the work area, and beginning where there is room for a caption.
void FitSpan(int& start, int& size, int low, int high, int step)
{
    if (size != NotGiven && size >= high - low) {
        size = high - low;
        start = Or(start, low);
    }
    if (start != NotGiven && start >= high - step)
        start = low;
}

// Along one axis. A top-level window keeps to the work area; an MDI child only stays out of the negative.
void CentreSpan(int& start, int& size, int low, int high, int lowest, int largest)
{
    if (size == NotGiven) {
        start = Or(start, low + (high - low) / 4);
        size = 2 * ((low + high) / 2 - start);
    }
    size = std::min(size, largest);
    start = Or(start, std::max((low + high - size) / 2, lowest));
}

WindowPlace PlaceNewWindow(screen* window, WindowPlace place, DWORD style)
{
    const int step = CascadeStep(style);
    const std::optional<POINT> origin = CascadeOrigin(window, step);
    const bool nothingGiven = std::max({place.x, place.y, place.width, place.height}) == NotGiven;
    if (window->HasFlag(Attr::Center) || (nothingGiven && !origin && !window->IsMDIChild())) {
        const WindowPlace centred = DefaultPlacement(window, {NotGiven, NotGiven, place.width, place.height});
        place = {Or(place.x, centred.x), Or(place.y, centred.y), centred.width, centred.height};
    } else if (place.x == NotGiven && origin) {
        place.x = origin->x;
        place.y = Or(place.y, origin->y);
    }

    if (!window->IsMDIChild()) {
        RECT work{};
        MonitorWorkAreaAtPoint({Or(place.x, 0), Or(place.y, 0)}, &work);
        if (place.width >= Width(work) || place.height >= Height(work)) {
            place.x = Or(place.x, work.left);
            place.y = Or(place.y, work.top);
        }
        FitSpan(place.x, place.width, work.left, work.right, step);
        FitSpan(place.y, place.height, work.top, work.bottom, step);
    }
    if (place.x == NotGiven || place.y == NotGiven)
        place.x = place.y = NotGiven;
    return place;
}

} // namespace

RECT OuterRect(const screen* window)
{
    RECT rect{};
    if (IsIconic(window->hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(window->hwnd, &placement);
        return placement.rcNormalPosition;
    }
    GetWindowRect(window->hwnd, &rect);
    if (window->IsMDIChild())
        rect = Mapped(rect, nullptr, systemSettings.mdiClientWindow);
    return rect;
}

WindowPlace WindowRectFromAt(screen* window, WindowPlace at, Measure measure, DWORD style)
{
    // While there is a frame, the program gives every other window's position from the corner of the MDI client.
    POINT origin{};
    if (systemSettings.mdiClientWindow && !window->IsFrame() && !window->IsMDIChild())
        ClientToScreen(systemSettings.mdiClientWindow, &origin);

    const auto convert = [&](int value, auto scale, int addition) {
        if (value == NotGiven)
            return NotGiven;
        const std::int64_t pixels = measure == Measure::Pixels ? value : scale(window, value);
        return static_cast<int>(std::clamp<std::int64_t>(pixels + addition, -SHRT_MAX, INT_MAX / 2));
    };
    const SIZE frame = NonClientSize(window, style);
    WindowPlace place{convert(at.x, ScaleX, origin.x), convert(at.y, ScaleY, origin.y),
                      convert(at.width, ScaleX, frame.cx), convert(at.height, ScaleY, frame.cy)};
    if (place.height != NotGiven)
        place.height = std::max<int>(place.height, frame.cy);

    if (!window->hwnd)
        return PlaceNewWindow(window, place, style);
    const RECT now = OuterRect(window);
    return {Or(place.x, now.left), Or(place.y, now.top), Or(place.width, Width(now)), Or(place.height, Height(now))};
}

WindowPlace DefaultPlacement(screen* window, WindowPlace place)
{
    RECT reference{};
    if (window->IsMDIChild()) {
        GetClientRect(systemSettings.mdiClientWindow, &reference);
        if (!IsRectEmpty(&reference)) {
            CentreSpan(place.x, place.width, 0, reference.right, 0, INT_MAX);
            CentreSpan(place.y, place.height, 0, reference.bottom, 0, INT_MAX);
        }
        return place;
    }

    const screen* neighbour = window->owner ? window->owner : window->below;
    RECT work{};
    MonitorWorkAreaOfWindow(neighbour ? neighbour->hwnd : nullptr, &work);
    if (!window->owner || !GetWindowRect(window->owner->clientHwnd, &reference) || IsIconic(window->owner->hwnd))
        reference = work;
    CentreSpan(place.x, place.width, reference.left, reference.right, work.left, window->hwnd ? INT_MAX : Width(work));
    CentreSpan(place.y, place.height, reference.top, reference.bottom, work.top, window->hwnd ? INT_MAX : Height(work));
    return place;
}

SIZE ClientSizeToUnits(const screen* window, SIZE outer, DWORD style)
{
    const SIZE frame = NonClientSize(window, style);
    return {outer.cx == NotGiven ? NotGiven : UnscaleX(window, outer.cx - frame.cx),
            outer.cy == NotGiven ? NotGiven : UnscaleY(window, outer.cy - frame.cy)};
}

namespace {

// The entry of the table nearest to a proposed size, each entry grown by the frame first.
SIZE NearestSnap(std::span<const SIZE> sizes, SIZE frame, SIZE proposed, int edge)
{
    const bool widthCounts = edge != WMSZ_TOP && edge != WMSZ_BOTTOM;
    const bool heightCounts = edge != WMSZ_LEFT && edge != WMSZ_RIGHT;

    // An entry without a height leaves the proposed height as it is, so the distance is measured to the size the entry
    // would give; such an entry has nothing to offer a drag that changes only the height.
    SIZE nearest = proposed;
    double leastDistance = INT_MAX;
    for (const SIZE& entry : sizes) {
        const bool hasHeight = entry.cy != 0;
        if (entry.cx == 0 || (!widthCounts && !hasHeight))
            continue;
        const SIZE candidate{entry.cx + frame.cx, hasHeight ? entry.cy + frame.cy : proposed.cy};
        const double dx = widthCounts ? double(candidate.cx) - proposed.cx : 0;
        const double dy = heightCounts ? double(candidate.cy) - proposed.cy : 0;
        if (const double distance = dx * dx + dy * dy; distance < leastDistance) {
            leastDistance = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

} // namespace

SIZE SnapSize(const screen* window, SIZE proposed, int edge, SnapOf measured)
{
    if (!window || !window->snapSizes)
        return proposed;
    const SIZE frame = measured == SnapOf::OuterWindow ? NonClientSize(window, StyleOf(window->hwnd)) : SIZE{};
    return NearestSnap(*window->snapSizes, frame, proposed, edge);
}

SIZE SnapClientSize(std::span<const SIZE> sizes, SIZE proposed)
{
    return NearestSnap(sizes, {}, proposed, 0);
}
