// Where a control lies and how large it is, and whether it is shown and enabled.
#include <morvane/control.h>

#include "window/screens/placement.h"

#include <morvane/deferred_moves.h>
#include <morvane/dynstr.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <utility>

namespace {

// Default sizes, in characters of the control's font, or in pixels without one.
constexpr int DefaultColumns = 16;
constexpr int DefaultLines = 8;
constexpr int DefaultPixels = 80;
// Limits for a width worked out from a picture, so that a very short or very long picture still
// gives a usable control.
constexpr int MinPictureColumns = 3;
constexpr int MaxPictureColumns = 40;

// Puts the two edges in order, at least a pixel apart. True when they coincided.
bool Normalise(LONG& low, LONG& high)
{
    // A negative size arrives here as edges in the wrong order: 50 and 30 become 30 and 50. Equal
    // edges, such as 10 and 10, become 10 and 11, and the caller learns of it from the result.
    if (high < low)
        std::swap(low, high);
    if (high != low)
        return false;
    ++high;
    return true;
}

} // namespace

RECT control::GetRectInParent(bool unscroll) const
{
    RECT rect{};
    // The qualified call takes the real window rectangle even where a derived class replaces
    // getdrawrect.
    control::getdrawrect(GetAncestor(hwnd, GA_PARENT), rect);
    Normalise(rect.left, rect.right);
    Normalise(rect.top, rect.bottom);
    if (unscroll && !HasMode(Mode::InToolBar))
        UnscrollRect(rect);
    return rect;
}

void control::getdrawrect(HWND other, RECT& rect) const
{
    GetWindowRect(hwnd, &rect);
    // Both corners are mapped in one call, which lets Windows keep left and right in order when
    // the other window is mirrored.
    MapWindowPoints(nullptr, other, reinterpret_cast<POINT*>(&rect), 2);
}

// A TAB inside another control is placed as a whole with that control, so the container's
// rectangle stands for it.
RECT control::PlacedRect() const
{
    const control* sheet = type == ObjectType::Tab ? AsControl(Parent()) : nullptr;
    return (sheet ? sheet : this)->GetRectInParent();
}

void control::StorePlacedRect(const RECT&) {}

void control::AdjustForBorder(RECT&, BorderStyle) const {}

void control::UnAdjustForBorder(RECT&, BorderStyle) const {}

// The rectangle that the program knows, in pixels.
RECT control::LogicalRect() const
{
    RECT rect = PlacedRect();
    UnscrollRect(rect);
    UnAdjustForBorder(rect, CurrentBorder);
    return rect;
}

// Pixels are turned back into the program's units. Width and height are scaled from the
// differences of the edges, after snapping, and images and lines are never snapped.
void control::GetPosition(int& x, int& y, int& width, int& height) const
{
    RECT rect = LogicalRect();
    if (type != ObjectType::Image && type != ObjectType::Line) {
        SnapWidth(window, &rect);
        SnapHeight(window, &rect);
    }
    x = UnscaleX(window, rect.left);
    y = UnscaleY(window, rect.top);
    width = UnscaleX(window, rect.right - rect.left);
    height = UnscaleY(window, rect.bottom - rect.top);
}

// Works on the logical rectangle, then undoes the steps of LogicalRect in reverse: the border is
// added first and the scrolling last. Changing the order in one of the two means changing it in
// the other.
void control::SetPosition(int x, int y, int width, int height)
{
    RECT rect = LogicalRect();
    // The whole rectangle is shifted, so the size survives when only a position is given. With
    // edges at 10 and 60 and a new x of 30 pixels, the offset is 20 and the edges become 30 and
    // 80.
    OffsetRect(&rect, x == NotGiven ? 0 : ScaleX(window, x) - rect.left,
               y == NotGiven ? 0 : ScaleY(window, y) - rect.top);
    // A size given by the program ends automatic sizing in that direction, so FitToText below
    // leaves it alone.
    if (width != NotGiven) {
        rect.right = rect.left + ScaleX(window, width);
        SetMode(Mode::AutoWidth, false);
    }
    if (height != NotGiven) {
        rect.bottom = rect.top + ScaleY(window, height);
        SetMode(Mode::AutoHeight, false);
    }
    // A FULL control takes its automatic sizes from the room around it, in resize, and not from
    // its text.
    if (!HasFlag(Attr::Full))
        FitToText(rect);
    AdjustForBorder(rect, CurrentBorder);
    ScrollRect(rect);
    // Handed over before Normalise, so an override sees the size as it was asked for, even if zero
    // or negative.
    StorePlacedRect(rect);

    const bool noWidth = Normalise(rect.left, rect.right);
    const bool noHeight = Normalise(rect.top, rect.bottom);
    // The window is now at least one pixel each way, so this flag is what remembers that the size
    // asked for was zero. A LINE is left out, as it may well have no width or no height.
    zeroSize = (noWidth || noHeight) && type != ObjectType::Line;
    THREAD$DeferWindowPos(CurrentThreadRecord(), this, hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void control::FitToText(RECT& rect)
{
    // The text is fetched only when at least one direction is still automatic.
    if (!HasMode(Mode::AutoWidth | Mode::AutoHeight))
        return;
    DynStr text;
    gettext(text);
    ApplyAutomaticSize(rect, text.c_str(), HasMode(Mode::AutoWidth), HasMode(Mode::AutoHeight));
}

// The height comes first, since a default width may depend on it.
void control::ApplyAutomaticSize(RECT& rect, const char* text, bool width, bool height)
{
    if (height) {
        SetDefaultHeight(rect, text);
        if (type != ObjectType::Image)
            SnapHeight(window, &rect);
    }
    if (width) {
        SetDefaultWidth(rect, text);
        if (type != ObjectType::Image)
            SnapWidth(window, &rect);
    }
}

// Does nothing unless the control is FULL or has an automatic size, so it may be called after any
// change of font or text.
void control::resize()
{
    if (!hwnd || HasMode(Mode::EditsInList) || !(HasFlag(Attr::Full) || HasMode(Mode::AutoWidth | Mode::AutoHeight)))
        return;
    RECT rect = GetRectInParent();
    // The left and top edges stay where they are and only the far edges move. With the left edge
    // at 20 in a room 300 wide, the width becomes 280. A direction with a size of its own keeps
    // it, even under FULL.
    if (HasFlag(Attr::Full)) {
        RECT room{};
        if (inReport)
            TopList()->GetClientRect(&room);
        else
            GetClientRect(GetParent(hwnd), &room);
        if (HasMode(Mode::AutoWidth))
            rect.right = room.right;
        if (HasMode(Mode::AutoHeight))
            rect.bottom = room.bottom;
    } else {
        FitToText(rect);
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Only the size is applied, since SWP_NOMOVE makes the two zeros meaningless. SizeChanged and
    // the scrolling area follow once the window really has its new size.
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SizeChanged(width, height);
    RelayoutScrollingArea();
}

void control::onwindowresize()
{
    if (HasFlag(Attr::Full) || type == ObjectType::Ole)
        resize();
}

void control::NotifySizeChanged()
{
    RECT client{};
    GetClientRect(hwnd, &client);
    SizeChanged(client.right, client.bottom);
    RelayoutScrollingArea();
}

void control::SetDefaultWidth(RECT& rect, const char*)
{
    int width = DefaultPixels;
    if (FontInstance* font = Font()) {
        TEXTMETRICA metrics{};
        font->TextMetrics(&metrics);
        // The average is read afresh from the font and not taken from charWidth. An average of 6
        // gives 16 * 6 = 96 pixels.
        width = DefaultColumns * metrics.tmAveCharWidth;
    }
    rect.right = rect.left + width;
}

void control::SetDefaultHeight(RECT& rect, const char*)
{
    // With a character height of 13 this gives 8 * 13 = 104 pixels, or 80 without a font. It
    // relies on ReadFontMetrics having filled charHeight.
    rect.bottom = rect.top + (Font() ? DefaultLines * charHeight : DefaultPixels);
}

void control::SetDefaultWidthForPicture(RECT& rect, const char* picture)
{
    if (!picture || !*picture) {
        // Qualified, so that an override of SetDefaultWidth that itself comes here for its picture
        // can't call itself without end.
        control::SetDefaultWidth(rect, nullptr);
        return;
    }
    DynStr sample;
    Wsl$GetPictureString(picture, sample);
    SetWidthForText(rect, sample.c_str());
    if (Font()) {
        // One character is added as a margin before the limits apply. With a character width of 7
        // the range is 21 to 280: a sample of 50 pixels gives 57, and one of 400 gives 280.
        rect.right = rect.left + std::clamp<int>(rect.right - rect.left + charWidth, MinPictureColumns * charWidth,
                                                 MaxPictureColumns * charWidth);
    }
}

void control::SetWidthForText(RECT& rect, const char* text)
{
    if (text && Font())
        rect.right = rect.left + TextWidth(text);
    else
        control::SetDefaultWidth(rect, text);
}

int control::TextWidth(const char* text) const
{
    FontInstance* font = Font();
    return font ? font->MeasureText(text, -1, true) : 0;
}

void control::SetWindowPos(HWND target, HWND insertAfter, int x, int y, int width, int height, UINT options) const
{
    // Nothing may be painted for a control that is hidden or whose drawing is locked, and a
    // disabled one must not become active by being moved. These options are added to the caller's
    // and never taken away.
    if (!displayed() || IsRedrawLocked())
        options |= SWP_NOREDRAW;
    if (!enabled())
        options |= SWP_NOACTIVATE;
    WindowSetPos(target, insertAfter, x, y, width, height, options);
}

// The style is written only when a bit really changes, which spares the window needless style
// messages. No repaint is asked for here.
void control::ModifyStyle(DWORD bits, bool set)
{
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    if (const DWORD wanted = set ? style | bits : style & ~bits; wanted != style)
        SetWindowLongA(hwnd, GWL_STYLE, wanted);
}

bool control::InScrollingArea() const
{
    return !inReport && !HasMode(Mode::Windowless) && inheritedflag(Attr::Scroll);
}

// The nearest scroller wins: that of the control whose window is the parent, then that of the
// screen. Null when neither has one.
Scroller* control::ParentScroller() const
{
    control* host = WslObjectFromHwnd(GetParent(hwnd));
    if (Scroller* own = host ? host->ChildScroller() : nullptr)
        return own;
    return window && window->IsScreen() ? static_cast<screen*>(window)->scroller.get() : nullptr;
}

Scroller* control::ChildScroller()
{
    return nullptr;
}

// Zero outside a scrolling area, which makes UnscrollRect and ScrollRect harmless there and lets
// callers use them without a test.
POINT control::ScrollOrigin() const
{
    const Scroller* scroller = InScrollingArea() ? ParentScroller() : nullptr;
    return scroller ? POINT{scroller->ControlsOriginX(), scroller->ControlsOriginY()} : POINT{};
}

// Turns a place on the screen into a place in the scrolled content: scrolled by 40, a control seen
// at 10 lies at 50. ScrollRect goes the other way.
void control::UnscrollRect(RECT& rect) const
{
    const POINT origin = ScrollOrigin();
    OffsetRect(&rect, origin.x, origin.y);
}

void control::ScrollRect(RECT& rect) const
{
    const POINT origin = ScrollOrigin();
    OffsetRect(&rect, -origin.x, -origin.y);
}

void control::RelayoutScrollingArea()
{
    if (InScrollingArea())
        ParentScroller()->RelayoutClient();
}

bool control::displayed() const
{
    return visible();
}

void control::hide(bool on, bool own)
{
    // The field's state changes first, because visible() below has to give the new answer.
    field::hide(on, own);
    if (hwnd) {
        // The old value is put back at the end rather than false, so a nested call doesn't clear
        // the flag for the outer one.
        const bool wasHiding = std::exchange(hiding, true);
        // Hiding is always passed on to the window. Showing is passed on only if the control now
        // counts as visible and its window isn't shown yet.
        if (!HasMode(Mode::Windowless) && (on || (visible() && !IsWindowVisible(hwnd)))) {
            UINT options = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
            if (IsRedrawLocked() || (own && drawtransparent()))
                options |= SWP_NOREDRAW;
            THREAD$DeferWindowPos(CurrentThreadRecord(), this, hwnd, nullptr, 0, 0, 0, 0,
                                  options | (on ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
        }
        // A transparent control leaves its background to others, so its rectangle has to be
        // painted again whether it came or went.
        if (drawtransparent())
            redraw(OwnWindowRect());
        hiding = wasHiding;
    }
    parentList->ChildChanged(this);
}

void control::dim(bool on, bool own)
{
    field::dim(on, own);
    if (!hwnd)
        return;
    // Focus, capture and drop target are given up before the window is disabled, since a disabled
    // window that kept the focus would swallow the keyboard.
    if (on)
        ReleaseFromWindow();
    // The state is asked again instead of using the argument, since switching off DISABLE need not
    // be enough to make enabled() true.
    EnableWindow(hwnd, enabled());
    NotifyHotChange();
    // Makes up for the Revoke in ReleaseFromWindow, which ran when the control was disabled.
    if (!on)
        dropTarget.Reregister();
}
