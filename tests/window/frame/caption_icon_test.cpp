// The caption icon of a WINDOW that is no MDI window: the library draws it, as it draws the frame's and the MDI
// windows', because the system would draw it holding a lock that a thread placing a window waits for while it holds
// another that the drawing needs.
#include "window/frame/frame_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace decl;

// Whether the system keeps a small icon for the window that it cannot draw; without one, it would draw the window's
// own, the class's or its own default.
bool SystemKeepsAnIconThatItCannotDraw(HWND window)
{
    const auto kept = reinterpret_cast<HICON>(DefWindowProcA(window, WM_GETICON, ICON_SMALL, 0));
    ICONINFO parts{};
    if (!kept || GetIconInfo(kept, &parts)) {
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        return false;
    }
    return true;
}

bool Activate(HWND window)
{
    SetForegroundWindow(window);
    return PumpUntil([&] { return GetForegroundWindow() == window && GetActiveWindow() == window; });
}

bool Show(HWND window, int command)
{
    ShowWindow(window, command);
    return PumpUntil([&] {
        return (IsZoomed(window) != FALSE) == (command == SW_MAXIMIZE) &&
               (IsIconic(window) != FALSE) == (command == SW_MINIMIZE);
    });
}

LRESULT CALLBACK SystemProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, id, wParam, lParam);
}

// Top-level windows of the system's own, with the icon, style and size of a window of the library.
class SystemWindows {
public:
    explicit SystemWindows(HWND like)
    {
        description.lpfnWndProc = SystemProcedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.hIcon = reinterpret_cast<HICON>(SendMessageA(like, WM_GETICON, ICON_SMALL, 0));
        description.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        description.lpszClassName = "SystemCaptionWindow";
        RegisterClassA(&description);
        GetWindowRect(like, &size);
        style = static_cast<DWORD>(GetWindowLongA(like, GWL_STYLE)) &
                ~(WS_MAXIMIZE | WS_MINIMIZE | WS_DISABLED | WS_POPUP | WS_VISIBLE);
        exStyle = static_cast<DWORD>(GetWindowLongA(like, GWL_EXSTYLE));
    }
    ~SystemWindows()
    {
        for (const HWND made : windows)
            DestroyWindow(made);
        UnregisterClassA(description.lpszClassName, description.hInstance);
    }
    SystemWindows(const SystemWindows&) = delete;

    HWND Make(int x)
    {
        windows.push_back(CreateWindowExA(exStyle, description.lpszClassName, "Same", style | WS_VISIBLE, x, 300,
                                          size.right - size.left, size.bottom - size.top, nullptr, nullptr,
                                          description.hInstance, nullptr));
        return windows.back();
    }

private:
    WNDCLASSA description{};
    RECT size{};
    DWORD style = 0, exStyle = 0;
    std::vector<HWND> windows;
};

// A WINDOW's caption shows its icon where, and as, the system draws that of a window of its own with the same icon,
// style and size: with and without a system menu, in a frame that sizes or not, maximized and not, restored from
// minimized, active and inactive.
TEST(CaptionIcon, AWindowShowsItsIconAsTheSystemShowsThatOfAWindowOfTheSameLook)
{
    const struct {
        const char* name;
        decl::Node window;
    } looks[] = {{"system menu", Window("Same", At(0, 0, 150, 60), System, Resize, Max)},
                 {"no system menu", Window("Same", At(0, 0, 150, 60), Resize, Max)},
                 {"fixed frame", Window("Same", At(0, 0, 150, 60), System, Max)},
                 {"double frame", Window("Same", At(0, 0, 150, 60), System, Double, Max)}};
    const struct {
        const char* name;
        int first, then;
    } states[] = {{"normal", SW_SHOWNORMAL, SW_SHOWNORMAL},
                  {"maximized", SW_MAXIMIZE, SW_MAXIMIZE},
                  {"restored", SW_MINIMIZE, SW_RESTORE},
                  {"minimized", SW_MINIMIZE, SW_MINIMIZE}};
    for (const auto& look : looks) {
        const Opened opened{look.window};
        Play({});
        const HWND window = opened->hwnd;
        EXPECT_TRUE(SystemKeepsAnIconThatItCannotDraw(window)) << look.name;
        SystemWindows system{window};
        const HWND same = system.Make(0), other = system.Make(300);
        for (const auto& state : states) {
            SCOPED_TRACE(std::string{look.name} + ", " + state.name);
            for (const HWND shown : {same, window}) {
                ShowWindow(shown, state.first);
                ASSERT_TRUE(Show(shown, state.then));
            }
            ASSERT_TRUE(Activate(same));
            const auto sameActive = CaptionStart(same);
            ASSERT_TRUE(Activate(other));
            EXPECT_TRUE(PumpUntil([&] { return CaptionStart(window) == CaptionStart(same); })) << "inactive";
            ASSERT_TRUE(Activate(window));
            EXPECT_TRUE(PumpUntil([&] { return CaptionStart(window) == sameActive; })) << "active";
            EXPECT_NE(sameActive, CaptionStart(same)) << "the states look different";
            for (const HWND shown : {same, window})
                ASSERT_TRUE(Show(shown, SW_SHOWNORMAL));
        }
    }
}

// An icon given with WM_SETICON, from another thread too, is the one that the caption shows and that the window
// answers, maximized and not, while the system keeps one that it cannot draw; the icon it replaced is handed back.
// The window is opened by a program without a frame, or on a thread of its own beside the frame.
TEST(CaptionIcon, AWindowShowsAndAnswersTheIconItWasGivenWhileTheSystemKeepsOneThatItCannotDraw)
{
    const COLORREF red = RGB(255, 0, 0);
    const HICON given = SolidIcon(red);
    const auto check = [&](HWND window) {
        // Waits for the colour to show; with a pause as the limit, it checks that the colour does not come back in
        // that time, a check that a busy machine can only make weaker.
        const auto shows = [&](COLORREF colour, DWORD limit = hangBound) {
            return PumpUntil([&] { return std::ranges::count(CaptionStart(window), colour) > 0; }, limit);
        };
        EXPECT_TRUE(SystemKeepsAnIconThatItCannotDraw(window)) << "opened";
        const auto own = SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
        EXPECT_NE(own, 0);
        EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(given));
        EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(given));
        EXPECT_TRUE(SystemKeepsAnIconThatItCannotDraw(window)) << "given";
        EXPECT_TRUE(shows(red)) << "normal";
        for (const int command : {SW_MAXIMIZE, SW_SHOWNORMAL}) {
            ShowWindow(window, command);
            EXPECT_TRUE(PumpUntil([&] { return (IsZoomed(window) != FALSE) == (command == SW_MAXIMIZE); }));
            EXPECT_TRUE(shows(red)) << (command == SW_MAXIMIZE ? "maximized" : "restored");
        }
        EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, own), reinterpret_cast<LRESULT>(given));
        EXPECT_FALSE(shows(red, 3000)) << "its own again";
    };
    {
        SCOPED_TRACE("no frame");
        const Opened window{Window("Iconed", At(0, 0, 150, 60), System, Resize, Max)};
        Play({});
        check(window->hwnd);
    }
    {
        SCOPED_TRACE("beside the frame");
        const Opened frame{Application("Frame", At(0, 0, 500, 400), System, Resize), Mor$paopen};
        Play({});
        MdiThread beside{Window("Iconed", At(0, 0, 150, 60), System, Resize, Max), {}, Mor$pwopen};
        ASSERT_TRUE(PumpUntil([&] { return beside.Settled(); }));
        EXPECT_EQ(GetParent(beside.Hwnd()), frame->hwnd) << "owned by the frame, not a child";
        EXPECT_FALSE(GetWindowLongA(beside.Hwnd(), GWL_STYLE) & WS_CHILD);
        check(beside.Hwnd());
        beside.Finish();
        ASSERT_TRUE(PumpUntil([&] { return beside.Ended(); }));
    }
    DestroyIcon(given);
}

} // namespace
