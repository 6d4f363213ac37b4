// The frame's moves of its MDI children on other threads: what the children do as the client changes while they are
// maximized, and that the frame goes on while a child's thread answers nothing.
#include "window/frame/frame_support.h"

#include <morvane/events.h>
#include <morvane/system.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace decl;

SIZE SizeOf(HWND window, bool clientArea = false)
{
    RECT rect{};
    if (clientArea)
        GetClientRect(window, &rect);
    else
        GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// A procedure put in front of a window's, which resizes the frame once as the window answers the frame's word that
// the client has changed while the children are maximized.
class ResizesFrameInItsAnswer {
public:
    // On the window's thread.
    static void Watch(HWND window, HWND frame, SIZE frameSize)
    {
        resizedFrame = frame;
        size = frameSize;
        armed = true;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ResizesFrameInItsAnswer::Procedure)));
    }
    static bool Resized() { return !armed; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const LRESULT result = CallWindowProcA(previous, window, id, wParam, lParam);
        if (id == QUERY_MDIRESIZEMAX && armed.exchange(false))
            SetWindowPos(resizedFrame, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return result;
    }

    static inline WNDPROC previous = nullptr;
    static inline HWND resizedFrame = nullptr;
    static inline SIZE size{};
    static inline std::atomic<bool> armed = false;
};

// A window behind a maximized one grows as the client grows. A child that resizes the frame as it answers the frame's
// word of one change makes a second change inside the first: the frame kept the size of the first only once every
// child had answered, over the size of the second, and the child grew by both changes reckoned from the size before
// them; and the next change after them was reckoned from the first one's size.
TEST(MdiChildrenMoves, BehindAMaximizedChildGrowAsTheClientWhenAChildResizesTheFrameInItsAnswer)
{
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    const HWND client = Wsl$GetHClient();
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    MdiThread back{Window("Back", At(0, 0, 60, 40), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return back.Settled(); }));
    MdiThread front{Window("Front", At(20, 20, 60, 40), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return front.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, front));
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(front.Hwnd()), 0);
    const auto fillsClient = [&] {
        return IsZoomed(front.Hwnd()) && !IsZoomed(back.Hwnd()) && SizeOf(back.Hwnd()).cx == SizeOf(front.Hwnd()).cx &&
               SizeOf(back.Hwnd()).cy == SizeOf(front.Hwnd()).cy;
    };
    ASSERT_TRUE(PumpUntil(fillsClient)) << "the window behind does not fill the client as the maximized one";
    const SIZE clientBefore = SizeOf(client, true);
    const SIZE backBefore = SizeOf(back.Hwnd());
    // The size that the back window has once the client has grown from its size before to its size now.
    const auto grownAsTheClient = [&] {
        const SIZE now = SizeOf(client, true);
        const SIZE size = SizeOf(back.Hwnd());
        return size.cx == backBefore.cx + now.cx - clientBefore.cx &&
               size.cy == backBefore.cy + now.cy - clientBefore.cy;
    };

    ASSERT_TRUE(back.RunAndWait([&] { ResizesFrameInItsAnswer::Watch(back.Hwnd(), frame->hwnd, {580, 460}); }));
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 540, 430, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(ResizesFrameInItsAnswer::Resized()) << "the back window was not told of the change";
    EXPECT_TRUE(PumpUntil(grownAsTheClient)) << "a change made inside another";
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 620, 500, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil(grownAsTheClient)) << "the change after them";

    front.Finish();
    back.Finish();
    ASSERT_TRUE(PumpUntil([&] { return front.Ended() && back.Ended(); }));
}

} // namespace
