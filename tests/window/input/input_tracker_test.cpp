#include "support/description/probe_control.h"
#include "support/program_thread_lock.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/message_listener.h"
#include "support/window/other_thread_window.h"
#include "support/window/window_script.h"

#include "foundation/platform/optional_functions.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/input/input_state.h"
#include "window/screens/destroy_turn.h"
#include "window/services/drag_drop/drop_data.h"
#include "window/support/child_windows.h"

#include <morvane/drag_drop.h>
#include <morvane/screen.h>
#include <morvane/ufo_values.h>
#include <morvane/windows_version.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;
using enum InputCode;
using Codes = std::vector<InputCode>;

class InputTracker : public testing::Test, public InputFilter {
protected:
    InputTracker()
    {
        user::MoveTo({0, 0});
        Play({});
        ScreenOf(window).InputRouter()->SetFirst(this);
    }

    ~InputTracker() override
    {
        ScreenOf(window).InputRouter()->SetFirst(nullptr);
        Touch() = TouchFunctionsOf(Wsl$GetWindowsVersion());
    }

    bool MOR_CDECL Filter(const InputData* data) override
    {
        seen.push_back(*data);
        if (data->point)
            clientPoint = data->point->clientPoint;
        if (meanwhile && data->code == meanwhileCode)
            std::exchange(meanwhile, nullptr)();
        return consumes;
    }

    // Runs the action the first time that input of the code is dispatched, where the tracker has let the lock go.
    void Meanwhile(InputCode code, std::function<void()> action)
    {
        meanwhileCode = code;
        meanwhile = std::move(action);
    }

    // Those of one field only, when one is named.
    Codes TakeCodes(std::optional<int> field = std::nullopt)
    {
        Codes codes;
        for (const InputData& data : std::exchange(seen, {})) {
            if (!field || data.field == *field)
                codes.push_back(data.code);
        }
        return codes;
    }

    void Send(UINT id, WPARAM keys, int x, int y) { SendMessageA(probe.hwnd, id, keys, MAKELPARAM(x, y)); }

    const Opened window{Window("Input", At(30, 30, 100, 60), Probe(Feq(1), At(10, 10, 40, 20)),
                               Probe(Feq(2), At(60, 10, 20, 20), DropId("orders")),
                               Probe(Feq(3), At(60, 32, 20, 12), DropId("orders")))};
    ProbeControl& probe = ProbeOf(window, 1);
    const InputOwner owner{&ScreenOf(window), &probe};
    InputState& input = InputState::Instance();
    std::vector<InputData> seen;
    POINT clientPoint{};
    bool consumes = false;
    InputCode meanwhileCode{};
    std::function<void()> meanwhile;
};

// Answers what other threads have sent to this one, and nothing that it was posted.
void AnswerSentMessages()
{
    for (MSG message; HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE;)
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

TEST_F(InputTracker, DropsRepeatedMovesAndCapturesWhileAButtonIsDown)
{
    Send(WM_MOUSEMOVE, 0, 3, 4);
    Send(WM_MOUSEMOVE, 0, 3, 4);
    EXPECT_EQ(TakeCodes(), (Codes{Enter, MouseMove}));
    EXPECT_EQ(std::pair(clientPoint.x, clientPoint.y), std::pair(3l, 4l));

    Send(WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 3, 4);
    EXPECT_EQ(seen.back().flags, InputFlag::SecondExtraButton | InputFlag::Captured);
    EXPECT_EQ(seen.back().field, 1);
    Send(WM_LBUTTONUP, MK_XBUTTON2, 3, 4);
    EXPECT_EQ(GetCapture(), probe.hwnd);
    // The release itself may get lost.
    Send(WM_MOUSEMOVE, 0, 5, 4);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(seen.back().flags, 0);
    TakeCodes();

    Send(WM_MOUSEHWHEEL, MAKEWPARAM(0, -120), 0, 0);
    Send(WM_MOUSEHWHEEL, MAKEWPARAM(0, -120), 0, 0);
    EXPECT_EQ(seen.back().horizontalAmount, -120);
    // The system's default processing hands a wheel on to the parents, each of which reports it for itself; some
    // systems do so for the horizontal wheel too, others not. Neither turn is dropped as a repeat of the other.
    EXPECT_EQ(TakeCodes(1), (Codes{MouseWheel, MouseWheel}));
}

TEST_F(InputTracker, NoticesThatTheCursorHasLeftWithoutAMessage)
{
    Play({[&] { user::MoveTo(user::CentreOf(probe.hwnd)); }, Until([&] { return probe.hot; })});
    EXPECT_TRUE(probe.hot);
    Play({[] { user::MoveTo({0, 0}); }, Until([&] { return !probe.hot; })});
    EXPECT_FALSE(probe.hot);
}

// The leave of a control on this thread runs its code with the lock let go, and another thread may begin a hover of its
// own meanwhile. That hover is the one that stands: the control that this thread's move entered gets no Enter, and the
// other hover's control gets its Leave once the cursor moves on.
TEST_F(InputTracker, AHoverBegunByAnotherThreadDuringALeaveIsTheOneLeftNext)
{
    ProbeControl& entered = ProbeOf(window, 2);
    ProbeControl& elsewhere = ProbeOf(window, 3);
    Send(WM_MOUSEMOVE, 0, 3, 4);
    ASSERT_TRUE(probe.hot);
    Meanwhile(Leave, [&] {
        const TestThread other{[&] {
            const auto held = input.lock.Hold();
            input.mouse.HoverChange({owner.window, &elsewhere});
        }};
    });
    SendMessageA(entered.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    AnswerSentMessages();
    EXPECT_FALSE(entered.hot) << "the move's control entered after another thread's hover had replaced it";
    SendMessageA(HwndOf(window), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    AnswerSentMessages();
    for (const ProbeControl* control : {&probe, &entered, &elsewhere})
        EXPECT_FALSE(control->hot) << "field " << control->ID() << " is left hot";
}

TEST_F(InputTracker, ForgetsADestroyedControl)
{
    Send(WM_MOUSEMOVE, 0, 3, 4);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 3, 4);
    DestroyField(probe);
    EXPECT_EQ(input.drag.Captor().target, nullptr);
    TakeCodes();
    SendMessageA(HwndOf(window, 2), WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(TakeCodes(), (Codes{Enter, MouseMove}));
}

// A control that can be dragged from, which is its drag's follower too and tells what the drag asked of it.
struct DragSource : InputTarget, DragFollower {
    bool Alive() const override { return true; }
    HWND Handle() const override { return hwnd; }
    void PostEvent(unsigned, bool) override {}
    int ModalEvent(unsigned, bool) override { return 0; }
    DropIdList* DragHost() override { return &ids; }

    void DragBegan() override { story += "began "; }
    HWND Follow(const InputOwner& from, POINT, bool, unsigned) override
    {
        followedFrom.push_back(from.target);
        if (following)
            following();
        return nullptr;
    }
    void Drop(const InputOwner& from) override
    {
        if (dropping)
            dropping();
        story += from.target == this ? "dropped" : "dropped from another";
    }
    void ResetDrop() override { story += "reset "; }
    void ForgetDrop(const InputOwner&) override {}

    HWND hwnd = nullptr;
    DropIdList ids;
    std::string story;
    std::vector<const InputTarget*> followedFrom;
    std::function<void()> following;
    std::function<void()> dropping;
};

// Presses the source, drags it beyond the threshold and lets it go, with the source as the drag's follower.
class Drags : public InputTracker {
protected:
    Drags()
    {
        source.hwnd = probe.hwnd;
        usual = input.drag.SetFollower(&source);
    }

    ~Drags() override { input.drag.SetFollower(usual); }

    void DragAndDrop()
    {
        const auto send = [&](UINT id, WPARAM keys, int x) {
            WINMSG message{source.hwnd, id, keys, MAKELPARAM(x, 0)};
            input.HandleMessage(message, owner.window, &source);
        };
        const int threshold = GetSystemMetrics(SM_CXDRAG);
        consumes = true;
        send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        send(WM_MOUSEMOVE, MK_LBUTTON, threshold);
        send(WM_MOUSEMOVE, MK_LBUTTON, threshold + 1);
        send(WM_LBUTTONUP, 0, threshold + 1);
        send(WM_CAPTURECHANGED, 0, 0);
    }

    DragSource source;
    DragFollower* usual = nullptr;
};

TEST_F(Drags, APressBecomesADragBeyondTheThreshold)
{
    DragAndDrop();
    EXPECT_EQ(TakeCodes(), (Codes{MouseDown, MouseMove, DraggingStarted, Dragging, EndDragging, MouseUp}));
    EXPECT_EQ(source.story, "reset began dropped");
}

// A drag's follower lists the windows under the pointer, which for another thread's windows it does under the turn to
// destroy windows, while a thread that destroys its windows under that turn takes the input lock as its controls answer
// their last messages. The drag follows with the lock free; held across the follow, each would wait for the other.
TEST_F(Drags, FollowsWithTheLockFreeWhileAnotherThreadDestroysUnderTheTurn)
{
    const Owned<HANDLE> turnHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> followed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> other = nullptr;
    std::atomic<bool> taken = false;
    bool listed = false;
    source.following = [&] {
        SetEvent(followed.get());
        listed = listed || DescendantWindows(other).has_value();
    };
    {
        const TestThread destroying{[&] {
            const Owned<HWND> window{
                CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)};
            other = window.get();
            const DestroyTurn turn;
            SetEvent(turnHeld.get());
            WaitForSingleObject(followed.get(), hangBound);
            taken = input.lock.TryLock(hangBound);
            if (taken)
                input.lock.Unlock();
        }};
        ASSERT_EQ(WaitAnsweringSentMessages(turnHeld.get(), {.limit = hangBound}), WaitEnd::Done);
        DragAndDrop();
    }
    EXPECT_TRUE(taken) << "the destroying thread waited for the lock that the drag held";
    EXPECT_TRUE(listed);
    EXPECT_EQ(TakeCodes(), (Codes{MouseDown, MouseMove, DraggingStarted, Dragging, EndDragging, MouseUp}));
}

// The follower lets the lock go for the drop's event and cursor, while a press on another thread's window may begin a
// capture of its own. The drop and the end of the drag still belong to the control the drag came from.
TEST_F(Drags, TheDropAndItsEndStayWithTheSourceWhileAnotherCaptureBeginsMeanwhile)
{
    ProbeControl& other = ProbeOf(window, 2);
    source.dropping = [&] {
        const auto suspended = input.lock.Suspend();
        const TestThread pressing{[&] { input.drag.BeginCapture(owner.window, &other); }};
    };
    DragAndDrop();
    WINMSG ended{other.hwnd, WM_CAPTURECHANGED, 0, 0};
    input.HandleMessage(ended, owner.window, &other);
    EXPECT_EQ(source.story, "reset began dropped");
    EXPECT_EQ(TakeCodes(source.ID()), (Codes{MouseDown, MouseMove, DraggingStarted, Dragging, EndDragging, MouseUp}));
}

// What the source's thread answers as the drop lets the lock go and takes it back may destroy the source, which the
// tracker forgets then. The end of the drag goes to nobody: the source would be used once it is freed.
TEST_F(Drags, NoEndOfTheDragGoesToASourceForgottenDuringItsDrop)
{
    source.dropping = [&] {
        const auto suspended = input.lock.Suspend();
        input.ForgetWindow(owner.window, &source);
    };
    DragAndDrop();
    const Codes codes = TakeCodes();
    EXPECT_EQ(std::ranges::count(codes, EndDragging), 0) << "the forgotten source heard the end of the drag";
    EXPECT_EQ(source.story, "reset began dropped");
}

// The first probe may be dragged from and the others take what it offers; the library's own follower follows the drag.
class DragsOverTargets : public InputTracker {
protected:
    DragsOverTargets()
    {
        probe.dragIds.SetId(-1, "orders");
        consumes = true;
    }

    void Press() { Send(WM_LBUTTONDOWN, MK_LBUTTON, 0, 0); }

    void DragOver(const ProbeControl& target)
    {
        POINT centre = user::CentreOf(target.hwnd);
        ASSERT_EQ(WindowFromPoint(centre), target.hwnd) << "the target lies uncovered on the screen";
        ScreenToClient(probe.hwnd, &centre);
        Send(WM_MOUSEMOVE, MK_LBUTTON, centre.x, centre.y);
    }

    // As the system tells a control that it no longer has the capture.
    void EndCapture(ProbeControl& captor)
    {
        WINMSG ended{captor.hwnd, WM_CAPTURECHANGED, 0, 0};
        input.HandleMessage(ended, owner.window, &captor);
    }

    void EndAll()
    {
        for (const int feq : {1, 3})
            EndCapture(ProbeOf(window, feq));
        ReleaseCapture();
    }
};

// As the drag enters another window, the follower tells the window it leaves, with the lock free; that window's answer,
// or another thread meanwhile, may end the drag or begin another capture. The drag that is over then asks no window
// under the pointer and moves over none.
TEST_F(DragsOverTargets, TheFollowerGoesOnOnlyWithTheDragThatItFollows)
{
    ProbeControl& left = ProbeOf(window, 2);
    ProbeControl& entered = ProbeOf(window, 3);
    const struct {
        const char* meanwhile;
        std::function<void()> act;
        bool goesOn;
    } cases[] = {
        {"nothing", nullptr, true},
        {"the drag ends", [&] { EndCapture(probe); }, false},
        {"another capture begins",
         [&] { const TestThread pressing{[&] { input.drag.BeginCapture(owner.window, &entered); }}; }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.meanwhile);
        Listener leaving{left.hwnd, QUERY_DRAGOVER};
        leaving.answering = [&](WPARAM dropped, LPARAM) {
            if (!dropped && row.act)
                row.act();
        };
        Listener moved{entered.hwnd, QUERY_DRAGMOVE};
        Press();
        DragOver(left);
        DragOver(entered);
        EXPECT_EQ(leaving.heard, std::vector<WPARAM>{0});
        EXPECT_EQ(moved.heard.size(), row.goesOn ? 1u : 0u);
        EndAll();
    }
}

// A target answers the follower's offer while the follower waits with the lock free, and meanwhile the target's own
// code, or another thread, may end the drag, forget it or begin another capture, or forget the target once it has
// answered. Only the answer to an offer of the drag that still stands, from a target that stays, matches the drag, so
// that its release posts the source EVENT:Drag, and names the target of the drop that DROPID reads.
TEST_F(DragsOverTargets, OnlyTheAnswerToTheDragThatStillStandsNamesTheDropsTarget)
{
    ProbeControl& target = ProbeOf(window, 2);
    ProbeControl& other = ProbeOf(window, 3);
    const struct {
        const char* meanwhile;
        std::function<void()> act;
        bool afterTheAnswer;
        bool named;
    } cases[] = {
        {"nothing", nullptr, false, true},
        {"the target's answer ends the drag", [&] { EndCapture(probe); }, false, false},
        {"another thread forgets the drag's source",
         [&] { const TestThread forgetting{[&] { input.ForgetWindow(owner.window, &probe); }}; }, false, false},
        {"another thread begins another capture",
         [&] { const TestThread pressing{[&] { input.drag.BeginCapture(owner.window, &other); }}; }, false, false},
        {"another thread forgets the target once it has answered",
         [&] { const TestThread forgetting{[&] { input.ForgetWindow(owner.window, &target); }}; }, true, false},
    };
    Listener offered{target.hwnd, QUERY_DRAG};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.meanwhile);
        const auto act = [&](WPARAM, LPARAM offer) {
            if (offer != 0 && row.act)
                row.act();
        };
        offered.answering = row.afterTheAnswer ? nullptr : std::function<void(WPARAM, LPARAM)>{act};
        offered.answered = row.afterTheAnswer ? std::function<void(WPARAM, LPARAM)>{act} : nullptr;
        Press();
        DragOver(target);
        bool matched = false;
        {
            const auto held = input.lock.Hold();
            matched = !CurrentDrop().dragId.empty();
        }
        ValueUfo thread{9L}, control{9L};
        Mor$DROPID(&thread, &control);
        Pop();
        EXPECT_EQ(matched, row.named) << "the release would post the source EVENT:Drag";
        EXPECT_EQ(std::pair(thread.Long(), control.Long()), row.named ? std::pair(1l, 2l) : std::pair(0l, 0l));
        EndAll();
    }
}

// While the follower waits for a target's answer to its offer, the source's thread answers what is sent to it: the
// target's own code, or a request of another thread's for the source's drag ids, may change them and so free the text
// of the id on offer. The drop names the id that the target took.
TEST_F(DragsOverTargets, TheDropNamesTheIdTakenThoughTheSourcesIdsChangeDuringTheOffer)
{
    ProbeControl& target = ProbeOf(window, 2);
    // An id of the source's alone, whose text goes with it.
    probe.dragIds.SetId(0, nullptr);
    probe.dragIds.SetId(-1, "~ORDERS");
    Listener offered{target.hwnd, QUERY_DRAG};
    offered.answering = [&](WPARAM, LPARAM offer) {
        if (offer == 0 || probe.dragIds.ids() != std::vector<std::string>{"~ORDERS"})
            return;
        probe.dragIds.SetId(0, nullptr);
        probe.dragIds.SetId(-1, "~REFUND");
    };
    Press();
    DragOver(target);
    std::string matched;
    {
        const auto held = input.lock.Hold();
        matched = CurrentDrop().dragId;
    }
    EXPECT_EQ(matched, "~ORDERS");
    EXPECT_EQ(offered.heard.size(), 2u) << "the target was not offered the id";
    EndAll();
    probe.dragIds.SetId(0, nullptr);
    probe.dragIds.SetId(-1, "orders");
}

std::atomic<int> dragAsks = 0;

// A window of another thread's that counts the drag's asks that reach it.
LRESULT CALLBACK CountingDragAsks(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == QUERY_DRAG)
        ++dragAsks;
    return DefWindowProcA(window, id, wParam, lParam);
}

// The window under the cursor may be another thread's, which may be waiting for the program's thread lock that the
// dragging thread holds, and answers nothing meanwhile. The follower lets the lock go while it waits for the answer.
TEST_F(DragsOverTargets, TheFollowerLetsTheThreadLockGoWhileAnotherThreadsWindowAnswers)
{
    dragAsks = 0;
    const OtherThreadWindow popup{"CountingDragAsks", &CountingDragAsks, {400, 300, 480, 380}};
    const HWND other = popup.Handle();
    ASSERT_TRUE(other);
    {
        ProgramThreadLock threadLock;
        ProgramThreadLock::AnswerHeld(true);
        threadLock.StartContender();
        Press();
        POINT centre = user::CentreOf(other);
        ScreenToClient(probe.hwnd, &centre);
        Send(WM_MOUSEMOVE, MK_LBUTTON, centre.x, centre.y);
        EXPECT_GT(dragAsks.load(), 0) << "the other thread's window was not asked";
        EXPECT_TRUE(threadLock.contenderHadIt) << "the follower kept the thread lock while another thread answered";
        EndAll();
    }
}

// DraggingStarted runs with the lock let go, while a press on another thread's window may begin a capture of its own.
// The move that started the drag follows no capture but the one that it began with.
TEST_F(Drags, AMoveFollowsNoCaptureThatAnotherThreadBeginsAsTheDragStarts)
{
    ProbeControl& other = ProbeOf(window, 2);
    Meanwhile(DraggingStarted,
              [&] { const TestThread pressing{[&] { input.drag.BeginCapture(owner.window, &other); }}; });
    DragAndDrop();
    WINMSG ended{other.hwnd, WM_CAPTURECHANGED, 0, 0};
    input.HandleMessage(ended, owner.window, &other);
    ReleaseCapture();
    EXPECT_EQ(source.followedFrom, (std::vector<const InputTarget*>{&source}))
        << "the follower was given another thread's capture as the drag's source";
}

// A control asks on its own thread whether it has the capture, while another thread may be changing the capture under
// the lock. The answer is what stands once that thread has let the lock go, never what it holds meanwhile: here a
// capture that it begins and ends again.
TEST_F(InputTracker, AControlAsksAboutTheCaptureOnceAnotherThreadsChangeIsOver)
{
    // 0 before this thread asks, 1 while it asks and 2 once it has been answered: what another thread's send is told.
    static std::atomic<int> asking;
    asking = 0;
    const Owned<HWND> told{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    SetWindowLongPtrA(told.get(), GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND window, UINT id, WPARAM wParam, LPARAM lParam) WINAPI {
                          return id == WM_USER ? LRESULT{asking.load()} : DefWindowProcA(window, id, wParam, lParam);
                      }));
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    LRESULT seenAsking = 0;
    bool captured = false;
    {
        const TestThread changing{[&] {
            {
                const auto locked = input.lock.Hold();
                input.drag.Capture(owner.window, &probe);
                SetEvent(held.get());
                // Told anything but 0, the asker has either been answered or is waiting, answering sent messages.
                while ((seenAsking = SendMessageA(told.get(), WM_USER, 0, 0)) == 0) {
                }
                input.drag.EndCaptureIfOwner(owner.window, &probe);
            }
            SetEvent(done.get());
        }};
        EXPECT_EQ(WaitAnsweringSentMessages(held.get(), {.limit = hangBound}), WaitEnd::Done);
        asking = 1;
        captured = probe.HasCapture(false);
        asking = 2;
        EXPECT_EQ(WaitAnsweringSentMessages(done.get(), {.limit = hangBound}), WaitEnd::Done);
    }
    EXPECT_FALSE(captured) << "answered with a capture that another thread held only while it had the lock";
    EXPECT_EQ(seenAsking, 1) << "answered without waiting for the thread that held the lock";
}

TEST_F(InputTracker, APressedItemRepeatsUntilTheCaptureEnds)
{
    struct Item : PressableItem {
        void PaintNow() override { ++paints; }
        UINT InitialDelay() override { return 1; }
        int paints = 0;
    } item;
    input.press.Begin(&probe, &item);
    MSG timer;
    ASSERT_TRUE(GetMessageA(&timer, probe.hwnd, WM_TIMER, WM_TIMER));
    EXPECT_EQ(timer.wParam, 0x123u);
    input.press.SetPressed(false);
    input.press.SetPressed(false);
    EXPECT_TRUE(input.press.IsPressed(&item, true));
    EXPECT_FALSE(input.press.IsPressed(&item, false));
    ReleaseCapture();
    EXPECT_FALSE(input.press.CheckCapture(&probe));
    EXPECT_FALSE(input.press.IsPressed(&item, true));
    EXPECT_EQ(item.paints, 2);
}

// There is no touch screen, so stand-ins describe the gestures and pointers.
class Gestures : public InputTracker {
protected:
    Gestures()
    {
        Touch().GetGestureInfo = [](HGESTUREINFO handle, GESTUREINFO* info)
                                     WINAPI { return *info = *reinterpret_cast<GESTUREINFO*>(handle), TRUE; };
    }

    // The record that the gesture gives, if any.
    std::optional<InputData> Make(DWORD id, DWORD flags, POINTS at, ULONGLONG arguments)
    {
        const GESTUREINFO info{sizeof info, flags, id, probe.hwnd, at, 1, 0, arguments, 0};
        seen.clear();
        tracker.Handle({probe.hwnd, WM_GESTURE, id, reinterpret_cast<LPARAM>(&info)}, owner);
        return seen.empty() ? std::nullopt : std::optional{seen.back()};
    }

    GestureTracker tracker{input};
};

TEST_F(Gestures, AreConfiguredForTheTarget)
{
    static std::vector<std::tuple<DWORD, DWORD, DWORD>> configured;
    Touch().SetGestureConfig = [](HWND, DWORD, UINT, GESTURECONFIG* wish, UINT) WINAPI {
        return configured.emplace_back(wish->dwID, wish->dwWant, wish->dwBlock), TRUE;
    };
    probe.zoomGesture = true;
    const GESTURENOTIFYSTRUCT notice{sizeof notice, 0, probe.hwnd, {}, 1};
    tracker.Prepare({probe.hwnd, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&notice)}, owner);
    EXPECT_EQ(configured, (decltype(configured){{GID_ROTATE, 0, 1}, {GID_ZOOM, 1, 0}, {GID_PAN, 0, 1}}));
}

TEST_F(Gestures, ZoomAndRotationNeedEnoughChange)
{
    EXPECT_FALSE(Make(GID_ZOOM, GF_END, {}, 100));
    EXPECT_EQ(Make(GID_ZOOM, GF_BEGIN, {}, 100).value().flags, InputFlag::Begin);
    EXPECT_FALSE(Make(GID_ZOOM, 0, {}, 105));
    EXPECT_EQ(Make(GID_ZOOM, 0, {}, 108).value().code, ZoomIn);
    const InputData out = Make(GID_ZOOM, GF_END, {}, 50).value();
    EXPECT_EQ(std::pair(out.code, out.argument), std::pair(ZoomOut, 2.0));

    Make(GID_ROTATE, GF_BEGIN, {}, 1234);
    EXPECT_FALSE(Make(GID_ROTATE, 0, {}, 32768 + 100));
    EXPECT_NEAR(Make(GID_ROTATE, 0, {}, 32768 + 8192).value().argument, 1.571, 0.001);
}

TEST_F(Gestures, ANearlyLevelPanIsHorizontalOnly)
{
    Make(GID_PAN, GF_BEGIN, {0, 0}, 0);
    const InputData level = Make(GID_PAN, 0, {100, 10}, 0).value();
    EXPECT_EQ(std::tuple(level.flags, level.horizontalAmount, level.verticalAmount),
              std::tuple(InputFlag::Horizontal, 100, 0));
    const InputData steep = Make(GID_PAN, GF_INERTIA, {110, 50}, 0xFFFE'0003'0000'0007).value();
    EXPECT_EQ(std::tuple(steep.flags, steep.horizontalAmount, steep.verticalAmount), std::tuple(0xE200, 10, 40));
    EXPECT_EQ(std::tuple(steep.distance, steep.inertiaX, steep.inertiaY), std::tuple(7u, 3, -2));
}

TEST_F(InputTracker, OffersEachNewStateOfAFingerToThePointerFilter)
{
    struct Listener : PointerFilter {
        bool MOR_CDECL Filter(const PointerInput* record) override
        {
            seen.emplace_back(record->contact->pressure, record->firstActive ? record->firstActive->downTick : 0);
            return true;
        }
        std::vector<std::pair<int, int>> seen;
    } listener;
    static POINTER_TOUCH_INFO finger{};
    Touch().GetPointerType = [](UINT32, POINTER_INPUT_TYPE* type) WINAPI { return *type = PT_TOUCH, TRUE; };
    Touch().GetPointerTouchInfo = [](UINT32, POINTER_TOUCH_INFO* info) WINAPI { return *info = finger, TRUE; };
    owner.window->InputRouter()->SetSecond(&listener);
    PointerTracker tracker{input};
    const auto touch = [&](UINT pressure, DWORD flags) {
        finger.touchMask = TOUCH_MASK_PRESSURE;
        finger.pressure = pressure;
        finger.pointerInfo.pointerFlags = flags;
        finger.pointerInfo.dwTime += 10;
        return tracker.Handle({probe.hwnd, WM_POINTERUPDATE, 7, 0}, owner);
    };
    constexpr DWORD down = POINTER_FLAG_INRANGE | POINTER_FLAG_DOWN;
    EXPECT_TRUE(touch(1, down));
    EXPECT_FALSE(touch(1, down));
    touch(2, down);
    touch(3, 0);
    touch(4, down);
    EXPECT_EQ(listener.seen, (decltype(listener.seen){{1, 0}, {2, 10}, {3, 10}, {4, 0}}));
}

// The holder sends to a thread that waits for the lock before it lets go: a wait that answered nothing would hang both.
// The waiter has the lock only once the holder has let every level go, and a timed try gives up while another thread
// holds it.
TEST(InputLock, AWaiterAnswersTheHoldersSendsAndHasTheLockOnceEveryLevelIsLetGo)
{
    InputLock lock;
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> tried{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> letGo = false;
    const TestThread holder{[&] {
        lock.Lock();
        lock.Lock();
        SetEvent(holding.get());
        WaitForSingleObject(tried.get(), hangBound);
        SendMessageA(window.get(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("answered"));
        lock.Unlock();
        letGo = true;
        lock.Unlock();
    }};
    ASSERT_EQ(WaitAnsweringSentMessages(holding.get(), {.limit = hangBound}), WaitEnd::Done);
    EXPECT_FALSE(lock.TryLock(10));
    SetEvent(tried.get());
    lock.Lock();
    EXPECT_TRUE(letGo);
    char text[16] = "";
    GetWindowTextA(window.get(), text, sizeof text);
    EXPECT_STREQ(text, "answered");
    lock.Unlock();
}

// While its holder runs the program's code, another thread may take the lock; every level comes back afterwards.
TEST(InputLock, SuspendLetsOthersInAndTakesEveryLevelBack)
{
    InputLock lock;
    const auto takenElsewhere = [&](DWORD milliseconds) {
        bool taken = false;
        {
            const TestThread other{[&] {
                taken = lock.TryLock(milliseconds);
                if (taken)
                    lock.Unlock();
            }};
        }
        return taken;
    };
    lock.Lock();
    lock.Lock();
    {
        const auto suspended = lock.Suspend();
        EXPECT_TRUE(takenElsewhere(hangBound));
    }
    EXPECT_FALSE(takenElsewhere(0));
    lock.Unlock();
    EXPECT_FALSE(takenElsewhere(0));
    lock.Unlock();
    EXPECT_TRUE(takenElsewhere(0));
}

// A closing window is forgotten by the tracker before it goes, which resets a drop that names it. A drag's ask that
// reaches the window or one of its controls after that must not make it the drop's target again: nothing forgets the
// drop later, and DROPID would read the window once it is freed.
TEST(DropTargets, AClosingWindowThatTheTrackerForgotIsMatchedNoMore)
{
    const Opened window{Window("Drop", Pixels, At(20, 20, 300, 150), DropId("rows"),
                               Probe(Feq(1), At(10, 10, 40, 20), DropId("rows")))};
    screen& shown = ScreenOf(window);
    InputState& input = InputState::Instance();
    const ATOM atom = GlobalAddAtomA("rows");
    const auto ask = [&](HWND asked) {
        const LRESULT matched = SendMessageA(asked, QUERY_DRAG, 0, atom);
        const auto held = input.lock.Hold();
        const bool named = CurrentDrop().proposal.targetWindow == &shown;
        CurrentDrop().Reset();
        return matched != 0 && named;
    };
    for (const HWND asked : {shown.clientHwnd, HwndOf(window, 1)}) {
        SCOPED_TRACE(asked == shown.clientHwnd ? "the window's own area" : "a control");
        shown.closing = false;
        EXPECT_TRUE(ask(asked)) << "an open window did not match";
        shown.closing = true;
        input.ForgetWindow(&shown, nullptr);
        EXPECT_FALSE(ask(asked)) << "a window forgotten as it closes became the drop's target";
    }
    shown.closing = false;
    GlobalDeleteAtom(atom);
}

// A target's answer to the follower's offer waits, as its proposal, for the follower to write it into the drop. A
// window or control that the tracker forgets meanwhile takes a proposal that names it along: the follower would write
// it into the drop once it is freed. It resets the drop too, so that the follower, once the answer is back, keeps no
// match with no target named. A proposal of another target stays, and so does the drop.
TEST(DropTargets, AForgottenTargetTakesItsProposalAlong)
{
    const Opened window{Window("Drop", Pixels, At(20, 20, 300, 150), DropId("rows"),
                               Probe(Feq(1), At(10, 10, 40, 20), DropId("rows")),
                               Probe(Feq(2), At(60, 10, 40, 20), DropId("rows")))};
    screen& shown = ScreenOf(window);
    InputState& input = InputState::Instance();
    const ATOM atom = GlobalAddAtomA("rows");
    const struct {
        const char* gone;
        HWND asked;
        InputTarget* forgotten;
        bool kept;
    } cases[] = {
        {"the control that proposed", HwndOf(window, 1), &ProbeOf(window, 1), false},
        {"another control", HwndOf(window, 1), &ProbeOf(window, 2), true},
        {"the window of the control that proposed", HwndOf(window, 1), nullptr, false},
        {"the window that proposed", shown.clientHwnd, nullptr, false},
        {"a control of the window that proposed", shown.clientHwnd, &ProbeOf(window, 1), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.gone);
        ASSERT_NE(SendMessageA(row.asked, QUERY_DRAG, 0, atom), 0);
        unsigned resets = 0;
        {
            const auto held = input.lock.Hold();
            resets = CurrentDrop().resets;
        }
        input.ForgetWindow(&shown, row.forgotten);
        const auto held = input.lock.Hold();
        EXPECT_EQ(CurrentDrop().proposal.asked, row.kept ? row.asked : nullptr);
        EXPECT_EQ(CurrentDrop().resets == resets, row.kept) << "the follower would keep its match after the forget";
        CurrentDrop().Reset();
    }
    GlobalDeleteAtom(atom);
}

TEST(OptionalFunctions, FollowTheVersionOfWindows)
{
    EXPECT_TRUE(MsImgLoaded() && MsImg().AlphaBlend && MsImg().TransparentBlt && MsImg().GradientFill);
    EXPECT_FALSE(TouchFunctionsOf(WindowsVersion::WindowsVista).GetGestureInfo);
    EXPECT_TRUE(TouchFunctionsOf(WindowsVersion::Windows7).GetGestureInfo);
    EXPECT_FALSE(TouchFunctionsOf(WindowsVersion::Windows7).GetPointerType);
    EXPECT_TRUE(TouchFunctionsOf(WindowsVersion::Windows8).GetPointerType);
}

} // namespace
