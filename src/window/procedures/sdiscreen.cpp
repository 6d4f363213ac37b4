#include "window/procedures/sdiscreen.h"

#include "foundation/errors/unwinding.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/screens/caption_icon.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"

#include <morvane/error_codes.h>
#include <morvane/scrolling.h>

#include <utility>

namespace {

// A docked window's client covers the border that its dock frame has taken away.
constexpr int dockedBorder = 2;

LRESULT CALLBACK FrameWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    WINMSG msg{hwnd, id, wParam, lParam};
    void* creation =
        id == WM_NCCREATE || id == WM_CREATE ? reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams : nullptr;
    const LRESULT result =
        winscreen::RouteOuterMessage(msg, static_cast<winscreen::Creation*>(creation), DefWindowProcA);
    FollowCaptionDrawing(hwnd, id);
    return result;
}

} // namespace

void sdiscreen::Load(reportscreen* newOwner)
{
    const Dwindow* record = LoadDescription();
    RegisterWindowClass(FrameWindowProc);
    reportscreen* chosen = below ? below->owner : newOwner ? newOwner : application.frame.load();
    // A TOOLBOX opened over the frame on the frame's own thread belongs to the frame, as one from any other thread
    // does: the frame is where it docks, and the frame closes it before it goes.
    if (!chosen && IsToolbox())
        chosen = application.frame.load();
    AttachToOwnerAndCreate(chosen, record);
}

ReadingOrder sdiscreen::LayoutFromRecord(const Dwindow& record) const
{
    const screen* parent = ThreadActiveWindow();
    parent = parent ? parent : application.frame.load();
    if (record.layout == ReadingOrder::Inherited && parent && parent->layout != ReadingOrder::Inherited)
        return parent->layout;
    return screen::LayoutFromRecord(record);
}

HWND sdiscreen::OwnerHwnd() const
{
    if (below)
        return below->hwnd;
    if (!owner)
        return nullptr;
    return owner->IsMDIChild() ? systemSettings.frameWindow : owner->hwnd;
}

void sdiscreen::Create(const Dwindow* record)
{
    // The layout is held until FinishOpening has docked the window and set its bars, unless the window is not made.
    scroller->HoldLayout();
    bool created = false;
    const Finally dropHold{[&] {
        if (!created)
            scroller->DropLayoutHold();
    }};
    if (record) {
        menuBar = menuSupport ? menuSupport->MakeMenuBar(*this, *record) : nullptr;
        MakeStatusBarAndPalette(*record);
    }
    const DWORD style = InitialStyle(record) | (systemSettings.hide ? WS_DISABLED : 0);
    const WindowPlace place = WindowRectFromAt(this, InitialPlace(record), Measure::Units, style);

    // NotGiven is CW_USEDEFAULT. Windows chooses only for an overlapped window, and only both sizes together.
    const bool sizeGiven = place.width != NotGiven && place.height != NotGiven;
    Creation creation{record, this};
    CreateWindowExA(0, windowClass.ClassName(), record ? record->title.c_str() : "", style, place.x, place.y,
                    sizeGiven ? place.width : CW_USEDEFAULT, sizeGiven ? place.height : CW_USEDEFAULT, OwnerHwnd(),
                    menuBar ? menuBar->winmenu() : nullptr, classbase::Instance(), &creation);
    CheckCreation(creation, static_cast<int>(Error::CannotOpenWindow));

    // That has also given it a caption, whether or not it should have one.
    SetWindowLongA(hwnd, GWL_STYLE, style | (OwnerHwnd() ? WS_POPUP : 0));
    if (!IsIconic(hwnd)) {
        const RECT made = OuterRect(this);
        WindowSetPos(hwnd, nullptr, 0, 0, place.width == NotGiven ? Width(made) : place.width,
                     place.height == NotGiven ? Height(made) : place.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        Relayout();
    }
    if (record) {
        SetTimerInterval(record->timer);
        dockOnOpen = record->dock;
        dockedOnOpen = record->docked;
    }
    created = true;
}

void sdiscreen::FinishOpening()
{
    const Finally dropHold{[this] { scroller->DropLayoutHold(); }};
    const int dock = std::exchange(dockOnOpen, 0);
    const int docked = std::exchange(dockedOnOpen, 0);
    if (dock != 0 || docked != 0)
        SetDocking(0, dock, docked);
    scroller->SetBars(flags & (Attr::HScroll | Attr::VScroll));
}

void sdiscreen::Close()
{
    // Its first waits answer sent messages, whose code may free the object (see screen::Close).
    const WindowPin pin{this};
    if (std::exchange(shownOnce, false)) {
        if (FrameScreen* frame = application.frame; frame && modalToFrame)
            ModalDisable(frame, true);
        if (below)
            ModalDisable(below, true);
    }
    // Letting the frame go may wait for a request that the owner's thread runs, answering sent messages, and the
    // program's code may unwind the close out of that wait: the window then stays open and docked, and keeps its frame
    // until a later close lets it go.
    if (dockFrame && releasingDock == 0) {
        const Raised releasing{releasingDock};
        dockFrame->Release();
        dockFrame = nullptr;
    }
    winscreen::Close();
}

void sdiscreen::SetDocking(int source, int dock, int docked)
{
    if (!owner || !IsToolbox() || !dockingBuilder)
        return;
    const bool wanted = source == 0 || docked != 0 || (source == Prop::Dock && dock != 0);
    if (wanted && !dockFrame) {
        DockRequest request{.frame = dockingBuilder->MakeDockFrame(*this)};
        dockFrame = request.frame;
        dockFrame->SetUnits(unitScale);
        if (snapSizes)
            dockFrame->SetSizes(*snapSizes);
        DockCommand(request, owner, DockOperation::Attach);
    }
    if (dockFrame) {
        DockRequest request{.frame = dockFrame, .onlyProperty = source, .dock = dock | docked, .docked = docked};
        DockCommand(request, owner, DockOperation::SetSides);
    }
}

bool sdiscreen::IsDocked() const
{
    return dockFrame && owner && dockFrame->IsDocked();
}

bool sdiscreen::SetProperty(int prop, const char* value)
{
    if (prop == Prop::MM || prop == Prop::Thous || prop == Prop::Points) {
        const bool set = winscreen::SetProperty(prop, value);
        // Other threads give the docked window's place in its units by this window's copy of its scale.
        if (dockFrame)
            dockFrame->SetUnits(unitScale);
        return set;
    }
    if (prop != Prop::Dock && prop != Prop::Docked)
        return winscreen::SetProperty(prop, value);
    const auto sides = static_cast<std::uint8_t>(PropertyNumber(value));
    SetDocking(prop, prop == Prop::Dock ? sides : 0, prop == Prop::Docked ? sides : 0);
    return true;
}

void sdiscreen::UpdateFontMetrics()
{
    winscreen::UpdateFontMetrics();
    if (dockFrame)
        dockFrame->SetUnits(unitScale);
}

bool sdiscreen::GetProperty(int prop) const
{
    if (!dockFrame || (prop != Prop::Dock && prop != Prop::Docked))
        return winscreen::GetProperty(prop);
    return AnswerLong(prop == Prop::Dock ? dockFrame->AllowedSides() : dockFrame->DockedSide());
}

void sdiscreen::SetPosition(int x, int y, int width, int height)
{
    // Where the bar is docked now says nothing of where it will be once the owner's thread has made the changes of
    // the docking that this window asked for and that wait: the move then follows them, and the owner's thread hands
    // it back if they leave the window placing itself.
    const bool changing = dockFrame && owner && (DockRequestsOutstanding(*dockFrame) || dockFrame->MovesHandedBack());
    if (!changing && !IsDocked())
        return screen::SetPosition(x, y, width, height);
    // The site's thread scales and snaps the move by copies of this window's scale and sizes, not by the window.
    DockRequest request{.frame = dockFrame, .place = {x, y, width, height}, .units = unitScale};
    DockCommand(request, owner, DockOperation::SetPosition);
    // Those handed back by now came before anything that still waits.
    if (dockFrame)
        dockFrame->TakeHandedBackMoves();
}

void sdiscreen::GetPosition(int& x, int& y, int& width, int& height) const
{
    if (!IsDocked())
        return screen::GetPosition(x, y, width, height);
    const WindowPlace place = DockedPosition(*dockFrame, owner);
    x = place.x;
    y = place.y;
    width = place.width;
    height = place.height;
}

void sdiscreen::RefreshBars(unsigned bars)
{
    if (statusBar && (bars & Bars::StatusBar))
        statusBar->Repaint();
    if (toolbar && (bars & Bars::Toolbar))
        NoticeWithoutWaiting(toolbar->ToolbarHwnd(), QUERY_SIZEMOVE);
}

void sdiscreen::Show()
{
    if (!dockFrame || !owner || !IsToolbox())
        return screen::Show();

    // Until the window is released for display, the dock frame could not show it.
    const bool show = !HasFlag(Attr::Hide) && !systemSettings.hide;
    displayed |= show;
    DockRequest request{.frame = dockFrame};
    DockCommand(request, owner, show ? DockOperation::Show : DockOperation::Hide);
    if (!IsDocked())
        screen::Show();
}

void sdiscreen::Activated()
{
    if (!IsToolbox())
        ForceForeground(hwnd);
    screen::Activated();
}

bool sdiscreen::AdjustRect(RECT* area, DWORD style) const
{
    if (!dockFrame)
        return screen::AdjustRect(area, style);
    dockFrame->AdjustRect(*area);
    return false;
}

bool sdiscreen::DockingRect(RECT* area)
{
    if (!dockFrame)
        return screen::DockingRect(area);
    InflateRect(area, dockedBorder, dockedBorder);
    return true;
}

void sdiscreen::AdjustClientRect(RECT* area) const
{
    if (toolbar && toolbar->IsShown())
        area->top += toolbar->Height();
    area->bottom = std::max(area->top, area->bottom - StatusBarHeight());
}

void sdiscreen::SetSnap(int index, int width, int height)
{
    screen::SetSnap(index, width, height);
    // The owner's thread lays out the docked bar from these sizes: they change there, in order with the requests.
    if (dockFrame && owner && snapSizes) {
        DockRequest request{.frame = dockFrame, .sizes = {snapSizes->begin(), snapSizes->end()}};
        DockCommand(request, owner, DockOperation::SetSizes);
    }
}

void sdiscreen::MenuAttach()
{
    if (closing && menuBar)
        return;
    const HMENU menu = menuBar ? menuBar->winmenu() : nullptr;
    const bool replaced = !(StyleOf(hwnd) & WS_CHILD) && GetMenu(hwnd) != menu;
    if (replaced)
        SetMenu(hwnd, menu);
    if (menuBar && IsWindowVisible(hwnd))
        RefreshMenuBar(this, replaced);
}

void sdiscreen::HandleMessage(WINMSG& msg)
{
    if (msg.msg == WM_CREATE) {
        // Another thread may place windows while this one's caption is drawn, and the system's drawing of a caption's
        // icon would then wait for the display driver's lock while holding the one that the placing thread waits for.
        GiveCaptionStandIn(*this);
        Relayout();
        RefreshBars(Bars::All);
        if (toolbar && toolbar->IsShown())
            ShowWindow(toolbar->ToolbarHwnd(), SW_SHOWNORMAL);
    } else if (msg.msg == WM_CHILDACTIVATE) {
        if (IsWindowVisible(hwnd) && !closing && activationGuard == 0) {
            ++activationGuard;
            const Finally done{[this] { --activationGuard; }};
            WinActivationSync::Instance().WindowActivated(this);
            DefaultMessage(msg);
        }
        return msg.Answer();
    }
    winscreen::HandleMessage(msg);
}

void sdiscreen::ClientMessage(WINMSG& msg)
{
    if (msg.msg == WM_WINDOWPOSCHANGING && !dockFrame)
        EnforceIntendedRect(this, *reinterpret_cast<WINDOWPOS*>(msg.lParam));
    winscreen::ClientMessage(msg);
}
