// An MDI window's toolbar, a child of the frame's window that the window's own thread makes as the window opens and
// destroys as it closes, while the frame's thread lists the frame's descendants under the turn to destroy windows, or
// answers nothing.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/test_thread.h"

#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"

#include "window/attachments/frame_calls_shared.h"
#include "window/attachments/window_toolbar.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/application_frame.h"
#include "window/services/dialog_driver.h"

#include "support/call_hold.h"
#include "support/window/frame_bar.h"
#include "support/window/properties.h"

#include <morvane/exceptions.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;

// Counts the WM_DESTROY of the watched windows on the thread that watches them, as the thread holds the turn to
// destroy windows and as it does not.
class DestroyedUnderTheTurn {
public:
    // On the thread whose windows are watched; the hook goes as the thread ends.
    static void HookThisThread()
    {
        underTurn = 0;
        outsideTurn = 0;
        whileHeldElsewhere = 0;
        count = 0;
        SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    static void Watch(const std::vector<HWND>& windows)
    {
        for (HWND window : windows)
            watched[count++] = window;
    }
    static inline std::atomic<int> underTurn = 0;
    static inline std::atomic<int> outsideTurn = 0;
    // Set by the test while another thread of its own holds the turn.
    static inline std::atomic<bool> heldElsewhere = false;
    static inline std::atomic<int> whileHeldElsewhere = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_DESTROY) {
            for (int slot = 0; slot < count; ++slot) {
                if (watched[slot].load() == message->hwnd) {
                    ++(frame_calls::HoldsDestroyTurn() ? underTurn : outsideTurn);
                    if (heldElsewhere)
                        ++whileHeldElsewhere;
                }
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline std::atomic<HWND> watched[8] = {};
    static inline std::atomic<int> count = 0;
};

// Holds the frame's thread in a wait that answers nothing while another thread makes or destroys a child of the
// frame's window (an MDI window's toolbar): from the moment that thread calls the system for it until the call returns.
// A call that sends to the frame's thread and waits for its answer never returns while the frame is held.
class FrameHeldAcrossChildCall {
public:
    // Watches the making of a child of the frame's window by another thread.
    explicit FrameHeldAcrossChildCall(HWND frame)
    {
        Reset(frame, nullptr);
        make = reinterpret_cast<decltype(make)>(reinterpret_cast<void*>(System("CreateWindowExA")));
        diversion.emplace("user32.dll", "CreateWindowExA", reinterpret_cast<void*>(&Making));
    }
    // Watches the destroying of that window by another thread.
    FrameHeldAcrossChildCall(HWND frame, HWND child)
    {
        Reset(frame, child);
        destroy = reinterpret_cast<decltype(destroy)>(reinterpret_cast<void*>(System("DestroyWindow")));
        diversion.emplace("user32.dll", "DestroyWindow", reinterpret_cast<void*>(&Destroying));
    }
    ~FrameHeldAcrossChildCall() { diversion.reset(); }
    FrameHeldAcrossChildCall(const FrameHeldAcrossChildCall&) = delete;

    bool Diverted() const { return diversion->Diverted(); }
    // On the frame's thread: lets what is sent to it through until the other thread comes to the call, then holds the
    // thread, answering nothing, until the call has returned. False when the call was not made, or did not return
    // within the bound against a hang, while the frame was held.
    bool CallReturnedWhileHeld() const
    {
        if (!PumpUntil([] { return WaitForSingleObject(arrived.get(), 0) == WAIT_OBJECT_0; }))
            return false;
        SetEvent(held.get());
        return WaitForSingleObject(returned.get(), hangBound) == WAIT_OBJECT_0;
    }

private:
    // Called by address: where the library is linked into the program, the program's own import is the diverted one.
    static FARPROC System(const char* function) { return GetProcAddress(GetModuleHandleA("user32.dll"), function); }
    static void Reset(HWND frame, HWND child)
    {
        parent = frame;
        watched = child;
        frameThread = GetWindowThreadProcessId(frame, nullptr);
        for (const Owned<HANDLE>* event : {&arrived, &held, &returned})
            ResetEvent(event->get());
    }
    // Says that the call is made, waits until the frame's thread is held, and says when it has returned.
    template <typename Call>
    static auto Across(Call call)
    {
        SetEvent(arrived.get());
        WaitForSingleObject(held.get(), hangBound);
        const auto result = call();
        SetEvent(returned.get());
        return result;
    }
    static HWND WINAPI Making(DWORD extendedStyle, LPCSTR className, LPCSTR name, DWORD style, int x, int y, int width,
                              int height, HWND owner, HMENU menu, HINSTANCE instance, LPVOID parameter)
    {
        const auto call = [&] {
            return make(extendedStyle, className, name, style, x, y, width, height, owner, menu, instance, parameter);
        };
        // The first child of the frame's window that another thread makes.
        if (!owner || owner != parent.load() || !(style & WS_CHILD) || GetCurrentThreadId() == frameThread.load())
            return call();
        parent = nullptr;
        return Across(call);
    }
    static BOOL WINAPI Destroying(HWND window)
    {
        if (!window || window != watched.load() || GetCurrentThreadId() == frameThread.load())
            return destroy(window);
        watched = nullptr;
        return Across([window] { return destroy(window); });
    }

    static inline decltype(&CreateWindowExA) make = nullptr;
    static inline decltype(&DestroyWindow) destroy = nullptr;
    static inline std::atomic<HWND> parent = nullptr;
    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<DWORD> frameThread = 0;
    static inline const Owned<HANDLE> arrived{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline const Owned<HANDLE> returned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<LibraryImportDiversion> diversion;
};

constexpr int programFault = 0x0F3B;
std::atomic<DWORD> raisingThread = 0;
std::atomic<const screen*> raisingFor = nullptr;

// Set, the program's code that raises answers a message that another thread sent, which still waits for it: from the
// raise on, the thread is answering (AnsweringAfterTheRaise). Wine would swallow what a window procedure raises while
// the system calls it back, so the stand-in raises in the wait, where that answer would run.
std::atomic<bool> raisingInAnAnswer = false;
std::atomic<DWORD> answeringThread = 0;

// The system's wait that answers what other threads send the thread as it waits: the program's code that answers them
// raises, once, on the armed thread, in the first wait once the armed window has begun to destroy its windows.
DWORD WINAPI RaisingOnceDestroying(DWORD count, const HANDLE* handles, DWORD limit, DWORD wakeMask, DWORD flags)
{
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    // The window's own thread alone reads its close's progress.
    if (DWORD self = GetCurrentThreadId(); raisingThread.load() == self) {
        if (const screen* armed = raisingFor.load();
            armed && armed->destroyBegun && raisingThread.compare_exchange_strong(self, 0)) {
            if (raisingInAnAnswer)
                answeringThread = self;
            RaiseLong(programFault);
        }
    }
    return wait(count, handles, limit, wakeMask, flags);
}

// As RaisingOnceDestroying, but in the first wait once the armed window has begun to close, before its windows go.
DWORD WINAPI RaisingOnceClosing(DWORD count, const HANDLE* handles, DWORD limit, DWORD wakeMask, DWORD flags)
{
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    if (DWORD self = GetCurrentThreadId(); raisingThread.load() == self) {
        if (const screen* armed = raisingFor.load();
            armed && armed->closing && !armed->destroyBegun && raisingThread.compare_exchange_strong(self, 0))
            RaiseLong(programFault);
    }
    return wait(count, handles, limit, wakeMask, flags);
}

// The system's delivery of a message to another thread's window without waiting for it: on the armed thread, once the
// armed window has begun to destroy its windows, the call that it hands to the frame's thread to have the system take
// the window out of the client is kept back, as though the frame's thread had not come to it yet when the close was
// unwound in the wait that follows. The test delivers it later (DeliverKeptBackCall).
std::atomic<HWND> keptBackFrom = nullptr;
std::atomic<LPARAM> keptBackCall = 0;

BOOL WINAPI KeepingBackTheDestroyInTheClient(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = reinterpret_cast<decltype(&SendNotifyMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
    if (id == QUERY_FRAMECALL && raisingThread.load() == GetCurrentThreadId() && keptBackCall.load() == 0) {
        if (const screen* armed = raisingFor.load(); armed && armed->destroyBegun) {
            keptBackFrom = window;
            keptBackCall = lParam;
            return TRUE;
        }
    }
    return send(window, id, wParam, lParam);
}

// The frame's thread comes to the call kept back, whose caller has gone: it finds nothing to run. Sent from another
// thread, it has come to it when this returns; the frame's thread answers it in its waits as well as in its loops.
void DeliverKeptBackCall()
{
    if (const LPARAM number = keptBackCall.exchange(0))
        SendMessageA(keptBackFrom.exchange(nullptr), QUERY_FRAMECALL, 0, number);
}

// Closes the window on its own thread, the calling one, armed for the one raise of the diversion in place; what the
// close raised, if anything.
std::optional<int> CloseRaisingOnce(screen* window)
{
    raisingFor = window;
    raisingThread = GetCurrentThreadId();
    const std::optional<int> raised = RaisedLong([&] { window->Close(); });
    raisingThread = 0;
    raisingFor = nullptr;
    return raised;
}

// An APPLICATION and an MDI window of another thread with a toolbar of two buttons, a child of the frame's window,
// whose destroying the window's thread counts.
struct FrameWithAWatchedToolbar {
    FrameWithAWatchedToolbar()
    {
        Play({});
        child.emplace(Window("Own", At(10, 10, 150, 80),
                             ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14)),
                                     Button("Stop", Feq(31), At(44, 2, 40, 14)))),
                      [] { DestroyedUnderTheTurn::HookThisThread(); });
    }
    // Waits until the window is the active one, and reads its toolbar and the toolbar's buttons on its thread.
    void Settle()
    {
        ASSERT_TRUE(MadeActive(frame->hwnd, *child));
        ASSERT_TRUE(child->RunAndWait([&] {
            toolbar = child->Window()->toolbar->ToolbarHwnd();
            for (HWND button = GetWindow(toolbar, GW_CHILD); button; button = GetWindow(button, GW_HWNDNEXT))
                buttons.push_back(button);
        }));
        ASSERT_EQ(GetParent(toolbar), frame->hwnd);
        ASSERT_EQ(buttons.size(), 2u);
        std::vector<HWND> watched = buttons;
        watched.push_back(toolbar);
        DestroyedUnderTheTurn::Watch(watched);
    }

    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    std::optional<MdiThread> child;
    std::atomic<HWND> toolbar = nullptr;
    std::vector<HWND> buttons;
};

// The frame's dock site lists the frame's children under the turn, and a walk from a window that its thread is
// destroying at that moment may never end: the toolbar and its controls go together, and only under the turn. The
// frame gives the client the room of the toolbar as the window begins to close, so the toolbar goes out of sight
// then, before the close waits for the turn, and without waiting for the frame's thread, which may answer nothing
// meanwhile (waiting in the program's hook for the thread lock that the closing thread holds).
TEST(MdiToolbarClose, TheToolbarIsHiddenAtOnceAndDestroyedWithItsControlsOnlyUnderTheTurn)
{
    FrameWithAWatchedToolbar watched;
    ASSERT_NO_FATAL_FAILURE(watched.Settle());
    MdiThread& child = *watched.child;
    const HWND toolbar = watched.toolbar;
    const std::vector<HWND>& buttons = watched.buttons;
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(toolbar) != FALSE; })) << "the toolbar is not shown";

    {
        const TurnHeldElsewhere turn;
        ASSERT_TRUE(turn.Taken());
        child.Finish();
        // This thread, the frame's, answers nothing here.
        bool hidden = false;
        for (const DWORD start = GetTickCount(); !hidden && GetTickCount() - start < hangBound;) {
            hidden = !IsWindowVisible(toolbar);
            if (!hidden)
                WaitForSingleObject(GetCurrentThread(), 1); // gives the processor up; the thread never ends
        }
        EXPECT_TRUE(hidden)
            << "the toolbar stayed in sight, or was hidden only after the turn or by the frame's thread";
        EXPECT_TRUE(IsWindow(toolbar)) << "the toolbar was destroyed while another thread held the turn";
        for (HWND button : buttons)
            EXPECT_TRUE(IsWindow(button))
                << "a control of the toolbar was destroyed while another thread held the turn";
        // The close waits for the turn, answering what is sent to it: a late show from the frame leaves the toolbar
        // out of sight.
        ShowWindowAsync(toolbar, SW_SHOWNORMAL);
        EXPECT_TRUE(PumpUntil([&] { return SendMessageA(toolbar, WM_NULL, 0, 0) == 0; }));
        EXPECT_FALSE(IsWindowVisible(toolbar)) << "a late show brought the closing window's toolbar back";
    }
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_FALSE(IsWindow(toolbar)) << "the toolbar stays after its window has closed";
    for (HWND button : buttons)
        EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(DestroyedUnderTheTurn::underTurn.load(), 3);
    EXPECT_EQ(DestroyedUnderTheTurn::outsideTurn.load(), 0) << "a window of the toolbar was destroyed outside the turn";
}

// An MDI window's toolbar is a child of the frame's window, which the window's thread makes as the window opens and
// destroys as it closes, the destroying under the turn to destroy windows. Neither waits for the frame's thread, which
// may answer nothing meanwhile (waiting in the program's hook for the thread lock that the window's thread holds, or
// for the turn). The stand-in holds the frame's thread, answering nothing, across each call.
TEST(MdiToolbarClose, TheToolbarIsMadeAndDestroyedWithoutWaitingForTheFramesThread)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    std::optional<MdiThread> child;
    {
        const FrameHeldAcrossChildCall making{frame->hwnd};
        ASSERT_TRUE(making.Diverted());
        child.emplace(
            Window("Own", At(10, 10, 150, 80), ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14)))));
        EXPECT_TRUE(making.CallReturnedWhileHeld()) << "the making of the toolbar waited for the frame's thread";
    }
    ASSERT_TRUE(MadeActive(frame->hwnd, *child));
    std::atomic<HWND> toolbar = nullptr;
    ASSERT_TRUE(child->RunAndWait([&] { toolbar = child->Window()->toolbar->ToolbarHwnd(); }));
    ASSERT_EQ(GetParent(toolbar), frame->hwnd);
    {
        const FrameHeldAcrossChildCall destroying{frame->hwnd, toolbar};
        ASSERT_TRUE(destroying.Diverted());
        child->Finish();
        EXPECT_TRUE(destroying.CallReturnedWhileHeld())
            << "the destroying of the toolbar waited for the frame's thread";
    }
    ASSERT_TRUE(PumpUntil([&] { return child->Ended(); }));
    EXPECT_FALSE(IsWindow(toolbar.load()));
}

// The program's code that answers what the closing window's thread is sent as the window's windows go (while it waits
// for the frame to take the window out of the client) may unwind the close: the windows that are left then go as the
// unwinding passes, the toolbar and its controls among them, and they too only under the turn.
TEST(MdiToolbarClose, AToolbarLeftByACloseUnwoundAsTheWindowsGoIsDestroyedUnderTheTurnToo)
{
    FrameWithAWatchedToolbar watched;
    ASSERT_NO_FATAL_FAILURE(watched.Settle());
    MdiThread& child = *watched.child;
    const HWND toolbar = watched.toolbar;

    const LibraryImportDiversion raising{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&RaisingOnceDestroying)};
    ASSERT_TRUE(raising.Diverted());
    std::atomic<bool> closed = false;
    std::optional<int> raised;
    child.RunOnThread([&] {
        raised = CloseRaisingOnce(child.Window());
        closed = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
    ASSERT_EQ(raised, programFault) << "the close did not wait once its windows had begun to go";
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(toolbar); })) << "the toolbar stays after its window has gone";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(DestroyedUnderTheTurn::underTurn.load(), 3);
    EXPECT_EQ(DestroyedUnderTheTurn::outsideTurn.load(), 0) << "a window of the toolbar was destroyed outside the turn";
}

std::optional<TurnHeldElsewhere> turnTakenMeanwhile;
std::atomic<bool> askTheFrameMeanwhile = false;

// The system's answer whether the thread answers another thread's message: yes on the thread unwound out of the answer.
// The first time the unwinding asks once the close has let the turn go, another thread takes the turn, as the frame's
// thread does to walk the client's children.
DWORD WINAPI AnsweringAfterTheRaise(void* reserved)
{
    static const auto answering = reinterpret_cast<decltype(&InSendMessageEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "InSendMessageEx")));
    if (answeringThread.load() != GetCurrentThreadId())
        return answering(reserved);
    if (!DestroyTurn::HeldHere() && !turnTakenMeanwhile) {
        turnTakenMeanwhile.emplace();
        DestroyedUnderTheTurn::heldElsewhere = turnTakenMeanwhile->Taken();
        // The program's code on the frame's thread asks for something that lists the client's children meanwhile: the
        // frame's thread then waits for the turn until the other thread lets it go. The message sent after it is
        // answered in the same look at the queue that takes the request, so the frame's thread takes the request
        // before it can see anything that this thread does next.
        if (askTheFrameMeanwhile) {
            PostMessageA(systemSettings.mdiClientWindow, WM_MDIICONARRANGE, 0, 0);
            SendMessageA(systemSettings.frameWindow, WM_NULL, 0, 0);
        }
    }
    return ISMEX_SEND;
}

// The windows go, or have begun to go, when the program's code that answers another thread's message unwinds the
// close (as the window's thread waits for the frame to take the window out of the client), and meanwhile another
// thread takes the turn to destroy windows: the unwinding may not wait for it, since the sender may be its holder.
// Another thread may be listing the client's children or the frame's then, and the window is still among the client's
// children in the system's list, the client having forgotten it, and its toolbar among the frame's: none of them goes
// while the other thread holds the turn. They are hidden, lead to the freed object no more, and go under the turn from
// the window's thread once the other thread has let it go.
TEST(MdiToolbarClose, TheWindowsLeftByACloseUnwoundInAnAnswerGoOnlyOnceTheTurnIsFree)
{
    FrameWithAWatchedToolbar watched;
    ASSERT_NO_FATAL_FAILURE(watched.Settle());
    MdiThread& child = *watched.child;
    const HWND toolbar = watched.toolbar;
    const HWND hwnd = child.Hwnd();
    HWND client = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { client = child.Window()->clientHwnd; }));
    ASSERT_TRUE(IsWindow(client));
    DestroyedUnderTheTurn::Watch({hwnd, client});

    const LibraryImportDiversion raising{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&RaisingOnceDestroying)};
    ASSERT_TRUE(raising.Diverted());
    answeringThread = 0;
    raisingInAnAnswer = true;
    askTheFrameMeanwhile = true;
    const LibraryImportDiversion answering{"user32.dll", "InSendMessageEx",
                                           reinterpret_cast<void*>(&AnsweringAfterTheRaise)};
    ASSERT_TRUE(answering.Diverted());
    std::atomic<bool> closed = false;
    std::atomic<bool> taking = true;
    std::optional<int> raised;
    HWND handleAfter = nullptr;
    // What was left while the other thread held the turn.
    struct Left {
        bool taken = false;
        bool stayed = false;
        bool windowShown = false;
        bool toolbarShown = false;
        bool windowObject = false;
        bool clientObject = false;
    } left;
    // Also where the test stops early: the window's thread, and the tests after this one, would wait for the turn.
    struct LetGo {
        ~LetGo()
        {
            DestroyedUnderTheTurn::heldElsewhere = false;
            turnTakenMeanwhile.reset();
            askTheFrameMeanwhile = false;
        }
    } const letGo;
    // The thread takes its messages after the close, as one does in the loop that it comes back to: the window's own
    // loop has ended with the close. It looks at what the close left, and has the other thread let the turn go,
    // itself: the frame's thread may be waiting for the turn by then, and takes no message until it has it.
    child.RunOnThread([&] {
        screen* const window = child.Window();
        raised = CloseRaisingOnce(window);
        answeringThread = 0;
        raisingInAnAnswer = false;
        handleAfter = window->hwnd;
        left.taken = turnTakenMeanwhile.has_value() && turnTakenMeanwhile->Taken();
        left.stayed = IsWindow(hwnd) && IsWindow(client) && IsWindow(toolbar);
        left.windowShown = IsWindowVisible(hwnd) != FALSE;
        left.toolbarShown = IsWindowVisible(toolbar) != FALSE;
        left.windowObject = OwnClassObject(hwnd) != nullptr;
        left.clientObject = GetExtraObject(client) != nullptr;
        DestroyedUnderTheTurn::heldElsewhere = false;
        turnTakenMeanwhile.reset();
        closed = true;
        PumpUntil([&] { return !IsWindow(hwnd) && !IsWindow(toolbar); });
        taking = false;
    });
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
    ASSERT_EQ(raised, programFault) << "the close did not wait once its windows had begun to go";
    EXPECT_TRUE(left.taken) << "the unwinding never asked whether it could wait for the turn";
    EXPECT_EQ(handleAfter, nullptr) << "the object still leads to the window left behind";
    EXPECT_TRUE(left.stayed) << "a window was destroyed while another thread held the turn";
    if (left.stayed) {
        EXPECT_FALSE(left.windowShown) << "the window left behind is in sight";
        EXPECT_FALSE(left.toolbarShown) << "the toolbar left behind is in sight";
        EXPECT_FALSE(left.windowObject) << "the window left behind still leads to the object";
        EXPECT_FALSE(left.clientObject) << "the client left behind still leads to the object";
    }
    EXPECT_TRUE(PumpUntil([&] { return !taking.load(); }));
    EXPECT_FALSE(IsWindow(hwnd)) << "the window left behind stays once the turn is free";
    EXPECT_FALSE(IsWindow(client));
    EXPECT_FALSE(IsWindow(toolbar)) << "the toolbar left behind stays once the turn is free";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(DestroyedUnderTheTurn::whileHeldElsewhere.load(), 0)
        << "a window was destroyed while another thread held the turn";
    EXPECT_EQ(DestroyedUnderTheTurn::outsideTurn.load(), 0) << "a window was destroyed outside the turn";
    EXPECT_EQ(DestroyedUnderTheTurn::underTurn.load(), 5);
}

// Closes another thread's maximized window so that the close is unwound in an answer once the window's windows have
// begun to go (as in the test above), before the frame's thread has come to take the window out of the client: run by
// the frame's thread before the unwinding settles it, the system's destroying of the window there would restore the
// window first, as it takes the activation from the maximized child that goes. The window is left hidden and
// maximized, with no object behind it. Its thread then answers what is sent to it, but takes no posted message, its
// own destroying among them, until LetItsThreadGo.
class LeftMaximized {
public:
    explicit LeftMaximized(MdiThread& child) : child{child}, hwnd{child.Hwnd()} {}
    ~LeftMaximized()
    {
        SetEvent(goOn.get());
        DestroyedUnderTheTurn::heldElsewhere = false;
        turnTakenMeanwhile.reset();
        askTheFrameMeanwhile = false;
    }
    LeftMaximized(const LeftMaximized&) = delete;

    // Maximizes the window and closes it so.
    void Leave()
    {
        ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
        ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) != FALSE; }));
        ASSERT_TRUE(raising.Diverted());
        ASSERT_TRUE(answering.Diverted());
        ASSERT_TRUE(keepingBack.Diverted());
        answeringThread = 0;
        raisingInAnAnswer = true;
        askTheFrameMeanwhile = true;
        keptBackCall = 0;
        child.RunOnThread([&] {
            screen* const window = child.Window();
            zoomedBefore = IsZoomed(hwnd) != FALSE;
            raised = CloseRaisingOnce(window);
            answeringThread = 0;
            raisingInAnAnswer = false;
            // The frame's thread comes to the call kept back while the other thread still holds the turn, and then
            // this thread has the other one let the turn go itself: the frame's thread may be waiting for the turn by
            // then (asked meanwhile to list the client's children), and takes no posted message until it has it.
            keptBack = keptBackCall.load() != 0;
            DeliverKeptBackCall();
            DestroyedUnderTheTurn::heldElsewhere = false;
            turnTakenMeanwhile.reset();
            closed = true;
            // Bounded against a hang beyond the test's own waits, which end first.
            const HANDLE event = goOn.get();
            while (MsgWaitForMultipleObjectsEx(1, &event, 2 * hangBound, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
                MSG message;
                PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            PumpUntil([&] { return !IsWindow(hwnd); });
            taking = false;
        });
        ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
        ASSERT_EQ(raised, programFault) << "the close did not wait once its windows had begun to go";
        ASSERT_TRUE(keptBack.load()) << "the close handed the frame no destroying of the window in the client";
        ASSERT_TRUE(IsWindow(hwnd)) << "the window left behind went before its thread took its messages";
        ASSERT_EQ(OwnClassObject(hwnd), nullptr);
        ASSERT_FALSE(IsWindowVisible(hwnd));
        ASSERT_TRUE(zoomedBefore.load()) << "the window was not maximized as its close began";
        ASSERT_TRUE(IsZoomed(hwnd)) << "the window left behind was restored before the frame was asked to restore it";
    }

    // The window's thread takes its messages again, and with them its window's destroying.
    [[nodiscard]] bool LetItsThreadGo()
    {
        SetEvent(goOn.get());
        return PumpUntil([&] { return !taking.load(); });
    }

private:
    MdiThread& child;
    const HWND hwnd;
    const LibraryImportDiversion raising{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&RaisingOnceDestroying)};
    const LibraryImportDiversion answering{"user32.dll", "InSendMessageEx",
                                           reinterpret_cast<void*>(&AnsweringAfterTheRaise)};
    const LibraryImportDiversion keepingBack{"user32.dll", "SendNotifyMessageA",
                                             reinterpret_cast<void*>(&KeepingBackTheDestroyInTheClient)};
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> zoomedBefore = false;
    std::atomic<bool> keptBack = false;
    std::atomic<bool> closed = false;
    std::atomic<bool> taking = true;
    std::optional<int> raised;
};

// As above, with the window maximized: the window left behind stays maximized in the system's eyes, and has no object
// behind it, until its thread destroys it. Meanwhile the frame restores the client's children (here as it is asked to
// restore that window itself), and it may not take the left window for one that the program made: shown and restored,
// it would be a window in sight, active in the client, with nothing behind it.
TEST(MdiToolbarClose, AMaximizedWindowLeftByACloseUnwoundInAnAnswerStaysOutOfSightWhenTheFrameRestoresTheChildren)
{
    FrameWithAWatchedToolbar watched;
    ASSERT_NO_FATAL_FAILURE(watched.Settle());
    MdiThread& child = *watched.child;
    const HWND hwnd = child.Hwnd();
    LeftMaximized left{child};
    ASSERT_NO_FATAL_FAILURE(left.Leave());

    SendMessageA(systemSettings.mdiClientWindow, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0);
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "the frame showed the window left behind again";
    EXPECT_TRUE(left.LetItsThreadGo());
    EXPECT_FALSE(IsWindow(hwnd)) << "the window left behind stays once its thread takes its messages";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The maximized window left so keeps no icon or buttons in the frame's bar: out of sight, it can be neither restored
// nor closed from there. The frame's bar loses them once no thread destroys a window, while the window is still there,
// and stays so once its thread has destroyed it.
TEST(MdiToolbarClose, AMaximizedWindowLeftByACloseUnwoundInAnAnswerLeavesNoIconOrButtonsInTheBar)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300),
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Help", Feq(3), Item("&About", Feq(4))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Help"});
    MdiThread child{Window("Own", At(10, 10, 150, 80), Max, Resize)};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    const HWND hwnd = child.Hwnd();
    const std::vector<std::string> maximizedBar{"icon", "File", "Help", "minimize", "restore", "close"};
    const std::vector<std::string> restoredBar{"File", "Help"};
    LeftMaximized left{child};
    ASSERT_NO_FATAL_FAILURE(left.Leave());

    // The frame's loop, which the test does not run, refreshes the bar as it falls idle.
    const auto refreshed = [&](const std::function<bool()>& done) {
        return PumpUntil([&] {
            ApplicationFrame::Current()->IdleRefresh();
            return done();
        });
    };
    EXPECT_TRUE(refreshed([&] { return FrameBarEntries(frame->hwnd, own) == restoredBar; }))
        << "the bar keeps the icon and buttons of the window left behind: " << [&] {
               std::string entries;
               for (const std::string& entry : FrameBarEntries(frame->hwnd, own))
                   entries += entry + " ";
               return entries;
           }();
    EXPECT_TRUE(IsWindow(hwnd) && IsZoomed(hwnd));
    // Once the frame has painted what changed.
    EXPECT_TRUE(PumpUntil([] { return (GetQueueStatus(QS_PAINT) & QS_PAINT) == 0; }));
    SaveScreenshot(frame->hwnd, "bar_with_a_maximized_window_left");
    EXPECT_TRUE(left.LetItsThreadGo());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(refreshed([&] {
        return FrameBarFault(frame->hwnd, systemSettings.mdiClientWindow, own, "Frame").empty();
    })) << FrameBarFault(frame->hwnd, systemSettings.mdiClientWindow, own, "Frame");
    SaveScreenshot(frame->hwnd, "bar_after_the_window_left_went");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A close unwound in its wait for the turn, which another thread holds, leaves the window open: its toolbar, hidden as
// the close began, is shown on the frame again, and the frame lays its client out below it.
TEST(MdiToolbarClose, AToolbarHiddenByACloseUnwoundBeforeTheWindowsGoIsShownAgain)
{
    FrameWithAWatchedToolbar watched;
    ASSERT_NO_FATAL_FAILURE(watched.Settle());
    MdiThread& child = *watched.child;
    const HWND toolbar = watched.toolbar;
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(toolbar) != FALSE; }));

    const LibraryImportDiversion raising{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&RaisingOnceClosing)};
    ASSERT_TRUE(raising.Diverted());
    std::optional<int> raised;
    WindowCondition afterwards = WindowCondition::BadReference;
    {
        const TurnHeldElsewhere turn;
        ASSERT_TRUE(turn.Taken());
        std::atomic<bool> closed = false;
        child.RunOnThread([&] {
            screen* const window = child.Window();
            raised = CloseRaisingOnce(window);
            afterwards = window->CloseStatus();
            closed = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
    }
    ASSERT_EQ(raised, programFault) << "the close did not wait before its windows went";
    ASSERT_NE(afterwards, WindowCondition::Closing) << "the window unwound out of its close is not open again";
    const HWND client = systemSettings.mdiClientWindow;
    const auto shownAboveClient = [&] {
        RECT bar{};
        RECT room{};
        if (!IsWindowVisible(toolbar) || !GetWindowRect(toolbar, &bar) || !GetWindowRect(client, &room))
            return false;
        return room.top >= bar.bottom;
    };
    EXPECT_TRUE(PumpUntil(shownAboveClient)) << "the toolbar stays hidden, or the client covers it";
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Raises once on the thread named here, in its next wait that answers sent messages, and says so.
std::atomic<DWORD> raisingNext = 0;
std::atomic<HANDLE> raisedNext = nullptr;

DWORD WINAPI RaisingInTheNextWait(DWORD count, const HANDLE* handles, DWORD limit, DWORD wakeMask, DWORD flags)
{
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    if (DWORD self = GetCurrentThreadId(); raisingNext.compare_exchange_strong(self, 0)) {
        SetEvent(raisedNext.load());
        RaiseLong(programFault);
    }
    return wait(count, handles, limit, wakeMask, flags);
}

// An MDI window whose own menu bar, toolbar and status bar the frame shows while it is active closes, and the
// program's code unwinds the close after the window has left its thread's list, in its wait for the bars lock: the
// unwinding lets the bars go as the close that ends does, and the frame shows none of them any more, its own status
// bar and menu in their place, and gives its client the toolbar's room back.
TEST(MdiToolbarClose, ACloseUnwoundInItsWaitForTheBarsLockLeavesTheFrameShowingNoneOfTheWindowsBars)
{
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Item("&Open", Feq(5)))), Status(-1)),
        Mor$paopen};
    auto& applicationFrame = static_cast<ApplicationFrame&>(ScreenOf(frame));
    Play({});
    MdiThread child{Window("Own", At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                           ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))), Status(80, -1))};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    screen* const window = child.Window();
    const void* const menuBar = window->menuBar;
    const HMENU menu = window->menuBar ? window->menuBar->winmenu() : nullptr;
    const void* const toolbar = window->toolbar;
    const void* const statusBar = window->statusBar;
    ASSERT_TRUE(menuBar && toolbar && statusBar);
    const HWND client = systemSettings.mdiClientWindow;
    const auto clientTop = [&] {
        RECT room{};
        GetWindowRect(client, &room);
        MapWindowPoints(nullptr, frame->hwnd, reinterpret_cast<POINT*>(&room), 2);
        return room.top;
    };
    ASSERT_TRUE(PumpUntil([&] {
        return applicationFrame.ShownToolbar() == toolbar && applicationFrame.ShownStatusBar() == statusBar &&
               applicationFrame.MenuBarToShow() == menuBar && GetMenu(frame->hwnd) == menu && clientTop() > 0;
    })) << "the frame does not show the active window's bars";

    const Owned<HANDLE> takeBars{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> barsHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> raised{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    raisedNext = raised.get();
    // The window's class goes once its windows have gone, under the turn: the bars lock is taken by another thread
    // then, so that the close waits for it as it lets the window's bars go, and the program's code raises there.
    const CallHold<BOOL WINAPI(LPCSTR, HINSTANCE)> unregistering{"UnregisterClassA", [&] {
                                                                     SetEvent(takeBars.get());
                                                                     WaitForSingleObject(barsHeld.get(), hangBound);
                                                                     raisingNext = GetCurrentThreadId();
                                                                 }};
    ASSERT_TRUE(unregistering.Diverted());
    unregistering.Arm(0);
    const LibraryImportDiversion raising{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                         reinterpret_cast<void*>(&RaisingInTheNextWait)};
    ASSERT_TRUE(raising.Diverted());
    std::atomic<bool> closed = false;
    std::optional<int> caught;
    {
        const TestThread barsHolder{[&] {
            if (WaitForSingleObject(takeBars.get(), hangBound) != WAIT_OBJECT_0)
                return;
            const BarsLock held;
            SetEvent(barsHeld.get());
            WaitForSingleObject(raised.get(), hangBound);
        }};
        child.RunOnThread([&] {
            unregistering.Arm(GetCurrentThreadId());
            caught = RaisedLong([&] { window->Close(); });
            closed = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return closed.load(); }));
    }
    raisingNext = 0;
    ASSERT_EQ(caught, programFault) << "the close did not wait for the bars lock as it let the bars go";
    EXPECT_EQ(WaitForSingleObject(raised.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(PumpUntil([&] {
        return applicationFrame.ShownToolbar() != toolbar &&
               applicationFrame.ShownStatusBar() == applicationFrame.statusBar &&
               applicationFrame.MenuBarToShow() != menuBar && GetMenu(frame->hwnd) != menu && clientTop() == 0;
    })) << "the frame still shows a bar of the window whose close was unwound, or keeps the toolbar's room";
    SaveScreenshot(frame->hwnd, "frame_after_unwound_close");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

} // namespace
