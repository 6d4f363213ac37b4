// Notifications, the hot state, and a control's side of the tool-tip protocol.
#include <morvane/control.h>

#include "window/activation/window_state.h"
#include "window/attachments/window_services.h"

#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <cstring>

namespace {

ThreadToolTips* ToolTips()
{
    const WindowState* state = WindowStateOf();
    return state ? state->toolTips.get() : nullptr;
}

} // namespace

LRESULT control::notification(NMHDR* header, bool& mayHandle)
{
    switch (header->code) {
    case FromAccelerator:
        if (!inReport)
            TakeFocus(static_cast<screen*>(window)->clientHwnd, nullptr);
        return 0;
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW:
        if (mayHandle && showtips()) {
            if (header->code == TTN_GETDISPINFOA)
                AnswerTipRequest(header);
            else
                AnswerWideTipRequest(header);
            mayHandle = false;
        }
        return 0;
    case TTN_SHOW:
    case TTN_POP: return ToolTips() ? ToolTips()->OnNotify(header->code) : 0;
    default: return 0;
    }
}

bool control::AnswerTipRequest(NMHDR* header)
{
    ThreadToolTips* tips = ToolTips();
    if (!tips)
        return false;
    gettiptext(header);
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(header);
    request->hinst = nullptr;
    tips->PrepareText(request->lpszText);
    return true;
}

void control::AnswerWideTipRequest(NMHDR* header)
{
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(header);
    NMTTDISPINFOA narrow{};
    narrow.hdr = {header->hwndFrom, header->idFrom, TTN_GETDISPINFOA};
    narrow.lpszText = narrow.szText;
    narrow.hinst = request->hinst;
    narrow.uFlags = request->uFlags;
    narrow.lParam = request->lParam;
    if (!AnswerTipRequest(&narrow.hdr))
        return;
    const std::string_view text = narrow.lpszText ? narrow.lpszText : "";
    wideTip_.resize(text.size());
    wideTip_.resize(
        MultiByteToWideChar(ToolTips()->CodePage(), 0, text.data(), text.size(), wideTip_.data(), wideTip_.size()));
    request->lpszText = wideTip_.data();
    request->hinst = nullptr;
}

void control::gettiptext(NMHDR* header)
{
    reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = tip.data();
}

unsigned control::gettipflags(WINMSG& event)
{
    unsigned tipFlags = showtips() ? unsigned{TipFlag::Show} : 0;
    if (event.msg == QUERY_HOT)
        tipFlags |= event.wParam ? TipFlag::Entered : TipFlag::Left;
    return tipFlags;
}

control* control::tipcontrol(WINMSG&)
{
    return this;
}

void control::RelayTipEvent(WINMSG& event)
{
    ThreadToolTips* tips = ToolTips();
    if (!tips)
        return;
    control* subject = tipcontrol(event);
    tips->RelayEvent(event,
                     subject && event.msg == WM_MOUSEMOVE ? subject->gettipflags(event) : control::gettipflags(event));
}

bool control::SetHot(WINMSG& event)
{
    if (hot == (event.wParam != 0))
        return false;
    hot = !hot;
    if (!hot && !inReport)
        static_cast<screen*>(window)->ShowFieldStatus(nullptr, true);
    RelayTipEvent(event);
    return true;
}

bool control::Enter()
{
    if (hot)
        return false;
    SendNotifyMessageA(hwnd, QUERY_HOT, TRUE, 0);
    return true;
}

bool control::Leave()
{
    if (!hot)
        return false;
    SendNotifyMessageA(hwnd, QUERY_HOT, FALSE, 0);
    return true;
}
