// The small-caption frames in which bars float. From Windows 3.80 on the system draws the small caption; before,
// the frame draws its caption, frame and close box itself.
#pragma once

#include "window/docking/bar_frame.h"
#include "window/docking/dock_bar.h"
#include "foundation/support/owned.h"

#include <atomic>

// Frame style bits that the floating frames read.
namespace MiniStyle {
constexpr DWORD CloseTopLevel = 0x100; // Alt+F4 closes the top-level window
constexpr DWORD PlainThick = 0x200;    // self-drawn thick frame without corner zones
constexpr DWORD Thick = 0x400;         // self-drawn thick frame
constexpr DWORD MoveOnly = 0x800;      // a click on the self-drawn frame moves instead of sizing
constexpr DWORD AnyThick = WS_THICKFRAME | PlainThick | Thick;
constexpr DWORD CloseBox = WS_SYSMENU | FrameSizeToBars;
} // namespace MiniStyle

class MiniFrame : public BarFrame {
public:
    MiniFrame();

    void CalcWindowRect(RECT* rect, int adjustKind) override;
    bool ForwardSysCommand(UINT command, LPARAM lParam);
    // The self-drawn hit test.
    LRESULT HitTest(POINT screenPoint) const;

    bool tracking = false;
    bool pressed = false;
    bool active = false;
    DynStr caption;

protected:
    void OnNcActivate(WINMSG& msg) override;
    void OnNcCalcSize(WINMSG& msg) override;
    void OnNcHitTest(WINMSG& msg, POINT point) override;
    void OnNcPaint(WINMSG& msg) override;
    void OnNcLButtonDown(WINMSG& msg, POINT point) override;
    void OnNcRButtonDown(WINMSG& msg, POINT point) override;
    void OnLButtonUp(WINMSG& msg, POINT point) override;
    void OnMouseMove(WINMSG& msg, POINT point) override;
    void OnSysCommand(WINMSG& msg) override;
    void OnGetMinMaxInfo(WINMSG& msg) override;
    void OnGetText(WINMSG& msg) override;
    void OnGetTextLength(WINMSG& msg) override;
    void OnSetText(WINMSG& msg) override;

private:
    DWORD Style() const { return GetWindowLongA(hwnd, GWL_STYLE); }
    // The window rectangle shrunk to the client area, as the self-drawn frame computes it.
    void ShrinkToClient(RECT& rect) const;
    void PaintFrame();
    void InvertCloseBox();
};

class FloatingDockFrame;

// The dock bar of a floating frame. Its window may belong to another thread than the frame's, and be destroyed after
// it, so the frame object goes only when both windows have gone.
class FloatingDockBar : public DockBar {
public:
    explicit FloatingDockBar(FloatingDockFrame& frame) : DockBar{true}, frame{frame} {}
    void PostNcDestroy() override;

private:
    FloatingDockFrame& frame;
};

class FloatingDockFrame : public MiniFrame {
public:
    FloatingDockFrame();

    void PostNcDestroy() override { WindowGone(); }
    void RecalcLayout(const RECT* area, bool leaveClientPane) override;
    // For a frame that Subclass has bound to its window: makes its dock bar.
    bool CreateDockBar(BarFrame& site);
    // One of its windows has had its last message.
    void WindowGone();

    FloatingDockBar dockBar{*this};
    // Set on the site's thread, which makes the dock bar, and read on the frame's as it lays out.
    std::atomic<bool> creating = true;

private:
    std::atomic<int> windows = 1;
};

// What the self-drawn captions share.
struct SmallCaption {
    Owned<HBITMAP> bitmap;
    SIZE size{};
    Owned<HFONT> font;
};
const SmallCaption& SharedSmallCaption();
void ReleaseSmallCaption();
