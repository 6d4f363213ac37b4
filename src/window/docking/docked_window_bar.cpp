#include "window/docking/docked_window_bar.h"

#include "window/docking/dock_bar.h"
#include "window/docking/dock_site.h"
#include "window/docking/drag_tracker.h"
#include "window/docking/mini_frame.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/properties.h>
#include <morvane/screen.h>

#include <algorithm>

namespace {

// The border that a docked window's bar draws round its content.
constexpr int frameBorder = 2;

SIZE Grown(SIZE size)
{
    return {size.cx + 2 * frameBorder, size.cy + 2 * frameBorder};
}

// The first entry with the smallest non-zero extent that `of` picks.
SIZE Smallest(std::span<const SIZE> sizes, LONG SIZE::*of)
{
    SIZE chosen{};
    for (const SIZE& size : sizes)
        if (size.*of != 0 && (chosen.*of == 0 || size.*of < chosen.*of))
            chosen = size;
    return chosen;
}

struct DockedPlace {
    int side;
    UINT id;
};

constexpr DockedPlace dockedPlaces[] = {
    {BarAlignTop, DockBarTopId},
    {BarAlignLeft, DockBarLeftId},
    {BarAlignBottom, DockBarBottomId},
    {BarAlignRight, DockBarRightId},
};

} // namespace

DockedWindowBar::DockedWindowBar()
{
    allowedSides = 0;
}

DockedWindowBar::~DockedWindowBar()
{
    autoDelete = 0;
    ControlBar::DestroyWindow();
}

void DockedWindowBar::PostNcDestroy()
{
    // Until the window layer has let go of the bar, it still reads it.
    if (autoDelete && released && !leftInFrame)
        delete this;
}

void DockedWindowBar::Release()
{
    ForgetDockRequests(*this);
    released = true;
    ownerWindow = nullptr;
    if (hwnd)
        return;
    // Without a window, nothing else would take the bar out of the frame's lists before it goes.
    LeaveFrame();
    if (!leftInFrame)
        delete this;
}

void DockedWindowBar::Attach(HWND popup, HWND content)
{
    window = popup;
    Subclass(content);
    RECT rect{};
    GetWindowRect(content, &rect);
    floatingSize = Grown({Width(rect), Height(rect)});
    // The bar's border goes round the content, which keeps its declared size inside it.
    SetWindowPos(content, nullptr, 0, 0, floatingSize.cx, floatingSize.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    verticalSize = horizontalSize = {};
    autoDelete = 1;
    floatingFrame = nullptr;
    style = static_cast<DWORD>(GetWindowLongA(content, GWL_STYLE)) | BarBorder3D;
    FixBorders();
    ModifyStyle(content, 0, WS_CLIPSIBLINGS);
    allowedSides = BarSides;
    MakeFloatingFrame();
}

// The popup becomes the floating frame on its own thread: subclassing it from another thread would leave its messages
// a moment with no earlier procedure to pass to, and reading its caption there waits for a thread that may be waiting
// for the site's thread. The frame lays nothing out until the site has made its dock bar.
void DockedWindowBar::MakeFloatingFrame()
{
    DynStr title;
    title.catwindowtext(window);
    auto* frame = new FloatingDockFrame;
    if (!frame->Subclass(window)) {
        delete frame;
        return;
    }
    floatingFrame = frame;
    frame->ChangeWindow({.kind = FrameWindowChange::Kind::Text, .text = title.c_str()});
}

void DockedWindowBar::SetSizes(std::span<const SIZE> sizes)
{
    snapSizes.assign(sizes.begin(), sizes.end());
    horizontalSize = Smallest(sizes, &SIZE::cy);
    verticalSize = Smallest(sizes, &SIZE::cx);
}

BarFrame* DockedWindowBar::GetFloatingFrame() const
{
    // The frame goes with the popup window, which may be destroyed before the bar.
    return floatingFrame && DockWindow::FromHandle(window) == floatingFrame ? floatingFrame : nullptr;
}

void DockedWindowBar::AttachToDockSite(DockSiteRecord* record)
{
    if (!record || !record->site)
        return;
    // Gone with its window if that was destroyed before the site took the attach.
    if (auto* frame = static_cast<FloatingDockFrame*>(GetFloatingFrame()))
        frame->CreateDockBar(*record->site);

    dockSite = record->site;
    record->site->AddControlBar(*this);
    owner = record->site->hwnd;
    EnableDocking(allowedSides);
    tracker->site = owner;
}

void DockedWindowBar::AttachToDockSite(WindowDockSite& site)
{
    DockSiteRecord* record = RecordOf(site);
    AttachToDockSite(record);
    if (record)
        DockSite::FloatBar(*record, *this);
}

int DockedWindowBar::GetProperty(int prop) const
{
    if (prop == Prop::Dock)
        return static_cast<int>(allowedSides & BarSides);
    if (prop != Prop::Docked)
        return 0;
    // Asked on the window's own thread too, while the owner's thread docks the bar and frees dock bars.
    return static_cast<int>(PlacedSide());
}

void DockedWindowBar::SetProperty(int prop, int value)
{
    if (prop == Prop::Dock) {
        EnableDocking(static_cast<DWORD>(value) & BarSides);
        return;
    }
    if (prop != Prop::Docked || !dockSite)
        return;
    const auto place = std::ranges::find(dockedPlaces, value, &DockedPlace::side);
    if (place != std::end(dockedPlaces))
        dockSite->DockControlBar(*this, place->id, nullptr);
    else
        dockSite->FloatControlBar(*this, true);
}

bool DockedWindowBar::IsDocked() const
{
    // Until the owner's thread has attached the bar, which a request made holding the MDI lock leaves to it, the bar
    // is in no dock bar and the window is placed as its own.
    return PlacedSide() & BarAlignAny;
}

int DockedWindowBar::AllowedSides() const
{
    return GetProperty(Prop::Dock);
}

int DockedWindowBar::DockedSide() const
{
    return GetProperty(Prop::Docked);
}

void DockedWindowBar::SetAllowedSides(int sides)
{
    SetProperty(Prop::Dock, sides);
}

void DockedWindowBar::SetDockedSide(int side)
{
    SetProperty(Prop::Docked, side);
}

RECT DockedWindowBar::InnerRect(HWND holder) const
{
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    InflateRect(&rect, -frameBorder, -frameBorder);
    return Mapped(rect, nullptr, holder);
}

RECT DockedWindowBar::InnerRect() const
{
    return InnerRect(dockBar ? dockBar->hwnd : GetParent(hwnd));
}

void DockedWindowBar::SetUnits(const UnitScale& scale)
{
    const std::scoped_lock held{unitsLock};
    units = scale;
}

WindowPlace DockedWindowBar::InUnits(const RECT& rect) const
{
    // By the copy that the window's thread gave: that thread may change its scale, or let the window go, meanwhile.
    const UnitScale scale = [this] {
        const std::scoped_lock held{unitsLock};
        return units;
    }();
    return {UnscaleXBy(scale, rect.left), UnscaleYBy(scale, rect.top), UnscaleXBy(scale, Width(rect)),
            UnscaleYBy(scale, Height(rect))};
}

WindowPlace DockedWindowBar::GetPosition() const
{
    if (!ownerWindow)
        return {0, 0, 0, 0};
    if (dockSite)
        dockSite->IdleLayout();
    return InUnits(InnerRect());
}

WindowPlace DockedWindowBar::PlacedPosition() const
{
    if (!ownerWindow)
        return {0, 0, 0, 0};
    // The bar is the window's own content window, and a docked one is a child of the dock bar that holds it, so the
    // system tells where it lies there without a word to the dock bar's thread: the site's thread changes that place
    // only through the system, which has made the change once the call that asked for it returns.
    return InUnits(InnerRect(GetParent(hwnd)));
}

void DockedWindowBar::SetPosition(const WindowPlace& place, const UnitScale& units)
{
    if (!ownerWindow)
        return;
    // The window's thread may have asked for the move before a change of the docking that it had asked for, or a
    // drag, left the bar floating or in no dock bar: the window then places itself.
    if (!dockBar || !(PlacedSide() & BarAlignAny))
        return HandBack(place);
    RECT rect = InnerRect();
    // The window's own thread may change its scale and sizes meanwhile: the move reads the copies that came with it.
    const SIZE given{place.width != NotGiven ? ScaleXBy(units, place.width) : Width(rect),
                     place.height != NotGiven ? ScaleYBy(units, place.height) : Height(rect)};
    const auto [width, height] = SnapClientSize(snapSizes, given);
    if (place.x != NotGiven)
        rect.left = ScaleXBy(units, place.x);
    if (place.y != NotGiven)
        rect.top = ScaleYBy(units, place.y);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    (dockBar->style & BarHorizontal ? horizontalSize : verticalSize) = {width, height};

    InflateRect(&rect, frameBorder, frameBorder);
    rect = Mapped(rect, dockBar->hwnd, nullptr);
    dockBar->DockControlBar(*this, &rect);
}

void DockedWindowBar::HandBack(const WindowPlace& place)
{
    const std::scoped_lock held{handedBackLock};
    handedBack.push_back(place);
    // A window that has gone takes no move; none would be left waiting for it.
    if (!hwnd || !PostMessageA(hwnd, HandBackMsg, 0, 0))
        handedBack.pop_back();
}

bool DockedWindowBar::MovesHandedBack() const
{
    const std::scoped_lock held{handedBackLock};
    return !handedBack.empty();
}

void DockedWindowBar::TakeHandedBackMoves()
{
    if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return;
    for (;;) {
        WindowPlace place{};
        {
            const std::scoped_lock held{handedBackLock};
            if (handedBack.empty())
                return;
            place = handedBack.front();
            handedBack.pop_front();
        }
        if (ownerWindow)
            ownerWindow->screen::SetPosition(place.x, place.y, place.width, place.height);
    }
}

void DockedWindowBar::OnMovesHandedBack(WINMSG& msg)
{
    TakeHandedBackMoves();
    msg.Answer(0);
}

void DockedWindowBar::Show(bool show)
{
    // The bar is the window's content window, which its own thread shows or hides; this thread lays the dock bar out
    // by what that leaves.
    constexpr UINT keep = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    PlaceBarWindow(hwnd, {.flags = keep | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW)});
    if (BarFrame* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
}

void DockedWindowBar::AdjustRect(RECT& rect) const
{
    const_cast<DockedWindowBar*>(this)->CalcWindowRect(&rect, 1);
}

void DockedWindowBar::CalcWindowRect(RECT* rect, int adjustKind)
{
    if (!IsFloating())
        return;
    if (BarFrame* frame = GetParentFrame(this))
        frame->CalcWindowRect(rect, adjustKind);
}

SIZE DockedWindowBar::CalcFixedLayout(bool, bool horizontal)
{
    return IsFloating() ? floatingSize : CalcDynamicSize(horizontal);
}

SIZE DockedWindowBar::CalcDynamicSize(bool horizontal)
{
    if (horizontal)
        return horizontalSize.cx != 0 ? Grown(horizontalSize) : floatingSize;
    return verticalSize.cy != 0 ? Grown(verticalSize) : floatingSize;
}

RECT DockedWindowBar::FloatFrameRect(POINT point)
{
    RECT rect{point.x, point.y, point.x + floatingSize.cx, point.y + floatingSize.cy};
    InflateRect(&rect, -frameBorder, -frameBorder);
    if (BarFrame* frame = GetFloatingFrame())
        frame->CalcWindowRect(&rect, 0);
    return rect;
}

void DockedWindowBar::OnDocked()
{
    if (ownerWindow)
        ownerWindow->PostEvent(IsFloating() ? Event::UnDocked : Event::Docked);
}

void DockedWindowBar::OnNcCalcSize(WINMSG& msg)
{
    InflateRect(reinterpret_cast<RECT*>(msg.lParam), -frameBorder, -frameBorder);
    msg.Answer(0);
}

void DockedWindowBar::OnNcPaint(WINMSG& msg)
{
    PaintBorders();
    msg.Answer(0);
}

void DockedWindowBar::OnSize(WINMSG& msg)
{
    Default(msg);
    if (IsFloating()) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        floatingSize = {Width(rect), Height(rect)};
    }
}
