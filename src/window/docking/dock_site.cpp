/*
 * Attaches a bar frame to an existing frame window and its client window, and lays out the bars
 * within an area that callers supply instead of the whole client area. The DockSite functions
 * reach the site through a record kept for each frame: Init empties it, Enable fills it, Release
 * takes both objects away. In between, the operations do nothing to a record without a site. The
 * record must outlive the site, which reads it during layout and in its destructor.
 */
#include "window/docking/dock_site.h"

#include "window/docking/dock_bar.h"
#include "window/support/rectangles.h"

AppDockSite::~AppDockSite()
{
    // Release has emptied the record by this point; the check matters when the site is deleted in
    // another way.
    if (record && record->site == this)
        record->site = nullptr;
}

void AppDockSite::RecalcLayout(const RECT* given, bool leaveClientPane)
{
    // A null area means the last one given, which is how OnRecalcFrame repeats a layout.
    if (given)
        area = *given;
    // A copy, since a layout nested in this one may set area while the base still reads its
    // argument.
    const RECT shared = area;
    BarFrame::RecalcLayout(&shared, leaveClientPane);
}

std::optional<std::vector<HWND>> AppDockSite::ChildrenForLayout() const
{
    // The room that the bars leave, asked on another thread, is asked as of any frame.
    if (!OnItsThread())
        return BarFrame::ChildrenForLayout();
    if (auto all = ChildrenWhileNoneDestroys(DestroyTurn::Wait::No))
        return all;
    std::vector<HWND> own;
    for (selement* element : bars) {
        const auto* bar = static_cast<const ControlBar*>(element);
        // Bars docked in a dock bar have that as their parent and are placed by it, so they are
        // not listed here.
        if (bar && bar->hwnd && GetWindowThreadProcessId(bar->hwnd, nullptr) == GetCurrentThreadId() &&
            GetParent(bar->hwnd) == hwnd)
            own.push_back(bar->hwnd);
    }
    if (record && record->client && record->client->hwnd)
        own.push_back(record->client->hwnd);
    return own;
}

void AppDockSite::OnRecalcFrame(WINMSG& msg)
{
    RecalcLayout(nullptr, false);
    RaiseFloatingFrames();
    msg.Answer(0);
}

void AppDockSite::OnWindowPosChanged(WINMSG& msg)
{
    Default(msg);
    // With SWP_NOZORDER the frame has kept its place in the order, and there is nothing to raise.
    if (!(reinterpret_cast<const WINDOWPOS*>(msg.lParam)->flags & SWP_NOZORDER))
        RaiseFloatingFrames();
}

void AppDockSite::RaiseFloatingFrames() const
{
    // Windows keeps owned windows above their owner by itself; where it is not done, this does it.
    for (selement* element : bars) {
        const auto* bar = static_cast<const ControlBar*>(element);
        if (!bar || !bar->IsDockBar() || !static_cast<const DockBar*>(bar)->floating)
            continue;
        // The parent of a floating dock bar is the frame around it. SWP_ASYNCWINDOWPOS keeps this
        // thread from waiting if another thread owns that frame.
        const HWND floating = GetParent(bar->hwnd);
        if (floating && IsWindowVisible(floating) && GetWindow(floating, GW_OWNER) == hwnd)
            SetWindowPos(floating, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    }
}

namespace DockSite {

void Init(DockSiteRecord& record)
{
    // Pointers are overwritten without being freed, so a record in use has to go through Release
    // first.
    record = {};
}

void Enable(DockSiteRecord& record, HWND frame, HWND client)
{
    auto* clientObject = new DockWindow;
    clientObject->Subclass(client);
    SetWindowLongA(client, GWL_ID, ClientPaneId);

    auto* site = new AppDockSite(record);
    site->Subclass(frame);
    RECT clientRect{};
    GetWindowRect(client, &clientRect);
    // The client window's present place serves as the area until a caller gives one, so the first
    // layout already has room to share out.
    site->area = Mapped(clientRect, nullptr, frame);

    // Both pointers are set before the message is sent, so that a layout it may lead to finds the
    // client pane.
    record.site = site;
    record.client = clientObject;
    SendMessageA(frame, EnableDockingMsg, 0, BarAlignAny);
    site->DelayRecalcLayout();
}

void SetLazy(DockSiteRecord& record, bool lazy)
{
    if (!record.site)
        return;
    if (lazy)
        record.site->layoutFlags &= ~LayoutFlags::Immediate;
    else
        record.site->layoutFlags |= LayoutFlags::Immediate;
}

void IdleLayout(DockSiteRecord& record)
{
    if (record.site)
        record.site->IdleLayout();
}

void Settle(DockSiteRecord& record)
{
    if (record.site)
        record.site->SettleLayout();
}

bool LayoutInRect(DockSiteRecord& record, const RECT* area, bool leaveClientPane)
{
    if (!record.site || !area)
        return false;
    // Copied before the layout, during which messages may run that change the caller's rectangle.
    const RECT copy = *area;
    record.site->RecalcLayout(&copy, leaveClientPane);
    return true;
}

bool GetClientRect(DockSiteRecord& record, RECT* area)
{
    // Without a site no bars take room, so the area stands as it is and the answer is true.
    if (!record.site)
        return true;
    // The area is both input and output; the copy keeps the input whole while the result is
    // written.
    const RECT given = *area;
    return record.site->QueryClientRect(&given, *area);
}

void FloatBar(DockSiteRecord& record, ControlBar& bar)
{
    if (record.site)
        record.site->FloatControlBar(bar, false);
}

void Release(DockSiteRecord& record)
{
    // Windows that outlive their objects must not lead to them any more.
    if (DockWindow* client = std::exchange(record.client, nullptr)) {
        client->Detach();
        delete client;
    }
    if (AppDockSite* site = std::exchange(record.site, nullptr)) {
        site->Detach();
        delete site;
    }
}

} // namespace DockSite
