// A WINDOW that is no MDI child: a top-level or an owned window, which as a TOOLBOX may dock to its owner.
#pragma once

#include "window/procedures/winscreen.h"

class DockableFrame;

class sdiscreen : public winscreen {
public:
    bool SetProperty(int prop, const char* value) override;
    void UpdateFontMetrics() override;
    bool GetProperty(int prop) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;

    void Load(reportscreen* newOwner) override;
    void Create(const Dwindow* record) override;
    // Docks the window as its record asks, which the owner's thread does, and sets its scroll bars.
    void FinishOpening() override;
    void Close() override;
    void UpdateMenu() override { MenuAttach(); }
    ReadingOrder LayoutFromRecord(const Dwindow& record) const override;

    void RefreshBars(unsigned bars) override;
    void Show() override;
    void Activated() override;
    bool AdjustRect(RECT* area, DWORD style) const override;
    bool DockingRect(RECT* area) override;
    void AdjustClientRect(RECT* area) const override;
    void SetSnap(int index, int width, int height) override;
    void MenuAttach() override;
    WindowMenuBar* MenuBarToShow() const override { return menuBar; }

    void HandleMessage(WINMSG& msg) override;
    void ClientMessage(WINMSG& msg) override;

    DockableFrame* dockFrame = nullptr; // set once the window is dockable

private:
    // The record's PROP:Dock and PROP:Docked, kept from Create for FinishOpening.
    int dockOnOpen = 0;
    int dockedOnOpen = 0;
    // Raised while Close lets the dock frame go, which waits answering sent messages: a CLOSE run meanwhile lets it go
    // only once.
    int releasingDock = 0;

    // `source` is Prop::Dock or Prop::Docked, or 0 for the compiled record.
    void SetDocking(int source, int dock, int docked);
    bool IsDocked() const;
    HWND OwnerHwnd() const;
};
