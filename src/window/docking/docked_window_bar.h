// The bar that carries a dockable WINDOW: the WINDOW's content window becomes the bar, its popup window the bar's
// floating frame.
#pragma once

#include "window/attachments/docking.h"
#include "window/docking/control_bar.h"

#include <deque>
#include <mutex>
#include <vector>

class FloatingDockFrame;
struct DockSiteRecord;

class DockedWindowBar final : public ControlBar, public DockableFrame {
public:
    DockedWindowBar();
    ~DockedWindowBar() override;

    void PostNcDestroy() override;
    void CalcWindowRect(RECT* rect, int adjustKind) override;
    SIZE CalcFixedLayout(bool stretch, bool horizontal) override;
    SIZE CalcDynamicSize(bool horizontal) override;
    RECT FloatFrameRect(POINT screenPoint) override;
    BarFrame* GetFloatingFrame() const override;
    void OnDocked() override;

    void Attach(HWND popup, HWND content);
    void SetOwner(screen* window) { ownerWindow = window; }
    void AttachToDockSite(DockSiteRecord* record);
    // PROP:Dock and PROP:Docked.
    int GetProperty(int prop) const;
    void SetProperty(int prop, int value);

    // What the window layer asks of a dockable window.
    void SetSizes(std::span<const SIZE> sizes) override;
    void AttachToDockSite(WindowDockSite& site) override;
    void SetUnits(const UnitScale& scale) override;
    bool IsDocked() const override;
    int AllowedSides() const override;
    int DockedSide() const override;
    void SetAllowedSides(int sides) override;
    void SetDockedSide(int side) override;
    void SetPosition(const WindowPlace& place, const UnitScale& units) override;
    bool MovesHandedBack() const override;
    void TakeHandedBackMoves() override;
    WindowPlace GetPosition() const override;
    WindowPlace PlacedPosition() const override;
    void Show(bool show) override;
    void AdjustRect(RECT& rect) const override;
    void Release() override;

    HWND window = nullptr;         // the WINDOW's popup window
    screen* ownerWindow = nullptr; // for units and events
    FloatingDockFrame* floatingFrame = nullptr;
    SIZE floatingSize{};
    SIZE verticalSize{};
    SIZE horizontalSize{};
    // The copy of the window's snap sizes that a move snaps to, the site's thread's once the bar is attached.
    std::vector<SIZE> snapSizes;

protected:
    void OnNcCalcSize(WINMSG& msg) override;
    void OnNcPaint(WINMSG& msg) override;
    void OnSize(WINMSG& msg) override;
    void OnMovesHandedBack(WINMSG& msg) override;

private:
    // The bar's window rectangle inside its frame, in the client coordinates of the window that holds it; on the
    // site's thread, its dock bar's.
    RECT InnerRect(HWND holder) const;
    RECT InnerRect() const;
    // From pixels to the owner window's units.
    WindowPlace InUnits(const RECT& rect) const;
    // On the owner's thread: the window is in no dock bar and places itself, on its own thread.
    void HandBack(const WindowPlace& place);
    // On the window's thread, as the bar is made: binds the floating frame to the popup.
    void MakeFloatingFrame();
    bool released = false;
    // The moves handed back, oldest first, under their lock: the owner's thread adds to them, the window's takes them.
    mutable std::mutex handedBackLock;
    std::deque<WindowPlace> handedBack;
    // The window's scale as its thread last gave it, under a lock held over the copy alone.
    mutable std::mutex unitsLock;
    UnitScale units{};
};

// From the window layer's object of a frame's dock site to its record.
DockSiteRecord* RecordOf(WindowDockSite& site);
