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
    // Other threads' windows come below the site's window only inside its dock bars and its client pane (the MDI
    // client's windows, the docked bars): its own children are its thread's.
    bool ChildrenAreOwn() const override;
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
