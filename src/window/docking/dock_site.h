// The bar frame of the application's MDI frame window, and the operations through which windows use it.
#pragma once

#include "window/docking/bar_frame.h"

class AppDockSite;

// Kept for each application frame window.
struct DockSiteRecord {
    AppDockSite* site = nullptr;
    DockWindow* client = nullptr; // the object of the MDI client window
};

class AppDockSite : public BarFrame {
public:
    explicit AppDockSite(DockSiteRecord& record) : record{&record} {}
    ~AppDockSite() override;

    void RecalcLayout(const RECT* area, bool leaveClientPane) override;
    // The site's layout is never put off for the turn to destroy windows, which its caller may hold. The MDI windows
    // of other threads put their toolbars among the children of the site's window, so on its own thread the site lists
    // them all only when it gets the turn without waiting; while another thread holds it, the site lays out the bars
    // of its own thread that are children of its window, in the order in which they were made, which is their order
    // among the children (a new child comes below the others, and none of them is moved in that order), and its client
    // pane. What the layout changes of its other children (their style) then waits for the next layout.
    std::optional<std::vector<HWND>> ChildrenForLayout() const override;
    // Brings the frames in which bars float above the frame that owns them.
    void RaiseFloatingFrames() const;

    RECT area{}; // what bars and client pane share, in the frame's client coordinates
    DockSiteRecord* record;

protected:
    // The window layer decides when the site lays out.
    void OnSize(WINMSG&) override {}
    void OnRecalcFrame(WINMSG& msg) override;
    // Keeps the floating frames above the frame that owns them when it comes forward.
    void OnWindowPosChanged(WINMSG& msg) override;
};

namespace DockSite {
void Init(DockSiteRecord& record);
void Enable(DockSiteRecord& record, HWND frame, HWND client);
void SetLazy(DockSiteRecord& record, bool lazy);
void IdleLayout(DockSiteRecord& record);
// The site's SettleLayout.
void Settle(DockSiteRecord& record);
bool LayoutInRect(DockSiteRecord& record, const RECT* area, bool leaveClientPane);
// Takes the room of the bars out of the area. False when that cannot be told now, while their layout is put off: the
// area is left alone.
bool GetClientRect(DockSiteRecord& record, RECT* area);
void FloatBar(DockSiteRecord& record, ControlBar& bar);
void Release(DockSiteRecord& record);
} // namespace DockSite
