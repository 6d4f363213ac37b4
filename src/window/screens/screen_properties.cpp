// The properties of a window as a whole.
#include "foundation/support/owned.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/focus.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/event_posting.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/paint_buffer.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/child_windows.h"

#include <morvane/control.h>
#include <morvane/fonts.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>

namespace {

// A property that is true when the masked extended flags have a value.
struct FlagProperty {
    int prop;
    std::uint32_t mask;
    std::uint32_t value = mask;
};

constexpr FlagProperty flagProperties[] = {
    {Prop::Auto, WindowAttr::Auto},
    {Prop::Mask, WindowAttr::Mask},
    {Prop::ToolBox, WindowAttr::ToolBox},
    {Prop::Gray, WindowAttr::Gray},
    {Prop::System, WindowAttr::System},
    {Prop::Max, WindowAttr::Max},
    {Prop::Iconize, WindowAttr::Iconized},
    {Prop::Resize, WindowAttr::Frame, WindowAttr::Resize},
    {Prop::Double, WindowAttr::Frame, WindowAttr::Double},
    {Prop::NoFrame, WindowAttr::Frame, WindowAttr::NoFrame},
};

const FlagProperty* FindFlagProperty(int prop)
{
    const auto* found = std::ranges::find(flagProperties, prop, &FlagProperty::prop);
    return found == std::end(flagProperties) ? nullptr : found;
}

bool IsStatusFontProperty(int prop)
{
    return prop >= Prop::FontName + +Prop::StatusFont && prop <= Prop::FontStyle + +Prop::StatusFont;
}

// Lends the status bar's font to the code that reads and writes font properties.
class StatusFont final : public FontHolder {
public:
    explicit StatusFont(WindowStatusBar& bar) : bar{bar} { font = bar.GetFont(); }
    ~StatusFont() override { font = nullptr; }

    void MOR_CDECL FontChanged() override { bar.FontPropertiesChanged(); }

private:
    WindowStatusBar& bar;
};

void SetFlagProperty(screen* window, const FlagProperty& flag, bool on)
{
    const std::uint32_t wanted = (window->extendedFlags & ~flag.mask) | (on ? flag.value : 0);
    if (std::exchange(window->extendedFlags, wanted) == wanted ||
        (flag.mask & (WindowAttr::Auto | WindowAttr::Mask | WindowAttr::ToolBox)))
        return;
    if (flag.prop == Prop::Max)
        window->maximizeBoxAdded = !on && IsZoomed(window->hwnd);
    ApplyWindowStyle(window);
    if (flag.prop == Prop::Gray)
        GrayChildren(window);
}

void SetIconized(screen* window, bool on)
{
    if (bool(IsIconic(window->hwnd)) == on)
        return;
    if (!IsWindowVisible(window->hwnd))
        return on ? MinimizeWindow(window) : RestoreFromIconized(window);
    if (on)
        return window->Iconize();
    ShowClientWindow(window, true);
    ThreadLockLetGo letOthersIn;
    LetGoForTheFramesAnswer(window, letOthersIn);
    ShowWindow(window->hwnd, SW_SHOWNOACTIVATE);
}

void SetCentred(screen* window, bool on)
{
    window->SetFlag(Attr::Center, on);
    if (!on)
        return;
    const RECT now = OuterRect(window);
    const WindowPlace place = DefaultPlacement(window, {NotGiven, NotGiven, Width(now), Height(now)});
    if (place.x != NotGiven)
        WindowSetPos(window->hwnd, nullptr, place.x, place.y, 0, 0,
                     ParentErasedAsItPaints(window, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
}

void SetModalToFrame(screen* window, bool on)
{
    FrameScreen* frame = application.frame;
    if (std::exchange(window->modalToFrame, on) != on && window->shownOnce && frame && frame != window)
        ModalDisable(frame, !on);
}

void SetIcon(screen* window, const char* name)
{
    window->iconName = name;
    const ClassIcons old{window->largeIcon, window->smallIcon};
    const ClassIcons icons = ClassIcons::Load(name);
    window->largeIcon = icons.largeIcon;
    window->smallIcon = icons.smallIcon;
    SetClassLongA(window->hwnd, GCL_HICON, reinterpret_cast<LONG>(icons.largeIcon));
    SetClassLongA(window->hwnd, GCL_HICONSM, reinterpret_cast<LONG>(icons.smallIcon));
    SendMessageA(window->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.largeIcon));
    SendMessageA(window->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.smallIcon));
    old.Destroy();

    constexpr DWORD iconStyles = WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD style = StyleOf(window->hwnd);
    SetStyleAndFrame(window, style, (style & ~iconStyles) | (WindowStyleFromFlags(window) & iconStyles));
    if (window->IsMDIChild() && application.activeWindow == window && IsZoomed(window->hwnd))
        PostRefreshMenuOfFrame(window);
    else
        RedrawFrame(window, false);
}

void SetClassCursor(screen* window, const char* name)
{
    window->cursorName = name;
    const LONG old = SetClassLongA(window->hwnd, GCL_HCURSOR, reinterpret_cast<LONG>(LoadClassCursor(name)));
    Discard(reinterpret_cast<HCURSOR>(old), ReleaseCursor{});
}

void SetPalette(screen* window, int entries)
{
    if (applicationPalette)
        return;
    if (window->palette)
        window->palette->SetLimit(entries);
    else
        window->palette = WindowPalette::Create(entries);
    if (window->palette)
        SendMessageA(window->hwnd, WM_QUERYNEWPALETTE, 0, 0);
}

// The outer size for a client size, each of which may be NotGiven.
SIZE OuterLimit(screen* window, int width, int height)
{
    const WindowPlace place = WindowRectFromAt(window, {0, 0, width, height}, Measure::Units, StyleOf(window->hwnd));
    return {width == NotGiven ? NotGiven : place.width, height == NotGiven ? NotGiven : place.height};
}

bool SetGeometryProperty(screen* window, int prop, int number)
{
    Scroller& scroller = *window->scroller;
    switch (prop) {
    case Prop::XOrigin: scroller.ScrollToPoint(ScaleX(window, number), scroller.ScrollOriginY()); break;
    case Prop::YOrigin: scroller.ScrollToPoint(scroller.ScrollOriginX(), ScaleY(window, number)); break;
    case Prop::HScrollPos: scroller.ScrollTo(&scroller.horizontalAxis, number, false); break;
    case Prop::VScrollPos: scroller.ScrollTo(&scroller.verticalAxis, number, false); break;
    case Prop::HScroll:
        scroller.SetHorizontalBar(number != 0);
        window->SetFlag(Attr::HScroll, number != 0);
        scroller.UpdateBars();
        break;
    case Prop::VScroll:
        scroller.SetVerticalBar(number != 0);
        window->SetFlag(Attr::VScroll, number != 0);
        scroller.UpdateBars();
        break;
    case Prop::MinWidth: window->minimumSize.cx = OuterLimit(window, number, NotGiven).cx; break;
    case Prop::MinHeight: window->minimumSize.cy = OuterLimit(window, NotGiven, number).cy; break;
    case Prop::MaxWidth: window->maximumSize.cx = OuterLimit(window, number, NotGiven).cx; break;
    case Prop::MaxHeight: window->maximumSize.cy = OuterLimit(window, NotGiven, number).cy; break;
    case Prop::Center: SetCentred(window, number != 0); break;
    case Prop::Iconize: SetIconized(window, number != 0); break;
    case Prop::Maximize:
        window->maximizeOnShow &= number != 0;
        number != 0 ? window->Maximize(false) : window->Restore(false);
        break;
    default: return false;
    }
    return true;
}

// The client window's corner within the outer window's client area, and its size, in units.
WindowPlace ClientPlace(const screen* window)
{
    if (!window->clientHwnd)
        return {0, 0, 0, 0};
    POINT corner{};
    MapWindowPoints(window->clientHwnd, window->hwnd, &corner, 1);
    RECT client{};
    GetClientRect(window->clientHwnd, &client);
    SnapWidth(window, &client);
    SnapHeight(window, &client);
    return {UnscaleX(window, corner.x), UnscaleY(window, corner.y), UnscaleX(window, client.right),
            UnscaleY(window, client.bottom)};
}

bool AnswerScrollPosition(const WindowScrollAxis& axis)
{
    return axis.Scrolls() ? AnswerLong(axis.ScrollPosition255()) : AnswerText(nullptr);
}

bool GetGeometryProperty(const screen* window, int prop)
{
    const auto inUnits = [window](SIZE limit) { return ClientSizeToUnits(window, limit, StyleOf(window->hwnd)); };
    switch (prop) {
    case Prop::clientx: return AnswerLong(ClientPlace(window).x);
    case Prop::clienty: return AnswerLong(ClientPlace(window).y);
    case Prop::clientwidth: return AnswerLong(ClientPlace(window).width);
    case Prop::clientheight: return AnswerLong(ClientPlace(window).height);
    case Prop::XOrigin: return AnswerLong(UnscaleX(window, window->scroller->ScrollOriginX()));
    case Prop::YOrigin: return AnswerLong(UnscaleY(window, window->scroller->ScrollOriginY()));
    case Prop::HScrollPos: return AnswerScrollPosition(window->scroller->horizontalAxis);
    case Prop::VScrollPos: return AnswerScrollPosition(window->scroller->verticalAxis);
    case Prop::MinWidth: return AnswerLong(inUnits(window->minimumSize).cx);
    case Prop::MinHeight: return AnswerLong(inUnits(window->minimumSize).cy);
    case Prop::MaxWidth: return AnswerLong(inUnits(window->maximumSize).cx);
    case Prop::MaxHeight: return AnswerLong(inUnits(window->maximumSize).cy);
    case Prop::Center: return AnswerBool(window->HasFlag(Attr::Center));
    case Prop::Maximize: return AnswerBool(window->maximizeOnShow || window->HasExtendedFlag(WindowAttr::Maximized));
    default: return false;
    }
}

bool AnswerTabStop(const screen* window, unsigned direction)
{
    const control* found = WslObjectFromHwnd(NextTabStopChild(window->clientHwnd, nullptr, direction));
    return AnswerLong(found ? found->feq : 0);
}

void SetStatusZone(screen* window, int zone, int width)
{
    const bool created = !window->statusBar && width != 0 && statusBarBuilder;
    if (created) {
        WindowStatusBar* made = statusBarBuilder->MakeStatusBar(*window, nullptr);
        // The frame reads the pointer when it chooses the bars it shows, and a window of another thread that names
        // this one as its owner when it shows its field's message in the owner's bar.
        const BarsLock held;
        window->statusBar = made;
    }
    if (!window->statusBar || !window->statusBar->SetZoneWidth(zone, width) || !created)
        return;
    if (!window->IsMDIChild())
        window->Relayout();
    else if (FrameScreen* frame = application.frame; frame && application.activeWindow == window)
        frame->RequestSetBars(window, false);
}

} // namespace

bool screen::SetProperty(int prop, const char* value)
{
    const std::int32_t number = PropertyNumber(value);
    if (SetGeometryProperty(this, prop, number))
        return true;
    if (const FlagProperty* flag = FindFlagProperty(prop)) {
        SetFlagProperty(this, *flag, number != 0);
        return true;
    }
    if (IsStatusFontProperty(prop)) {
        if (WindowStatusBar* bar = statusBar)
            bar->ChangeFont([&] { StatusFont{*bar}.SetProperty(prop - Prop::StatusFont, value); });
        return true;
    }

    switch (prop) {
    case Prop::Buffer: paintBuffer = number != 0 ? std::make_unique<PaintBuffer>(number) : nullptr; break;
    case Prop::Palette: SetPalette(this, number); break;
    case Prop::ClientWNDProc: SetWindowLongA(clientHwnd, GWL_WNDPROC, number); break;
    case Prop::ModalToFrame: SetModalToFrame(this, number != 0); break;
    case Prop::Active: ActivateWindow(this, number != 0); break;
    case Prop::Timer: SetTimerInterval(number); break;
    case Prop::Msg: message = value; break;
    case Prop::Hlp: help = value; break;
    case Prop::Cursor: SetClassCursor(this, value); break;
    case Prop::Icon: SetIcon(this, value); break;
    case Prop::AcceptAll:
        acceptAllPosition.reset();
        acceptAll = number != 0;
        break;
    case Prop::Imm:
        SetFlag(Attr::Imm, number != 0);
        sized |= number != 0;
        break;
    case Prop::LazyDisplay:
        if (dockSite)
            dockSite->SetLazyDisplay(systemSettings.lazyDisplay);
        return reportscreen::SetProperty(prop, value);
    default:
        if (!wallpaper->SetProperty(prop, value, scroller.get(), this))
            return reportscreen::SetProperty(prop, value);
        RedrawWindow(clientHwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    return true;
}

bool screen::GetProperty(int prop) const
{
    if (const FlagProperty* flag = FindFlagProperty(prop))
        return AnswerBool((extendedFlags & flag->mask) == flag->value);
    if (IsStatusFontProperty(prop))
        return statusBar && StatusFont{*statusBar}.GetProperty(prop - Prop::StatusFont);

    switch (prop) {
    case Prop::Buffer: return paintBuffer ? AnswerLong(paintBuffer->mode) : AnswerText(nullptr);
    case Prop::EventsWaiting: return AnswerLong(HasPendingEvents(this));
    case Prop::Palette: return AnswerLong(PaletteRecord() ? PaletteRecord()->Limit() : 0);
    case Prop::ClientHandle: return AnswerAddress(clientHwnd);
    case Prop::ClientWNDProc: return AnswerLong(GetWindowLongA(clientHwnd, GWL_WNDPROC));
    case Prop::AcceptAll: return AnswerBool(acceptAll);
    case Prop::Active: return AnswerBool(IsActiveInForeground(this));
    case Prop::Timer: return AnswerLong(timer);
    case Prop::Cursor: return AnswerText(cursorName);
    case Prop::Icon: return AnswerText(iconName);
    case Prop::Msg: return AnswerText(message);
    case Prop::Hlp: return AnswerText(help);
    case Prop::Mdi: return AnswerBool(IsMDIChild());
    case Prop::NextTabStop: return AnswerTabStop(this, 0);
    case Prop::PrevTabStop: return AnswerTabStop(this, TabSearch::Backward);
    case Prop::ToolBar: return AnswerLong(toolbar ? toolbar->Object().feq : 0);
    case Prop::MenuBar: return AnswerLong(menuBar ? menuBar->Object().feq : 0);
    default: return GetGeometryProperty(this, prop) || wallpaper->GetProperty(prop) || reportscreen::GetProperty(prop);
    }
}

bool screen::SetIndexProperty(int prop, int index, const char* value)
{
    const std::int32_t number = PropertyNumber(value);
    switch (prop) {
    case Prop::SnapWidth: SetSnap(index, number, NotGiven); break;
    case Prop::SnapHeight: SetSnap(index, NotGiven, number); break;
    case Prop::Status: SetStatusZone(this, index, number); break;
    case Prop::StatusText:
        if (statusBar)
            statusBar->SetZoneText(index, value);
        break;
    case Prop::Alrt: declaredAlerts.Set(index, number, 0); break;
    default: return reportscreen::SetIndexProperty(prop, index, value);
    }
    return true;
}

bool screen::GetIndexProperty(int prop, int index) const
{
    switch (prop) {
    case Prop::Status: return AnswerLong(statusBar ? statusBar->ZoneWidth(index) : 0);
    case Prop::StatusText: return AnswerText(statusBar ? statusBar->ZoneText(index) : "");
    case Prop::Alrt: return AnswerLong(declaredAlerts.KeyAt(index));
    default: return reportscreen::GetIndexProperty(prop, index);
    }
}
