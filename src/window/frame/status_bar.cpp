#include "window/frame/status_bar.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_screen.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"
#include "window/support/rectangles.h"
#include "window/system/system_fonts.h"

#include <morvane/colours.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>

#include <algorithm>
#include <optional>

namespace {

// The thickness of every line of the bar.
int Unit()
{
    static const int unit = GetSystemMetrics(SM_CYBORDER);
    return unit;
}

constexpr const char* defaultFace = "Helv";
constexpr int defaultSize = 8;

class Builder final : public StatusBarBuilder {
public:
    WindowStatusBar* MakeStatusBar(screen& window, const Dwindow* record) override
    {
        if (record && (!record->statusZones || record->statusZones->width == 0))
            return nullptr;
        return new StatusBar(window, record ? record->statusZones.get() : nullptr);
    }
};

Builder builder;

void InstallStatusBars()
{
    statusBarBuilder = &builder;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallStatusBars}};

} // namespace

// The bar in use by this thread: under the bars lock, whatever the bar's window, since other threads may reach any bar:
// the frame's and an MDI window's through the frame, and any other window's through a window of another thread that
// names it as its owner and shows its field's messages there. The outermost use of a thread sends what the changes made
// in it left due, once the lock is let go.
//
// A thread that waits for the lock answers the messages sent to it meanwhile, since a holder may be sending to it, and
// one of them may close the bar's window, which deletes the bar: the use then finds the bar gone once the lock is held,
// and touches nothing of it. Only the window's own thread deletes its bar, and any other thread reaches a bar only
// through a pointer that it reads under the lock, holding it already: so the bar can go only in this thread's wait.
class StatusBar::Use {
public:
    explicit Use(StatusBar& used) : bar{&used}
    {
        const std::weak_ptr<const bool> watched = used.present;
        held.emplace();
        if (watched.expired())
            bar = nullptr;
    }
    ~Use()
    {
        Due sent;
        if (bar && BarsLock::HeldHere() == 1)
            sent = std::exchange(bar->due, {});
        held.reset();
        if (bar)
            bar->Send(sent);
    }
    Use(const Use&) = delete;

    // Whether the bar is still there.
    explicit operator bool() const { return bar != nullptr; }

private:
    StatusBar* bar;
    std::optional<BarsLock> held;
};

std::vector<int> StatusZonePixels(std::span<const int> widths, int baseUnit, int gap, int clientWidth)
{
    std::vector<int> pixels;
    int total = gap;
    int stretch = 0;
    for (const int width : widths) {
        stretch += width < 0 ? 1 : 0;
        pixels.push_back(MulDiv(std::abs(width), baseUnit, 4));
        total += pixels.back() + gap;
    }
    if (total < clientWidth && stretch > 0) {
        const int extra = (clientWidth - total) / stretch;
        int rest = (clientWidth - total) % stretch;
        for (std::size_t zone = 0; zone < widths.size(); ++zone) {
            if (widths[zone] >= 0)
                continue;
            pixels[zone] += extra + (rest > 0 ? 1 : 0);
            rest -= rest > 0 ? 1 : 0;
        }
    }
    return pixels;
}

StatusBar::StatusBar(screen& owner, const StatusZoneEntry* first) : owner{owner}
{
    for (const StatusZoneEntry* entry = first; entry && entry->width != 0; entry = entry->next.get())
        zones.push_back(ZoneOfWidth(entry->width));
    if (!zones.empty())
        GetFont();
}

StatusBar::~StatusBar()
{
    if (font)
        font->Release();
}

screen* StatusBar::DisplayWindow() const
{
    if (!owner.IsMDIChild())
        return owner.hwnd ? &owner : nullptr;
    return application.frame.load();
}

FontInstance* StatusBar::CreateFont()
{
    return CreateFontInstance(this);
}

// Lends a DC through FontInterface: LentDC takes it here and gives it back through ReleaseDC below.
HDC StatusBar::GetDC()
{
    if (screen* display = DisplayWindow())
        return display->GetDC();
    return ::GetDC(nullptr);
}

void StatusBar::ReleaseDC(HDC dc)
{
    if (screen* display = DisplayWindow())
        display->ReleaseDC(dc);
    else
        Discard(dc, ReleaseToWindow{});
}

FontInstance* StatusBar::GetFont()
{
    const Use use{*this};
    if (!use)
        return nullptr;
    if (font)
        return font;
    FontInstance* shared = SystemFontHolder(Prop::StatusFont).font;
    if (shared) {
        font = shared->Clone();
        font->SetProvider(this);
    } else {
        font = CreateFont();
        font->SetFace(defaultFace);
        font->SetSize(defaultSize);
    }
    FontChanged();
    return font;
}

void StatusBar::FontChanged()
{
    const Use use{*this};
    if (!use || !font)
        return;
    repaintPending = true;
    font->GetFont();
    std::int32_t averageWidth = 0;
    std::int32_t charHeight = 0;
    font->GetMetrics(&averageWidth, &charHeight);
    baseUnit = averageWidth;
    TEXTMETRICA metrics{};
    {
        const LentDC<FontInterface> measuring{this};
        const Selected selected{measuring.get(), font->GetFont()};
        GetTextMetricsA(measuring.get(), &metrics);
    }
    const int old = std::exchange(height, metrics.tmHeight + metrics.tmExternalLeading + 8 * Unit());
    screen* display = DisplayWindow();
    if (old != 0 && old != height && display && !display->closing) {
        InvalidateAll();
        due.sizeMove = true;
    }
    Layout(true);
}

void StatusBar::ChangeFont(const std::function<void()>& change)
{
    // The font's code may raise.
    const Unwound<Use> use{*this};
    if (*use)
        change();
}

// Sent without the bars lock: the frame's thread answers QUERY_SIZEMOVE on this thread when the frame shows the bar,
// and choosing the frame's bars takes the window list's lock, which comes before the bars lock.
void StatusBar::Send(const Due& sent)
{
    if (screen* display = DisplayWindow(); sent.sizeMove && display && !display->closing)
        NoticeWithoutWaiting(display->hwnd, QUERY_SIZEMOVE);
    if (sent.frameShow)
        ShowOnFrame();
}

bool StatusBar::SetZoneWidth(int zone, int width)
{
    const Use use{*this};
    if (!use)
        return false;
    const int count = ZoneCount();
    if (zone < 0 || (width == 0 && zone > 0 && zone >= count))
        return false;
    if (zone < count && zones[static_cast<std::size_t>(zone)].width == width)
        return false;
    repaintPending = true;
    if (width == 0) {
        if (zone == 0) {
            Clear();
            return true;
        }
        zones.resize(static_cast<std::size_t>(zone));
    } else if (zone < count) {
        zones[static_cast<std::size_t>(zone)].width = width;
        zones[static_cast<std::size_t>(zone)].pixels = 0;
    } else {
        zones.push_back(ZoneOfWidth(width));
        if (zones.size() == 1) {
            GetFont();
            due.frameShow = true;
        }
    }
    Layout(true);
    return true;
}

int StatusBar::ZoneWidth(int zone) const
{
    return zone >= 0 && zone < ZoneCount() ? zones[static_cast<std::size_t>(zone)].width : 0;
}

bool StatusBar::SetZoneText(int zone, const std::string& text)
{
    const Use use{*this};
    if (!use || zone < 0 || zone >= ZoneCount() || zones[static_cast<std::size_t>(zone)].text == text)
        return false;
    zones[static_cast<std::size_t>(zone)].text = text;
    InvalidateZone(zone);
    return true;
}

std::string StatusBar::ZoneText(int zone) const
{
    return zone >= 0 && zone < ZoneCount() ? zones[static_cast<std::size_t>(zone)].text : std::string{};
}

void StatusBar::SetZoneMessage(const std::string& message, bool hover)
{
    const Use use{*this};
    if (!use || zones.empty() || zones[0].width == 0)
        return;
    std::string& kept = hover ? zones[0].hoverMessage : zones[0].focusMessage;
    if (kept == message)
        return;
    kept = message;
    InvalidateZone(0);
}

void StatusBar::Layout(bool force)
{
    screen* display = DisplayWindow();
    if (zones.empty() || !display)
        return;
    RECT client{};
    ::GetClientRect(display->hwnd, &client);
    const int width = Width(client);
    if (!force && width == laidOutWidth)
        return;
    laidOutWidth = width;
    std::vector<int> widths;
    for (const StatusZone& zone : zones)
        widths.push_back(zone.width);
    const std::vector<int> pixels = StatusZonePixels(widths, baseUnit, 8 * Unit(), width);
    for (std::size_t zone = 0; zone < zones.size(); ++zone)
        zones[zone].pixels = pixels[zone];
    InvalidateAll();
}

void StatusBar::Repaint()
{
    const Use use{*this};
    if (!use)
        return;
    Layout(true);
    InvalidateAll();
}

RECT StatusBar::BarRect() const
{
    RECT bar{};
    if (screen* display = DisplayWindow())
        ::GetClientRect(display->hwnd, &bar);
    bar.top = bar.bottom - height;
    return bar;
}

int StatusBar::ZoneLeft(int zone, const RECT& bar) const
{
    int left = bar.left + 8 * Unit();
    for (int earlier = 0; earlier < zone; ++earlier)
        left += zones[static_cast<std::size_t>(earlier)].pixels + 8 * Unit();
    return left;
}

RECT StatusBar::TextRect(int zone) const
{
    const RECT bar = BarRect();
    const int u = Unit();
    const int left = ZoneLeft(zone, bar);
    return {left + u, bar.top + 5 * u, left + zones[static_cast<std::size_t>(zone)].pixels - u, bar.bottom - 3 * u};
}

void StatusBar::InvalidateZone(int zone)
{
    repaintPending = true;
    if (screen* display = DisplayWindow(); display && zone >= 0 && zone < ZoneCount()) {
        const RECT text = TextRect(zone);
        InvalidateRect(display->hwnd, &text, FALSE);
    }
}

void StatusBar::InvalidateAll()
{
    repaintPending = true;
    if (screen* display = DisplayWindow()) {
        const RECT bar = BarRect();
        InvalidateRect(display->hwnd, &bar, FALSE);
    }
}

void StatusBar::Paint(HDC given, const RECT& update)
{
    const Use use{*this};
    if (!use)
        return;
    screen* display = DisplayWindow();
    if (zones.empty() || !display) {
        repaintPending = false;
        return;
    }
    const RECT bar = BarRect();
    RECT common;
    if (!repaintPending && !IntersectRect(&common, &bar, &update))
        return;
    std::optional<LentDC<screen>> own;
    if (!given)
        own.emplace(display);
    const HDC dc = given ? given : own->get();
    const int saved = SaveDC(dc);
    const int u = Unit();
    const auto fill = [dc](int left, int top, int right, int bottom, int colour) {
        const RECT part{left, top, right, bottom};
        FillRect(dc, &part, GetSysColorBrush(colour));
    };
    const int top = bar.top;
    fill(bar.left, top + 2 * u, bar.right, top + 4 * u, COLOR_BTNFACE);
    fill(bar.left, bar.bottom - 2 * u, bar.right, bar.bottom, COLOR_BTNFACE);
    fill(bar.left, top + 4 * u, bar.left + 8 * u, bar.bottom - 2 * u, COLOR_BTNFACE);
    for (int zone = 0; zone < ZoneCount(); ++zone) {
        const int left = ZoneLeft(zone, bar);
        const int right = left + zones[static_cast<std::size_t>(zone)].pixels;
        const int gapEnd = zone + 1 == ZoneCount() ? std::max<int>(bar.right, right) : right + 8 * u;
        fill(right, top + 4 * u, gapEnd, bar.bottom - 2 * u, COLOR_BTNFACE);
        fill(left, top + 4 * u, right - u, top + 5 * u, COLOR_BTNSHADOW);
        fill(left, top + 5 * u, left + u, bar.bottom - 3 * u, COLOR_BTNSHADOW);
        fill(left, bar.bottom - 3 * u, right, bar.bottom - 2 * u, COLOR_BTNHIGHLIGHT);
        fill(right - u, top + 4 * u, right, bar.bottom - 3 * u, COLOR_BTNHIGHLIGHT);
        DrawZoneText(dc, zone);
    }
    fill(bar.left, top + u, bar.right, top + 2 * u, COLOR_BTNHIGHLIGHT);
    fill(bar.left, top, bar.right, top + u, COLOR_WINDOWFRAME);
    RestoreDC(dc, saved);
    own.reset();
    repaintPending = false;
}

void StatusBar::DrawZoneText(HDC dc, int zone)
{
    screen* display = DisplayWindow();
    if (zone < 0 || zone >= ZoneCount() || !display || !font)
        return;
    const HGDIOBJ previous = SelectObject(dc, font->GetFont());
    // Text in the button face would not show on the bar.
    const ColourValue own = font->GetColour();
    COLORREF colour = own == NoColour ? GetSysColor(COLOR_BTNTEXT) : ResolveColour(own);
    constexpr COLORREF rgbPart = 0xFFFFFF; // the colour without its palette-relative high byte
    if ((colour & rgbPart) == GetSysColor(COLOR_BTNFACE))
        colour = GetSysColor(COLOR_BTNTEXT);
    SetTextColor(dc, colour);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    if (RightToLeftAvailable() && display->layout == ReadingOrder::RightToLeft)
        SetTextAlign(dc, TA_RTLREADING);
    const StatusZone& shown = zones[static_cast<std::size_t>(zone)];
    const std::string& text = !shown.hoverMessage.empty()   ? shown.hoverMessage
                              : !shown.focusMessage.empty() ? shown.focusMessage
                                                            : shown.text;
    const RECT area = TextRect(zone);
    const int u = Unit();
    ExtTextOutA(dc, area.left + 2 * u, area.top, ETO_CLIPPED | ETO_OPAQUE, &area, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, previous);
}

void StatusBar::ShowOnFrame()
{
    if (!owner.IsMDIChild())
        return;
    if (FrameScreen* frame = application.frame; frame && application.activeWindow == &owner)
        frame->RequestSetBars(&owner, false);
}

void StatusBar::Clear()
{
    if (font)
        font->Release();
    font = nullptr;
    height = 0;
    laidOutWidth = 0;
    zones.clear();
    due.frameShow = true;
}
