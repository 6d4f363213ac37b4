// What windows need of docking, installed when the library starts.
#include "window/docking/dock_site.h"
#include "window/docking/docked_window_bar.h"
#include "window/docking/drag_tracker.h"

#include <morvane/screen.h>

namespace {

class FrameDockSite final : public WindowDockSite {
public:
    explicit FrameDockSite(screen& owner)
    {
        DockSite::Init(record);
        DockSite::Enable(record, owner.hwnd, owner.clientHwnd);
    }
    ~FrameDockSite() override { DockSite::Release(record); }

    void SetLazyDisplay(bool lazy) override { DockSite::SetLazy(record, lazy); }
    void Idle() override { DockSite::IdleLayout(record); }
    void Settle() override { DockSite::Settle(record); }
    void Place(const RECT& area) override { DockSite::LayoutInRect(record, &area, true); }
    bool LeaveClientArea(RECT& area) override { return DockSite::GetClientRect(record, &area); }

    DockSiteRecord record;
};

class DockingServices final : public DockingBuilder {
public:
    DockingServices() { dockingBuilder = this; }

    std::unique_ptr<WindowDockSite> MakeDockSite(screen& owner) override
    {
        return std::make_unique<FrameDockSite>(owner);
    }

    DockableFrame* MakeDockFrame(screen& window) override
    {
        auto* bar = new DockedWindowBar;
        bar->Attach(window.hwnd, window.clientHwnd);
        bar->SetOwner(&window);
        return bar;
    }

    HWND CaptureWindow() const override { return DragTracker::DragInProgress(); }
    bool InLayout() const override { return InLayoutOnThisThread(); }
    void PostWhenLayoutsLeft(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        ::PostWhenLayoutsLeft(window, message, wParam, lParam);
    }
};

DockingServices services;

} // namespace

DockSiteRecord* RecordOf(WindowDockSite& site)
{
    return &static_cast<FrameDockSite&>(site).record;
}
