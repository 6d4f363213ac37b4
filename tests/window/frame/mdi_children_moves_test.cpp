// The frame's moves of its MDI children on other threads: what the children do as the client changes while they are
// maximized, and that the frame goes on while a child's thread answers nothing.
#include "window/frame/frame_support.h"

#include "foundation/support/owned.h"
#include "support/import_diversion.h"
#include "support/window/mdi_client.h"
#include "support/window/user_input.h"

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

// Holds a thread in a wait that answers nothing from the moment that the frame's thread recomputes the frame of the
// thread's window (SWP_FRAMECHANGED), after the client's own scroll, which moves every child and waits for each. Each
// hold begins afresh: nothing of an earlier one is left to let a thread through.
class HeldFromItsFrameChange {
public:
    explicit HeldFromItsFrameChange(HWND window)
    {
        watched = window;
        frameThread = GetCurrentThreadId();
        current = this;
    }
    HeldFromItsFrameChange(const HeldFromItsFrameChange&) = delete;
    ~HeldFromItsFrameChange() { current = nullptr; }

    // On the window's thread: answers what is sent to it until the frame's thread comes to the frame change, and then
    // holds it until it is let go. True when it was let go before the wait's bound.
    bool Hold() const
    {
        const HANDLE now = holdNow.get();
        while (WaitForSingleObject(now, 0) != WAIT_OBJECT_0) {
            MsgWaitForMultipleObjects(1, &now, FALSE, hangBound, QS_SENDMESSAGE);
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        SetEvent(held.get());
        return WaitForSingleObject(letGo.get(), hangBound) == WAIT_OBJECT_0;
    }
    bool Reached() const { return reached; }
    void LetGo() const { SetEvent(letGo.get()); }

private:
    static BOOL WINAPI Diverted(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
    {
        // Only the frame's thread, which makes and ends the hold, comes to it.
        HeldFromItsFrameChange* const hold = GetCurrentThreadId() == frameThread ? current.load() : nullptr;
        if (hold && window == watched && (flags & SWP_FRAMECHANGED) && !hold->reached) {
            SetEvent(hold->holdNow.get());
            WaitForSingleObject(hold->held.get(), hangBound);
            hold->reached = true;
        }
        return SetWindowPos(window, after, x, y, width, height, flags);
    }

    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<DWORD> frameThread = 0;
    static inline std::atomic<HeldFromItsFrameChange*> current = nullptr;
    std::atomic<bool> reached = false;
    const Owned<HANDLE> holdNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const LibraryImportDiversion diversion{"user32.dll", "SetWindowPos", reinterpret_cast<void*>(&Diverted)};
};

// The wheel over the client scrolls the children, and the frame recomputes the frame of the active child and
// repaints the children that come into view without waiting for their threads: a child's thread that answers nothing
// from then on has its window do it in its own loop once it reads again. The frame waited for the thread, once to
// recompute the active child's frame and once to paint it.
TEST(MdiChildrenMoves, TheWheelScrollsTheChildrenWithoutWaitingForAThreadThatAnswersNothingToRepaintItsOwn)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = Wsl$GetHClient();
    MdiThread upper{Window("Upper", At(0, 0, 100, 60))};
    MdiThread lower{Window("Lower", At(0, 0, 100, 60))};
    ASSERT_TRUE(PumpUntil([&] { return upper.Settled() && lower.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, lower));
    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(upper.Hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(lower.Hwnd(), nullptr, 10, area.bottom - 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return (GetWindowLongA(client, GWL_STYLE) & WS_VSCROLL) != 0; }));
    GetClientRect(client, &area);
    const int lowerStart = InClient(lower.Hwnd()).top;

    const HeldFromItsFrameChange hold{lower.Hwnd()};
    std::atomic<bool> letGoInTime = false, over = false;
    lower.RunOnThread([&] {
        letGoInTime = hold.Hold();
        over = true;
    });
    user::Wheel(user::PointIn(client, area.right - 20, area.bottom / 2), -1);
    EXPECT_TRUE(PumpUntil([&] { return hold.Reached(); }))
        << "the frame's scroll never ended, or never recomputed the active child's frame";
    hold.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return over.load(); }));
    EXPECT_TRUE(letGoInTime.load()) << "the frame waited for the child's thread";
    EXPECT_LT(InClient(lower.Hwnd()).top, lowerStart) << "nothing scrolled";
    EXPECT_TRUE(PumpUntil([&] { return !GetUpdateRect(lower.Hwnd(), nullptr, FALSE); }))
        << "the child was not repainted in its loop";

    upper.Finish();
    lower.Finish();
    ASSERT_TRUE(PumpUntil([&] { return upper.Ended() && lower.Ended(); }));
}

} // namespace
