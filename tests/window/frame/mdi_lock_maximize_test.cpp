// MDI windows on threads of their own that are maximized, restored and iconized while the lock that they share is
// held.
#include "window/frame/mdi_lock_support.h"

#include "window/frame/held_elsewhere.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/attachments/frame_calls_shared.h"
#include "images/comments/meta_comments.h"
#include "window/builtins/targets.h"
#include "window/docking/docked_window_bar.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_module.h"

#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"

#include <gtest/gtest.h>

#include <morvane/drawing.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>
#include <morvane/graphic_object.h>
#include <morvane/program_services.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// An APPLICATION with a File and a Help menu and two MDI windows that may be maximized, each on a thread of its own:
// First at (0, 0) and Second at (20, 20), 150 by 80.
struct TwoMaximizableWindows {
    TwoMaximizableWindows()
        : frame{decl::Application(
                    "Frame", decl::At(0, 0, 500, 400), decl::Resize,
                    decl::MenuBar(decl::SubMenu("&File", decl::Feq(1), decl::Item("&Open", decl::Feq(2))),
                                  decl::SubMenu("&Help", decl::Feq(3), decl::Item("&About", decl::Feq(4))))),
                Mor$paopen},
          own{PlayedAndItsMenus(frame)}, client{ApplicationFrame::Current()->clientHwnd},
          first{decl::Window("First", decl::At(0, 0, 150, 80), decl::Max, decl::Resize)},
          second{decl::Window("Second", decl::At(20, 20, 150, 80), decl::Max, decl::Resize)}
    {
    }

    // Waits until both have settled, has First maximize and activate itself, and waits until it is the client's active
    // child, maximized, and `also` holds.
    [[nodiscard]] bool FirstMaximized(const std::function<bool()>& also = [] { return true; })
    {
        EXPECT_EQ(own.menus.size(), 2u);
        return own.menus.size() == 2 && PumpUntil([&] { return first.Settled() && second.Settled(); }) &&
               first.RunAndWait([&] {
                   Set(first.Window(), Prop::Maximize, 1);
                   Set(first.Window(), Prop::Active, 1);
               }) &&
               PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()) && also(); });
    }

    // Has First maximized with the frame's bar as it must be, then has `holder` take the lock and closes First: the
    // system maximizes Second in its place, and Second, which cannot take the activation while the lock is held, is
    // not the client's active child.
    [[nodiscard]] testing::AssertionResult SecondMaximizedInFirstsPlace(std::optional<LockingThread>& holder)
    {
        std::string fault;
        if (!FirstMaximized([&] {
                fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                return fault.empty();
            }))
            return testing::AssertionFailure() << "First did not maximize with the bar right: " << fault;
        holder.emplace();
        if (!holder->Took())
            return testing::AssertionFailure() << "the lock was not taken";
        const HWND next = second.Hwnd();
        first.Finish();
        if (!PumpUntil([&] { return first.Ended(); }))
            return testing::AssertionFailure() << "First's thread did not end";
        if (!IsZoomed(next))
            return testing::AssertionFailure() << "Second was not maximized in First's place";
        if (ActiveChild(client) == next)
            return testing::AssertionFailure() << "Second took the activation while the lock was held";
        return testing::AssertionSuccess();
    }

    const Opened frame;
    const FrameMenus own;
    const HWND client;
    MdiThread first;
    MdiThread second;

private:
    // The frame's own menus, taken once its first events have been played.
    static FrameMenus PlayedAndItsMenus(const Opened& frame)
    {
        Play({});
        return FrameMenus::Of(frame->hwnd, {"File", "Help"});
    }
};

// When the system destroys the maximized child it maximizes the next one in its place, which gives up the activation
// while another child holds the lock: maximized, it is not the client's active child. Once it has gone too, the bar
// holds the frame's menus alone and the caption is the frame's.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldLeavesTheBarAndCaptionAsItGoes)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    std::optional<LockingThread> holder;
    ASSERT_TRUE(windows.SecondMaximizedInFirstsPlace(holder));
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
    ASSERT_TRUE(holder->Release());
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
}

// The child maximized in the other's place while the lock is held keeps its icon and buttons in the frame's bar
// through a pass of the frame over the bar: it is maximized, though the client's active child is not, and so it is
// while its thread is suspended, whose window is still one of the client's children. Once the lock goes and the child
// is activated, the bar is that of its maximize.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldKeepsItsIconAndButtonsInTheBar)
{
    const struct {
        bool withIcon;
        bool suspended;
    } rows[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& [withIcon, suspended] : rows) {
        SCOPED_TRACE(std::string{withIcon ? "the window has an icon" : "the window has no icon"} +
                     (suspended ? ", its thread suspended" : ""));
        TwoMaximizableWindows windows;
        auto& [frame, own, client, first, second] = windows;
        const HICON icon = withIcon ? SolidIcon(RGB(0, 120, 40)) : nullptr;
        if (icon) {
            SendMessageA(first.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(second.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        const std::vector<std::string> maximizedBar{"icon", "File", "Help", "minimize", "restore", "close"};
        {
            std::optional<LockingThread> holder;
            ASSERT_TRUE(windows.SecondMaximizedInFirstsPlace(holder));
            ASSERT_EQ(FrameBarEntries(frame->hwnd, own), maximizedBar);
            {
                const bool stopped = suspended && Mor$SUSPEND(second.ThreadNumber(), true) == 1;
                // However the test is left, the thread goes on, which the window's close needs.
                const Finally resume{[&] {
                    if (stopped)
                        Mor$RESUME(second.ThreadNumber());
                }};
                EXPECT_EQ(stopped, suspended);
                // The program renames an entry of the bar, and the frame, laying its frame out, goes over the bar.
                Set(2, Prop::Text, "&Open a file");
                SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                             SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                EXPECT_EQ(FrameBarEntries(frame->hwnd, own), maximizedBar);
            }
            ASSERT_TRUE(holder->Release());
        }
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));
        EXPECT_TRUE(IsZoomed(second.Hwnd()));
        EXPECT_TRUE(PumpUntil([&] { return FrameBarEntries(frame->hwnd, own) == maximizedBar; }));
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
        std::string fault;
        EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); }))
            << fault;
        if (icon)
            DestroyIcon(icon);
    }
}

// A picture that the program puts in front of the frame's bar is the program's, not the icon of a maximized child:
// the frame's passes over the bar leave it there while a child is maximized and after the child is restored.
TEST(MdiLock, APictureThatTheProgramPutsInFrontOfTheBarStaysThroughAMaximize)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    const Owned<HBITMAP> picture{CreateBitmap(16, 16, 1, 1, nullptr)};
    constexpr UINT command = 0x7A51;
    ASSERT_TRUE(InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP, command, reinterpret_cast<LPCSTR>(picture.get())));
    const auto present = [&] { return GetMenuState(bar, command, MF_BYCOMMAND) != static_cast<UINT>(-1); };
    for (const int maximize : {1, 0}) {
        SCOPED_TRACE(maximize ? "a child maximized" : "the child restored");
        ASSERT_TRUE(first.RunAndWait([&] {
            Set(first.Window(), Prop::Maximize, maximize);
            Set(first.Window(), Prop::Active, 1);
        }));
        ASSERT_TRUE(PumpUntil([&] { return (IsZoomed(first.Hwnd()) != FALSE) == (maximize != 0); }));
        Set(2, Prop::Text, "&Open a file");
        SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        DispatchPosted();
        EXPECT_TRUE(present()) << "the frame's pass took the program's picture out of the bar";
    }
    const int at = [&] {
        for (int index = 0; index < GetMenuItemCount(bar); ++index) {
            if (GetMenuItemID(bar, index) == command)
                return index;
        }
        return -1;
    }();
    if (at >= 0)
        RemoveMenu(bar, at, MF_BYPOSITION);
}

// The same child, maximized in the other's place while the lock was held and so not the client's active child, is
// restored by its own thread's Maximize(0) once the lock is free: the frame hands the restore back to a child that is
// not the active one, which must then restore itself rather than ask the frame again.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldIsRestoredByItsOwnRestore)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    ASSERT_TRUE(windows.FirstMaximized());

    {
        LockingThread holder;
        ASSERT_TRUE(holder.Took());
        first.Finish();
        ASSERT_TRUE(PumpUntil([&] { return first.Ended(); }));
        ASSERT_TRUE(IsZoomed(second.Hwnd()));
        ASSERT_NE(ActiveChild(client), second.Hwnd());
        // An activation asked after the one that the next child gave up, of a window that has gone by the time the
        // frame comes to it, as a window that opens and closes at once can be: the one given up is not carried out.
        const HWND gone = first.Hwnd();
        std::thread{[gone] { MdiActivation::AskToActivate(gone); }}.join();
        ASSERT_TRUE(PumpUntil([&] {
            MSG request;
            return !PeekMessageA(&request, client, QUERY_MDIACTIVATE, QUERY_MDIACTIVATE, PM_NOREMOVE);
        }));
        ASSERT_TRUE(holder.Release());
    }
    // The activation that the next child gave up, posted as the lock went, is dropped.
    DispatchPosted();
    ASSERT_TRUE(IsZoomed(second.Hwnd()));
    ASSERT_NE(ActiveChild(client), second.Hwnd());
    long reported = -1;
    ASSERT_TRUE(second.RunAndWait([&] {
        Set(second.Window(), Prop::Maximize, 0);
        reported = GetNumber(second.Window(), Prop::Maximize);
    }));
    EXPECT_FALSE(IsZoomed(second.Hwnd()));
    EXPECT_EQ(reported, 0);
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
    // No child is maximized any more, so activating the restored window, as a click does, leaves it restored.
    DispatchPosted();
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));
    ASSERT_TRUE(second.RunAndWait([] {}));
    DispatchPosted();
    EXPECT_FALSE(IsZoomed(second.Hwnd())) << "the restored window was maximized again by its activation";
    EXPECT_FALSE(ApplicationFrame::Current()->ChildrenMaximized());
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
}

// Two MDI windows on threads of their own for an iconize: the one iconized, made the client's active child, and the
// other one.
class IconizedBeside {
public:
    // Until the iconized window is the client's active child, and both windows' threads are idle.
    bool Settled()
    {
        return otherSettled && PumpUntil([&] { return iconized.Settled(); }) &&
               MadeActive(ApplicationFrame::Current()->hwnd, iconized) && other.RunAndWait([] {}) &&
               iconized.RunAndWait([] {});
    }
    // What PROP:Active answers on the window's thread, or -1 when the thread did not answer.
    static long Active(MdiThread& window)
    {
        long answer = -1;
        return window.RunAndWait([&] { answer = GetNumber(window.Window(), Prop::Active); }) ? answer : -1;
    }

    MdiThread other{decl::Window("Other", decl::At(0, 0, 150, 80))};
    const bool otherSettled = PumpUntil([&] { return other.Settled(); });
    MdiThread iconized{decl::Window("Iconized", decl::At(40, 40, 150, 80))};
};

// The active MDI window is iconized, by the program's PROP:Iconize or by the command that its minimize box gives:
// either way it hands the activation on, under the MDI lock, to the other window, which becomes the client's active
// child and the frame's active window and reads itself active, while the icon reads itself not active. The property
// once left the icon the client's active child, whose bars the frame went on showing, until a later hide of it passed
// the activation on.
TEST(MdiLock, AnActiveWindowThatTheProgramIconizesHandsTheActivationOnAsTheUsersMinimizeDoes)
{
    struct Way {
        const char* what;
        std::function<bool(MdiThread&)> iconize;
    };
    const Way ways[] = {
        {"PROP:Iconize",
         [](MdiThread& window) { return window.RunAndWait([&window] { Set(window.Window(), Prop::Iconize, 1); }); }},
        {"the minimize box's command",
         [](MdiThread& window) { return PostMessageA(window.Hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0) != FALSE; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        using namespace decl;
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        IconizedBeside windows;
        ASSERT_TRUE(windows.Settled());
        ASSERT_EQ(IconizedBeside::Active(windows.iconized), 1);

        ASSERT_TRUE(way.iconize(windows.iconized));
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(windows.iconized.Hwnd()) != FALSE; }));
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == windows.other.Hwnd(); }))
            << "the icon stayed the client's active child";
        EXPECT_TRUE(PumpUntil([&] { return application.activeWindow == windows.other.Window(); }))
            << "the frame's active window is not the other one";
        // Once both threads have answered what the activation asked of them.
        EXPECT_EQ(IconizedBeside::Active(windows.other), 1);
        EXPECT_EQ(IconizedBeside::Active(windows.iconized), 0);
        EXPECT_EQ(ActiveChild(client), windows.other.Hwnd());
        EXPECT_TRUE(IsIconic(windows.iconized.Hwnd()));
    }
}

// A window that is not the active child, iconized by its program, takes nothing from the active one: it is iconized
// where it is, as any window is.
TEST(MdiLock, AWindowThatTheProgramIconizesWhileAnotherIsActiveLeavesThatOneActive)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::AtOnce};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    MdiThread &first = windows[0], &second = windows[1], &third = windows[2];
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == first.Window(); }));
    DispatchPosted();

    for (MdiThread* iconized : {&second, &third}) {
        ASSERT_TRUE(iconized->RunAndWait([iconized] { Set(iconized->Window(), Prop::Iconize, 1); }));
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized->Hwnd()) != FALSE; }));
        // Whatever the iconize asked of the threads and of this one has been answered.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(RoundTrip(first) && RoundTrip(second) && RoundTrip(third));
            DispatchPosted(100);
        }
        EXPECT_EQ(ActiveChild(client), first.Hwnd()) << "the iconize moved the activation";
        EXPECT_EQ(application.activeWindow.load(), first.Window());
    }
}

// Who waits for the MDI lock: the mutex is the one that the holding thread takes at once, with the system's look that
// comes before a wait, and the waiting thread waits for it with the system's wait that answers sent messages.
// A test that watches begins with Forget, so that a repeated run sets its race up again.
struct WaitForTheMdiLock {
    static inline std::atomic<DWORD> holderThread = 0;
    static inline std::atomic<HANDLE> mutex = nullptr;
    static inline std::atomic<DWORD> waiterThread = 0;
    static inline std::atomic<bool> waiting = false;

    static void Forget()
    {
        holderThread = 0;
        mutex = nullptr;
        waiterThread = 0;
        waiting = false;
    }

    static DWORD WINAPI Look(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout)
    {
        static const auto look = reinterpret_cast<decltype(&WaitForMultipleObjects)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "WaitForMultipleObjects")));
        const DWORD result = look(count, handles, all, timeout);
        if (GetCurrentThreadId() == holderThread && count == 1 && result == WAIT_OBJECT_0)
            mutex = handles[0];
        return result;
    }
    static DWORD WINAPI Wait(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags)
    {
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        // Beside the thread's halt wake, which every wait of a thread that a halt may take waits for too.
        if (GetCurrentThreadId() == waiterThread && mutex &&
            std::find(handles, handles + count, mutex.load()) != handles + count)
            waiting = true;
        return wait(count, handles, timeout, mask, flags);
    }
};

// Watches who waits for the MDI lock from here on, beginning afresh, so that a repeated run sets its race up again.
struct WatchedMdiLockWaits {
    WatchedMdiLockWaits() { WaitForTheMdiLock::Forget(); }
    bool Diverted() const { return look.Diverted() && wait.Diverted(); }

    const LibraryImportDiversion look{"kernel32.dll", "WaitForMultipleObjects",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Look)};
    const LibraryImportDiversion wait{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Wait)};
};

// The program iconizes the active MDI window while another window's thread holds the MDI lock, so the iconize waits for
// it, answering what is sent to it; the holder, meanwhile, takes the activation for its own window, as a click on it
// does, which deactivates the first one inside that wait. Once the iconize has the lock the window is no longer the
// active child: it is iconized where it is, and the window that took the activation keeps it.
TEST(MdiLock, AnActiveWindowIconizedWhileTheLockIsHeldByAnotherThatTakesTheActivationLeavesThatOneActive)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    MdiThread &taking = windows[0], &iconized = windows[2];
    ASSERT_EQ(ActiveChild(client), iconized.Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == iconized.Window(); }));
    DispatchPosted();

    const WatchedMdiLockWaits watched;
    ASSERT_TRUE(watched.Diverted());
    const Owned<HANDLE> activate{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> holding = false;
    std::atomic<bool> tookIt = false;
    std::atomic<bool> letGo = false;
    taking.RunOnThread([&] {
        {
            WaitForTheMdiLock::holderThread = GetCurrentThreadId();
            const MdiLock lock;
            WaitForTheMdiLock::holderThread = 0;
            holding = lock.Held() && WaitForTheMdiLock::mutex.load();
            // Answers nothing until the iconize waits for the lock.
            if (holding && WaitForSingleObject(activate.get(), hangBound) == WAIT_OBJECT_0) {
                SetWindowPos(taking.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                tookIt = ActiveChild(client) == taking.Hwnd();
            }
        }
        letGo = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return holding.load() || letGo.load(); }));
    ASSERT_TRUE(holding) << "the other window's thread did not take the MDI lock";
    std::atomic<bool> done = false;
    iconized.RunOnThread([&] {
        WaitForTheMdiLock::waiterThread = GetCurrentThreadId();
        Set(iconized.Window(), Prop::Iconize, 1);
        WaitForTheMdiLock::waiterThread = 0;
        done = true;
    });
    const bool waited = PumpUntil([&] { return WaitForTheMdiLock::waiting.load() || done.load(); });
    SetEvent(activate.get());
    ASSERT_TRUE(waited);
    ASSERT_TRUE(WaitForTheMdiLock::waiting) << "the iconize did not wait for the MDI lock";
    ASSERT_TRUE(PumpUntil([&] { return letGo.load() && done.load(); }));
    ASSERT_TRUE(tookIt) << "the other window did not take the activation under the lock";
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized.Hwnd()) != FALSE; }));
    // Whatever the activation and the iconize asked of the threads and of this one has been answered.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RoundTrip(windows[0]) && RoundTrip(windows[1]) && RoundTrip(windows[2]));
        DispatchPosted(100);
    }
    EXPECT_EQ(ActiveChild(client), taking.Hwnd()) << "the iconize took the activation from the window that took it";
    EXPECT_EQ(application.activeWindow.load(), taking.Window());
}

// The user's minimize of an MDI window waits for the MDI lock that another thread holds, answering what is sent to it,
// and the window is minimized meanwhile by another thread, so that it is an icon by the time the lock is its own. The
// minimize then asks the program nothing (EVENT:Iconize) and keeps the window's normal place, not the icon's.
TEST(MdiLock, AWindowMinimizedWhileItsMinimizeWaitsForTheLockIsLeftAnIconWithItsNormalPlace)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread window{Window("Minimized", At(40, 40, 150, 80), System, Resize, Imm)};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    const auto* mdi = static_cast<const mdiscreen*>(window.Window());
    RECT normal{};
    ASSERT_TRUE(window.RunAndWait([&] { normal = RectInMdiClient(window.Hwnd()); }));
    const std::size_t heardBefore = window.Heard().size();

    const WatchedMdiLockWaits watched;
    ASSERT_TRUE(watched.Diverted());
    ASSERT_TRUE(window.RunAndWait([] { WaitForTheMdiLock::waiterThread = GetCurrentThreadId(); }));
    {
        WaitForTheMdiLock::holderThread = GetCurrentThreadId();
        const MdiLock held;
        WaitForTheMdiLock::holderThread = 0;
        ASSERT_TRUE(held.Held() && WaitForTheMdiLock::mutex.load());
    }
    const LockingThread holder;
    ASSERT_TRUE(holder.Took());
    ASSERT_TRUE(PostMessageA(window.Hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0));
    const bool waited = PumpUntil([] { return WaitForTheMdiLock::waiting.load(); });
    if (waited)
        ShowWindow(window.Hwnd(), SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(holder.Release());
    ASSERT_TRUE(waited) << "the minimize did not wait for the MDI lock";
    // Once the minimize has had the lock and the thread has taken what followed it.
    ASSERT_TRUE(window.RunAndWait([] { WaitForTheMdiLock::waiterThread = 0; }));
    ASSERT_TRUE(window.RunAndWait([] {}));
    EXPECT_TRUE(IsIconic(window.Hwnd()));
    const Events heard = window.Heard();
    EXPECT_TRUE(std::none_of(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end(),
                             [](const SeenEvent& seen) { return seen.code == Event::Iconize; }))
        << "the program was asked to allow a minimize of an icon";
    RECT kept{};
    ASSERT_TRUE(window.RunAndWait([&] { kept = mdi->normalRect; }));
    EXPECT_TRUE(EqualRect(&kept, &normal)) << "the window's normal place is " << kept.left << "," << kept.top << " "
                                           << kept.right - kept.left << "x" << kept.bottom - kept.top;
    window.Finish();
    EXPECT_TRUE(PumpUntil([&] { return window.Ended(); }));
}

// Holds the iconize of one window at its show, answering sent messages, until another window's thread waits for the MDI
// lock or has done what it was doing.
struct IconizeHeldAtItsShow {
    static inline std::atomic<HWND> window = nullptr;
    static inline std::atomic<bool> reached = false;
    static inline std::atomic<bool> otherDone = false;
    static inline std::atomic<bool> boundPassed = false;

    static BOOL WINAPI Show(HWND hwnd, int command)
    {
        static const auto show = reinterpret_cast<decltype(&ShowWindow)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "ShowWindow")));
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        if (hwnd == window && command == SW_SHOWMINNOACTIVE && !reached.exchange(true)) {
            const DWORD start = GetTickCount();
            while (!WaitForTheMdiLock::waiting && !otherDone) {
                if (GetTickCount() - start > hangBound) {
                    boundPassed = true;
                    break;
                }
                wait(0, nullptr, 50, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
                MSG message;
                PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
        }
        return show(hwnd, command);
    }
};

// Two windows are iconized at once on their own threads: one that is not the active child, and the active one, whose
// minimize hands the activation on to the next child, the first one had it stayed as it was. The active one's iconize
// comes as the first one's is about to show its icon, having found that window not active. The first one's show keeps
// the MDI lock, so the minimize finds it an icon already and activates the third window. It once let the lock go
// first, and the minimize activated the window that was about to become an icon: the icon was then the client's
// active child and the frame's active window, with the keyboard and the frame's bars.
TEST(MdiLock, AWindowIconizedWhileTheActiveOneIsIconizedIsNotLeftTheActiveChildAsAnIcon)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    // Opened in turn, the last one is active and the one before it comes next below it.
    MdiThread &third = windows[0], &iconized = windows[1], &active = windows[2];
    ASSERT_EQ(ActiveChild(client), active.Hwnd());
    ASSERT_EQ(GetWindow(active.Hwnd(), GW_HWNDNEXT), iconized.Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == active.Window(); }));
    DispatchPosted();

    WaitForTheMdiLock::Forget();
    IconizeHeldAtItsShow::window = iconized.Hwnd();
    IconizeHeldAtItsShow::reached = false;
    IconizeHeldAtItsShow::otherDone = false;
    IconizeHeldAtItsShow::boundPassed = false;
    const LibraryImportDiversion look{"kernel32.dll", "WaitForMultipleObjects",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Look)};
    const LibraryImportDiversion wait{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Wait)};
    const LibraryImportDiversion show{"user32.dll", "ShowWindow", reinterpret_cast<void*>(&IconizeHeldAtItsShow::Show)};
    ASSERT_TRUE(look.Diverted() && wait.Diverted() && show.Diverted());
    // The lock's mutex, as a thread that takes it at once finds it.
    ASSERT_TRUE(third.RunAndWait([] {
        WaitForTheMdiLock::holderThread = GetCurrentThreadId();
        const MdiLock lock;
        WaitForTheMdiLock::holderThread = 0;
    }));
    ASSERT_TRUE(WaitForTheMdiLock::mutex.load());

    std::atomic<bool> iconizedDone = false;
    iconized.RunOnThread([&] {
        Set(iconized.Window(), Prop::Iconize, 1);
        iconizedDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return IconizeHeldAtItsShow::reached.load() || iconizedDone.load(); }));
    ASSERT_TRUE(IconizeHeldAtItsShow::reached) << "the iconize did not show its window as an icon";
    active.RunOnThread([&] {
        WaitForTheMdiLock::waiterThread = GetCurrentThreadId();
        Set(active.Window(), Prop::Iconize, 1);
        WaitForTheMdiLock::waiterThread = 0;
        IconizeHeldAtItsShow::otherDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return iconizedDone.load() && IconizeHeldAtItsShow::otherDone.load(); }));
    ASSERT_FALSE(IconizeHeldAtItsShow::boundPassed) << "the active window's iconize neither waited nor ended";
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized.Hwnd()) && IsIconic(active.Hwnd()); }));
    // Whatever the iconizes and the activation asked of the threads and of this one has been answered.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RoundTrip(third) && RoundTrip(iconized) && RoundTrip(active));
        DispatchPosted(100);
    }
    EXPECT_EQ(ActiveChild(client), third.Hwnd()) << "an icon is the client's active child";
    EXPECT_EQ(application.activeWindow.load(), third.Window());
    EXPECT_EQ(IconizedBeside::Active(third), 1);
    EXPECT_EQ(IconizedBeside::Active(iconized), 0);
    EXPECT_EQ(IconizedBeside::Active(active), 0);
}

} // namespace
