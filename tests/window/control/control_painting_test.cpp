#include "support/canvas.h"
#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/screen.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

constexpr int Red = 0x0000FF;
constexpr int Green = 0x00FF00;
constexpr int Blue = 0xFF0000;
constexpr int Yellow = 0x00FFFF;

// The bounds of everything that was drawn.
RECT InkOf(const Canvas& canvas)
{
    RECT ink{};
    for (int y = 0; y < canvas.area.bottom; ++y) {
        for (int x = 0; x < canvas.area.right; ++x) {
            const RECT pixel{x, y, x + 1, y + 1};
            if (canvas.At(x, y) != Canvas::untouched)
                UnionRect(&ink, &ink, &pixel);
        }
    }
    return ink;
}

TEST(ControlPainting, ATransparentControlShowsWhatLiesBeneathButNotAbove)
{
    const Opened window{Window(Pixels, At(0, 0, 100, 100), Color(Yellow), Probe(Feq(1), At(8, 10, 4, 1), Color(Red)),
                               Probe(Feq(2), At(13, 10, 1, 1), Color(Green), Hide),
                               Probe(Feq(3), At(10, 10, 6, 1), Trn, Color(Green)),
                               Probe(Feq(4), At(15, 10, 4, 1), Color(Blue)))};
    const auto painted = [&] {
        const Canvas canvas{6, 1};
        SendMessageA(ProbeOf(window, 3).hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        return canvas.Letters();
    };
    EXPECT_EQ(painted(), "RRYYYY");

    // A sibling that the program has subclassed is painted through its new procedure.
    static WNDPROC original;
    original = reinterpret_cast<WNDPROC>(std::stoi(Read(ProbeOf(window, 1), Prop::WNDProc)));
    const WNDPROC passOn = [](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) __attribute__((stdcall))
    {
        return CallWindowProcA(original, hwnd, id, wParam, lParam);
    };
    Write(ProbeOf(window, 1), Prop::WNDProc, reinterpret_cast<int>(passOn));
    EXPECT_EQ(painted(), "RRYYYY");

    Write(ProbeOf(window, 3), Prop::Trn, 0);
    EXPECT_EQ(painted(), "GGGGGG");
}

TEST(ControlPainting, OnlyTheOutermostLockSwitchesDrawing)
{
    const Opened window{Window(Probe(Feq(1)))};
    static_cast<screen*>(window.get())->Show();
    ProbeControl& probe = ProbeOf(window, 1);
    const Canvas canvas{1, 1};
    EXPECT_TRUE(probe.DisableRedraw());
    EXPECT_FALSE(probe.DisableRedraw());
    probe.EnableRedraw(false);
    SendMessageA(probe.hwnd, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    EXPECT_EQ(canvas.Letters(), ".");
    probe.EnableRedraw(true);
    SendMessageA(probe.hwnd, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    EXPECT_NE(canvas.Letters(), ".");

    {
        const RedrawLock lock{probe};
        Write(probe, Prop::Hide, 1);
    }
    EXPECT_FALSE(IsWindowVisible(probe.hwnd));
}

TEST(ControlPainting, AlignsOneLineOfText)
{
    const Opened window{Window(Pixels, Font("Tahoma", 9), Probe(Feq(1), Color(Red)))};
    ProbeControl& probe = ProbeOf(window, 1);
    probe.indent = 7;
    const int width = probe.TextWidth("HH");
    const int blank = probe.TextWidth(" ");
    const struct {
        unsigned align;
        const char* text;
        int left;
    } cases[] = {
        {Attr::Left, "HH", 17},
        {Attr::Left, " HH ", 17 + blank},
        {Attr::Right, " HH  ", 103 - width},
        {Attr::Decimal, "HH", 103 - width},
        {Attr::Center, "HH", 67 - width / 2},
    };
    for (const auto& row : cases) {
        const Canvas canvas{120, 30};
        probe.DrawTextAligned(canvas.dc(), row.text, {10, 2, 110, 28}, row.align, 0, CTLCOLOR_STATIC);
        const RECT ink = InkOf(canvas);
        EXPECT_EQ(ink.left, row.left) << row.align << row.text;
        EXPECT_EQ(ink.right, row.left + width) << row.align << row.text;
        EXPECT_EQ(ink.top, 2);
    }
}

// Which of the given points of the window are waiting to be painted.
std::string Waiting(HWND hwnd, std::initializer_list<POINT> points)
{
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, region, FALSE);
    std::string answer;
    for (const POINT point : points)
        answer += PtInRegion(region, point.x, point.y) ? '1' : '0';
    DeleteObject(region);
    return answer;
}

TEST(ControlPainting, InvalidatesOnlyTheRingOfAFrame)
{
    const Opened window{
        Window(Pixels, At(0, 0, 100, 100), Probe(Feq(1), At(10, 10, 40, 40)), Probe(Feq(2), At(60, 10, 30, 30), Trn))};
    screen& owner = *static_cast<screen*>(window.get());
    owner.Show();
    ProbeControl& opaque = ProbeOf(window, 1);
    ProbeControl& clear = ProbeOf(window, 2);
    const auto settle = [&] {
        for (MSG pending; PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&pending);
        UpdateWindow(owner.hwnd);
        for (const HWND hwnd : {owner.clientHwnd, opaque.hwnd, clear.hwnd})
            ValidateRect(hwnd, nullptr);
    };

    // Inside the control: its edge, not its middle.
    settle();
    opaque.InvalidateFrame({0, 0, 40, 40}, 5, 5);
    EXPECT_EQ(Waiting(opaque.hwnd, {{2, 20}, {37, 20}, {20, 2}, {20, 20}}), "1110");
    // A frame thicker than half the rectangle leaves no hole.
    settle();
    opaque.InvalidateFrame({0, 0, 40, 40}, 20, 20);
    EXPECT_EQ(Waiting(opaque.hwnd, {{2, 20}, {20, 20}}), "11");

    // A transparent control has the window beneath it repaint the ring, at the control's place.
    settle();
    clear.InvalidateFrame({0, 0, 30, 30}, 4, 4);
    EXPECT_EQ(Waiting(owner.clientHwnd, {{62, 20}, {75, 25}, {20, 20}}), "100");
}

TEST(ControlPainting, GreysOnlyTheDefaultTextColour)
{
    const Opened window{Window(Probe(Feq(1), Disable))};
    EXPECT_EQ(ProbeOf(window, 1).TextColorFor(-1), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(ProbeOf(window, 1).TextColorFor(Red), PALETTERGB(255, 0, 0));
    EXPECT_NE(control::DisabledTextColor(GetSysColor(COLOR_GRAYTEXT)), GetSysColor(COLOR_GRAYTEXT));
}

} // namespace
