// The system draws a caption's icon while it holds the lock of its window manager, and on the way it may need the
// display driver's lock of window data, whenever the window's DC has gone stale because some window moved meanwhile.
// A thread that places a window takes those two locks in the other order, so with windows painting and moving on
// many threads the two could wait for each other for ever. The library draws the icon itself instead: composed in a
// memory DC, which needs no window data, and copied onto the caption with none of the system's locks held.
#include "window/screens/caption_icon.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/screens/placement.h"
#include "window/support/window_objects.h"

#include <morvane/screen.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

namespace {

// A handle that names a live object of another kind never names an icon: the system's drawing of an icon gives up on
// it at once. A menu made once and kept for the life of the process is such a handle.
HICON MakeStandIn()
{
    return reinterpret_cast<HICON>(CreateMenu());
}

bool HasThickFrame(DWORD style)
{
    return (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}

// A caption is WS_DLGFRAME with WS_BORDER: a captioned window that does not size has the dialog's frame, not a line.
bool HasDialogFrame(DWORD style, DWORD exStyle)
{
    return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
}

bool HasThinFrame(DWORD style, DWORD exStyle)
{
    return (style & WS_BORDER) || (exStyle & WS_EX_STATICEDGE) || !(style & (WS_CHILD | WS_POPUP));
}

// The window's rectangle inside its frame, in window coordinates.
RECT InsideFrame(HWND window, DWORD style, DWORD exStyle)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    if (HasThickFrame(style))
        InflateRect(&rect, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
    else if (HasDialogFrame(style, exStyle))
        InflateRect(&rect, -GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME));
    else if (HasThinFrame(style, exStyle))
        InflateRect(&rect, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    return rect;
}

// Where the icon goes, in window coordinates; empty when the window shows no caption with a system menu. A maximized
// MDI window shows none: its icon is in the frame's menu bar.
RECT CaptionIconRect(HWND window)
{
    constexpr int iconIndent = 2;
    const DWORD style = StyleOf(window);
    const auto exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    if (!IsWindowVisible(window) || (IsZoomed(window) && (style & WS_CHILD)) || (style & WS_CAPTION) != WS_CAPTION ||
        !(style & WS_SYSMENU) || (exStyle & WS_EX_TOOLWINDOW))
        return {};
    const RECT inside = InsideFrame(window, style, exStyle);
    const SIZE size{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
    const POINT at{inside.left + iconIndent, inside.top + (GetSystemMetrics(SM_CYCAPTION) - size.cy) / 2};
    return {at.x, at.y, at.x + size.cx, at.y + size.cy};
}

} // namespace

HICON CaptionIconStandIn()
{
    static const HICON standIn = MakeStandIn();
    return standIn;
}

HICON screen::CaptionIcon() const
{
    if (givenSmallIcon)
        return givenSmallIcon;
    return smallIcon ? smallIcon : largeIcon;
}

void GiveCaptionStandIn(screen& window)
{
    KeepCaptionIcon(window.hwnd, window.CaptionIcon());
    WINMSG small{window.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(CaptionIconStandIn())};
    window.DefaultMessage(small);
    // The display driver shows the icons of a top-level window in the task switcher, and it takes the small one from
    // the system's WM_SETICON, which brought the stand-in, or, when the large one is set, from what the window answers
    // to WM_GETICON: so the system is given its large icon again.
    WINMSG large{window.hwnd, WM_GETICON, ICON_BIG, 0};
    window.DefaultMessage(large);
    WINMSG again{window.hwnd, WM_SETICON, ICON_BIG, large.result};
    window.DefaultMessage(again);
}

void HandleCaptionIconMessage(screen& window, WINMSG& msg)
{
    // Even without an icon the answer is the window's: the system's would be the stand-in.
    if (msg.msg == WM_GETICON && msg.wParam != ICON_BIG) {
        msg.Answer(reinterpret_cast<LRESULT>(window.CaptionIcon()));
    } else if (msg.msg == WM_SETICON && msg.wParam == ICON_SMALL) {
        const HICON replaced = window.CaptionIcon();
        window.givenSmallIcon = reinterpret_cast<HICON>(msg.lParam);
        GiveCaptionStandIn(window);
        msg.Answer(reinterpret_cast<LRESULT>(replaced));
    }
}

void FollowCaptionDrawing(HWND window, UINT id)
{
    if (id == WM_NCPAINT) {
        if (const screen* drawn = OwnClassObject(window))
            PaintCaptionIcon(window, drawn->CaptionIcon());
    } else if (id == WM_NCACTIVATE || id == WM_SETTEXT || id == WM_SETICON) {
        InvalidateCaptionIcon(window);
    }
}

void PaintCaptionIcon(HWND window, HICON icon)
{
    const RECT at = CaptionIconRect(window);
    if (!icon || IsRectEmpty(&at))
        return;
    const WindowDC caption{window, WindowDC::Area::Whole};
    DrawIconOffWindow(caption.get(), {at.left, at.top}, icon, {at.right - at.left, at.bottom - at.top}, DI_NORMAL);
}

void DrawIconOffWindow(HDC dc, POINT at, HICON icon, SIZE size, UINT flags)
{
    const Owned<HDC> memory{CreateCompatibleDC(dc)};
    const Owned<HBITMAP> picture{CreateCompatibleBitmap(dc, size.cx, size.cy)};
    const Selected selected{memory.get(), picture.get()};
    BitBlt(memory.get(), 0, 0, size.cx, size.cy, dc, at.x, at.y, SRCCOPY);
    DrawIconEx(memory.get(), 0, 0, icon, size.cx, size.cy, 0, nullptr, flags);
    BitBlt(dc, at.x, at.y, size.cx, size.cy, memory.get(), 0, 0, SRCCOPY);
}

void InvalidateCaptionIcon(HWND window)
{
    RECT at = CaptionIconRect(window);
    if (IsRectEmpty(&at))
        return;
    // The update region is in client coordinates, where the frame lies before the origin.
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&at, outer.left - origin.x, outer.top - origin.y);
    RedrawWindow(window, &at, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOERASE);
}
