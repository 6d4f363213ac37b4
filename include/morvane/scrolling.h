// Scrolling: the interfaces through which the wheel and pan gestures reach anything that scrolls, and the scrollable
// surface of windows and IMAGE controls.
#pragma once

#include <morvane/api.h>
#include <morvane/graphic_object.h>

#include <climits>
#include <optional>

struct InputData;

// How a delta is meant. For lines and pages, WHEEL_DELTA is one step towards the start. A pan is the distance from
// where BeginPan was called.
enum class ScrollMode { Absolute, Line, Page, Pan };

// The input for which an axis is looked for.
enum class ScrollInput { Wheel = 1, Gesture = 2 };

// Absolute positions that stand for the ends, and the answer of an axis that has no position to give.
constexpr int ScrollToStart = INT_MIN;
constexpr int ScrollToEnd = INT_MAX;
constexpr int NoScrollPosition = INT_MIN;

// What an axis that can be panned with one finger answers for PanGestureFlags.
constexpr DWORD VerticalPanFlags = 0x12;
constexpr DWORD HorizontalPanFlags = 0x14;

// One direction in which something scrolls.
class ScrollAxis {
public:
    virtual bool IsHorizontal() const = 0;
    virtual bool CanScroll(ScrollMode mode) const = 0;

    // Answers by how much the position changed.
    virtual int ScrollBy(int delta, ScrollMode mode) = 0;

    virtual void BeginPan() {}
    virtual void EndPan() {}

    // The GC_PAN_ bits that the axis wants.
    virtual DWORD PanGestureFlags() const { return 0; }

protected:
    ~ScrollAxis() = default;
};

// What InputTarget::Scrollable hands out.
class ScrollInterface {
public:
    // The axis that takes such input at a point of the screen, or anywhere when there is no point; or null.
    virtual ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) = 0;

    // Scrolls an axis that FindAxis gave, and with it the contents. A null axis is ignored.
    virtual void Scroll(ScrollAxis* axis, int delta, ScrollMode mode)
    {
        if (axis)
            axis->ScrollBy(delta, mode);
    }

protected:
    ~ScrollInterface() = default;
};

// What InputTarget::Moveable hands out.
class MoveTarget {
public:
    // Brings a point of the contents as near to the top left corner as it can get.
    virtual void ScrollToPoint(int x, int y) = 0;

protected:
    ~MoveTarget() = default;
};

// An axis in pixels that mirrors one of a window's own scroll bars.
class MOR_CLASS WindowScrollAxis final : public ScrollAxis {
public:
    explicit WindowScrollAxis(int bar) : bar{bar} {}

    bool IsHorizontal() const override { return bar == SB_HORZ; }
    bool CanScroll(ScrollMode) const override { return page != 0 && page < total; }
    int ScrollBy(int delta, ScrollMode mode) override;
    void BeginPan() override { panAnchor = position; }
    void EndPan() override { panAnchor = NoPan; }
    DWORD PanGestureFlags() const override { return IsHorizontal() ? HorizontalPanFlags : VerticalPanFlags; }

    // Whether the bar is switched on and there is more than a page.
    bool Scrolls() const { return active && total > page; }

    // Both stay within the range and answer the change.
    int SetPosition(int wanted);
    int MakeVisible(int low, int high);

    // The scale of PROP:HScrollPos and PROP:VScrollPos.
    int ScrollPosition255() const;
    int PositionFrom255(int value) const;

    // Gives the bar the axis's range. False, with nothing done, when there is no more than a page.
    bool ApplyBarInfo(HWND window) const;
    void HideBar(HWND window) const;

    // These convert, for a bar whose range Windows maintains. NoScrollPosition stands for where the thumb is now.
    int PositionToBar(HWND window) const;
    int BarToPosition(HWND window, int barPosition) const;
    void SyncBar(HWND window) const;
    void SyncFromBar(HWND window);

    bool active = false;
    int position = 0;
    int page = 0;
    int total = 0;

private:
    static constexpr int NoPan = -1;

    int bar;
    int panAnchor = NoPan;
};

// The surface on which child controls and the recorded drawing lie. Their content coordinates are fixed; the client
// area shows them less the scroll origin. It is also the recorder of that drawing. Only the library's windows and
// IMAGE controls embed one, so its layout is the library's own.
class MOR_CLASS Scroller : public ScrollInterface, public MoveTarget, public GraphicObject {
public:
    enum Bars { HorizontalBar = 1, VerticalBar = 2 };

    // The window whose contents scroll.
    virtual HWND Window() = 0;

    ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;
    // The axis that a wheel record turns at its point, vertical first, and the delta that it turns it by.
    ScrollAxis* WheelAxis(const InputData& input, int* amount);
    void Scroll(ScrollAxis* axis, int delta, ScrollMode mode) override;
    void ScrollToPoint(int x, int y) override;

    // Enlarges the used area.
    void AddArea(const RECT* area, bool deferred) override;
    void Invalidate(const RECT* area, BOOL erase) override;
    void GetExtent(int* width, int* height) override;
    void InvalidateChanged() override { InvalidateScrolled(); }
    void Relayout() override { RelayoutClient(); }

    // Repaints the area that the drawing changed, moved by the scroll position into the client window.
    void InvalidateScrolled();

    // To be called when the owner's size changes or a scrolling control moves.
    virtual void RelayoutClient();

    // Switching a bar off resets its position without moving the contents.
    void SetHorizontalBar(bool on) { SwitchBar(horizontalAxis, on); }
    void SetVerticalBar(bool on) { SwitchBar(verticalAxis, on); }

    // While a new window makes its controls and takes its size, a relayout only notes that one is due, and SetBars,
    // which ends the hold, lays out. Only a window whose bars are both off holds: nothing in it scrolls, so no relayout
    // but the last can be seen. DropLayoutHold ends a hold without a layout, for a window whose creation failed.
    void HoldLayout();
    void DropLayoutHold() { layoutHeld = false; }

    // Switches on the given `Bars` of a new window.
    void SetBars(unsigned bars);

    // Takes the pages from the client area and the totals from the used area.
    void UpdateBars();

    // The used area becomes this rectangle together with the scrolling controls and the drawing.
    void MoveChildren(int x, int y, int width, int height);

    // Makes controls, pixels and bars follow a change of the positions.
    void ScrollContents(int dx, int dy, bool fullRedraw = false);

    // A thread that answers another thread's message cannot list the controls of a window not its own while another
    // thread destroys a window (see DescendantWindows). A scroll then stands at once, and the controls follow it once
    // no thread destroys a window, when the window is posted QUERY_FOLLOWSCROLL and its thread calls this; so does a
    // layout that needs the controls.
    void FollowPutOff();

    // To a thumb position, or to a value from 0 to 255. Nothing happens for a null axis or one that is switched off.
    void ScrollTo(WindowScrollAxis* axis, int value, bool isBarPosition);

    // For WM_HSCROLL and WM_VSCROLL, with the two halves of wParam.
    void OnScroll(UINT message, UINT code, UINT thumb);

    void MakeRectVisible(const RECT* contentArea);

    // Replays the drawing for an area given in client coordinates.
    void PlayDrawing(HDC dc, const RECT* clip);
    void FreeDrawing() { Clear(); }

    bool ScrollsHorizontally() const { return horizontalAxis.Scrolls(); }
    bool ScrollsVertically() const { return verticalAxis.Scrolls(); }
    int ScrollOriginX() const { return ScrollsHorizontally() ? usedArea.left + horizontalAxis.position : 0; }
    int ScrollOriginY() const { return ScrollsVertically() ? usedArea.top + verticalAxis.position : 0; }
    // The origin that the scrolling controls stand at: the scroll origin until they have followed a scroll.
    int ControlsOriginX() const { return ScrollOriginX() - unfollowed.x; }
    int ControlsOriginY() const { return ScrollOriginY() - unfollowed.y; }

    RECT usedArea{0, 0, 1, 1};
    WindowScrollAxis horizontalAxis{SB_HORZ};
    WindowScrollAxis verticalAxis{SB_VERT};

private:
    void SwitchBar(WindowScrollAxis& axis, bool on);
    // Runs a relayout that a hold put off, and ends the hold.
    void ReleaseLayout();
    // Moves the controls that scroll by a change of the origin. Answers whether something that shows stays put, so that
    // pixels cannot be moved; nothing when the controls cannot be listed now, and the move waits.
    std::optional<bool> ShiftChildren(int dx, int dy);
    void PutOff();

    bool layoutHeld = false;
    bool layoutDue = false;
    // The part of the scrolls that the controls have not followed yet, and the layout that waits for them.
    POINT unfollowed{};
    std::optional<RECT> layoutPutOff;
};
