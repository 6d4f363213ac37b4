// The MDI client's scroll bars, shown for the area that its children cover beyond the client.
#include "window/frame/application_frame.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/placement.h"

#include <morvane/scrolling.h>

#include <optional>

// Starts from an empty rectangle, which UnionRect ignores, so the first child counted sets the
// area alone. Hidden, minimized and maximized children add nothing. Without a client, or with no
// child to count, the result is empty; nullopt means instead that the children could not be listed
// now, and the caller must try later.
std::optional<RECT> ApplicationFrame::UsedArea() const
{
    RECT used{};
    if (!clientHwnd)
        return used;
    const auto children = ClientChildren(clientHwnd);
    if (!children)
        return std::nullopt;
    for (const HWND child : *children) {
        if (IsWindowVisible(child) && !IsIconic(child) && !IsZoomed(child)) {
            const RECT rect = RectInMdiClient(child);
            UnionRect(&used, &used, &rect);
        }
    }
    return used;
}

// Works out which bars to show and hide, then changes only those whose state differs. With a
// client from 0 to 800 across and a child from 700 to 900, the used area runs from 0 to 900: page
// 800, total 900, and the horizontal bar is called for if the frame has HScroll.
void ApplicationFrame::UpdateClientScrollBars(bool force)
{
    // The bits of the visible-bars byte, and of the bars to show or hide.
    constexpr unsigned horizontalBar = Scroller::HorizontalBar;
    constexpr unsigned verticalBar = Scroller::VerticalBar;
    constexpr unsigned bothBars = horizontalBar | verticalBar;
    if (!clientHwnd)
        return;
    unsigned hide = 0;
    unsigned show = 0;
    const bool wantsAny = HasFlag(Attr::HScroll) || HasFlag(Attr::VScroll);
    RECT client{};
    if (!wantsAny) {
        hide = bothBars;
    } else {
        // The bars themselves lie inside this rectangle, so that one bar that appears never calls for the other.
        GetWindowRect(clientHwnd, &client);
        MapWindowPoints(nullptr, clientHwnd, reinterpret_cast<POINT*>(&client), 2);
        RECT used{};
        if (childrenMaximized) {
            used = client;
            hide = bothBars;
        } else {
            const std::optional<RECT> children = UsedArea();
            if (!children) {
                // Worked out once no other thread destroys a window; a forced update is not lost meanwhile.
                if (force)
                    usedArea = {};
                PostWhenNoneDestroys(hwnd, QUERY_DIRTYBARS, 0, 1);
                return;
            }
            UnionRect(&used, &*children, &client);
            scroller->horizontalAxis.page = Width(client);
            scroller->horizontalAxis.total = Width(used);
            scroller->verticalAxis.page = Height(client);
            scroller->verticalAxis.total = Height(used);
            if (!force && EqualRect(&used, &usedArea))
                return;
            // Both edges count: a child that starts at -50 calls for the bar as much as one that
            // ends beyond the client.
            const bool across = HasFlag(Attr::HScroll) && (used.left != client.left || used.right != client.right);
            const bool down = HasFlag(Attr::VScroll) && (used.top != client.top || used.bottom != client.bottom);
            show = (across ? horizontalBar : 0u) | (down ? verticalBar : 0u);
            hide = bothBars & ~show;
        }
        usedArea = used;
    }
    const DWORD style = StyleOf(clientHwnd);
    // Bars that the client's style already has are added, so that one shown elsewhere can still be
    // hidden here.
    visibleBars |= ((style & WS_HSCROLL) ? horizontalBar : 0u) | ((style & WS_VSCROLL) ? verticalBar : 0u);
    const unsigned hiding = hide & visibleBars;
    const unsigned showing = show & ~visibleBars;
    const auto barOf = [](unsigned bits) {
        // No bits at all would also give SB_BOTH, so each call below first tests that there are
        // some.
        return bits == horizontalBar ? SB_HORZ : bits == verticalBar ? SB_VERT : SB_BOTH;
    };
    if (hiding) {
        // Recorded before the call, which changes the client's inner size and can send messages
        // before it returns.
        visibleBars &= static_cast<std::uint8_t>(~hiding);
        ShowScrollBar(clientHwnd, barOf(hiding), FALSE);
    }
    if (showing) {
        visibleBars |= static_cast<std::uint8_t>(showing);
        ShowScrollBar(clientHwnd, barOf(showing), TRUE);
    }
    if (visibleBars & horizontalBar) {
        SendMessageA(clientHwnd, WM_HSCROLL, SB_ENDSCROLL, 0);
        scroller->SetHorizontalBar(true);
        scroller->horizontalAxis.SyncFromBar(clientHwnd);
    } else if (scroller->ScrollsHorizontally()) {
        scroller->SetHorizontalBar(false);
    }
    if (visibleBars & verticalBar) {
        SendMessageA(clientHwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
        scroller->SetVerticalBar(true);
        scroller->verticalAxis.SyncFromBar(clientHwnd);
    } else if (scroller->ScrollsVertically()) {
        scroller->SetVerticalBar(false);
    }
}
