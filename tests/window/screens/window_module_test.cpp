// The lock of the standard-action target: a mutex that nobody holds at the start, whose waits go on answering the
// messages sent meanwhile, and which holds nobody up once the window module has ended. The window list's lock, whose
// waits answer sent messages too, and a target put aside whose giving back, waiting for it, the program's code unwinds.
#include "support/call_hold.h"
#include "support/child_process.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/message_listener.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/screens/window_module.h"

#include <morvane/open_close.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

TEST(StdActionLock, AWriterKeepsOthersWaitingWhileTheyAnswerItsMessages)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    bool answered = false;
    TestThread writer{[&] {
        HeldActionTarget target;
        SetEvent(held.get());
        // Answered only by a wait that serves sent messages.
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result) != 0;
        target.set(window.get());
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const HeldActionTarget target;
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(answered);
    EXPECT_EQ(target.get(), window.get());
}

// Its holders take nothing else and wait for no one, so a waiter keeps the program's thread lock: let go, it would be
// taken back in the program's hook, where the thread answers nothing.
TEST(StdActionLock, AWaiterKeepsTheProgramsThreadLock)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const ProgramThreadLock threadLock;
    ProgramThreadLock::AnswerHeld(true);
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread writer{[&] {
        HeldActionTarget target;
        SetEvent(held.get());
        // Answered once the test's thread waits for the lock.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result);
        target.set(window.get());
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const HeldActionTarget target;
    EXPECT_EQ(heard.heard.size(), 1u) << "the wait was over before the holder let go";
    EXPECT_EQ(threadLock.Trace(), "");
    EXPECT_EQ(target.get(), window.get());
}

// A thread that holds the window list and sends to a thread waiting for the list (a window handing the frame a change
// of its bar while the frame lists its children) is answered at once, not after its limit.
TEST(WindowListLock, AWaiterAnswersWhatTheHolderSends)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    bool answered = false;
    TestThread holder{[&] {
        const std::scoped_lock list{WindowListMutex()};
        SetEvent(held.get());
        // A bound against a hang only: a waiter that answers nothing leaves this to run out.
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result) != 0;
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const std::scoped_lock list{WindowListMutex()};
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(answered);
}

constexpr int programFault = 0x0F3B;
std::atomic<DWORD> raisingThread = 0;
HANDLE raiseLetsGo = nullptr;
// How many waits of the raising thread raise before the one that lets the holder go.
std::atomic<int> raisesAgain = 0;

// The system's wait in which a waiter for a lock answers the messages sent to it: on the armed thread, once, the
// program's code that answers one raises, where that code would have run (once, and again in as many more waits as
// raisesAgain says), and the holder may let the lock go after the last raise.
DWORD WINAPI RaisingWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    // The system's own, past the diversion, which this program's imports share with the library's.
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    if (raisingThread == GetCurrentThreadId()) {
        if (raisesAgain == 0) {
            raisingThread = 0;
            SetEvent(raiseLetsGo);
        } else {
            --raisesAgain;
        }
        RaiseLong(programFault);
    }
    return wait(count, handles, milliseconds, wakeMask, flags);
}

// Writes over the stack below the caller, where the frames of the calls it made have been.
__attribute__((noinline)) void OverwriteStackBelow()
{
    volatile unsigned char below[16384];
    for (volatile unsigned char& byte : below)
        byte = 0xCC;
}

// Another thread that takes the window list when asked and lets it go only as the program's code raises in a wait.
struct ListHolder {
    Owned<HANDLE> asked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread thread{[this] {
        WaitForSingleObject(asked.get(), hangBound);
        const std::scoped_lock list{WindowListMutex()};
        SetEvent(held.get());
        WaitForSingleObject(raiseLetsGo, hangBound);
    }};
};

// Puts the thread's target aside for the window; the holder takes the list meanwhile, so that the giving back of the
// target waits for it, and the program's code raises in that wait.
void PutAsideWhileTheListIsHeld(WindowState* state, reportscreen* window, const ListHolder& holder)
{
    const TargetForAWhile targeted{state, window};
    SetEvent(holder.asked.get());
    WaitForSingleObject(holder.held.get(), hangBound);
    raisingThread = GetCurrentThreadId();
}

// The program's code unwinds the giving back of a target put aside: nothing in the thread's state names the frame
// that is gone, so the close of a window afterwards reads nothing there, and the giving back of a target put aside
// earlier brings that target back.
TEST(WindowListLock, AnUnwoundGivingBackOfATargetLeavesNothingThatNamesItsFrame)
{
    auto* state = static_cast<WindowState*>(ThreadWindowContextCreate(ThreadSlot::Get()));
    ASSERT_NE(state, nullptr);
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    raiseLetsGo = letGo.get();
    const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                          reinterpret_cast<void*>(&RaisingWait)};
    ASSERT_TRUE(diverted.Diverted());
    // Stand-ins for windows, which the targets name and never use.
    int places[3] = {};
    const auto named = [&](int which) { return reinterpret_cast<reportscreen*>(&places[which]); };

    state->SetTarget(named(0), 3, nullptr);
    {
        const TargetForAWhile outer{state, named(1)};
        const ListHolder holder;
        const std::optional<int> raised = RaisedLong([&] { PutAsideWhileTheListIsHeld(state, named(2), holder); });
        EXPECT_EQ(raised, programFault);
        EXPECT_EQ(state->target.load(), named(2)) << "the giving back that was passed brought nothing back";

        OverwriteStackBelow();
        WindowState::ForgetTargetEverywhere(named(2));
        EXPECT_EQ(state->target.load(), nullptr);
    }
    EXPECT_EQ(state->target.load(), named(0));
    EXPECT_EQ(state->targetControl.load(), 3);

    // A close forgets what was put aside as well, and the list of what was put aside is whole again.
    {
        const TargetForAWhile outer{state, named(1)};
        {
            const TargetForAWhile inner{state, named(2)};
            WindowState::ForgetTargetEverywhere(named(1));
        }
        EXPECT_EQ(state->target.load(), nullptr);
        EXPECT_EQ(state->targetControl.load(), 0);
    }
    EXPECT_EQ(state->target.load(), named(0));
    state->SetTarget(nullptr, 0, nullptr);
}

// A window with a menu bar, declared on this thread, whose close the program's code unwinds in a wait for a lock: the
// raise lets the holder of that lock go.
struct UnwoundClose {
    explicit UnwoundClose(const decl::Node& declared =
                              decl::Window("Closed", decl::At(0, 0, 100, 60),
                                           decl::MenuBar(decl::SubMenu("&Edit", decl::Item("&Copy", decl::Feq(21))))))
        : description{declared}
    {
        raiseLetsGo = letGo.get();
    }
    UnwoundClose(const UnwoundClose&) = delete;

    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Description description;
    reportscreen* const window = description.Declare();
};

// The program's code unwinds a close in its first wait for the window list as its thread lets the window go, the one
// in which the close forgets the window as every thread's target: the window is let go all the same, so that it is
// not left its thread's with no handle, and a free from another thread frees it.
TEST(WindowListLock, ACloseUnwoundInItsWaitToForgetTheWindowAsATargetLetsItGo)
{
    const UnwoundClose closing;
    reportscreen* const window = closing.window;
    Mor$OPENwindow(window);
    ASSERT_TRUE(window->hwnd);
    const ListHolder holder;
    // The window's menu goes with its bars, the last step of the close that waits for nothing before the letting go.
    const CallHold<BOOL WINAPI(HMENU)> hold{"DestroyMenu", [&] {
                                                SetEvent(holder.asked.get());
                                                WaitForSingleObject(holder.held.get(), hangBound);
                                                raisingThread = GetCurrentThreadId();
                                            }};
    ASSERT_TRUE(hold.Diverted());
    const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                          reinterpret_cast<void*>(&RaisingWait)};
    ASSERT_TRUE(diverted.Diverted());
    EXPECT_EQ(RaisedLong([&] { Mor$CLOSEwindow(window); }), programFault);
    EXPECT_TRUE(hold.Held());
    EXPECT_FALSE(window->hwnd);
    EXPECT_EQ(window->state, nullptr) << "the window is still its thread's";

    const FreeWatch watch{window};
    ASSERT_TRUE(watch.Diverted());
    {
        const TestThread other{[window] { Mor$freewindow(window); }};
    }
    EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
}

// The window's thread, started by the language, which runs the work and leaves a handle of itself to tell its end.
struct Ending {
    static inline std::function<void()> work;
    static inline HANDLE self = nullptr;
    static void Run()
    {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
        work();
    }
};

// Opens the window on a thread of the language and closes it there, the program's code unwinding the close in its wait
// for the bars lock, after the window has left its thread's list. Another thread takes the lock as the window's thread
// unregisters the window's class, once its handle has gone: a wait for the lock before that (a window laying out its
// bars as it is hidden) would answer the raise itself, in the window's procedure. `opened` runs on the window's thread
// once the window is open. Answers what the close raised, once the thread has ended.
std::optional<int> CloseUnwoundInItsWaitForTheBarsLock(reportscreen* window, const std::function<void()>& opened)
{
    const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                          reinterpret_cast<void*>(&RaisingWait)};
    const Owned<HANDLE> takeBars{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> barsHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const CallHold<BOOL WINAPI(LPCSTR, HINSTANCE)> unregistering{"UnregisterClassA", [&] {
                                                                     SetEvent(takeBars.get());
                                                                     WaitForSingleObject(barsHeld.get(), hangBound);
                                                                     raisingThread = GetCurrentThreadId();
                                                                 }};
    if (!diverted.Diverted() || !unregistering.Diverted()) {
        ADD_FAILURE() << "the system's wait or the unregistering of a class could not be diverted";
        return std::nullopt;
    }
    unregistering.Arm(0);
    std::optional<int> raised;
    Ending::work = [&] {
        Mor$OPENwindow(window);
        opened();
        unregistering.Arm(GetCurrentThreadId());
        raised = RaisedLong([&] { Mor$CLOSEwindow(window); });
    };
    Mor$RESUME(Mor$START(&Ending::Run, 0));
    {
        const TestThread barsHolder{[&] {
            WaitForSingleObject(takeBars.get(), hangBound);
            const BarsLock held;
            SetEvent(barsHeld.get());
            WaitForSingleObject(raiseLetsGo, hangBound);
        }};
    }
    // A bound against a hang only.
    if (!Eventually([] { return Ending::self && WaitForSingleObject(Ending::self, 0) == WAIT_OBJECT_0; })) {
        ADD_FAILURE() << "the window's thread did not end";
        return std::nullopt;
    }
    const Owned<HANDLE> ended{std::exchange(Ending::self, nullptr)};
    return raised;
}

// The program's code unwinds a close in its wait for the bars lock, after the window has left its thread's list: the
// window is let go all the same, so that its thread's end leaves it naming no state of a thread that has gone.
TEST(WindowListLock, ACloseUnwoundInItsWaitForTheBarsLockLetsTheWindowGo)
{
    const UnwoundClose closing;
    reportscreen* const window = closing.window;
    bool opened = false;
    EXPECT_EQ(CloseUnwoundInItsWaitForTheBarsLock(window, [&] { opened = window->hwnd != nullptr; }), programFault);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(window->hwnd);
    ASSERT_EQ(window->state, nullptr) << "the window names the state of a thread that has ended";

    const FreeWatch watch{window};
    ASSERT_TRUE(watch.Diverted());
    Mor$freewindow(window);
    EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
}

// The program's code raises again as the unwinding waits for the bars lock once more: the window is let go and leaves
// its owner's list all the same, and its object is freed by a free from any thread.
TEST(WindowListLock, ACloseUnwoundAgainInItsSecondWaitForTheBarsLockLetsTheWindowGo)
{
    const UnwoundClose closing;
    reportscreen* const window = closing.window;
    raisesAgain = 1;
    EXPECT_EQ(CloseUnwoundInItsWaitForTheBarsLock(window, [] {}), programFault);
    EXPECT_EQ(raisesAgain, 0) << "the unwinding did not wait for the bars lock again";
    raisesAgain = 0;
    EXPECT_FALSE(window->hwnd);
    ASSERT_EQ(window->state, nullptr) << "the window names the state of a thread that has ended";

    const FreeWatch watch{window};
    ASSERT_TRUE(watch.Diverted());
    {
        const TestThread other{[window] { Mor$freewindow(window); }};
    }
    EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
}

// The thread on which the system's wait ends the thread, as the program's code that answers a message sent in it may.
std::atomic<DWORD> endingThread = 0;
HANDLE endingTold = nullptr; // set as it ends the thread
// The thread so ended, how many times a wait has ended it, and what is set as it waits again in its own end.
std::atomic<DWORD> endedThread = 0;
std::atomic<int> endings = 0;
HANDLE waitsInItsEnd = nullptr;

// Ends the armed thread once, in its next wait. Its end waits too (for the window list, as its windows' state goes),
// and must not be ended there again: the thread would die in the middle of its end, under the loader's lock, with its
// windows' state half gone, and what waits for either would wait for good.
DWORD WINAPI EndingWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    const DWORD self = GetCurrentThreadId();
    if (endedThread == self)
        SetEvent(waitsInItsEnd);
    if (DWORD armed = self; endingThread.compare_exchange_strong(armed, 0)) {
        endedThread = self;
        ++endings;
        SetEvent(endingTold);
        ExitThread(0);
    }
    return wait(count, handles, milliseconds, wakeMask, flags);
}

// Kept by the window as its pop-up menu's, which the close drops after it has let the window go and before the window
// leaves its owner: there it tells that the close has come so far, and waits for the window list to be taken.
class HeldInTheLastSteps final : public ContextMenuState {
public:
    HeldInTheLastSteps(HANDLE reached, HANDLE taken) : reached{reached}, taken{taken} {}
    ~HeldInTheLastSteps() override
    {
        SetEvent(reached);
        WaitForSingleObject(taken, hangBound);
        endingThread = GetCurrentThreadId();
    }
    void InitPopup(HMENU) override {}
    void HandleItemMessage(WINMSG&) override {}

private:
    HANDLE reached;
    HANDLE taken;
};

// The window's thread ends in the close's wait to leave the owner's dependents, after it has let the window go: a free
// of the object then takes it over and frees it, and the window leaves the owner's dependents, where the owner's close
// would wait for it and read it once it has gone.
TEST(WindowListLock, AWindowWhoseThreadEndedBeforeItLeftItsOwnerLeavesItAsItIsFreed)
{
    const Description ownerDescription{decl::Window("Owner", decl::At(0, 0, 100, 60))};
    reportscreen* const ownerWindow = ownerDescription.Declare();
    Mor$OPENwindow(ownerWindow);
    ASSERT_TRUE(ownerWindow->hwnd);
    const Description description{decl::Window("Owned", decl::At(120, 0, 100, 60))};
    reportscreen* const window = description.Declare();
    auto* const owner = static_cast<screen*>(ownerWindow);
    auto* const owned = static_cast<screen*>(window);
    const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                          reinterpret_cast<void*>(&EndingWait)};
    ASSERT_TRUE(diverted.Diverted());
    const Owned<HANDLE> reached{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> taken{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> told{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> waitsAgain{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    endingTold = told.get();
    waitsInItsEnd = waitsAgain.get();
    endedThread = 0;
    endings = 0;
    std::atomic<bool> dependent = false;
    Ending::work = [&] {
        Mor$OPENowned(window, ownerWindow);
        dependent = owned->owner == owner;
        owned->contextMenu = std::make_unique<HeldInTheLastSteps>(reached.get(), taken.get());
        Mor$CLOSEwindow(window);
    };
    Mor$RESUME(Mor$START(&Ending::Run, 0));
    // Bounds against a hang only; the owner's thread answers what the closing window sends it meanwhile.
    ASSERT_TRUE(Eventually([&] {
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&message);
        return WaitForSingleObject(reached.get(), 0) == WAIT_OBJECT_0;
    }));
    {
        // Taken before the thread goes on to wait for it, and let go once the thread, ended in that wait, waits for it
        // again in its own end: so the end finds the list taken, as it may whenever this thread is slow to let go.
        const std::scoped_lock list{WindowListMutex()};
        SetEvent(taken.get());
        ASSERT_EQ(WaitForSingleObject(told.get(), hangBound), WAIT_OBJECT_0) << "the thread did not wait for the list";
        ASSERT_EQ(WaitForSingleObject(waitsAgain.get(), hangBound), WAIT_OBJECT_0)
            << "the thread's end did not wait for the list";
    }
    // A bound against a hang only.
    ASSERT_TRUE(Eventually([] { return Ending::self && WaitForSingleObject(Ending::self, 0) == WAIT_OBJECT_0; }))
        << "the window's thread did not end";
    const Owned<HANDLE> ended{std::exchange(Ending::self, nullptr)};
    endingThread = 0;
    endedThread = 0;
    // Ended again in its end, the thread would have died under the loader's lock, and the free below waited for good.
    ASSERT_EQ(endings, 1) << "the thread was ended again in the middle of its own end";
    EXPECT_TRUE(dependent);
    EXPECT_EQ(window->state, nullptr);
    const FreeWatch watch{window};
    ASSERT_TRUE(watch.Diverted());
    Mor$freewindow(window);
    EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
    bool named = false;
    {
        const std::scoped_lock list{WindowListMutex()};
        named = std::ranges::find(owner->dependents, owned) != owner->dependents.end();
        // So that the owner's close below waits for no window that has gone.
        std::erase(owner->dependents, owned);
    }
    EXPECT_FALSE(named) << "the owner's dependents name a window that has gone";
    Mor$CLOSEwindow(ownerWindow);
    Mor$freewindow(ownerWindow);
}

// Which of the window's bars a test watches, and where the open window keeps it.
struct BarRow {
    const char* name;
    const void* (*object)(const screen& window);
};

class ClosedBars : public testing::TestWithParam<BarRow> {};

// The same close, of a window with every kind of bar: the bars go with it, on its thread, as the unwinding passes,
// since nothing frees them once the window has gone.
TEST_P(ClosedBars, ACloseUnwoundInItsWaitForTheBarsLockFreesTheBar)
{
    const BarRow& row = GetParam();
    const UnwoundClose closing{decl::Window(
        "Closed", decl::At(0, 0, 200, 120), decl::MenuBar(decl::SubMenu("&Edit", decl::Item("&Copy", decl::Feq(21)))),
        decl::ToolBar(decl::At(0, 0, 100, 20), decl::Button("Print", decl::Feq(20), decl::At(60, 2, 40, 14))),
        decl::Status(40))};
    reportscreen* const window = closing.window;
    const void* bar = nullptr;
    std::optional<FreeWatch> watch;
    EXPECT_EQ(CloseUnwoundInItsWaitForTheBarsLock(window,
                                                  [&] {
                                                      bar = row.object(*static_cast<screen*>(window));
                                                      if (bar)
                                                          watch.emplace(bar);
                                                  }),
              programFault);
    ASSERT_TRUE(bar) << "the window has no " << row.name;
    ASSERT_TRUE(watch->Diverted());
    EXPECT_TRUE(watch->Freed()) << "the window's " << row.name << " was never freed";
    watch.reset();
    ASSERT_EQ(window->state, nullptr);
    Mor$freewindow(window);
}

INSTANTIATE_TEST_SUITE_P(
    WindowListLock, ClosedBars,
    testing::Values(
        BarRow{"MenuBar",
               [](const screen& window) -> const void* { return dynamic_cast<const void*>(window.menuBar); }},
        BarRow{"Toolbar",
               [](const screen& window) -> const void* { return dynamic_cast<const void*>(window.toolbar); }},
        BarRow{"StatusBar",
               [](const screen& window) -> const void* { return dynamic_cast<const void*>(window.statusBar); }}),
    [](const testing::TestParamInfo<BarRow>& info) { return std::string{info.param.name}; });

TEST(StdActionLock, AfterTheWindowModuleEndsNobodyWaitsForIt)
{
    EXPECT_CHILD(
        {
            StdActionLockClose();
            // Most likely under the number that the mutex had: a wait for that number would never end.
            const Owned<HANDLE> unsignalled{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
            const HWND written = GetDesktopWindow();
            TestThread writer{[=] { HeldActionTarget{}.set(written); }};
            const bool passed = writer.EndsWithin(hangBound);
            std::exit(passed && !StdActionLockHandle() && StdActionTarget() == written ? 0 : 1);
        },
        0, "");
}

} // namespace
