// The strip along one edge of a frame, or the client area of a floating frame, in which other bars dock in rows.
#pragma once

#include "window/docking/control_bar.h"

constexpr UINT DockBarTopId = 0xE81B;
constexpr UINT DockBarLeftId = 0xE81C;
constexpr UINT DockBarRightId = 0xE81D;
constexpr UINT DockBarBottomId = 0xE81E;
constexpr UINT DockBarFloatId = 0xE81F;

struct DockSide {
    UINT id;
    DWORD style;
};

// The dock bars of a frame, in the order in which they are made and found.
inline constexpr DockSide dockSides[] = {
    {DockBarTopId, BarAlignTop | BarBorderBottom},
    {DockBarBottomId, BarAlignBottom | BarBorderTop},
    {DockBarLeftId, BarAlignLeft | BarBorderRight},
    {DockBarRightId, BarAlignRight | BarBorderLeft},
};

constexpr DWORD FloatingDockBarStyle = WS_CHILD | WS_VISIBLE | BarAlignTop;

class DockBar : public ControlBar {
public:
    explicit DockBar(bool floating);
    // The bars that it still holds are in no dock bar any more.
    ~DockBar() override;

    bool IsDockBar() const override { return true; }
    SIZE CalcFixedLayout(bool stretch, bool horizontal) override;
    int CountVisibleBars() const;
    virtual void DoPaint(HDC) {}

    bool Create(DockWindow* parent, DWORD barStyle, UINT id);
    void DockControlBar(ControlBar& bar, const RECT* drop);
    // `next`: the dock bar that the bar moves to, which takes the bar's side at once, before the layout that follows.
    void RemoveControlBar(ControlBar& bar, int skip, DockBar* next = nullptr);
    int Insert(ControlBar& bar, const RECT& rect, POINT middle);
    int FindBar(const ControlBar* bar, int skip = -1) const;

    ControlBar* BarAt(int index) const { return reinterpret_cast<ControlBar*>(bars.values[index]); }
    int EntryCount() const { return static_cast<int>(bars.values.size()); }

    bool floating;
    // The docked bars in row order; a null entry ends a row, and the first and last entries are null.
    DWordArray bars;
    bool query = false;

protected:
    void OnNcCalcSize(WINMSG& msg) override;
    void OnNcPaint(WINMSG& msg) override;
    void OnWindowPosChanging(WINMSG& msg) override;
    void OnBarLayout(WINMSG& msg) override;
    void OnPaint(WINMSG& msg) override;

private:
    void InsertAt(int index, ControlBar* bar);
    void MoveBar(HDWP& batch, const ControlBar& bar, const RECT& rect);
};
