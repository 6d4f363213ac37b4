#include "window/docking/mini_frame.h"

#include "foundation/support/scopes.h"
#include "foundation/sync/locked.h"
#include "foundation/system/system_settings.h"
#include "window/support/rectangles.h"

#include <morvane/resources.h>

#include <algorithm>
#include <cstring>

namespace {

SmallCaption shared;

// The caption font is kept only when its letters fit the height of the close box.
Owned<HFONT> MakeCaptionFont(int bitmapHeight)
{
    const char* face = GetSystemMetrics(SM_DBCSENABLED) ? "Terminal" : "Small Fonts";
    Owned<HFONT> font{CreateFontA(-(bitmapHeight - 1), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                  0, 0x20, face)};
    if (!font)
        return font;
    TEXTMETRICA metrics{};
    bool fits = false;
    {
        const WindowDC screen;
        const Selected selected{screen.get(), font.get()};
        fits = GetTextMetricsA(screen.get(), &metrics) && metrics.tmHeight - metrics.tmInternalLeading <= bitmapHeight;
    }
    if (!fits)
        font.reset();
    return font;
}

void LoadSmallCaption()
{
    const Locked held{DockingLock()};
    if (!shared.bitmap) {
        shared.bitmap.reset(LoadBitmapA(systemSettings.libraryInstance, MAKEINTRESOURCEA(LibraryBitmap::CloseBox)));
        BITMAP info{};
        if (shared.bitmap && GetObjectA(shared.bitmap.get(), sizeof info, &info))
            shared.size = {info.bmWidth, info.bmHeight};
    }
    if (!shared.font)
        shared.font = MakeCaptionFont(shared.size.cy);
}

} // namespace

const SmallCaption& SharedSmallCaption()
{
    return shared;
}

void ReleaseSmallCaption()
{
    shared.bitmap.reset();
    shared.font.reset();
    shared.size = {};
}

MiniFrame::MiniFrame()
{
    if (!NewShell())
        LoadSmallCaption();
}

void MiniFrame::OnNcActivate(WINMSG& msg)
{
    if (!NewShell())
        return msg.Answer(1);
    // The caption is always drawn inactive.
    msg.wParam = FALSE;
}

void MiniFrame::OnNcRButtonDown(WINMSG& msg, POINT)
{
    msg.Answer(0);
}

void MiniFrame::OnSysCommand(WINMSG& msg)
{
    const UINT command = msg.wParam & 0xFFF0;
    const DWORD style = Style();
    const bool altF4 = GetKeyState(VK_F4) < 0 && GetKeyState(VK_MENU) < 0;
    const bool forward = ((style & WS_POPUP) && command != SC_CLOSE) ||
                         (command == SC_CLOSE && altF4 && (style & MiniStyle::CloseTopLevel));
    if (forward && ForwardSysCommand(command, msg.lParam))
        msg.Answer(0);
}

bool MiniFrame::ForwardSysCommand(UINT command, LPARAM lParam)
{
    DockWindow* top = GetTopParent(this);
    if (!top)
        return false;
    switch (command) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
        if (LOWORD(lParam) != VK_F6)
            return false;
        SetFocus(top->hwnd);
        return true;
    case SC_CLOSE:
    case SC_KEYMENU:
        if (command == SC_CLOSE || lParam != 0) {
            const HWND focus = GetFocus();
            SetActiveWindow(top->hwnd);
            SendMessageA(top->hwnd, WM_SYSCOMMAND, command, lParam);
            SetActiveWindow(hwnd);
            if (focus)
                SetFocus(focus);
        }
        return true;
    }
    return false;
}

void MiniFrame::OnGetMinMaxInfo(WINMSG& msg)
{
    Default(msg);
    auto& limits = *reinterpret_cast<MINMAXINFO*>(msg.lParam);
    RECT window{};
    GetWindowRect(hwnd, &window);
    const RECT client = ClientRectOf(hwnd);
    limits.ptMinTrackSize.x = std::min<LONG>(limits.ptMinTrackSize.x, Width(window) - Width(client));
    limits.ptMinTrackSize.y = std::min<LONG>(limits.ptMinTrackSize.y, Height(window) - Height(client));
    msg.Answer(0);
}

void MiniFrame::OnGetText(WINMSG& msg)
{
    if (NewShell())
        return;
    const auto room = static_cast<unsigned>(msg.wParam);
    auto* buffer = reinterpret_cast<char*>(msg.lParam);
    if (room == 0 || !buffer)
        return msg.Answer(0);
    const unsigned copied = std::min(room - 1, caption.length());
    std::memcpy(buffer, caption.c_str(), copied);
    buffer[copied] = '\0';
    msg.Answer(copied);
}

void MiniFrame::OnGetTextLength(WINMSG& msg)
{
    if (!NewShell())
        msg.Answer(caption.length());
}

void MiniFrame::OnSetText(WINMSG& msg)
{
    if (NewShell())
        return;
    const auto* text = reinterpret_cast<const char*>(msg.lParam);
    caption.trunc(0);
    caption.cat(text ? text : "");
    SendMessageA(hwnd, WM_NCPAINT, 0, 0);
    msg.Answer(1);
}

FloatingDockFrame::FloatingDockFrame()
{
    dockBar.autoDelete = 0;
}

void FloatingDockFrame::WindowGone()
{
    if (--windows == 0)
        delete this;
}

void FloatingDockBar::PostNcDestroy()
{
    frame.WindowGone();
}

void FloatingDockFrame::RecalcLayout(const RECT* area, bool leaveClientPane)
{
    if (!creating)
        MiniFrame::RecalcLayout(area, leaveClientPane);
}

bool FloatingDockFrame::CreateDockBar(BarFrame& site)
{
    creating = true;
    if (const DWORD style = GetWindowLongA(hwnd, GWL_STYLE); style & WS_CAPTION) {
        if (NewShell())
            ChangeWindow({.kind = FrameWindowChange::Kind::ExStyle, .add = WS_EX_TOOLWINDOW});
        else if (style & WS_SYSMENU)
            ChangeWindow({.kind = FrameWindowChange::Kind::Style, .remove = WS_SYSMENU, .add = FrameSizeToBars});
    }
    ++windows;
    if (!dockBar.Create(&site, FloatingDockBarStyle, DockBarFloatId)) {
        --windows;
        creating = false;
        return false;
    }
    SetParent(dockBar.hwnd, hwnd);
    creating = false;
    return true;
}

void BarFrame::FloatControlBar(ControlBar& bar, bool show)
{
    if (bar.IsFloating())
        return;
    BarFrame* frame = bar.GetFloatingFrame();
    if (!frame)
        return;
    frame->ChangeWindow({.kind = FrameWindowChange::Kind::Style, .add = FrameSizeToBars});
    if (auto* floatingBar = static_cast<DockBar*>(FromHandle(GetDlgItem(frame->hwnd, DockBarFloatId))))
        floatingBar->DockControlBar(bar, nullptr);
    frame->RecalcLayout(nullptr, false);
    // Shown without activation, and above its owner: an owned window that was hidden does not always come back there.
    if (show)
        frame->ChangeWindow({.kind = FrameWindowChange::Kind::Place,
                             .insertAfter = HWND_TOP,
                             .flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW});
}

void BarFrame::FloatControlBarAt(ControlBar& bar, bool show, POINT corner)
{
    if (BarFrame* frame = bar.GetFloatingFrame())
        frame->ChangeWindow({.kind = FrameWindowChange::Kind::Place,
                             .corner = corner,
                             .flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE});
    FloatControlBar(bar, show);
}
