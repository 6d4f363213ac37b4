#include "window/frame/frame_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/tab_bar.h"

#include <morvane/control.h>
#include <morvane/deferred_moves.h>
#include <morvane/diagnostics.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/error_codes.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/open_close.h>
#include <morvane/palette.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace decl;

int ChildCount(HWND client)
{
    int count = 0;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        count += IsWindowVisible(child) ? 1 : 0;
    return count;
}

DWORD HandleCount()
{
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

TEST(MdiThreads, ActivationGoesToTheChildThatTheUserPicks)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    MdiThread second{Window("Second", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Opened() && second.Opened(); }));
    // Each takes the activation once when its loop first runs.
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));

    for (MdiThread* picked : {&first, &second, &first}) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(picked->Hwnd()), 0);
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == picked->Hwnd(); }, hangBound))
            << (picked == &first ? "first " : "second ") << ActiveChild(client) << " " << first.Hwnd() << " "
            << second.Hwnd();
    }
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return second.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
}

// Notes each call by which the library brings an MDI window of the client to the top, makes it topmost or makes it
// the foreground window, from whichever thread: the child is to be activated through the client only.
class ForcedChildren {
public:
    explicit ForcedChildren(HWND mdiClient) : library{GetModuleHandleA("MorRUN.dll")}
    {
        client = mdiClient;
        for (const Diversion& diversion : diversions)
            diverted += DivertImport(library, "user32.dll", diversion.name, diversion.standIn) ? 1 : 0;
    }
    ~ForcedChildren()
    {
        for (const Diversion& diversion : diversions)
            RestoreImport(library, "user32.dll", diversion.name, diversion.standIn);
        client = nullptr;
    }
    ForcedChildren(const ForcedChildren&) = delete;

    bool Diverted() const { return diverted == std::size(diversions); }
    // The calls noted since the last time.
    std::vector<std::string> Take() const
    {
        const std::scoped_lock held{lock};
        return std::exchange(calls, {});
    }

private:
    struct Diversion {
        const char* name;
        void* standIn;
    };

    static void Note(const char* call, HWND window)
    {
        if (!window || GetParent(window) != client)
            return;
        char text[80];
        std::snprintf(text, sizeof text, "%s(%p) on thread %lu", call, static_cast<void*>(window),
                      GetCurrentThreadId());
        const std::scoped_lock held{lock};
        calls.emplace_back(text);
    }
    static BOOL WINAPI BringToTop(HWND window)
    {
        Note("BringWindowToTop", window);
        return BringWindowToTop(window);
    }
    static BOOL WINAPI Foreground(HWND window)
    {
        Note("SetForegroundWindow", window);
        return SetForegroundWindow(window);
    }
    static BOOL WINAPI Place(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
    {
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST)
            Note("SetWindowPos(topmost)", window);
        return SetWindowPos(window, after, x, y, width, height, flags);
    }

    static inline const Diversion diversions[] = {{"BringWindowToTop", reinterpret_cast<void*>(BringToTop)},
                                                  {"SetForegroundWindow", reinterpret_cast<void*>(Foreground)},
                                                  {"SetWindowPos", reinterpret_cast<void*>(Place)}};
    static inline std::mutex lock;
    static inline std::vector<std::string> calls;
    static inline HWND client = nullptr;
    HMODULE library;
    std::size_t diverted = 0;
};

// However an MDI window on a thread of its own comes to be the active one, by opening, by its own thread asking for it,
// or by the active one's thread letting the activation go, the frame's client activates it, the frame is the foreground
// window, and nothing brings the child itself forward or makes it the foreground window.
TEST(MdiThreads, AChildIsActivatedThroughTheClientAndNeverForcedForward)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const ForcedChildren forced{client};
    ASSERT_TRUE(forced.Diverted());
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    std::unique_ptr<MdiThread> second;

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<HWND()> becomesActive;
    };
    const Step steps[] = {
        {"the first window opens", [] {}, [&] { return first.Hwnd(); }},
        {"a second window opens",
         [&] {
             second = std::make_unique<MdiThread>(Window("Second", At(40, 40, 120, 80)));
             ASSERT_TRUE(PumpUntil([&] { return second->Settled(); }));
         },
         [&] { return second->Hwnd(); }},
        {"the first window's thread activates it",
         [&] { ASSERT_TRUE(first.RunAndWait([&] { Set(first.Window(), Prop::Active, 1); })); },
         [&] { return first.Hwnd(); }},
        {"the second window's thread activates it again",
         [&] { ASSERT_TRUE(second->RunAndWait([&] { Set(second->Window(), Prop::Active, 1); })); },
         [&] { return second->Hwnd(); }},
        {"the second window's thread lets the activation go",
         [&] { ASSERT_TRUE(second->RunAndWait([&] { Set(second->Window(), Prop::Active, 0); })); },
         [&] { return first.Hwnd(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure())
            return;
        const HWND expected = step.becomesActive();
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == expected; }, hangBound));
        // Nothing shows that a child is not brought forward later, so this is a pause; a busy machine can only make
        // the check weaker.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(GetForegroundWindow(), frame->hwnd);
        EXPECT_EQ(forced.Take(), std::vector<std::string>{});
    }
}

TEST(MdiThreads, MaximizingOneMaximizesTheOthersAndRestoringRestoresThem)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 120, 80), Max)};
    MdiThread second{Window("Second", At(40, 40, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(second.Hwnd()); }));
    RECT area;
    GetClientRect(client, &area);
    EXPECT_TRUE(PumpUntil([&] {
        RECT other;
        GetWindowRect(first.Hwnd(), &other);
        return other.right - other.left >= area.right;
    })) << "the other child fills the client too";

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()); }));

    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(first.Hwnd()) && !IsZoomed(second.Hwnd()); }));
    RECT restored;
    GetWindowRect(second.Hwnd(), &restored);
    EXPECT_LT(restored.right - restored.left, area.right);
}

// Notes which windows, of any thread, receive WM_DESTROY and the frame's messages of the maximize protocol, in the
// order they come. Each window is watched from its own thread, and let go from there too.
class ReceivedOrder {
public:
    // What is noted belongs to one test, which makes this before its windows: the notes begin empty and are dropped as
    // it ends, whatever it left untaken.
    class Noting {
    public:
        Noting() { Forget(); }
        ~Noting() { Forget(); }
        Noting(const Noting&) = delete;
        Noting& operator=(const Noting&) = delete;
    };

    static void Watch(HWND window)
    {
        const std::scoped_lock held{lock};
        procedures[window] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReceivedOrder::Procedure)));
    }
    static void LetGo(HWND window)
    {
        const std::scoped_lock held{lock};
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedures[window]));
    }
    // The windows that received the message since it was last taken, in order.
    static std::vector<HWND> Take(UINT id)
    {
        const std::scoped_lock held{lock};
        std::vector<HWND> windows;
        for (const auto& [message, window] : seen) {
            if (message == id)
                windows.push_back(window);
        }
        std::erase_if(seen, [id](const auto& entry) { return entry.first == id; });
        return windows;
    }
    // The place of the window's last WM_DESTROY among all that were noted, or INT_MAX before it comes.
    static int DestroyedAt(HWND window)
    {
        const std::scoped_lock held{lock};
        const auto found = std::ranges::find(seen.rbegin(), seen.rend(), std::pair<UINT, HWND>{WM_DESTROY, window});
        return found == seen.rend() ? INT_MAX : static_cast<int>(seen.rend() - found);
    }

private:
    static void Forget()
    {
        const std::scoped_lock held{lock};
        seen.clear();
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        WNDPROC previous = nullptr;
        {
            const std::scoped_lock held{lock};
            previous = procedures[window];
            if (id == WM_DESTROY || id == QUERY_MDIPREMAX || id == QUERY_SAFEMAXIMIZE || id == QUERY_SAFERESTORE)
                seen.emplace_back(id, window);
        }
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    static inline std::recursive_mutex lock;
    static inline std::map<HWND, WNDPROC> procedures;
    static inline std::vector<std::pair<UINT, HWND>> seen;
};

// The MDI client's children as the system lists them, the one in front first.
std::vector<HWND> FrontFirst(HWND client)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::vector<HWND> Except(std::vector<HWND> windows, HWND left)
{
    std::erase(windows, left);
    return windows;
}

// The frame tells the other children of a maximize and of a restore one after another, and what each does then may
// depend on which is in front: the active one, and the one to be activated next. So they hear of it in the client's
// Z order, front first, not in the order in which their threads began.
TEST(MdiThreads, TheFrameTellsItsChildrenOfAMaximizeAndARestoreFrontFirst)
{
    const ReceivedOrder::Noting noting;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < 4; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        ASSERT_TRUE(PumpUntil([&] { return children.back()->Settled(); }));
    }
    const auto hwnd = [&](int index) { return children[static_cast<std::size_t>(index)]->Hwnd(); };
    // Front first that is neither the order in which the threads began nor its reverse.
    for (const int picked : {1, 3, 0}) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd(picked)), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == hwnd(picked); }));
    }
    ASSERT_EQ(FrontFirst(client), (std::vector<HWND>{hwnd(0), hwnd(3), hwnd(1), hwnd(2)}));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));

    const HWND last = hwnd(2);
    const std::vector<HWND> beforeMaximize = FrontFirst(client);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(last), 0);
    const std::vector<HWND> maximized = FrontFirst(client);
    ASSERT_TRUE(IsZoomed(last));
    EXPECT_EQ(ReceivedOrder::Take(QUERY_MDIPREMAX), beforeMaximize);
    EXPECT_EQ(ReceivedOrder::Take(QUERY_SAFEMAXIMIZE), Except(maximized, last));

    ASSERT_EQ(ActiveChild(client), last);
    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(last), 0);
    ASSERT_FALSE(IsZoomed(last));
    std::vector<HWND> restored = Except(maximized, last);
    restored.push_back(last);
    EXPECT_EQ(ReceivedOrder::Take(QUERY_SAFERESTORE), restored);

    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::LetGo(window); }));
}

// The system frees the MDI client's data when the client is destroyed, before its children hear of it, so a frame
// that closes has the windows of its children's threads closed first, a maximized one as well as those that are not.
TEST(MdiThreads, TheFrameHasItsChildrenClosedBeforeItsClientGoes)
{
    const ReceivedOrder::Noting noting;
    for (const bool maximized : {false, true}) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < 4; ++index) {
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
        if (maximized) {
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(children[1]->Hwnd()), 0);
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[1]->Hwnd()), 0);
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(children[1]->Hwnd()); }));
        }
        ReceivedOrder::Watch(client);
        std::vector<HWND> windows;
        for (const auto& child : children) {
            windows.push_back(child->Hwnd());
            ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));
        }

        frame.reset();
        EXPECT_NE(ReceivedOrder::DestroyedAt(client), INT_MAX);
        for (const HWND window : windows)
            EXPECT_LT(ReceivedOrder::DestroyedAt(window), ReceivedOrder::DestroyedAt(client))
                << (maximized ? "maximized" : "normal");
        EXPECT_TRUE(
            PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        children.clear();
    }
}

// Counts the erases of the MDI client that another thread sent and waits for: a thread that hides its MDI window
// must not wait for the frame's thread to erase what the window uncovers.
class ErasesSentToTheClient {
public:
    explicit ErasesSentToTheClient(HWND client) : client_{client}
    {
        sent = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ErasesSentToTheClient::Procedure)));
    }
    ~ErasesSentToTheClient() { SetWindowLongPtrA(client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    ErasesSentToTheClient(const ErasesSentToTheClient&) = delete;
    static int Sent() { return sent; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_ERASEBKGND && (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) == ISMEX_SEND)
            ++sent;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    HWND client_;
    static inline WNDPROC previous = nullptr;
    static inline std::atomic<int> sent = 0;
};

TEST(MdiThreads, AnMdiWindowThatClosesDoesNotWaitForTheFrameToEraseWhatItUncovers)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled(); }));
    MdiThread closing{Window("Closing", At(60, 60, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return closing.Settled() && ActiveChild(client) == closing.Hwnd(); }));
    RECT covered;
    GetWindowRect(closing.Hwnd(), &covered);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&covered), 2);
    RECT area;
    GetClientRect(client, &area);
    {
        const ErasesSentToTheClient erases{client};
        closing.Finish();
        ASSERT_TRUE(PumpUntil([&] { return closing.Ended(); }));
        EXPECT_EQ(ErasesSentToTheClient::Sent(), 0);
    }
    // The client erases what the window uncovered as it paints.
    const auto shown = [client](int x, int y) {
        const HDC dc = GetDC(client);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(client, dc);
        return colour;
    };
    ASSERT_LT(covered.bottom, area.bottom - 2);
    EXPECT_TRUE(PumpUntil([&] {
        return shown((covered.left + covered.right) / 2, covered.bottom - 4) == shown(area.right - 2, area.bottom - 2);
    }));
    staying.Finish();
    ASSERT_TRUE(PumpUntil([&] { return staying.Ended(); }));
}

// A maximized window with MAX whose maximize box is gone has its own thread put it back when the frame shows its bars:
// the frame does not change another thread's style itself, which would wait for that thread.
TEST(MdiThreads, TheFrameHasAMaximizedWindowPutItsMaximizeBoxBackWithoutWaitingForItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread boxed{Window("Boxed", At(0, 0, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return boxed.Settled(); }));
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(boxed.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(boxed.Hwnd()) && boxed.Settled(); }));
    const HWND hwnd = boxed.Hwnd();
    const auto hasBox = [hwnd] { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; };
    // The frame shows the window's bars first: the request for them that the maximize left behind would otherwise lay
    // the frame out again while the window's thread is held below, and moving the client of maximized windows waits
    // for their threads.
    SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(hwnd));
    Play({});
    ASSERT_TRUE(PumpUntil([&] { return boxed.Settled(); }));
    // The box goes on the window's thread, which is then held: a request for the bars may still come to the frame at
    // any time, and only the window's thread may give the box back.
    const auto dropBox = [hwnd] { SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~WS_MAXIMIZEBOX); };
    bool droppedWhileHeld = false;
    EXPECT_TRUE(boxed.StepDoesNotWaitForIt(
        [&] {
            droppedWhileHeld = !hasBox();
            SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(hwnd));
        },
        dropBox));
    EXPECT_TRUE(droppedWhileHeld);
    EXPECT_TRUE(PumpUntil(hasBox));
}

// The frame routes a command for a field of an MDI window's own (an entry of the window's bar that the frame shows, a
// button of the window's toolbar that the frame shows, a button in the window) to the window's thread without waiting
// for it: that thread may answer nothing for a long time, held in a wait of the program's, suspended or in long code,
// and the frame's thread goes on with its next command meanwhile. Once free, the window runs the commands in the order
// routed, and its loop has each field's event once.
TEST(MdiThreads, TheFrameRoutesCommandsForAnMdiWindowsOwnFieldsWithoutWaitingForItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Own", At(10, 10, 220, 150), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                           ToolBar(At(0, 0, 100, 20), Button("Print", Feq(22), At(2, 2, 40, 14))),
                           Button("Go", Feq(23), At(4, 30, 40, 14)))};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HMENU bar = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { bar = child.Window()->menuBar->winmenu(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == bar; })) << "the frame does not show the window's bar";
    ASSERT_TRUE(child.RunAndWait([] {}));
    const auto accepted = [&] { return Only(child.Heard(), {Event::Accepted}); };
    ASSERT_EQ(accepted(), Events{});

    const struct {
        int equate;
        WORD code;
    } commands[] = {
        {21, 0},          // the entry of the window's bar
        {22, BN_CLICKED}, // the button of the window's toolbar
        {23, BN_CLICKED}, // the button in the window
    };
    EXPECT_TRUE(child.StepDoesNotWaitForIt([&] {
        for (const auto& command : commands)
            SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + command.equate, command.code), 0);
    })) << "the frame waited for the window's thread";
    const Events expected{{Event::Accepted, 21}, {Event::Accepted, 22}, {Event::Accepted, 23}};
    EXPECT_TRUE(PumpUntil([&] { return accepted().size() >= expected.size(); }));
    // The window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(child.RunAndWait([] {}));
    EXPECT_EQ(accepted(), expected);
}

// Two windows of one procedure, with the same equates, and the first one active: the second one's code changes its
// copy of the frame's toolbar, and the frame is told that its bars changed. That leaves the frame's active window, and
// with it the window whose fields its commands reach, where it was: the entry of the active window's bar, picked
// in the frame, is the active window's event, and neither window's bars are shown for the other.
TEST(MdiThreads, AWindowWhoseBarsChangeWhileAnotherIsActiveTakesNoneOfThatOnesCommands)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const auto structure = [](const char* name, int at) {
        return Window(name, At(at, at, 200, 120), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))));
    };
    MdiThread active{structure("Active", 10)};
    MdiThread other{structure("Other", 40)};
    ASSERT_TRUE(PumpUntil([&] { return active.Settled() && other.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, active));
    HMENU activeBar = nullptr;
    ASSERT_TRUE(active.RunAndWait([&] { activeBar = active.Window()->menuBar->winmenu(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == activeBar; }));

    // The report is told to the frame before the window's thread sends it the next message, which is answered after it.
    ASSERT_TRUE(other.RunAndWait([&] {
        Mor$DISABLE(10, 10);
        SendMessageA(frame->hwnd, WM_NULL, 0, 0);
    }));
    EXPECT_EQ(GetMenu(frame->hwnd), activeBar);

    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + 21, 0), 0);
    const auto accepted = [](const MdiThread& window) { return Only(window.Heard(), {Event::Accepted}); };
    EXPECT_TRUE(PumpUntil([&] { return !accepted(active).empty() || !accepted(other).empty(); }));
    // Each window's loop has dealt with everything that it was posted by the time it next runs an action.
    ASSERT_TRUE(active.RunAndWait([] {}));
    ASSERT_TRUE(other.RunAndWait([] {}));
    EXPECT_EQ(accepted(active), (Events{{Event::Accepted, 21}}));
    EXPECT_EQ(accepted(other), Events{});
    other.Finish();
    active.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended() && active.Ended(); }));
}

// The steps of a user moving the focus between the fields of a window, each run once the window's loop has dealt with
// what the one before caused: SELECT, typing into an entry and leaving it with TAB, back with Shift+TAB, SELECT of the
// first entry, and TAB on to the second.
const std::vector<std::function<void()>> focusMoves = {
    [] { Mor$SELECT(2, 0, 0); }, [] { user::Type("ab"); },
    [] { user::Press(VK_TAB); }, [] { user::Press(Key::Shift | VK_TAB); },
    [] { Mor$SELECT(1, 0, 0); }, [] { user::Press(VK_TAB); },
};

decl::Node FieldsWindow(std::array<char, 10>& first, std::array<char, 10>& second)
{
    return Window("Fields", At(10, 10, 220, 150),
                  Entry("@s8", Feq(1), At(4, 4, 60, 12), Use(first), Msg("The first entry")),
                  Entry("@s8", Feq(2), At(4, 24, 60, 12), Use(second), Msg("The second entry, longer")),
                  Button("Go", Feq(3), At(4, 44, 40, 14)));
}

// Zone 0 of the frame's status bar, as the frame paints it.
std::vector<COLORREF> FrameZoneZero(HWND frame, const WindowStatusBar& bar)
{
    UpdateWindow(frame);
    RECT client;
    GetClientRect(frame, &client);
    std::vector<COLORREF> pixels;
    const HDC dc = GetDC(frame);
    for (int y = client.bottom - bar.Height(); y < client.bottom; ++y)
        for (int x = 0; x < 160; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(frame, dc);
    return pixels;
}

// The events that a program sees as the focus moves.
Events FocusEvents(const Events& heard)
{
    return Only(heard, {Event::Selecting, Event::Selected, Event::Accepted, Event::NewSelection, Event::Rejected});
}

// An MDI window's thread moves the focus between its own controls while the frame's thread answers nothing: the focus
// moves, and the window's loop has the same events as a window alone on one thread has for the same moves. The frame
// shows the MSG of the entry that has the focus once it answers again.
TEST(MdiThreads, AnMdiWindowMovesTheFocusBetweenItsControlsWithoutWaitingForTheFrame)
{
    std::array<char, 10> first{};
    std::array<char, 10> second{};
    Events onOneThread;
    {
        const Opened alone{FieldsWindow(first, second)};
        Play({});
        const std::vector<ScriptStep> steps(focusMoves.begin(), focusMoves.end());
        onOneThread = FocusEvents(Play(steps));
        EXPECT_EQ(GetFocus(), HwndOf(alone, 2));
    }
    ASSERT_FALSE(onOneThread.empty());
    first = {};
    second = {};

    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const WindowStatusBar* frameBar = ScreenOf(frame).statusBar;
    ASSERT_TRUE(frameBar);
    const auto zoneShown = [&] { return FrameZoneZero(frame->hwnd, *frameBar); };
    MdiThread child{FieldsWindow(first, second)};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HWND secondEntry = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { secondEntry = GetControlByEquate(child.Window(), 2)->hwnd; }));
    // What the frame shows for each entry, with the frame answering.
    const auto shownFor = [&](int equate) {
        EXPECT_TRUE(child.RunAndWait([equate] { Mor$SELECT(equate, 0, 0); }));
        EXPECT_TRUE(child.RunAndWait([] {}));
        Play({});
        return zoneShown();
    };
    const std::vector<COLORREF> shownForSecond = shownFor(2);
    ASSERT_NE(shownFor(1), shownForSecond);
    const std::size_t before = child.Heard().size();

    // Each step runs on the window's thread once the window's loop has been idle since the one before, and the last
    // tells this thread, which meanwhile waits answering nothing, with a bound of 30 s against a hang.
    const Owned<HANDLE> moved{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HWND focusedAtEnd = nullptr;
    std::function<void(std::size_t)> runFrom = [&](std::size_t step) {
        if (step == focusMoves.size()) {
            focusedAtEnd = GetFocus();
            SetEvent(moved.get());
            return;
        }
        focusMoves[step]();
        child.RunOnThread([&runFrom, step] { runFrom(step + 1); });
    };
    child.RunOnThread([&] { runFrom(0); });
    const bool inTime = WaitForSingleObject(moved.get(), hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "the window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(moved.get(), 0) == WAIT_OBJECT_0; }));
    }
    EXPECT_EQ(focusedAtEnd, secondEntry);
    const Events heard = child.Heard();
    EXPECT_EQ(FocusEvents({heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end()}), onOneThread);
    EXPECT_EQ(std::string_view(second.data(), second.size()), "ab        ");

    EXPECT_TRUE(PumpUntil([&] { return zoneShown() == shownForSecond; }));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The mouse goes over an entry that the focus skips, which shows its MSG while the mouse is over it, as the frame's
// thread answers nothing: the window's thread deals with the move at once, and the frame shows that MSG once it
// answers again, as it shows it for the same move while it answers.
TEST(MdiThreads, AnMdiWindowShowsTheMessageOfTheControlUnderTheMouseWithoutWaitingForTheFrame)
{
    std::array<char, 10> first{};
    std::array<char, 10> skipped{};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const WindowStatusBar* frameBar = ScreenOf(frame).statusBar;
    ASSERT_TRUE(frameBar);
    const auto zoneShown = [&] { return FrameZoneZero(frame->hwnd, *frameBar); };
    MdiThread child{Window("Hover", At(10, 10, 220, 150),
                           Entry("@s8", Feq(1), At(4, 4, 60, 12), Use(first), Msg("The first entry")),
                           Entry("@s8", Feq(2), At(4, 24, 60, 12), Use(skipped), Skip, Msg("WWWWWWWWWWWW")))};
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    HWND skippedEntry = nullptr;
    HWND client = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        skippedEntry = GetControlByEquate(child.Window(), 2)->hwnd;
        client = child.Window()->clientHwnd;
    }));
    const POINT over = user::CentreOf(skippedEntry);
    const POINT away = user::PointIn(client, 200, 150);
    ASSERT_EQ(WindowFromPoint(away), client);

    // With the frame answering: the first entry's MSG, for the focus, and the skipped entry's over it.
    user::MoveTo(away);
    ASSERT_TRUE(child.RunAndWait([] {}));
    Play({});
    const std::vector<COLORREF> focusShown = zoneShown();
    user::MoveTo(over);
    ASSERT_TRUE(PumpUntil([&] { return zoneShown() != focusShown; }));
    const std::vector<COLORREF> hoverShown = zoneShown();
    user::MoveTo(away);
    ASSERT_TRUE(PumpUntil([&] { return zoneShown() == focusShown; }));

    // The window's thread tells this one, which meanwhile waits answering nothing, once the entry has had the move
    // and the window's loop has dealt with it; with a bound of 30 s against a hang.
    std::unique_ptr<Listener> moves;
    ASSERT_TRUE(child.RunAndWait([&] { moves = std::make_unique<Listener>(skippedEntry, WM_MOUSEMOVE); }));
    const Owned<HANDLE> moved{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::function<void()> untilMoved = [&] {
        if (moves->heard.empty())
            child.RunOnThread([&untilMoved] { untilMoved(); });
        else
            SetEvent(moved.get());
    };
    user::MoveTo(over);
    child.RunOnThread([&untilMoved] { untilMoved(); });
    const bool inTime = WaitForSingleObject(moved.get(), hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "the window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(moved.get(), 0) == WAIT_OBJECT_0; }));
    }
    EXPECT_TRUE(child.RunAndWait([&] { moves.reset(); }));

    EXPECT_TRUE(PumpUntil([&] { return zoneShown() == hoverShown; }));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Each MDI window's thread asks whether its window is active, as a program reads PROP:Active, first with the frame's
// thread answering and then while it answers nothing: each answers at once, the client's active child 1 and the other
// 0, both times alike.
TEST(MdiThreads, AnMdiWindowTellsWhetherItIsActiveWithoutWaitingForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread active{Window("Active", At(0, 0, 120, 80))};
    MdiThread other{Window("Other", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return active.Settled() && other.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, active));
    ASSERT_EQ(ActiveChild(MdiClientOf(frame->hwnd)), active.Hwnd());

    struct Asked {
        MdiThread& window;
        long expected;
    };
    const std::array<Asked, 2> asked{{{active, 1}, {other, 0}}};
    for (const Asked& each : asked) {
        long answer = -1;
        EXPECT_TRUE(each.window.RunAndWait([&] { answer = GetNumber(each.window.Window(), Prop::Active); }));
        EXPECT_EQ(answer, each.expected) << "with the frame answering";
    }

    // Each thread tells this one by an event once it has its answer, while this one waits answering nothing; with a
    // bound of 30 s against a hang.
    std::array<long, 2> answers{-1, -1};
    const std::array<Owned<HANDLE>, 2> told{Owned<HANDLE>{CreateEventA(nullptr, TRUE, FALSE, nullptr)},
                                            Owned<HANDLE>{CreateEventA(nullptr, TRUE, FALSE, nullptr)}};
    for (std::size_t index = 0; index < asked.size(); ++index) {
        asked[index].window.RunOnThread([&, index] {
            answers[index] = GetNumber(asked[index].window.Window(), Prop::Active);
            SetEvent(told[index].get());
        });
    }
    const std::array<HANDLE, 2> events{told[0].get(), told[1].get()};
    const bool inTime = WaitForMultipleObjects(2, events.data(), TRUE, hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "a window's thread waited for the frame";
    if (!inTime) {
        ASSERT_TRUE(PumpUntil([&] { return WaitForMultipleObjects(2, events.data(), TRUE, 0) == WAIT_OBJECT_0; }));
    }
    for (std::size_t index = 0; index < asked.size(); ++index)
        EXPECT_EQ(answers[index], asked[index].expected) << "while the frame answers nothing";

    other.Finish();
    active.Finish();
    ASSERT_TRUE(PumpUntil([&] { return active.Ended() && other.Ended(); }));
}

// The threads that ended a batch of moves in the library, in their order.
class BatchEnds {
public:
    BatchEnds() : diversion{"user32.dll", "EndDeferWindowPos", reinterpret_cast<void*>(&Ended)} { Take(); }
    bool Diverted() const { return diversion.Diverted(); }
    static std::vector<DWORD> Take()
    {
        const std::scoped_lock held{lock};
        return std::exchange(threads, {});
    }

private:
    static BOOL WINAPI Ended(HDWP batch)
    {
        {
            const std::scoped_lock held{lock};
            threads.push_back(GetCurrentThreadId());
        }
        return EndDeferWindowPos(batch);
    }

    static inline std::mutex lock;
    static inline std::vector<DWORD> threads;
    LibraryImportDiversion diversion;
};

// A window's controls and its pending moves are its own thread's, which answers other threads' messages while it
// waits for the frame to carry its activation out: the moves are applied there, once the frame is done, never by the
// frame's thread meanwhile.
TEST(MdiThreads, AWindowThatTakesTheActivationAppliesItsPendingMovesOnItsOwnThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Moves", At(0, 0, 120, 80), Probe(Feq(1), At(0, 0, 20, 10)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const DWORD childThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    const BatchEnds ends;
    ASSERT_TRUE(ends.Diverted());

    int atOnce = -1;
    std::vector<DWORD> appliedBy;
    POINT placed{-1, -1};
    ASSERT_TRUE(child.RunAndWait([&] {
        THREAD* thread = CurrentThreadRecord();
        control* moved = GetControlByEquate(child.Window(), 1);
        THREAD$SetDeferMove(thread, 3);
        atOnce = THREAD$DeferWindowPos(thread, moved, moved->hwnd, nullptr, 7, 0, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        child.Window()->Activated();
        appliedBy = BatchEnds::Take();
        RECT area{};
        GetWindowRect(moved->hwnd, &area);
        MapWindowPoints(nullptr, GetParent(moved->hwnd), reinterpret_cast<POINT*>(&area), 1);
        placed = {area.left, area.top};
        THREAD$SetDeferMove(thread, 0);
    }));
    EXPECT_EQ(atOnce, 0) << "the move was not kept for the batch";
    EXPECT_EQ(appliedBy, std::vector<DWORD>{childThread})
        << "the window's thread is " << childThread << ", the frame's " << GetCurrentThreadId();
    EXPECT_EQ(placed.x, 7);
    EXPECT_FALSE(child.Window()->activationPending);

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

LRESULT CALLBACK PlainChildProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The library draws an MDI window's caption icon itself; it shows where, and as, the system draws that of a plain MDI
// child with the same icon, style and size, whether the window is active or not, in a frame that sizes or not.
TEST(MdiThreads, AnMdiWindowShowsItsCaptionIconAsThePlainChildOfTheSystemDoes)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const struct {
        const char* name;
        decl::Node window;
    } looks[] = {{"sizing frame", Window("Same", At(0, 0, 150, 80), Max, Resize)},
                 {"fixed frame", Window("Same", At(0, 0, 150, 80), Max)}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        MdiThread child{look.window};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        const auto icon = reinterpret_cast<HICON>(SendMessageA(child.Hwnd(), WM_GETICON, ICON_SMALL, 0));
        ASSERT_NE(icon, nullptr);

        const PlainChildClass plainClass{"PlainMdiChild", PlainChildProcedure, icon};
        RECT size;
        GetWindowRect(child.Hwnd(), &size);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child.Hwnd(), GWL_STYLE)) & ~(WS_MAXIMIZE | WS_MINIMIZE);
        const auto makePlain = [&](int x) {
            return CreateMDIWindowA("PlainMdiChild", "Same", style | WS_VISIBLE, x, 150, size.right - size.left,
                                    size.bottom - size.top, client, GetModuleHandleA(nullptr), 0);
        };
        const HWND plain = makePlain(0);
        const HWND other = makePlain(200);

        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == plain; }));
        const auto plainActive = CaptionStart(plain);
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other; }));
        EXPECT_TRUE(PumpUntil([&] { return CaptionStart(child.Hwnd()) == CaptionStart(plain); }, hangBound))
            << "inactive";

        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == child.Hwnd(); }));
        EXPECT_TRUE(PumpUntil([&] { return CaptionStart(child.Hwnd()) == plainActive; }, hangBound)) << "active";
        EXPECT_NE(plainActive, CaptionStart(plain)) << "the states look different";

        DestroyWindow(plain);
        DestroyWindow(other);
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}

// Twenty children, each on its own thread, opened, activated, maximized, restored and closed in an order that a seed
// fixes; then the rest close, or with `closeFrameFirst` the frame closes with them still open.
void TwentyChildren(bool closeFrameFirst)
{
    constexpr int childCount = 20;
    const DWORD handlesBefore = HandleCount();
    for (const unsigned seed : {7u, 1234u}) {
        std::mt19937 random{seed};
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 600, 450), HScroll, VScroll), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < childCount; ++index) {
            const int offset = static_cast<int>(random() % 200);
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(offset, offset / 2, 100, 60), Max, Resize)));
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Opened(); }); }));
        ASSERT_TRUE(PumpUntil([&] { return ChildCount(client) == childCount; }));

        for (int step = 0; step < 60; ++step) {
            MdiThread& child = *children[random() % children.size()];
            if (!IsWindow(child.Hwnd()))
                continue;
            switch (random() % 5) {
            case 0: SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 1: SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 2: SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 3: child.RunOnThread([&child] { child.Window()->BringToFront(); }); break;
            case 4:
                if (step % 3 == 0)
                    child.Finish();
                break;
            }
            ASSERT_TRUE(PumpUntil([] { return true; }, 50));
        }
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) || ChildCount(client) == 0; }));
        if (!closeFrameFirst) {
            for (const auto& child : children)
                child->Finish();
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        }
        const HWND frameHwnd = (*frame)->hwnd;
        // A close that waits out one of the library's limits, the frame's for its children to close among them, says
        // so in the diagnostic log: none may be reached.
        CaughtDiagnostics log{"twenty_children_close.log"};
        frame.reset();
        EXPECT_FALSE(IsWindow(frameHwnd));
        EXPECT_TRUE(
            PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        const std::string reported = log.Text();
        EXPECT_EQ(reported.find("Error:"), std::string::npos) << reported;
        children.clear();
    }
    // A thread keeps a few handles of its own until the loader has finished with it.
    EXPECT_TRUE(PumpUntil([&] { return HandleCount() <= handlesBefore + 20; }, hangBound))
        << HandleCount() << " handles, " << handlesBefore << " before";
}

int HorizontalRange(HWND window)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_HORZ, &info);
    return info.nMax - info.nMin;
}

// The client's scroll bars are worked out from a list of its children. While another thread destroys a window, that
// window is out of the client's list but not yet freed, and on some window servers a list made then never ends and
// stops every thread of the process; so the scroll bars follow the children only once the window is gone.
TEST(MdiThreads, TheScrollBarsFollowTheChildrenOnceAWindowThatAnotherThreadDestroysIsGone)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const int before = HorizontalRange(client);
    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(staying.Hwnd(), nullptr, area.right - 40, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(client, WM_HSCROLL, SB_ENDSCROLL, 0);
    // No event shows that the bars are not recomputed, so this is a pause; a busy machine can only make the check
    // weaker.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(HorizontalRange(client), before) << "recomputed while the window was half destroyed";

    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return HorizontalRange(client) > before; }, hangBound))
        << "not recomputed after it was gone: " << HorizontalRange(client) << ", " << before << " before";
}

// Where the window stands in its parent's client area.
POINT PlaceInParent(HWND window)
{
    RECT place;
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return {place.left, place.top};
}

// Tiling, cascading and arranging the icons list the client's children too. Asked for on the frame's thread while
// another thread destroys a window, they wait until it is gone, and are done when the call returns. Asked for from
// another thread, which may be the one that destroys a window (see
// TheFrameAnswersACascadeThatAThreadDestroyingAWindowSends), they are answered without waiting, tile and cascade as
// done, and done once no thread destroys a window. For the arrangement of the icons the window that stays is iconized
// and its icon moved off its place, which the arrangement gives it back.
TEST(MdiThreads, ATileOrCascadeAskedForWhileAnotherThreadDestroysAWindowIsDoneOnceItIsGone)
{
    struct Row {
        UINT asked;
        bool fromFrameThread;
    };
    const auto named = [](UINT asked) {
        return asked == WM_MDITILE ? "tile" : asked == WM_MDICASCADE ? "cascade" : "arrangement of the icons";
    };
    for (const Row row : {Row{WM_MDITILE, true}, Row{WM_MDICASCADE, true}, Row{WM_MDIICONARRANGE, true},
                          Row{WM_MDITILE, false}, Row{WM_MDICASCADE, false}, Row{WM_MDIICONARRANGE, false}}) {
        SCOPED_TRACE(std::string{named(row.asked)} +
                     (row.fromFrameThread ? " from the frame's thread" : " from another thread"));
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread staying{Window("Staying", At(60, 50, 120, 80), Resize)};
        MdiThread going{Window("Going", At(20, 20, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
        POINT expected{0, 0};
        if (row.asked == WM_MDIICONARRANGE) {
            ASSERT_TRUE(staying.RunAndWait([&] { Set(staying.Window(), Prop::Iconize, 1); }));
            ASSERT_TRUE(IsIconic(staying.Hwnd()));
            expected = PlaceInParent(staying.Hwnd());
            ASSERT_TRUE(staying.RunAndWait([window = staying.Hwnd(), expected] {
                SetWindowPos(window, nullptr, expected.x + 150, expected.y - 120, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }));
        }
        const POINT before = PlaceInParent(staying.Hwnd());
        ASSERT_TRUE(before.x != expected.x || before.y != expected.y);
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        if (row.fromFrameThread) {
            // The frame's thread answers another thread's message only in a wait, and the one wait of its tile or
            // cascade is the one for the turn: the holder lets go once the frame is seen waiting.
            std::atomic<bool> seenWaiting = false;
            std::thread letter{[client, &seenWaiting] {
                DWORD_PTR answer = 0;
                seenWaiting = SendMessageTimeoutA(client, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
                HeldInLastMessage::LetGo();
            }};
            SendMessageA(client, row.asked, 0, 0);
            const POINT placeOnReturn = PlaceInParent(staying.Hwnd());
            EXPECT_EQ(placeOnReturn.x, expected.x);
            EXPECT_EQ(placeOnReturn.y, expected.y);
            letter.join();
            EXPECT_TRUE(seenWaiting.load()) << "the frame did not wait for the turn";
        } else {
            std::atomic<bool> answered = false;
            LRESULT answer = 0;
            std::thread asker{[&] {
                answer = SendMessageA(client, row.asked, 0, 0);
                answered = true;
            }};
            EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
            asker.join();
            if (row.asked != WM_MDIICONARRANGE) {
                EXPECT_EQ(answer, TRUE) << "answered as failed";
            }
            // Nothing was listed while the window was being destroyed.
            const POINT placeOnAnswer = PlaceInParent(staying.Hwnd());
            EXPECT_EQ(placeOnAnswer.x, before.x);
            EXPECT_EQ(placeOnAnswer.y, before.y);
            // Let go only once answered, so that the answer is the one given while the window was being destroyed.
            HeldInLastMessage::LetGo();
            EXPECT_TRUE(PumpUntil([&] {
                const POINT place = PlaceInParent(staying.Hwnd());
                return place.x == expected.x && place.y == expected.y;
            }));
        }
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    }
}

// An icon that another part of the program gives an MDI window with WM_SETICON is the one its caption shows and the
// one it answers, as with any window; the icon it replaced is handed back.
TEST(MdiThreads, AnMdiWindowShowsAndAnswersTheSmallIconThatWmSetIconGaveIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Iconed", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND window = child.Hwnd();
    const auto own = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    const HICON first = SolidIcon(red);
    const HICON second = SolidIcon(green);
    // Waits for the colour to show; with a pause as the limit, it checks that the colour does not come back in that
    // time, a check that a busy machine can only make weaker.
    const auto shows = [&](COLORREF colour, DWORD limit = hangBound) {
        return PumpUntil([&] { return std::ranges::count(CaptionStart(window), colour) > 0; }, limit);
    };

    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(first)),
              reinterpret_cast<LRESULT>(own));
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(first));
    EXPECT_TRUE(shows(red)) << "the first icon given";
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_TRUE(shows(green)) << "the second icon given";
    EXPECT_FALSE(shows(red, 3000)) << "the icon replaced";

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(first);
    DestroyIcon(second);
}

// The system's MDI code draws the frame's caption on the MDI windows' own threads whenever a maximized window's state
// or title changes, and the system draws a caption's icon holding a lock that a thread placing a window waits for
// while it holds another that the drawing needs. So the frame's icon is the library's to draw, as the MDI windows'
// are: the system keeps one that it cannot draw, and the caption still shows the icon the frame was given.
TEST(MdiThreads, TheFramesCaptionShowsItsIconWhileTheSystemKeepsOneThatItCannotDraw)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), System, Resize), Mor$paopen};
    Play({});
    const HWND window = frame->hwnd;
    const HWND client = MdiClientOf(window);
    const COLORREF red = RGB(255, 0, 0);
    const HICON given = SolidIcon(red);
    const auto own = SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(given));
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(given));
    ICONINFO kept{};
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(DefWindowProcA(window, WM_GETICON, ICON_SMALL, 0)), &kept))
        << "the system keeps an icon that it draws";
    DeleteObject(kept.hbmColor);
    DeleteObject(kept.hbmMask);

    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const auto showsGiven = [&] {
        return PumpUntil([&] { return std::ranges::count(CaptionStart(window), red) > 0; });
    };
    for (const UINT change : {WM_MDIMAXIMIZE, WM_MDIRESTORE}) {
        SendMessageA(client, change, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] { return (IsZoomed(child.Hwnd()) != FALSE) == (change == WM_MDIMAXIMIZE); }));
        EXPECT_TRUE(showsGiven()) << (change == WM_MDIMAXIMIZE ? "maximized" : "restored");
    }

    // A maximized frame keeps its caption, unlike a maximized MDI window.
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_TRUE(showsGiven()) << "the frame maximized";
    ShowWindow(window, SW_RESTORE);

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, own), reinterpret_cast<LRESULT>(given));
    DestroyIcon(given);
}

// Notes each call that the library makes of the system's MDI handling of a window's new size, or of a maximized
// window's new text, with the thread it runs on: that handling adds the window's buttons to the frame's menu bar or
// takes them out, and draws the frame's caption and bar.
class FrameChangingDefaults {
public:
    FrameChangingDefaults() : diversion{"user32.dll", "DefMDIChildProcA", reinterpret_cast<void*>(&Default)}
    {
        const std::scoped_lock held{lock};
        calls.clear();
        holdUntil = {};
        thenRun = {};
    }
    FrameChangingDefaults(const FrameChangingDefaults&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    // The calls noted since the last time that ran on a thread other than `thread`, and how many there were in all.
    std::pair<std::vector<std::string>, std::size_t> TakeOffThread(DWORD thread) const
    {
        const std::scoped_lock held{lock};
        std::vector<std::string> off;
        for (const Call& call : calls) {
            if (call.thread != thread)
                off.push_back(std::string(call.id == WM_SIZE ? "WM_SIZE" : "WM_SETTEXT") + " on thread " +
                              std::to_string(call.thread));
        }
        return {off, std::exchange(calls, {}).size()};
    }
    // The kinds of size (wParam) of the calls for `window` of its new size that ran on `thread`, in order.
    std::vector<WPARAM> SizeKinds(HWND window, DWORD thread) const
    {
        const std::scoped_lock held{lock};
        std::vector<WPARAM> kinds;
        for (const Call& call : calls) {
            if (call.id == WM_SIZE && call.window == window && call.thread == thread)
                kinds.push_back(call.wParam);
        }
        return kinds;
    }
    // Holds the next call for a maximized window's new text that comes on `thread`, before the system's handling,
    // until `letGo` answers true, answering what other threads send meanwhile.
    // `afterwards` runs on that thread once the system's handling of the held call has returned.
    void HoldNextText(DWORD thread, std::function<bool()> letGo, std::function<void()> afterwards = {}) const
    {
        const std::scoped_lock held{lock};
        holdOn = thread;
        holdUntil = std::move(letGo);
        thenRun = std::move(afterwards);
    }

private:
    struct Call {
        UINT id;
        DWORD thread;
        HWND window;
        WPARAM wParam;
    };

    static LRESULT CALLBACK Default(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        std::function<bool()> letGo;
        std::function<void()> afterwards;
        if (id == WM_SIZE || (id == WM_SETTEXT && IsZoomed(window))) {
            const std::scoped_lock held{lock};
            calls.push_back({id, GetCurrentThreadId(), window, wParam});
            if (id == WM_SETTEXT && holdUntil && holdOn == GetCurrentThreadId()) {
                letGo = std::exchange(holdUntil, {});
                afterwards = std::exchange(thenRun, {});
            }
        }
        if (letGo) {
            EXPECT_TRUE(WaitServingSentMessages(letGo)) << "the held call was never let go";
        }
        const LRESULT result = DefMDIChildProcA(window, id, wParam, lParam);
        if (afterwards)
            afterwards();
        return result;
    }

    static inline std::mutex lock;
    static inline std::vector<Call> calls;
    static inline DWORD holdOn = 0;
    static inline std::function<bool()> holdUntil;
    static inline std::function<void()> thenRun;
    LibraryImportDiversion diversion;
};

// Whether the frame's menu bar ends in the buttons of a maximized MDI window.
bool BarHoldsChildButtons(HWND frame)
{
    const HMENU bar = GetMenu(frame);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    return count > 0 && GetMenuItemID(bar, count - 1) == SC_CLOSE;
}

// A frame whose menu bar takes the buttons of a maximized MDI window.
decl::Node FrameWithAMenuBar()
{
    return Application("Frame", At(0, 0, 500, 400), Resize, MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))));
}

std::string CaptionOf(HWND window)
{
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The system keeps a menu's entries with no lock that its drawing takes, and its MDI handling of a window's new size or
// a maximized window's new text changes the frame's bar and draws it on the thread that calls it: a bar drawn on the
// frame's thread meanwhile would read and write entries that the change had freed. So that handling runs on the
// frame's thread, however a window on its own thread comes to be maximized, renamed or restored, and the bar and the
// caption still show each change.
TEST(MdiThreads, TheSystemChangesTheFramesMenuBarForAnMdiWindowOnlyOnTheFramesThread)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread first{Window("First", At(0, 0, 150, 80), Max, Resize)};
    MdiThread second{Window("Second", At(40, 40, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    defaults.TakeOffThread(GetCurrentThreadId());

    struct Step {
        const char* what;
        MdiThread& thread;
        std::function<void(screen*)> act;
        bool buttons;
        const char* caption;
    };
    const Step steps[] = {
        {"the first window's thread maximizes it", first, [](screen* window) { Set(window, Prop::Maximize, 1); }, true,
         "Frame - [First]"},
        {"the maximized window's thread renames it", first, [](screen* window) { Set(window, Prop::Text, "Renamed"); },
         true, "Frame - [Renamed]"},
        {"the first window's thread restores it", first, [](screen* window) { Set(window, Prop::Maximize, 0); }, false,
         "Frame"},
        {"the second window's thread maximizes it", second, [](screen* window) { Set(window, Prop::Maximize, 1); },
         true, "Frame - [Second]"},
        {"the second window's thread restores it", second, [](screen* window) { Set(window, Prop::Maximize, 0); },
         false, "Frame"},
    };
    std::size_t handled = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.thread.RunAndWait([&] { step.act(step.thread.Window()); }));
        EXPECT_TRUE(PumpUntil([&] {
            return BarHoldsChildButtons(frame->hwnd) == step.buttons && CaptionOf(frame->hwnd) == step.caption;
        })) << CaptionOf(frame->hwnd);
        auto [offThread, count] = defaults.TakeOffThread(GetCurrentThreadId());
        EXPECT_EQ(offThread, std::vector<std::string>{});
        handled += count;
    }
    EXPECT_GT(handled, 0u) << "the system's handling was never called";
    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// Stands in for the system's delivery of the calls handed to the frame's thread, and refuses the first that the
// closing window's thread hands over once the window is hidden on its way out: the taking of the window out of the
// client, which comes after the frame has been told of the close.
class HandingOfTheDestroyRefused {
public:
    explicit HandingOfTheDestroyRefused(HWND closing)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        HandingOfTheDestroyRefused::closing = closing;
        closingThread = GetWindowThreadProcessId(closing, nullptr);
        refusals = 0;
        armed = true;
    }
    HandingOfTheDestroyRefused(const HandingOfTheDestroyRefused&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }

private:
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && IsWindow(closing) &&
            !IsWindowVisible(closing) && armed.exchange(false)) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }
    static inline HWND closing = nullptr;
    static inline DWORD closingThread = 0;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> refusals = 0;
    LibraryImportDiversion diversion;
};

// The system refuses the message that hands the taking of a closing, maximized MDI window out of the client to the
// frame's thread. The window's thread neither drops it nor destroys the window with the system's MDI code running on
// its own thread, which would take the window's buttons out of the frame's bar off the frame's thread: the frame's
// thread takes the window out of the client all the same, and the bar and the caption lose what the window put there.
TEST(MdiThreads, AClosingMdiWindowWhoseTakingOutTheSystemRefusesToHandOverIsTakenOutOnTheFramesThreadAllTheSame)
{
    CaughtDiagnostics log{"mdi_destroy_refused.log"};
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return BarHoldsChildButtons(frame->hwnd); }));
    const HWND closing = child.Hwnd();
    Listener client{MdiClientOf(frame->hwnd), WM_MDIDESTROY};
    const HandingOfTheDestroyRefused refused{closing};
    ASSERT_TRUE(refused.Diverted());
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_EQ(refused.Refusals(), 1) << "the system was not asked to hand the taking out over";
    EXPECT_EQ(std::ranges::count(client.heard, reinterpret_cast<WPARAM>(closing)), 1)
        << "the frame's thread did not take the window out of the client";
    EXPECT_FALSE(IsWindow(closing));
    EXPECT_FALSE(BarHoldsChildButtons(frame->hwnd));
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame");
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// Stands in for the system's delivery of the calls handed to the frame's thread, and refuses every one that a closing
// window's thread hands over once it holds the turn to destroy windows and has begun to tell the others that the window
// goes, for as long as it is armed, as the system does with a queue that stays full. The first is held until let go,
// so that the frame's thread can come to its wait for the turn first.
class TurnHoldersCallsRefused {
public:
    TurnHoldersCallsRefused(HWND closing, const screen* window)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        TurnHoldersCallsRefused::closing = closing;
        TurnHoldersCallsRefused::window = window;
        closingThread = GetWindowThreadProcessId(closing, nullptr);
        refusals = 0;
        ResetEvent(reached);
        ResetEvent(letGo);
        armed = true;
    }
    TurnHoldersCallsRefused(const TurnHoldersCallsRefused&) = delete;
    ~TurnHoldersCallsRefused()
    {
        Disarm();
        LetGo();
    }
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }
    bool HasReached() const { return WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(letGo); }
    void Disarm() const { armed = false; }

private:
    static BOOL WINAPI Sending(HWND to, UINT id, WPARAM wParam, LPARAM lParam)
    {
        // The window's object lives while its handle does, and only its own thread reads the flag.
        if (id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && armed && IsWindow(closing) &&
            window->goneForOthers) {
            if (refusals == 0) {
                SetEvent(reached);
                WaitForSingleObject(letGo, 3 * hangBound);
            }
            if (armed) {
                ++refusals;
                SetLastError(ERROR_NOT_ENOUGH_QUOTA);
                return FALSE;
            }
        }
        return SendNotifyMessageA(to, id, wParam, lParam);
    }
    static inline HWND closing = nullptr;
    static inline const screen* window = nullptr;
    static inline DWORD closingThread = 0;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> refusals = 0;
    static inline HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static inline HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LibraryImportDiversion diversion;
};

// The system refuses, for as long as the close lasts, the messages that hand the closing MDI window's calls to the
// frame's thread (its report of the close, the taking of the window out of the client) while the frame's thread waits
// for the turn to destroy windows that the closing thread holds: its cascade lists the client's children. That wait
// takes nothing from the frame's queue, where the refused calls lie posted, and the holder lets the turn go only once
// they have run; so the frame's thread runs them in its wait, and the close ends without waiting for a bound to pass.
TEST(MdiThreads, CallsOfTheTurnsHolderThatTheSystemRefusesRunInTheFramesWaitForTheTurn)
{
    CaughtDiagnostics log{"mdi_holder_calls_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread child{Window("Child", At(0, 0, 150, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND closing = child.Hwnd();
    const TurnHoldersCallsRefused refused{closing, child.Window()};
    ASSERT_TRUE(refused.Diverted());
    child.Finish();
    // Serving what the closing thread sends on its way to the turn, but taking nothing from the queue.
    ASSERT_TRUE(WaitServingSentMessages([&] { return refused.HasReached(); }));

    // Lets the holder go on once the frame's thread answers in its wait, and waits for the close itself; the bound
    // only reports.
    std::atomic<bool> seenWaiting = false;
    std::atomic<bool> closedInTime = false;
    std::atomic<bool> letterDone = false;
    std::thread letter{[&] {
        DWORD_PTR answer = 0;
        seenWaiting = SendMessageTimeoutA(client, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
        refused.LetGo();
        closedInTime = WaitServingSentMessages([&] { return !IsWindow(closing); });
        refused.Disarm();
        letterDone = true;
    }};
    SendMessageA(client, WM_MDICASCADE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return letterDone.load(); }, 2 * hangBound));
    letter.join();
    EXPECT_TRUE(seenWaiting.load()) << "the frame's thread did not wait";
    EXPECT_TRUE(closedInTime.load()) << "the close waited for the bound against a hang to pass";
    EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to hand a call over";
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// A minimize that the library did not ask for reaches the system's MDI code as the maximize that the window was in, so
// the frame's bar keeps the window's buttons and its caption the window's name. For a window on a thread of its own
// the frame's part must carry that size, not what the window looks like by then.
TEST(MdiThreads, AMaximizedWindowOnAnotherThreadThatTheSystemMinimizesStaysMaximizedInTheFramesBar)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] {
        return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Child]";
    })) << CaptionOf(frame->hwnd);
    defaults.TakeOffThread(GetCurrentThreadId());

    ASSERT_TRUE(child.RunAndWait([&] { ShowWindow(child.Hwnd(), SW_MINIMIZE); }));
    ASSERT_TRUE(PumpUntil([&] { return !defaults.SizeKinds(child.Hwnd(), GetCurrentThreadId()).empty(); }));
    EXPECT_EQ(defaults.SizeKinds(child.Hwnd(), GetCurrentThreadId()), std::vector<WPARAM>{SIZE_MAXIMIZED});
    EXPECT_TRUE(BarHoldsChildButtons(frame->hwnd));
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame - [Child]");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Watches a window's thread setting one title: whether its WM_SETTEXT has begun, and whether it has ended.
// The hooks are set on the window's thread itself: one set on it from another thread is called there only once it has
// taken a message from its queue after, and a thread that goes on from the message it took before to set its titles
// would set them unseen.
class TitleSetting {
public:
    TitleSetting(MdiThread& child, const char* title)
    {
        watched = child.Hwnd();
        text = title;
        begun = false;
        ended = false;
        installed = child.RunAndWait([this] {
            hooks[0] = SetWindowsHookExA(WH_CALLWNDPROC, Before, nullptr, GetCurrentThreadId());
            hooks[1] = SetWindowsHookExA(WH_CALLWNDPROCRET, After, nullptr, GetCurrentThreadId());
        });
    }
    ~TitleSetting()
    {
        for (const HHOOK hook : hooks)
            UnhookWindowsHookEx(hook);
        watched = nullptr;
    }
    TitleSetting(const TitleSetting&) = delete;

    // Both hooks are set on the window's thread.
    bool Installed() const { return installed && hooks[0] && hooks[1]; }
    static bool Begun() { return begun.load(); }
    static bool Ended() { return ended.load(); }

private:
    static bool IsWatched(HWND window, UINT id, LPARAM lParam)
    {
        return window == watched.load() && id == WM_SETTEXT && lParam &&
               std::string{reinterpret_cast<const char*>(lParam)} == text;
    }
    static LRESULT CALLBACK Before(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && IsWatched(sent->hwnd, sent->message, sent->lParam))
            begun = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK After(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && IsWatched(sent->hwnd, sent->message, sent->lParam))
            ended = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hooks[2] = {};
    bool installed = false;
    static inline std::atomic<HWND> watched = nullptr;
    static inline std::string text;
    static inline std::atomic<bool> begun = false;
    static inline std::atomic<bool> ended = false;
};

// A maximized window on its own thread is renamed again and again while the frame is still busy with the first new
// title, which holds the second back until the frame's write of the first is made: the frame's caption and the
// window's own text end at the last title, not at one that the frame came to late.
TEST(MdiThreads, AMaximizedWindowRenamedOverAndOverEndsAtItsLastTitle)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Child]"; })) << CaptionOf(frame->hwnd);

    const TitleSetting second{child, "Title 2"};
    ASSERT_TRUE(second.Installed());
    std::atomic<bool> allSet = false;
    defaults.HoldNextText(GetCurrentThreadId(), [] { return TitleSetting::Begun(); });
    ASSERT_TRUE(child.RunAndWait([&] {
        for (int title = 1; title <= 8; ++title)
            Set(child.Window(), Prop::Text, "Title " + std::to_string(title));
        allSet = true;
    }));
    EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Title 8]"; })) << CaptionOf(frame->hwnd);
    EXPECT_EQ(CaptionOf(child.Hwnd()), "Title 8");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A frame, the system's MDI code for the frame's part of a child's size or title noted by thread, and an MDI window on
// its own thread, maximized, whose setting of a newer title is watched once it is.
struct FrameWithAMaximizedChild {
    [[nodiscard]] bool Ready(const char* newerTitle)
    {
        if (!defaults.Diverted() || !PumpUntil([&] { return child.Settled(); }) ||
            !child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }) ||
            !PumpUntil([&] { return IsZoomed(child.Hwnd()) != FALSE; }))
            return false;
        newer.emplace(child, newerTitle);
        return newer->Installed();
    }

    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const bool played = (Play({}), true);
    const FrameChangingDefaults defaults;
    MdiThread child{Window("Child", At(0, 0, 120, 80), Resize, Max)};
    std::optional<TitleSetting> newer;
};

// The frame decides to write a maximized window's late title while that title is the window's latest, and the window's
// thread sets a newer one before the write is made: the newer one is set only after that write, so that no title whose
// setting has ended is ever written over by an older one, and the window and the frame's caption end with the newer.
TEST(MdiThreads, TheFramesLateWriteOfATitleIsNeverMadeOverANewerOne)
{
    FrameWithAMaximizedChild maximized;
    ASSERT_TRUE(maximized.Ready("Newer"));
    const Opened& frame = maximized.frame;
    const FrameChangingDefaults& defaults = maximized.defaults;
    MdiThread& child = maximized.child;
    const HWND window = child.Hwnd();
    bool asked = false;
    bool newerEndedBeforeTheWrite = false;
    std::string shownAfterTheWrite;
    std::atomic<bool> written = false;
    defaults.HoldNextText(
        GetCurrentThreadId(),
        [&] {
            if (!std::exchange(asked, true))
                child.RunOnThread([window] { SetWindowTextA(window, "Newer"); });
            if (!TitleSetting::Begun())
                return false;
            // Answered once the window's thread has set the newer title, or while it waits to.
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
            newerEndedBeforeTheWrite = TitleSetting::Ended();
            return true;
        },
        [&] {
            shownAfterTheWrite = CaptionOf(window);
            written = true;
        });
    child.RunOnThread([window] { SetWindowTextA(window, "Older"); });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
    EXPECT_FALSE(newerEndedBeforeTheWrite && shownAfterTheWrite != "Newer")
        << "the frame wrote " << shownAfterTheWrite << " over a newer title that had been set";
    EXPECT_TRUE(PumpUntil([&] { return TitleSetting::Ended() && CaptionOf(frame->hwnd) == "Frame - [Newer]"; }))
        << CaptionOf(frame->hwnd);
    std::string title;
    ASSERT_TRUE(child.RunAndWait([&] { title = CaptionOf(window); }));
    EXPECT_EQ(title, "Newer");
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A window's thread that waits for the titles lock answers what is sent to it, and the frame maximizes the window
// there: whether its new title changes the frame is decided once the lock is held, so the system's code for a maximized
// window's title, which draws the frame's caption, still runs on the frame's thread alone.
TEST(MdiThreads, AWindowMaximizedWhileItWaitsToSetItsTitleLeavesTheFramesPartToTheFrame)
{
    FrameWithAMaximizedChild maximized;
    ASSERT_TRUE(maximized.Ready("Newer"));
    const Opened& frame = maximized.frame;
    const FrameChangingDefaults& defaults = maximized.defaults;
    MdiThread& child = maximized.child;
    const HWND client = MdiClientOf(frame->hwnd);
    const HWND window = child.Hwnd();
    defaults.TakeOffThread(GetCurrentThreadId());

    // The frame holds the titles lock over its write of the older title; meanwhile it restores the window, which then
    // sets the newer one and waits for the lock, and the frame maximizes it inside that wait.
    bool restored = false;
    bool zoomedInTheWait = false;
    std::atomic<bool> written = false;
    defaults.HoldNextText(
        GetCurrentThreadId(),
        [&] {
            if (!std::exchange(restored, true)) {
                SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
                child.RunOnThread([window] { SetWindowTextA(window, "Newer"); });
            }
            if (!TitleSetting::Begun())
                return false;
            // Answered once the window's thread waits for the lock.
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
            zoomedInTheWait = IsZoomed(window) && !TitleSetting::Ended();
            return true;
        },
        [&] { written = true; });
    child.RunOnThread([window] { SetWindowTextA(window, "Older"); });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
    ASSERT_TRUE(PumpUntil([] { return TitleSetting::Ended(); }));
    EXPECT_TRUE(zoomedInTheWait);
    EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == "Frame - [Newer]"; })) << CaptionOf(frame->hwnd);
    EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// A frame with four menus of its own, each known by the command of its first entry.
decl::Node FrameWithFourMenus()
{
    return Application(
        "Frame", At(0, 0, 560, 420), Resize,
        MenuBar(SubMenu("&File", Item("&Open", Feq(11))), SubMenu("&Browse", Item("&Customers", Feq(12))),
                SubMenu("&Window", Item("&Tile", Feq(13), Std(StdAction::TileWindow)), Std(StdAction::WindowList)),
                SubMenu("&Help", Item("&About", Feq(14)))));
}

// The frame's menu bar as names: each of the frame's menus by the first entry's command, the system menu of one of the
// windows, and the buttons of a maximized window by their commands.
std::vector<std::string> BarEntries(HWND frame, std::span<MdiThread* const> children)
{
    const std::map<UINT, std::string> menus{
        {0x4000 + 11, "File"}, {0x4000 + 12, "Browse"}, {0x4000 + 13, "Window"}, {0x4000 + 14, "Help"}};
    const std::map<UINT, std::string> buttons{{SC_MINIMIZE, "minimize"}, {SC_RESTORE, "restore"}, {SC_CLOSE, "close"}};
    std::vector<std::string> entries;
    const HMENU bar = GetMenu(frame);
    for (int at = 0; bar && at < GetMenuItemCount(bar); ++at) {
        if (const HMENU menu = GetSubMenu(bar, at)) {
            const auto own = menus.find(GetMenuItemID(menu, 0));
            const bool system = std::ranges::any_of(
                children, [&](const MdiThread* child) { return GetSystemMenu(child->Hwnd(), FALSE) == menu; });
            entries.push_back(own != menus.end() ? own->second : system ? "system menu" : "other menu");
        } else {
            const auto button = buttons.find(GetMenuItemID(bar, at));
            entries.push_back(button != buttons.end() ? button->second : "other entry");
        }
    }
    return entries;
}

// MDI windows on threads of their own maximize, rename, resize, restore and activate themselves all at once while the
// frame draws its bar. The system's changes of the bar for each of them reach the frame in the order in which each
// window made them: once they have settled, the frame's menus are all there in their order, with one system menu and
// one set of buttons while a window is maximized and none while none is, and the caption names the maximized window.
TEST(MdiThreads, TheFramesBarAndCaptionFollowWindowsThatMaximizeRestoreResizeAndRenameAtOnce)
{
    const Opened frame{FrameWithFourMenus(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    std::vector<std::unique_ptr<MdiThread>> owned;
    for (int at = 0; at < 4; ++at)
        owned.push_back(std::make_unique<MdiThread>(
            Window(("Child " + std::to_string(at)).c_str(), At(10 * at, 10 * at, 150, 90), Max, Resize)));
    std::vector<MdiThread*> children;
    for (const auto& child : owned)
        children.push_back(child.get());
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::all_of(children, &MdiThread::Settled); }));
    const std::vector<std::string> plain{"File", "Browse", "Window", "Help"};
    const std::vector<std::string> maximized{"system menu", "File",     "Browse",  "Window",
                                             "Help",        "minimize", "restore", "close"};
    const auto settlesAs = [&](const std::vector<std::string>& entries, const std::string& caption) {
        const bool settled =
            PumpUntil([&] { return BarEntries(frame->hwnd, children) == entries && CaptionOf(frame->hwnd) == caption; },
                      hangBound);
        const std::vector<std::string> shown = BarEntries(frame->hwnd, children);
        return settled ? testing::AssertionSuccess()
                       : testing::AssertionFailure()
                             << "caption \"" << CaptionOf(frame->hwnd) << "\", bar: " << testing::PrintToString(shown);
    };
    const auto maximize = [](MdiThread* child, int on) { Set(child->Window(), Prop::Maximize, on); };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<int> busy = static_cast<int>(children.size());
        for (std::size_t at = 0; at < children.size(); ++at) {
            MdiThread* child = children[at];
            child->RunOnThread([&, child, at] {
                for (int step = 0; step < 6; ++step) {
                    maximize(child, 1);
                    Set(child->Window(), Prop::Text, "Child " + std::to_string(at) + "." + std::to_string(step));
                    Set(child->Window(), Prop::Width, 160 + 10 * step);
                    Set(child->Window(), Prop::Active, 1);
                    maximize(child, 0);
                    Set(child->Window(), Prop::Width, 150 + 10 * step);
                }
                --busy;
            });
        }
        // Meanwhile windows open maximized and close at once, one after the other, and the frame draws its bar all
        // the while, so that the windows' changes come also while the system walks it.
        std::unique_ptr<MdiThread> passing;
        int passed = 0;
        ASSERT_TRUE(PumpUntil([&] {
            if (!passing) {
                passing = std::make_unique<MdiThread>(Window("Passing", At(5, 5, 120, 70), Max, Resize, Maximize));
            } else if (passing->Ended()) {
                passing.reset();
                ++passed;
            } else if (passing->Settled()) {
                passing->Finish();
            }
            RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            return busy.load() == 0 && !passing;
        }));
        EXPECT_GT(passed, 0);
        for (MdiThread* child : children)
            ASSERT_TRUE(child->RunAndWait([&] { maximize(child, 0); }));
        EXPECT_TRUE(settlesAs(plain, "Frame"));

        MdiThread* first = children[round % children.size()];
        ASSERT_TRUE(first->RunAndWait([&] {
            maximize(first, 1);
            Set(first->Window(), Prop::Text, "Maximized");
        }));
        EXPECT_TRUE(settlesAs(maximized, "Frame - [Maximized]"));
        MdiThread* second = children[(round + 1) % children.size()];
        ASSERT_TRUE(second->RunAndWait([&] {
            Set(second->Window(), Prop::Text, "Next");
            maximize(second, 1);
        }));
        EXPECT_TRUE(settlesAs(maximized, "Frame - [Next]"));
        ASSERT_TRUE(second->RunAndWait([&] { maximize(second, 0); }));
        EXPECT_TRUE(settlesAs(plain, "Frame"));
    }
    EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    for (MdiThread* child : children)
        child->Finish();
    ASSERT_TRUE(PumpUntil([&] { return std::ranges::all_of(children, &MdiThread::Ended); }));
}

// A window that maximizes or restores itself while the frame's thread draws the frame's menu bar: the system's MDI code
// for it changes that bar, so it must not run inside the drawing, where the frame's thread answers what other threads
// send it. The window's thread waits until the drawing is over, and the bar and caption end as the window left them.
TEST(MdiThreads, AWindowThatMaximizesOrRestoresItselfWhileTheFrameDrawsItsBarWaitsUntilTheBarIsDrawn)
{
    const struct {
        const char* what;
        bool maximizedBefore;
        const char* caption;
    } rows[] = {{"restore", true, "Frame"}, {"maximize", false, "Frame - [Child B]"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{FrameWithFourMenus(), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Browse", "Window", "Help"});
        MdiThread other{Window("Child A", At(0, 0, 150, 90), Max, Resize)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread child{Window("Child B", At(20, 20, 150, 90), Max, Resize)};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled() && ActiveChild(client) == child.Hwnd(); }));
        if (row.maximizedBefore) {
            ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
        }
        std::string fault;
        const auto settled = [&] {
            return PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); });
        };
        ASSERT_TRUE(settled()) << fault;

        // The frame's thread is held in its WM_NCPAINT, where the system draws the bar, until the window has made its
        // change there, as it did before, or its thread waits for the frame to come to it.
        const WaitWatch watch;
        ASSERT_TRUE(watch.Diverted());
        std::atomic<bool> changed = false;
        bool changedInside = true;
        const CallHold<LRESULT WINAPI(HWND, HWND, UINT, WPARAM, LPARAM)> hold{
            "DefFrameProcA",
            [&] {
                child.RunOnThread([&] {
                    watch.Arm();
                    Set(child.Window(), Prop::Maximize, row.maximizedBefore ? 0 : 1);
                    changed = true;
                });
                WaitServingSentMessages([&] { return changed.load() || watch.Waited(); });
                changedInside = changed.load();
            },
            [](HWND, HWND, UINT id, WPARAM, LPARAM) { return id == WM_NCPAINT; }};
        ASSERT_TRUE(hold.Diverted());
        RedrawWindow(frame->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_TRUE(hold.Held());
        EXPECT_FALSE(changedInside) << "the window's " << row.what << " ran inside the frame's drawing of its bar";
        ASSERT_TRUE(PumpUntil([&] { return changed.load(); }));
        EXPECT_EQ(IsZoomed(child.Hwnd()) != FALSE, !row.maximizedBefore);
        EXPECT_TRUE(settled()) << fault;
        EXPECT_EQ(CaptionOf(frame->hwnd), row.caption);
        other.Finish();
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return other.Ended() && child.Ended(); }));
    }
}

// Waits for the event, answering only what other threads send to this one meanwhile.
bool WaitAnsweringSent(HANDLE event, DWORD limit = hangBound)
{
    return WaitServingSentMessages([event] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, limit);
}

// Windows on threads of their own maximize, restore and take the activation all at once, each in its own order, while
// others open maximized and close, so that the system's MDI code and the library's tidying of the bar cross each other
// on the frame's thread. Once they
// are at rest the bar holds the frame's menus, all and in order, and a maximized window's icon and buttons exactly
// once, just while one is maximized; the caption names that window.
TEST(MdiThreads, TheFramesMenuBarIsRightOnceWindowsOnManyThreadsHaveMaximizedRestoredAndBeenActivated)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize,
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Window", Feq(3), Std(StdAction::WindowList),
                                                   Item("&Tile", Feq(4), Std(StdAction::TileWindow))),
                                           SubMenu("&Help", Feq(5), Item("&About", Feq(6))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Window", "Help"});
    ASSERT_EQ(own.menus.size(), 3u);
    const HWND client = MdiClientOf(frame->hwnd);
    constexpr int windows = 4;
    constexpr int rounds = 20;
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < windows; ++index) {
        const std::string name = "Child " + std::to_string(index + 1);
        children.push_back(
            std::make_unique<MdiThread>(Window(name.c_str(), At(10 * index, 10 * index, 150, 80), Max, Resize)));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
    // The system puts a window's own small icon in the bar while it is maximized, and the library draws that entry.
    std::vector<HICON> icons;
    for (const auto& child : children) {
        icons.push_back(SolidIcon(RGB(40 * static_cast<int>(icons.size()), 0, 200)));
        SendMessageA(child->Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.back()));
    }

    // Each row leaves the windows as its last steps do: restored, or one of them maximized.
    struct Ending {
        const char* what;
        int maximizedLast; // the window that is maximized and activated after the others are done, or -1
    };
    const Ending endings[] = {{"every window restored at the end", -1}, {"the second window maximized at the end", 1}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> done = 0;
        for (int index = 0; index < windows; ++index) {
            MdiThread& child = *children[index];
            child.RunOnThread([&, index] {
                WaitAnsweringSent(go.get());
                for (int round = 0; round < rounds; ++round) {
                    screen* window = child.Window();
                    const bool maximize = (round + index) % 2 == 0;
                    Set(window, Prop::Maximize, maximize ? 1 : 0);
                    Set(SystemTarget, Prop::Active, children[(index + 1 + round) % windows]->ThreadNumber());
                    Set(window, Prop::Active, 1);
                    if (round % 3 == index % 3)
                        Set(window, Prop::Maximize, maximize ? 0 : 1);
                }
                ++done;
            });
        }
        SetEvent(go.get());
        // Meanwhile windows open, are maximized and close again, a few at once, as a user's forms do.
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<std::unique_ptr<MdiThread>> passing;
            for (int index = 0; index < 3; ++index)
                passing.push_back(std::make_unique<MdiThread>(Window("Passing", At(5, 5, 120, 70), Max, Resize)));
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(passing, [](const auto& child) { return child->Settled(); }); }));
            for (const auto& child : passing) {
                SendMessageA(child->Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.front()));
                child->RunOnThread([&child] {
                    Set(child->Window(), Prop::Maximize, 1);
                    child->Finish();
                });
            }
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(passing, [](const auto& child) { return child->Ended(); }); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return done == windows; }));
        // Whichever window the crossing left maximized, the others follow it back.
        for (const auto& child : children)
            ASSERT_TRUE(child->RunAndWait([&] { Set(child->Window(), Prop::Maximize, 0); }));
        if (ending.maximizedLast >= 0) {
            MdiThread& last = *children[ending.maximizedLast];
            ASSERT_TRUE(last.RunAndWait([&] {
                Set(last.Window(), Prop::Maximize, 1);
                Set(last.Window(), Prop::Active, 1);
            }));
        }
        std::string fault;
        EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); }))
            << fault;
        BOOL maximized = FALSE;
        const auto active =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
        EXPECT_EQ(maximized != FALSE, ending.maximizedLast >= 0);
        if (ending.maximizedLast >= 0) {
            EXPECT_EQ(active, children[ending.maximizedLast]->Hwnd());
        }
    }
    for (const auto& child : children)
        child->Finish();
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
    for (const HICON icon : icons)
        DestroyIcon(icon);
}

// A maximized window restored on its own thread sends the frame its part of the restore, which takes the window's icon
// and buttons out of the bar; the frame may go over its bar before that part comes in, and finds a window that is
// maximized no more. What it takes out of the bar then, and what the system takes out after it, leave the bar as the
// frame's menus alone, and the window's system menu whole: a picture of the window's system menu left in front of the
// bar would have the system take the buttons out of that menu, not out of the bar, at the window's next restore.
TEST(MdiThreads, TheFramesBarLosesAMaximizedWindowsIconAndButtonsWhenTheFrameTidiesItBeforeTheSystemRestoresIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize,
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Window", Feq(3), Std(StdAction::WindowList)),
                                           SubMenu("&Help", Feq(5), Item("&About", Feq(6))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Window", "Help"});
    ASSERT_EQ(own.menus.size(), 3u);
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled() && ActiveChild(client) == child.Hwnd(); }));
    const HICON icon = SolidIcon(RGB(200, 0, 40));
    SendMessageA(child.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    std::string fault;
    const auto settled = [&] {
        return PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); });
    };
    // Which of the commands that the bar's buttons carry the window's system menu holds.
    const auto systemCommands = [&] {
        const HMENU system = GetSystemMenu(child.Hwnd(), FALSE);
        std::vector<UINT> held;
        for (const UINT command : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) {
            if (GetMenuState(system, command, MF_BYCOMMAND) != static_cast<UINT>(-1))
                held.push_back(command);
        }
        return held;
    };
    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(settled()) << fault;
    const std::vector<UINT> commands = systemCommands();
    ASSERT_FALSE(commands.empty());
    const auto systemMenuWhole = [&] { return systemCommands() == commands; };

    // The window's thread is held after the window is restored, before it sends the frame its part; meanwhile the frame
    // goes over its bar.
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const HWND window = child.Hwnd();
    const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
        "DefWindowProcA",
        [&] {
            SetEvent(held.get());
            EXPECT_TRUE(WaitAnsweringSent(go.get())) << "the window's thread was never let go";
        },
        [window](HWND to, UINT id, WPARAM kind, LPARAM) {
            return to == window && id == WM_SIZE && kind == SIZE_RESTORED;
        }};
    ASSERT_TRUE(hold.Diverted());
    hold.Arm(0);
    child.RunOnThread([&] {
        hold.Arm(GetCurrentThreadId());
        ShowWindow(window, SW_RESTORE);
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(held.get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_FALSE(IsZoomed(window));
    // The program renames an entry of the bar, and the frame, laying its frame out, rebuilds the bar.
    Set(2, Prop::Text, "&Open a file");
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(std::ranges::count(FrameBarEntries(frame->hwnd, own), std::string{"close"}), 0);
    SetEvent(go.get());
    EXPECT_TRUE(settled()) << fault;
    EXPECT_TRUE(systemMenuWhole());

    // Maximized and restored again, as the program asks, the window leaves the bar as it found it each time.
    for (const int maximize : {1, 0}) {
        SCOPED_TRACE(maximize ? "maximized again" : "restored again");
        ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, maximize); }));
        EXPECT_EQ(IsZoomed(window) != FALSE, maximize != 0);
        EXPECT_TRUE(settled()) << fault;
        EXPECT_TRUE(systemMenuWhole()) << "the system took the buttons out of the window's system menu";
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    DestroyIcon(icon);
}

// A window without a maximize box does not take over the maximize of the one before it: activated while another
// window is maximized, it becomes the active child at its own size, and the other is restored first, to where it was,
// with its icon and buttons out of the frame's bar and its name out of the caption. Activated again, the other takes
// the maximize back. So whichever thread asks. (Two windows on one thread do not meet so: the one opened first is
// disabled below the other, and the program cannot activate it.)
TEST(MdiThreads, AWindowWithoutAMaximizeBoxActivatedWhileAnotherIsMaximizedHasThatOneRestoredFirst)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize,
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                           SubMenu("&Help", Feq(5), Item("&About", Feq(6))))),
                       Mor$paopen};
    Play({});
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File", "Help"});
    const HWND client = MdiClientOf(frame->hwnd);
    enum class Asker { WindowsThread, FramesThread, WindowList };
    struct Row {
        const char* what;
        Asker asker;
    };
    const Row rows[] = {
        {"the program asks on B's thread", Asker::WindowsThread},
        {"the program asks on the frame's thread", Asker::FramesThread},
        {"the user picks B from the frame's list of windows", Asker::WindowList},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MdiThread aThread{Window("A", At(0, 0, 150, 80), Max, Resize)};
        MdiThread bThread{Window("B", At(20, 20, 150, 80), Resize)};
        // The windows' threads end however the row went.
        const auto run = [&] {
            ASSERT_TRUE(PumpUntil([&] { return aThread.Settled() && bThread.Settled(); }));
            screen* const a = aThread.Window();
            screen* const b = bThread.Window();
            ASSERT_EQ(GetWindowLongA(b->hwnd, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
            RECT normal{};
            GetWindowRect(a->hwnd, &normal);

            const auto settles = [&](HWND active, bool maximized) {
                std::string fault;
                BOOL reported = FALSE;
                const bool settled = PumpUntil([&] {
                    fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                    const auto now = reinterpret_cast<HWND>(
                        SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&reported)));
                    return fault.empty() && now == active && (reported != FALSE) == maximized &&
                           (IsZoomed(a->hwnd) != FALSE) == (maximized && active == a->hwnd) && !IsZoomed(b->hwnd);
                });
                return settled ? testing::AssertionSuccess()
                               : testing::AssertionFailure()
                                     << fault << "active " << ActiveChild(client) << " (A " << a->hwnd << ", B "
                                     << b->hwnd << "), reported maximized " << reported << ", A zoomed "
                                     << IsZoomed(a->hwnd) << ", B zoomed " << IsZoomed(b->hwnd);
            };
            ASSERT_TRUE(aThread.RunAndWait([&] {
                Set(a, Prop::Active, 1);
                Set(a, Prop::Maximize, 1);
            }));
            ASSERT_TRUE(settles(a->hwnd, true));

            const auto activateB = [&] { Set(b, Prop::Active, 1); };
            switch (row.asker) {
            case Asker::WindowsThread: ASSERT_TRUE(bThread.RunAndWait(activateB)); break;
            case Asker::FramesThread: activateB(); break;
            case Asker::WindowList: SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b->hwnd), 0); break;
            }
            EXPECT_TRUE(settles(b->hwnd, false));
            RECT restored{};
            GetWindowRect(a->hwnd, &restored);
            EXPECT_TRUE(EqualRect(&restored, &normal))
                << "A at " << restored.left << "," << restored.top << " " << restored.right - restored.left << "x"
                << restored.bottom - restored.top;

            ASSERT_TRUE(aThread.RunAndWait([&] { Set(a, Prop::Active, 1); }));
            EXPECT_TRUE(settles(a->hwnd, true));
        };
        run();
        aThread.Finish();
        bThread.Finish();
        EXPECT_TRUE(PumpUntil([&] { return aThread.Ended() && bThread.Ended(); }));
    }
}

// An MDI window's thread sends the system's handling of its new size or its maximized title to the frame's thread, and
// does not wait for it: a frame that answers nothing for a while, or that waits for the program's thread lock which the
// window's thread holds, neither holds up the window nor is kept from its lock; the frame's bar and caption follow once
// the frame is free again, and the system's handling still runs on the frame's thread alone.
TEST(MdiThreads, AnMdiWindowThatResizesOrIsRenamedWhileTheFrameIsHeldUpGoesOn)
{
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    const FrameChangingDefaults defaults;
    ASSERT_TRUE(defaults.Diverted());
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const Owned<HANDLE> done{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> frameWaits{CreateEventA(nullptr, FALSE, FALSE, nullptr)};

    // How the frame's thread is held up while the window's thread acts.
    const auto busy = [&] { return WaitForSingleObject(done.get(), TimedThreadLock::limit) == WAIT_OBJECT_0; };
    // The window's thread runs the program's code, and holds its lock, until the frame's thread waits for that lock
    // too, as when it enters the program's code of its own.
    const auto waitingForTheLock = [&] {
        if (WaitForSingleObject(holding.get(), TimedThreadLock::limit) != WAIT_OBJECT_0)
            return false;
        SetEvent(frameWaits.get());
        Mor$LOCKTHREAD();
        const bool hadIt = TimedThreadLock::givenUp == 0 && TimedThreadLock::abandoned == 0;
        Mor$UNLOCKTHREAD();
        return hadIt && WaitForSingleObject(done.get(), TimedThreadLock::limit) == WAIT_OBJECT_0;
    };
    const auto inProgramCode = [&](std::function<void(screen*)> act) {
        return [&, act](screen* window) {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            WaitAnsweringSent(frameWaits.get());
            act(window);
            Mor$UNLOCKTHREAD();
        };
    };
    const auto width = [&] {
        RECT place;
        GetWindowRect(child.Hwnd(), &place);
        return place.right - place.left;
    };
    LONG widthBefore = 0;
    struct Step {
        const char* what;
        std::function<void(screen*)> before;
        std::function<void(screen*)> act;
        std::function<bool()> frameHeldUp;
        std::function<bool()> followed;
    };
    const auto maximize = [](screen* window) { Set(window, Prop::Maximize, 1); };
    const auto restore = [](screen* window) { Set(window, Prop::Maximize, 0); };
    const Step steps[] = {
        {"resized while the frame answers nothing", restore, [](screen* window) { Set(window, Prop::Width, 200); },
         busy,
         [&] {
             return width() > widthBefore && !BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame";
         }},
        {"renamed while maximized and the frame answers nothing", maximize,
         [](screen* window) { Set(window, Prop::Text, "Renamed"); }, busy,
         [&] { return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Renamed]"; }},
        {"renamed while maximized and the frame waits for the lock that the window's thread holds", maximize,
         inProgramCode([](screen* window) { Set(window, Prop::Text, "Locked"); }), waitingForTheLock,
         [&] { return BarHoldsChildButtons(frame->hwnd) && CaptionOf(frame->hwnd) == "Frame - [Locked]"; }},
    };
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(child.RunAndWait([&] { step.before(child.Window()); }));
        defaults.TakeOffThread(GetCurrentThreadId());
        TimedThreadLock::ResetCounts();
        widthBefore = width();
        for (const Owned<HANDLE>* event : {&done, &holding, &frameWaits})
            ResetEvent(event->get());
        child.RunOnThread([&] {
            step.act(child.Window());
            SetEvent(done.get());
        });
        EXPECT_TRUE(step.frameHeldUp()) << "the window's thread waited for the frame";
        EXPECT_TRUE(PumpUntil(step.followed, hangBound)) << CaptionOf(frame->hwnd);
        ASSERT_TRUE(child.RunAndWait([] {}));
        EXPECT_EQ(defaults.TakeOffThread(GetCurrentThreadId()).first, std::vector<std::string>{});
    }
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Tiled across, a child is as wide as the client, and it was not before.
bool TiledHorizontally(HWND client, HWND child)
{
    RECT area{};
    RECT place{};
    GetClientRect(client, &area);
    GetWindowRect(child, &place);
    return place.right - place.left == area.right - area.left;
}

// What an MDI window's thread tells the frame or asks its client and waits for, its activation, its close, whether it
// is still the active child (also as it shows a field's status, hides or maximizes) and the standard actions on the
// client, it tells as a thread that may hold the program's thread lock: it lets the lock go while it waits, so a
// frame's thread that has to take the lock before it answers takes it at once, and then carries the request out.
TEST(MdiThreads, AnMdiWindowThatWaitsForTheFrameLetsTheProgramsThreadLockGo)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread reporting{Window("Reporting", At(0, 0, 150, 80))};
    MdiThread closing{Window("Closing", At(20, 20, 150, 80))};
    MdiThread other{Window("Other", At(40, 40, 150, 80), Resize)};
    MdiThread hiding{Window("Hiding", At(60, 60, 150, 80))};
    ASSERT_TRUE(
        PumpUntil([&] { return reporting.Settled() && closing.Settled() && other.Settled() && hiding.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd(); }));
    struct Step {
        const char* what;
        MdiThread& acting;
        std::function<void(screen*)> act;
        std::function<bool(HWND)> followed;
    };
    const Step steps[] = {
        {"reports that it took the activation", reporting, [](screen* window) { window->Activated(); },
         [client](HWND window) { return ActiveChild(client) == window; }},
        // As the frame's put-off report comes back to a window that another child has passed meanwhile.
        {"asks the client whether it is still the active child", other,
         [](screen* window) {
             SendMessageA(window->hwnd, QUERY_REPORTACTIVATION, static_cast<WPARAM>(ActivationReport::Activated), 0);
         },
         [client](HWND window) { return ActiveChild(client) != window; }},
        // An MDI window's status is shown only while it is the client's active child, which it asks.
        {"shows a field's status", reporting, [](screen* window) { window->ShowFieldStatus(nullptr, false); },
         [client](HWND window) { return ActiveChild(client) == window; }},
        // A hidden window is left out of the tile below.
        {"hides itself", hiding, [](screen* window) { Set(window, Prop::Hide, 1); },
         [](HWND window) { return !IsWindowVisible(window); }},
        {"tiles the client's windows", other, [](screen* window) { window->DoStdAction(StdAction::TileHorizontal); },
         [client](HWND window) { return TiledHorizontally(client, window); }},
        // As the run-time closes a window that the program's close hook left open: CLOSE itself lets the lock go.
        {"closes", closing, [](screen* window) { window->Close(); },
         [client](HWND window) { return !IsWindow(window) && ActiveChild(client) != window; }},
        {"maximizes", other, [](screen* window) { window->Maximize(true); },
         [](HWND window) { return IsZoomed(window) != FALSE; }},
    };
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const Owned<HANDLE> frameWaits{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TimedThreadLock::ResetCounts();
        std::atomic<bool> done = false;
        const HWND hwnd = step.acting.Hwnd();
        step.acting.RunOnThread([&] {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            WaitAnsweringSent(frameWaits.get());
            step.act(step.acting.Window());
            Mor$UNLOCKTHREAD();
            done = true;
        });
        // The frame's thread enters the program's code of its own while the window's thread holds the lock. Until the
        // window's thread comes to the step it may still be answering what the steps before left it, a report put off
        // by the frame, say, which asks the frame's client: this thread answers meanwhile.
        ASSERT_TRUE(WaitAnsweringSent(holding.get()));
        SetEvent(frameWaits.get());
        Mor$LOCKTHREAD();
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the window's thread kept the lock while it waited";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(PumpUntil([&] { return done.load() && step.followed(hwnd); }));
    }
}

// A window on a thread of its own that is modal to the frame disables the frame, and enables it again as it stops being
// modal or closes, while it holds the program's thread lock and the frame's thread waits in the program's hook for that
// lock, where it answers nothing: the window's thread lets the lock go while the frame's thread changes the frame, and
// goes on once the frame is disabled or enabled.
TEST(MdiThreads, AWindowModalToTheFrameOnAnotherThreadDisablesAndEnablesTheFrameWhileTheFrameWaitsForTheThreadLock)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread modal{Window("Modal", At(40, 40, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return modal.Settled(); }));
    ASSERT_TRUE(IsWindowEnabled(frame->hwnd));
    const HWND modalWindow = modal.Hwnd();
    struct Step {
        const char* what;
        std::function<void(screen*)> act;
        bool frameEnabled;
    };
    const Step steps[] = {
        {"made modal to the frame", [](screen* window) { Set(window, Prop::ModalToFrame, 1); }, false},
        {"no longer modal to the frame", [](screen* window) { Set(window, Prop::ModalToFrame, 0); }, true},
        {"made modal to the frame again", [](screen* window) { Set(window, Prop::ModalToFrame, 1); }, false},
        {"closes", [](screen* window) { window->Close(); }, true},
    };
    const Owned<HANDLE> holding{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    const TimedThreadLock programLock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TimedThreadLock::ResetCounts();
        std::atomic<bool> done = false;
        std::atomic<bool> frameWaited = false;
        modal.RunOnThread([&] {
            Mor$LOCKTHREAD();
            SetEvent(holding.get());
            // The step begins only once the frame's thread waits for the lock in the hook.
            frameWaited = Eventually([] { return TimedThreadLock::waiting.load() > 0; });
            step.act(modal.Window());
            Mor$UNLOCKTHREAD();
            done = true;
        });
        ASSERT_TRUE(WaitAnsweringSent(holding.get()));
        Mor$LOCKTHREAD();
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the window's thread waited for the frame holding the lock";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        EXPECT_TRUE(frameWaited);
        EXPECT_EQ(IsWindowEnabled(frame->hwnd) != FALSE, step.frameEnabled);
    }
    EXPECT_FALSE(IsWindow(modalWindow));
    modal.Finish();
    EXPECT_TRUE(PumpUntil([&] { return modal.Ended(); }));
}

void MaximizeInTurnHoldingTheProgramsThreadLock(TimedThreadLock::IsLockedHook isLocked)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread first{Window("First", At(0, 0, 150, 80), Max)};
    MdiThread second{Window("Second", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));

    const TimedThreadLock programLock{isLocked};
    TimedThreadLock::ResetCounts();
    const Owned<HANDLE> firstHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> firstDone = false;
    std::atomic<bool> secondDone = false;
    first.RunOnThread([&] {
        Mor$LOCKTHREAD();
        SetEvent(firstHolds.get());
        Eventually([] { return TimedThreadLock::waiting > 0; });
        Set(first.Window(), Prop::Maximize, 1);
        Mor$UNLOCKTHREAD();
        firstDone = true;
    });
    second.RunOnThread([&] {
        WaitForSingleObject(firstHolds.get(), hangBound);
        Mor$LOCKTHREAD();
        Set(second.Window(), Prop::Maximize, 1);
        Mor$UNLOCKTHREAD();
        secondDone = true;
    });
    // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
    EXPECT_TRUE(PumpUntil([&] { return firstDone && secondDone; }, 3 * hangBound));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "a thread waited for the program's lock while its holder waited "
                                                     "for the MDI lock";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(second.Hwnd()) && ActiveChild(client) == second.Hwnd(); }));
}

// Two MDI windows' threads that take the program's thread lock in turn maximize their windows: the first, holding the
// lock, has the frame maximize its window while it holds the MDI lock, and lets the thread lock go while it waits; the
// second, waiting for the thread lock already, takes it then and waits for the MDI lock to maximize its own. The holder
// takes the thread lock back before it lets the MDI lock go, so the waiter must let the thread lock go while it waits,
// or neither goes on. A program that installs no is-locked hook has it let go as well.
TEST(MdiThreads, TwoMdiWindowsMaximizedByThreadsThatTakeTheProgramsThreadLockInTurnBothGoOn)
{
    using enum TimedThreadLock::IsLockedHook;
    for (const TimedThreadLock::IsLockedHook isLocked : {Installed, Missing}) {
        SCOPED_TRACE(isLocked == Installed ? "with an is-locked hook" : "with only the lock and unlock hooks");
        MaximizeInTurnHoldingTheProgramsThreadLock(isLocked);
    }
}

// A step that has the frame tell every MDI window and wait for each, and what shows that it has been taken.
struct FrameTellingStep {
    const char* what;
    // Runs on the acting window's thread, or on the frame's when that thread is not given.
    MdiThread* on;
    std::function<void()> act;
    std::function<bool()> followed;
};

// The acting window's thread maximizes it and then restores it, and the system's palette changes, in that order.
std::vector<FrameTellingStep> StepsTellingEveryWindow(HWND frame, MdiThread& acting)
{
    const HWND actingWindow = acting.Hwnd();
    return {
        {"another window's thread maximizes it", &acting, [&acting] { Set(acting.Window(), Prop::Maximize, 1); },
         [actingWindow] { return IsZoomed(actingWindow) != FALSE; }},
        {"another window's thread restores it", &acting, [&acting] { Set(acting.Window(), Prop::Maximize, 0); },
         [actingWindow] { return !IsZoomed(actingWindow); }},
        {"the system's palette changes", nullptr,
         [frame, actingWindow] { SendMessageA(frame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(actingWindow), 0); },
         [] { return true; }},
    };
}

// Runs the step where it belongs; `acted` comes true once it has run.
void TakeStep(const FrameTellingStep& step, std::atomic<bool>& acted)
{
    if (!step.on) {
        step.act();
        acted = true;
        return;
    }
    step.on->RunOnThread([&step, &acted] {
        step.act();
        acted = true;
    });
}

// The frame's thread holds the program's thread lock and answers what other threads send it, as its program's code
// does in a DELAY, while an MDI window's thread waits for that lock in the program's hook, where it answers nothing.
// Another window's maximize and restore, and a change of the system's palette, have the frame tell every MDI window
// and wait for each: it must let the lock go while it waits, or it waits for the waiter until the hook gives up.
TEST(MdiThreads, TheFrameHoldingTheProgramsThreadLockTellsAWindowWhoseThreadWaitsForIt)
{
    using enum TimedThreadLock::IsLockedHook;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread acting{Window("Acting", At(0, 0, 150, 80), Max)};
    MdiThread waiting{Window("Waiting", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return acting.Settled() && waiting.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, acting));
    for (const TimedThreadLock::IsLockedHook isLocked : {Installed, Missing}) {
        SCOPED_TRACE(isLocked == Installed ? "with an is-locked hook" : "with only the lock and unlock hooks");
        const TimedThreadLock programLock{isLocked};
        for (const FrameTellingStep& step : StepsTellingEveryWindow(frame->hwnd, acting)) {
            SCOPED_TRACE(step.what);
            TimedThreadLock::ResetCounts();
            std::atomic<bool> acted = false;
            std::atomic<bool> waited = false;
            Mor$LOCKTHREAD();
            waiting.RunOnThread([&] {
                Mor$LOCKTHREAD();
                Mor$UNLOCKTHREAD();
                waited = true;
            });
            ASSERT_TRUE(Eventually([] { return TimedThreadLock::waiting > 0; }));
            TakeStep(step, acted);
            // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
            EXPECT_TRUE(PumpUntil([&] { return acted && waited && step.followed(); }, 3 * hangBound));
            Mor$UNLOCKTHREAD();
            EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame's thread kept the lock while it waited";
            EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        }
    }
}

// As above, but the window's thread that takes the lock in the frame's step moves and sizes its own window before it
// lets the lock go, as a handler of EVENT:Sized may, after the frame has come to the end of its step and waits in the
// program's hook to take the lock back, where it answers nothing. The move must not wait for the frame's thread to
// erase what it uncovers of the client, or each waits for the other until the hook gives up; the client erases that as
// it paints. Behind the maximized window nothing is uncovered.
TEST(MdiThreads, AWindowMovedByAThreadHoldingTheLockThatTheFrameTakesBackAfterItsStepDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread acting{Window("Acting", At(0, 0, 150, 80), Max)};
    MdiThread moving{Window("Moving", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return acting.Settled() && moving.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, acting));
    const HWND movingWindow = moving.Hwnd();
    const auto inClient = [client](HWND window) {
        RECT place;
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const auto shown = [client](POINT at) {
        const HDC dc = GetDC(client);
        const COLORREF colour = GetPixel(dc, at.x, at.y);
        ReleaseDC(client, dc);
        return colour;
    };
    const TimedThreadLock programLock;
    for (const FrameTellingStep& step : StepsTellingEveryWindow(frame->hwnd, acting)) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(moving.RunAndWait([] { Mor$SETPOSITION(0, 40, 40, 150, 80); }));
        TimedThreadLock::ResetCounts();
        std::atomic<bool> acted = false;
        std::atomic<bool> moved = false;
        std::atomic<bool> tookItBack = false;
        RECT before{};
        RECT after{};
        Mor$LOCKTHREAD();
        moving.RunOnThread([&] {
            Mor$LOCKTHREAD();
            // The frame's step sends to this thread; at its end the frame's thread waits for the lock.
            tookItBack = WaitServingSentMessages([] { return TimedThreadLock::waiting > 0; });
            before = inClient(movingWindow);
            Mor$SETPOSITION(0, 250, 200, 100, 60);
            after = inClient(movingWindow);
            Mor$UNLOCKTHREAD();
            moved = true;
        });
        ASSERT_TRUE(Eventually([] { return TimedThreadLock::waiting > 0; }));
        TakeStep(step, acted);
        // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
        EXPECT_TRUE(PumpUntil([&] { return acted && moved && step.followed(); }, 3 * hangBound));
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(tookItBack) << "the frame's thread did not come to take the lock back";
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0)
            << "the frame and the moving window's thread waited for each other";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        EXPECT_GT(after.left, before.left) << "the window did not move";
        if (IsZoomed(acting.Hwnd()))
            continue;
        // A point of its old place, clear of the acting window and of its new place, and one that nothing covered.
        RECT area;
        GetClientRect(client, &area);
        ASSERT_LT(before.bottom, after.top);
        const POINT uncovered{before.right - 4, before.bottom - 4};
        const POINT bare{2, area.bottom - 2};
        EXPECT_TRUE(PumpUntil([&] { return shown(uncovered) == shown(bare); }))
            << "the uncovered client was not erased";
    }
    acting.Finish();
    moving.Finish();
    ASSERT_TRUE(PumpUntil([&] { return acting.Ended() && moving.Ended(); }));
}

// The window's thread takes the program's thread lock, waits until the frame's thread, at the end of the palette round
// that this thread starts for `roundFor`, waits in the program's hook to take the lock back, and then makes the change
// of its own window before it lets the lock go. This thread holds the lock until `done` answers true, past the bound at
// which a thread gives up waiting for the lock, which ends a hang: the window's thread takes the lock back only once
// this thread lets it go.
void ChangeHoldingTheLockThatTheFrameTakesBack(HWND frameWindow, HWND roundFor, MdiThread& changing,
                                               const std::function<void(screen*)>& act,
                                               const std::function<bool()>& done)
{
    TimedThreadLock::ResetCounts();
    std::atomic<bool> changed = false;
    std::atomic<bool> tookItBack = false;
    Mor$LOCKTHREAD();
    changing.RunOnThread([&] {
        Mor$LOCKTHREAD();
        // The palette's round sends to this thread; at its end the frame's thread waits for the lock.
        tookItBack = WaitServingSentMessages([] { return TimedThreadLock::waiting > 0; });
        act(changing.Window());
        Mor$UNLOCKTHREAD();
        changed = true;
    });
    ASSERT_TRUE(PumpUntil([] { return TimedThreadLock::waiting > 0; }));
    SendMessageA(frameWindow, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(roundFor), 0);
    EXPECT_TRUE(PumpUntil(done, 3 * hangBound));
    Mor$UNLOCKTHREAD();
    EXPECT_TRUE(PumpUntil([&] { return changed.load(); }, 3 * hangBound));
    EXPECT_TRUE(tookItBack) << "the frame's thread did not come to take the lock back";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame and the changing window's thread waited for each other";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
}

// As above, but the window's thread that takes the lock in the frame's palette step iconizes its own window, the
// client's active child, before it lets the lock go (ICONIZE, or the system's command to minimize), or restores it
// from iconized (ICONIZE, or the system's command to restore): the system hands the focus to the client, and the
// window's return sends to the frame's thread too, by sends that wait for the answer while that thread waits in the
// program's hook to take the lock back. The window's thread must let the lock go around that call, or each waits for
// the other until the hook gives up.
TEST(MdiThreads, AWindowIconizedOrRestoredByAThreadHoldingTheLockThatTheFrameTakesBackDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread other{Window("Other", At(0, 0, 150, 80))};
    MdiThread changing{Window("Changing", At(40, 40, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled() && changing.Settled(); }));
    const HWND changingWindow = changing.Hwnd();
    struct Change {
        const char* what;
        bool iconizedBefore;
        bool iconizedAfter;
        std::function<void(screen*)> act;
    };
    const Change changes[] = {
        {"iconizes its window", false, true, [](screen* window) { Set(window, Prop::Iconize, 1); }},
        {"restores its window from iconized", true, false, [](screen* window) { Set(window, Prop::Iconize, 0); }},
        // As the program's own code may ask it of the window.
        {"minimizes its window by the system's command", false, true,
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
        {"restores its window from iconized by the system's command", true, false,
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    const TimedThreadLock programLock;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(MadeActive(frame->hwnd, changing));
        if (change.iconizedBefore) {
            ASSERT_TRUE(changing.RunAndWait([&] { Set(changing.Window(), Prop::Iconize, 1); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return bool(IsIconic(changingWindow)) == change.iconizedBefore; }));
        // What the activation left the window's thread to do, its report to the frame among it, is done.
        ASSERT_TRUE(changing.RunAndWait([] {}));
        ChangeHoldingTheLockThatTheFrameTakesBack(frame->hwnd, other.Hwnd(), changing, change.act, [&] {
            return bool(IsIconic(changingWindow)) == change.iconizedAfter;
        });
    }
    other.Finish();
    changing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended() && changing.Ended(); }));
}

// As above, but the window's thread maximizes its window, which is not the active child: the window without a maximize
// box that the client made active in its place keeps the other children maximized. The frame's protocol leaves that
// maximize to the system, and nothing on the way to it lets the lock go: the MDI lock is free, the group that stands
// spares the question which child is active, and with no child zoomed the activation asks the frame nothing either.
// The system activates the window as it maximizes it and moves the focus to the client, by sends to the frame's thread
// that wait for the answer while that thread waits in the program's hook to take the lock back. The window's thread
// must let the lock go around that call, or each waits for the other until the hook gives up.
TEST(MdiThreads, AWindowThatTheSystemMaximizesOnAThreadHoldingTheLockThatTheFrameTakesBackDoesNotWaitForTheFrame)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread boxless{Window("Boxless", At(0, 0, 150, 80))};
    MdiThread changing{Window("Changing", At(40, 40, 150, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return boxless.Settled() && changing.Settled(); }));
    const HWND changingWindow = changing.Hwnd();
    struct Change {
        const char* what;
        std::function<void(screen*)> act;
    };
    const Change changes[] = {
        {"maximizes its window", [](screen* window) { Set(window, Prop::Maximize, 1); }},
        // As the program's own code may ask it of the window.
        {"maximizes its window by the system's command",
         [](screen* window) { SendMessageA(window->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
    };
    const TimedThreadLock programLock;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(MadeActive(frame->hwnd, changing));
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(changingWindow), 0);
        ASSERT_TRUE(PumpUntil([&] { return IsZoomed(changingWindow) != FALSE; }));
        // The window without a maximize box has the maximized one restored as it takes the activation, and the other
        // children stay maximized: the maximized one's activation maximizes it again.
        ASSERT_TRUE(MadeActive(frame->hwnd, boxless));
        ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(changingWindow); }));
        // What the activation left the windows' threads to do, their reports to the frame among it, is done.
        ASSERT_TRUE(boxless.RunAndWait([] {}));
        ASSERT_TRUE(changing.RunAndWait([] {}));
        ChangeHoldingTheLockThatTheFrameTakesBack(frame->hwnd, boxless.Hwnd(), changing, change.act,
                                                  [&] { return IsZoomed(changingWindow) != FALSE; });
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == changingWindow; }));
        SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(changingWindow), 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(changingWindow); }));
    }
    boxless.Finish();
    changing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return boxless.Ended() && changing.Ended(); }));
}

// Stands in for a system call that a thread makes while it holds the list of every thread's windows, and that waits
// for the frame's thread: the first event that the watched thread posts to another thread's window (under that list)
// waits for the frame's thread to answer once that thread has been told to go on. What it asks of the frame is a
// message that does nothing unless `ask` says otherwise, and answers whether the frame answered.
class ListHolderWaitingForTheFrame {
public:
    explicit ListHolderWaitingForTheFrame(HWND frameWindow, std::function<bool()> ask = {})
    {
        frame = frameWindow;
        asked = ask ? std::move(ask) : [] {
            DWORD_PTR ignored = 0;
            return SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
        };
        answered = false;
        ResetEvent(holding.get());
        ResetEvent(goOn.get());
        diversion.emplace("user32.dll", "PostMessageA", reinterpret_cast<void*>(&Post));
    }
    ListHolderWaitingForTheFrame(const ListHolderWaitingForTheFrame&) = delete;

    bool Diverted() const { return diversion->Diverted(); }
    static void Watch(DWORD thread) { watched = thread; }
    static bool Holding(DWORD limit) { return WaitForSingleObject(holding.get(), limit) == WAIT_OBJECT_0; }
    static void GoOn() { SetEvent(goOn.get()); }

    static inline std::atomic<bool> answered = false;

private:
    static BOOL WINAPI Post(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL posted = PostMessageA(window, id, wParam, lParam);
        DWORD expected = GetCurrentThreadId();
        if (id == QUERY_EVENT && watched.compare_exchange_strong(expected, 0)) {
            SetEvent(holding.get());
            WaitAnsweringSent(goOn.get());
            answered = asked();
        }
        return posted;
    }

    static inline HWND frame = nullptr;
    static inline std::function<bool()> asked;
    static inline std::atomic<DWORD> watched = 0;
    static inline const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<LibraryImportDiversion> diversion;
};

// The frame looks for the MDI windows that it maximizes in the list of every thread's windows. A thread that holds that
// list may be waiting for the frame's thread, which therefore goes on answering while it waits for the list.
TEST(MdiThreads, TheFrameWaitingForTheListOfWindowsAnswersAThreadThatHoldsIt)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread holder{Window("Holder", At(0, 0, 120, 80), Max, Resize)};
    MdiThread other{Window("Other", At(40, 40, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return holder.Settled() && other.Settled(); }));
    std::atomic<int> otherNumber = 0;
    ASSERT_TRUE(other.RunAndWait([&] { otherNumber = Mor$THREAD(); }));

    const ListHolderWaitingForTheFrame stand{frame->hwnd};
    ASSERT_TRUE(stand.Diverted());
    // The holder waits for this thread, not for a message that it answers, so this thread takes no message from before
    // the holder takes the list: one of them could have the frame wait for the list, and neither would go on.
    const Owned<HANDLE> begun{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> frameStill{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    holder.RunOnThread([&] {
        SetEvent(begun.get());
        WaitAnsweringSent(frameStill.get());
        ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
        Mor$NOTIFY(1, otherNumber, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(begun.get(), 0) == WAIT_OBJECT_0; }));
    SetEvent(frameStill.get());
    ASSERT_TRUE(ListHolderWaitingForTheFrame::Holding(hangBound));
    // Nothing between here and the frame's looking for its windows takes a message.
    ListHolderWaitingForTheFrame::GoOn();
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load());
    EXPECT_TRUE(IsZoomed(other.Hwnd()));
    ASSERT_TRUE(holder.RunAndWait([] {}));
}

TEST(MdiThreads, TwentyChildrenInRandomOrderNeitherDeadlockNorLeak)
{
    TwentyChildren(false);
}

TEST(MdiThreads, TheFrameClosesWithTwentyChildrenOpen)
{
    TwentyChildren(true);
}

// One round of children that each do `leaving` on their own thread and close straight after, while the frame
// activates children that `random` picks. In odd rounds one child is maximized first, and maximized children make
// the frame's carrying out wait for their threads. The children are gone from the client when it returns.
void ChildrenCloseWhileTheFrameActivatesOthers(HWND client, int round, std::mt19937& random,
                                               const std::function<void(MdiThread&)>& leaving)
{
    constexpr int childCount = 8;
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < childCount; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 15, index * 10, 120, 80), Max, Resize)));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
    if (round % 2 == 1)
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[0]->Hwnd()), 0);
    for (const auto& child : children) {
        MdiThread& going = *child;
        going.RunOnThread([&going, &leaving] {
            leaving(going);
            going.Finish();
        });
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(children[random() % childCount]->Hwnd()), 0);
    }
    ASSERT_TRUE(PumpUntil([&] {
        return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); });
    })) << "round "
        << round;
    EXPECT_TRUE(PumpUntil([&] { return ChildCount(client) == 0; })) << "round " << round;
}

// Children that report their activation and close straight after, round after round, while the frame activates
// others and carries out their reports: the frame acts on each through its window, and one that has closed meanwhile
// is left alone.
TEST(MdiThreads, ChildrenThatCloseAsTheyReportTheirActivationLeaveTheFrameSound)
{
    constexpr int rounds = 6;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::mt19937 random{99};
    for (int round = 0; round < rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(ChildrenCloseWhileTheFrameActivatesOthers(client, round, random, [](MdiThread& going) {
            going.Window()->Activated();
            going.Window()->BringToFront();
        }));
    }
}

// Children that have the frame show new bars and a new title, and close straight after, round after round, while the
// frame activates others: the frame reads each request through the window's handle, and one that has closed before
// its request is read is left alone. At the end the frame shows its own bar again and the tab bar holds no tab.
TEST(MdiThreads, ChildrenThatCloseAsTheyAskForTheirBarsLeaveTheFrameSound)
{
    constexpr int rounds = 6;
    const Opened frame{Application("Frame", At(0, 0, 600, 450), Status(50)), Mor$paopen};
    Play({});
    const auto* frameScreen = static_cast<const FrameScreen*>(&ScreenOf(frame));
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const HWND client = MdiClientOf(frame->hwnd);
    std::mt19937 random{7};
    for (int round = 0; round < rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(ChildrenCloseWhileTheFrameActivatesOthers(client, round, random, [](MdiThread& going) {
            going.Window()->BringToFront();
            going.Window()->SetIndexProperty(Prop::Status, 0, "40");
            going.Window()->settext("Going");
        }));
        EXPECT_TRUE(PumpUntil([&] {
            return frameScreen->ShownStatusBar() == frameScreen->statusBar && tabs->Tabs().empty();
        })) << "round "
            << round;
    }
}

// What the frame's client shows of the frame's bars: where its MDI client lies, and the pixels of the strip along the
// bottom of its client area, where a status bar is drawn.
struct FrameBarsLook {
    RECT client;
    std::vector<COLORREF> bottom;

    bool operator==(const FrameBarsLook& other) const
    {
        return EqualRect(&client, &other.client) && bottom == other.bottom;
    }
};

FrameBarsLook LookOfFrameBars(HWND frame)
{
    FrameBarsLook look{};
    UpdateWindow(frame);
    GetWindowRect(MdiClientOf(frame), &look.client);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&look.client), 2);
    RECT area{};
    GetClientRect(frame, &area);
    constexpr int strip = 16;
    const HDC dc = GetDC(frame);
    for (int y = area.bottom - strip; y < area.bottom; ++y)
        for (int x = 0; x < 160; ++x)
            look.bottom.push_back(GetPixel(dc, x, y));
    ReleaseDC(frame, dc);
    return look;
}

// The frame shows the toolbar and the status bar of its active MDI window, and lays its client out around them. Once
// that window has closed, the frame looks as it did before the window opened: its client takes back the room of a bar
// that the frame has none of its own for, and the frame's own status bar is drawn again where the window's was.
TEST(MdiThreads, TheFrameLooksAsItDidOnceTheWindowWhoseBarsItShowedHasClosed)
{
    const struct {
        const char* name;
        decl::Node (*frame)();
        decl::Node (*window)();
    } rows[] = {
        {"the window's toolbar", [] { return Application("Frame", At(0, 0, 400, 300)); },
         [] {
             return Window("Own", At(10, 10, 150, 80),
                           ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))));
         }},
        {"the window's status bar", [] { return Application("Frame", At(0, 0, 400, 300)); },
         [] { return Window("Own", At(10, 10, 150, 80), Status(20, 20)); }},
        {"the window's status bar in place of the frame's",
         [] { return Application("Frame", At(0, 0, 400, 300), Status(160)); },
         [] { return Window("Own", At(10, 10, 150, 80), Status(20, 20)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{row.frame(), Mor$paopen};
        Play({});
        const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
        {
            MdiThread child{row.window()};
            ASSERT_TRUE(MadeActive(frame->hwnd, child));
            ASSERT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == before); }))
                << "the frame does not show the window's bar";
            child.Finish();
            ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        }
        const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
        const FrameBarsLook after = LookOfFrameBars(frame->hwnd);
        EXPECT_TRUE(restored) << "the frame's MDI client lies at " << after.client.top << " to " << after.client.bottom
                              << ", and lay at " << before.client.top << " to " << before.client.bottom
                              << (after.bottom == before.bottom ? "" : "; the bottom strip is drawn otherwise");
    }
}

// The system refuses every message by which an MDI window's thread hands the frame its calls while the window maximizes
// and restores itself: the requests of the system's MDI code among them are handed again, not dropped, and the window
// ends maximized and then restored, with the frame's caption following it.
TEST(MdiThreads, AMaximizeAndARestoreWhoseRequestsTheSystemRefusesToHandOverAreCarriedOut)
{
    CaughtDiagnostics log{"mdi_requests_refused.log"};
    const Opened frame{FrameWithAMenuBar(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ASSERT_TRUE(MadeActive(frame->hwnd, child));
    std::atomic<DWORD> refusedThread = 0;
    const SendsRefused refused{
        [&](UINT id) { return id == QUERY_FRAMECALL && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(refused.Diverted());
    const std::pair<int, const char*> steps[] = {{1, "Frame - [Child]"}, {0, "Frame"}};
    for (const auto& [maximized, caption] : steps) {
        SCOPED_TRACE(caption);
        const int before = refused.Refusals();
        ASSERT_TRUE(child.RunAndWait([&, maximized] {
            refusedThread = GetCurrentThreadId();
            Set(child.Window(), Prop::Maximize, maximized);
            refusedThread = 0;
        }));
        EXPECT_GT(refused.Refusals(), before) << "the system was not asked to hand the request over";
        EXPECT_TRUE(PumpUntil([&] { return (IsZoomed(child.Hwnd()) != FALSE) == (maximized != 0); }))
            << "the request was dropped";
        EXPECT_TRUE(PumpUntil([&] { return CaptionOf(frame->hwnd) == caption; })) << CaptionOf(frame->hwnd);
    }
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The system refuses the messages that hand the calls of a closing MDI window's thread to the frame's thread until the
// window is hidden on its way out, its report of the close to the frame among them. The report is not dropped: the
// frame no longer shows the bars of the window that goes, and looks as it did before the window opened.
TEST(MdiThreads, TheFrameIsToldOfAClosingMdiWindowWhoseReportTheSystemRefusesToHandOver)
{
    CaughtDiagnostics log{"mdi_close_report_refused.log"};
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), Status(160), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))),
        Mor$paopen};
    Play({});
    const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
    const auto barEntries = [&] { return GetMenuItemCount(GetMenu(frame->hwnd)); };
    const int entriesBefore = barEntries();
    {
        MdiThread child{Window("Own", At(10, 10, 150, 80), Status(20, 20),
                               MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                               ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))))};
        ASSERT_TRUE(MadeActive(frame->hwnd, child));
        ASSERT_TRUE(PumpUntil([&] {
            return !(LookOfFrameBars(frame->hwnd) == before) && barEntries() != entriesBefore;
        })) << "the frame does not show the window's bars";
        const HWND closing = child.Hwnd();
        const DWORD closingThread = GetWindowThreadProcessId(closing, nullptr);
        const SendsRefused refused{[closing, closingThread](UINT id) {
            return id == QUERY_FRAMECALL && GetCurrentThreadId() == closingThread && IsWindow(closing) &&
                   IsWindowVisible(closing);
        }};
        ASSERT_TRUE(refused.Diverted());
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to hand the report over";
    }
    const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
    EXPECT_TRUE(restored) << "the frame still shows the bars of the window that went";
    EXPECT_TRUE(PumpUntil([&] { return barEntries() == entriesBefore; }))
        << "the frame's menu bar still holds the menus of the window that went";
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// The system refuses every report by which MDI windows' threads tell the frame's tab bar that a window opened, was
// renamed or closed. None is dropped: each is posted instead, and the bar, which reads the windows and their titles
// again at any report, follows them all the same, also for a window that closes while another one is active.
TEST(MdiThreads, TheTabBarFollowsWindowsWhoseReportsTheSystemRefusesToSend)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 300)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const auto titles = [tabs] {
        std::vector<std::string> shown;
        for (const TabBar::TabEntry& tab : tabs->Tabs())
            shown.push_back(tab.title);
        std::ranges::sort(shown);
        return shown;
    };
    const SendsRefused refused{[](UINT id) { return id == QUERY_TABBARCHANGE; }};
    ASSERT_TRUE(refused.Diverted());
    MdiThread staying{Window("Staying", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled(); }));
    {
        MdiThread going{Window("Going", At(40, 40, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        EXPECT_TRUE(PumpUntil([&] {
            return titles() == std::vector<std::string>{"Going", "Staying"};
        })) << "a window that opened has no tab";
        going.RunOnThread([&] { going.Window()->settext("Renamed"); });
        EXPECT_TRUE(PumpUntil([&] {
            return titles() == std::vector<std::string>{"Renamed", "Staying"};
        })) << "a window that was renamed keeps its old title";
        ASSERT_TRUE(MadeActive(frame->hwnd, staying));
        going.Finish();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));
    }
    EXPECT_TRUE(PumpUntil([&] { return titles() == std::vector<std::string>{"Staying"}; }))
        << "a window that closed keeps its tab";
    EXPECT_GE(refused.Refusals(), 4) << "the system was not asked to send the reports";
}

// The system refuses every request by which an MDI window's thread asks the frame to show its bars anew, as the
// window's status bar loses its zones and gets them back. Neither is dropped: the frame shows its own status bar while
// the window has no zones, and the window's once it has them again.
TEST(MdiThreads, TheFrameShowsTheBarsOfAWindowWhoseRequestsTheSystemRefusesToSend)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(50)), Mor$paopen};
    Play({});
    const auto* frameScreen = static_cast<const FrameScreen*>(&ScreenOf(frame));
    WindowStatusBar* own = frameScreen->statusBar;
    ASSERT_TRUE(own);
    MdiThread child{Window("Child", At(0, 0, 150, 80), Status(30, 30))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    WindowStatusBar* lent = child.Window()->statusBar;
    ASSERT_TRUE(lent);
    ASSERT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }));
    const SendsRefused refused{[](UINT id) { return id == QUERY_SETBARS; }};
    ASSERT_TRUE(refused.Diverted());
    child.RunOnThread([&] { child.Window()->SetIndexProperty(Prop::Status, 0, "0"); });
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == own; }))
        << "the frame still shows the bar of a window that has no zones";
    child.RunOnThread([&] { child.Window()->SetIndexProperty(Prop::Status, 0, "30"); });
    EXPECT_TRUE(PumpUntil([&] { return frameScreen->ShownStatusBar() == lent; }))
        << "the frame does not show the bar of a window that has zones again";
    EXPECT_GE(refused.Refusals(), 2) << "the system was not asked to send the requests";
}

// The system refuses every notice by which an MDI window's thread has the frame lay its client out again, as the window
// that the frame shows the toolbar and status bar of closes and the frame takes their room back. The notice is not
// dropped: the frame's MDI client lies where it lay before the window opened.
TEST(MdiThreads, TheFrameTakesBackTheRoomOfAClosingWindowsBarsWhenTheSystemRefusesTheNotice)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300), Status(160)), Mor$paopen};
    Play({});
    const FrameBarsLook before = LookOfFrameBars(frame->hwnd);
    {
        MdiThread child{Window("Own", At(10, 10, 150, 80), Status(20, 20),
                               ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))))};
        ASSERT_TRUE(MadeActive(frame->hwnd, child));
        ASSERT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == before); }))
            << "the frame does not show the window's bars";
        const DWORD closingThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
        const SendsRefused refused{
            [closingThread](UINT id) { return id == QUERY_SIZEMOVE && GetCurrentThreadId() == closingThread; }};
        ASSERT_TRUE(refused.Diverted());
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
        EXPECT_GE(refused.Refusals(), 1) << "the system was not asked to send the notice";
    }
    const bool restored = PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == before; });
    const FrameBarsLook after = LookOfFrameBars(frame->hwnd);
    EXPECT_TRUE(restored) << "the frame's MDI client lies at " << after.client.top << " to " << after.client.bottom
                          << ", and lay at " << before.client.top << " to " << before.client.bottom;
}

// The system refuses the first message by which an MDI window's thread reports its activation to the frame: handed
// over as the window opens and takes the activation, and sent without waiting as the client activates it again in
// place of another window. Neither report is dropped: the window does not wait for its activation for good, and the
// frame shows the status bar of the window that the client has made active, not the bars of the one before.
TEST(MdiThreads, TheFrameFollowsAnActivationWhoseReportTheSystemRefusesToDeliver)
{
    CaughtDiagnostics log{"mdi_activation_report_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const FrameBarsLook withoutBar = LookOfFrameBars(frame->hwnd);
    std::atomic<DWORD> refusedThread = 0;
    std::atomic<UINT> refusedId = QUERY_FRAMECALL;
    {
        const SendsRefused refused{[&](UINT id) {
            UINT refusing = id;
            return id != 0 && GetCurrentThreadId() == refusedThread && refusedId.compare_exchange_strong(refusing, 0);
        }};
        ASSERT_TRUE(refused.Diverted());
        MdiThread first{Window("First", At(10, 10, 150, 80), Status(20, 20)),
                        [&] { refusedThread = GetCurrentThreadId(); }};
        EXPECT_TRUE(PumpUntil([&] { return first.Settled(); })) << "the window waits for its activation for good";
        EXPECT_EQ(refused.Refusals(), 1) << "the system was not asked to hand the report over";
        EXPECT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == withoutBar); }))
            << "the frame does not show the status bar of the window that opened";
        EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);

        MdiThread second{Window("Second", At(40, 40, 150, 80))};
        ASSERT_TRUE(MadeActive(frame->hwnd, second));
        ASSERT_TRUE(PumpUntil([&] { return LookOfFrameBars(frame->hwnd) == withoutBar; }))
            << "the frame shows a status bar for a window without one";
        refusedId = QUERY_CHILDACTIVATE;
        ASSERT_TRUE(MadeActive(frame->hwnd, first));
        EXPECT_EQ(refused.Refusals(), 2) << "the system was not asked to send the report";
        EXPECT_TRUE(PumpUntil([&] { return !(LookOfFrameBars(frame->hwnd) == withoutBar); }))
            << "the frame shows the bars of the window active before, not of the client's active one";
        first.Finish();
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
    }
}

// Once a closing window has forgotten its bars and told the frame to lay out its client again, has the frame take a
// change of another window's bars, and notes the status bar that it shows then. The closing window is still the
// frame's active window at that moment.
class BarsChangeAsAWindowForgetsItsBars {
public:
    BarsChangeAsAWindowForgetsItsBars(const screen* closing, HWND other, const FrameScreen& frame)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        BarsChangeAsAWindowForgetsItsBars::closing = closing;
        closingThread = GetWindowThreadProcessId(closing->hwnd, nullptr);
        BarsChangeAsAWindowForgetsItsBars::other = other;
        BarsChangeAsAWindowForgetsItsBars::frame = &frame;
        taken = false;
        shown = nullptr;
    }
    BarsChangeAsAWindowForgetsItsBars(const BarsChangeAsAWindowForgetsItsBars&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    static bool Taken() { return taken.load(); }
    static const WindowStatusBar* Shown() { return shown.load(); }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL sent = SendNotifyMessageA(window, id, wParam, lParam);
        // The closing window's object is read on its own thread, before the close has freed it.
        if (id == QUERY_SIZEMOVE && window == frame.load()->hwnd && GetCurrentThreadId() == closingThread &&
            !taken.load() && closing.load()->closing) {
            taken = true;
            SendMessageA(window, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(other.load()));
            shown = frame.load()->ShownStatusBar();
        }
        return sent;
    }

    static inline std::atomic<const screen*> closing = nullptr;
    static inline std::atomic<DWORD> closingThread = 0;
    static inline std::atomic<HWND> other = nullptr;
    static inline std::atomic<const FrameScreen*> frame = nullptr;
    static inline std::atomic<bool> taken = false;
    static inline std::atomic<const WindowStatusBar*> shown = nullptr;
    LibraryImportDiversion diversion;
};

// An MDI window that closes stays the frame's active window for a moment after it has forgotten its bars, which go
// with it. A change of another window's bars that the frame takes in that moment shows the frame's own status bar in
// place of the closing window's.
TEST(MdiThreads, TheFrameShowsItsOwnStatusBarForAnActiveWindowThatIsClosing)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Status(160)), Mor$paopen};
    Play({});
    const auto& frameScreen = static_cast<const FrameScreen&>(ScreenOf(frame));
    MdiThread other{Window("Other", At(100, 100, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
    MdiThread going{Window("Going", At(10, 10, 150, 80), Status(20, 20))};
    ASSERT_TRUE(MadeActive(frame->hwnd, going));
    const WindowStatusBar* goingBar = nullptr;
    const screen* goingWindow = going.Window();
    ASSERT_TRUE(going.RunAndWait([&] { goingBar = goingWindow->statusBar; }));
    ASSERT_TRUE(goingBar);
    ASSERT_TRUE(PumpUntil([&] { return frameScreen.ShownStatusBar() == goingBar; }));
    {
        const BarsChangeAsAWindowForgetsItsBars watch{goingWindow, other.Hwnd(), frameScreen};
        ASSERT_TRUE(watch.Diverted());
        going.Finish();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));
        ASSERT_TRUE(BarsChangeAsAWindowForgetsItsBars::Taken());
    }
    EXPECT_EQ(BarsChangeAsAWindowForgetsItsBars::Shown(), frameScreen.statusBar);
    EXPECT_TRUE(PumpUntil([&] { return frameScreen.ShownStatusBar() == frameScreen.statusBar; }));
}

// Counts the reports of closing MDI windows that the library sends the frame's thread, and sets an event once the
// wanted number has gone out.
class ClosingReports {
public:
    explicit ClosingReports(int wanted)
        : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        left = wanted;
        ResetEvent(all.get());
    }
    ClosingReports(const ClosingReports&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    static bool AllSent() { return WaitForSingleObject(all.get(), hangBound) == WAIT_OBJECT_0; }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const BOOL sent = SendNotifyMessageA(window, id, wParam, lParam);
        if (id == QUERY_TABBARCHANGE && wParam == static_cast<WPARAM>(-1) && --left == 0)
            SetEvent(all.get());
        return sent;
    }

    static inline std::atomic<int> left = 0;
    static inline const Owned<HANDLE> all{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    LibraryImportDiversion diversion;
};

// The tab bar paints while another thread holds the list of windows, in which it looks for its tabs' icons, and the
// reports of three MDI windows that have begun to close wait for the frame's thread. Its wait for the list answers
// them, and they rebuild the tabs: the bar paints the two tabs that they leave, not the five it found before.
TEST(MdiThreads, TheTabBarPaintsTheTabsThatClosingWindowsLeaveWhileAnotherThreadHoldsTheListOfWindows)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const HWND bar = TabBarWindow(frame->hwnd);
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    std::vector<std::unique_ptr<MdiThread>> closing;
    for (const char* title : {"One", "Two", "Three"})
        closing.push_back(std::make_unique<MdiThread>(Window(title, At(0, 0, 150, 80))));
    MdiThread holder{Window("Holder", At(40, 40, 150, 80))};
    MdiThread other{Window("Other", At(80, 80, 150, 80))};
    const auto allClosed = [&] {
        return std::ranges::all_of(closing, [](const auto& child) { return child->Ended(); });
    };
    ASSERT_TRUE(PumpUntil([&] {
        return holder.Settled() && other.Settled() && tabs->Tabs().size() == 5 &&
               std::ranges::all_of(closing, [](const auto& child) { return child->Settled(); });
    }));
    std::atomic<int> otherNumber = 0;
    ASSERT_TRUE(other.RunAndWait([&] { otherNumber = Mor$THREAD(); }));
    const ListHolderWaitingForTheFrame stand{frame->hwnd};
    ASSERT_TRUE(stand.Diverted());
    const ClosingReports reports{static_cast<int>(closing.size())};
    ASSERT_TRUE(reports.Diverted());

    // From here until it paints, this thread answers nothing: the reports wait for it, and so does the holder's
    // message, sent after them.
    for (const auto& child : closing)
        child->RunOnThread([&going = *child] { going.Finish(); });
    ASSERT_TRUE(ClosingReports::AllSent());
    holder.RunOnThread([&] {
        ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
        Mor$NOTIFY(1, otherNumber, 0);
    });
    ASSERT_TRUE(ListHolderWaitingForTheFrame::Holding(hangBound));
    ListHolderWaitingForTheFrame::GoOn();
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the frame answered the holder as it painted";

    ASSERT_TRUE(PumpUntil([&] { return allClosed() && tabs->Tabs().size() == 2; }));
    EXPECT_TRUE(std::ranges::is_permutation(std::array{holder.Hwnd(), other.Hwnd()},
                                            tabs->Tabs() | std::views::transform(&TabBar::TabEntry::hwnd)));
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabsleft.bmp");
    }
    // Each tab left shows its title, the active one in black on the window colour.
    const HDC dc = GetDC(bar);
    int onWindowColour = 0;
    for (const TabBar::TabEntry& tab : tabs->Tabs())
        for (LONG y = tab.rect.top; y < tab.rect.bottom; ++y)
            for (LONG x = tab.rect.left; x < tab.rect.right; ++x)
                onWindowColour += GetPixel(dc, x - tabs->ScrollOffset(), y) == GetSysColor(COLOR_WINDOW) ? 1 : 0;
    ReleaseDC(bar, dc);
    EXPECT_GT(onWindowColour, 20);
    ASSERT_TRUE(holder.RunAndWait([] {}));
}

// The frame's tab bar, switched on, and then two MDI windows on threads of their own, one of which holds the list of
// windows later. The other opens once the holder has settled, so that it is the window opened last and the active one:
// opened at once, the threads would open their windows in whatever order they came to it.
struct TabBarBeside {
    explicit TabBarBeside(const Opened& frame) : bar{SwitchedOn(frame)}, tabs{TabBarOf(frame->hwnd)} {}

    // With the two tabs made, and the other window's thread numbered for the holder's event.
    bool Settled()
    {
        return tabs && holderSettled &&
               PumpUntil([&] { return holder.Settled() && other.Settled() && tabs->Tabs().size() == 2; }) &&
               other.RunAndWait([&] { otherNumber = Mor$THREAD(); });
    }
    // The holder takes the list and waits there for the frame's thread, which answers it once it waits for the list.
    bool Holding()
    {
        holder.RunOnThread([&] {
            ListHolderWaitingForTheFrame::Watch(GetCurrentThreadId());
            Mor$NOTIFY(1, otherNumber, 0);
        });
        if (!ListHolderWaitingForTheFrame::Holding(hangBound))
            return false;
        ListHolderWaitingForTheFrame::GoOn();
        return true;
    }

    static HWND SwitchedOn(const Opened& frame)
    {
        ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
        return TabBarWindow(frame->hwnd);
    }

    const HWND bar;
    const TabBar* const tabs;
    MdiThread holder{Window("Holder", At(0, 0, 150, 80))};
    const bool holderSettled = PumpUntil([&] { return holder.Settled(); });
    MdiThread other{Window("Other", At(40, 40, 150, 80))};
    std::atomic<int> otherNumber = 0;
};

// The frame answers another thread that switches the tab bar off while the bar waits for the list of windows, as it
// paints or rebuilds its tabs; either goes on after the wait, and the bar is freed only once it is over: nothing reads
// the freed bar.
void SwitchTheTabBarOffWhileItWaitsForTheListOfWindows(const std::function<void(HWND frame, HWND bar)>& waitForTheList)
{
    const FreedBlockReads freedReads{sizeof(TabBar)};
    ASSERT_TRUE(freedReads.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    TabBarBeside windows{frame};
    ASSERT_EQ(windows.tabs, freedReads.Block()) << "the bar is not the block watched";
    ASSERT_TRUE(windows.Settled());
    const ListHolderWaitingForTheFrame stand{frame->hwnd, [&] {
                                                 ScreenOf(frame).SetProperty(Prop::TabBarVisible, "0");
                                                 return !TabBarWindow(frame->hwnd);
                                             }};
    ASSERT_TRUE(stand.Diverted());

    // From here until the bar waits for the list, this thread answers nothing: the holder's request waits for it.
    ASSERT_TRUE(windows.Holding());
    waitForTheList(frame->hwnd, windows.bar);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the bar was not switched off in the wait";
    EXPECT_TRUE(freedReads.Freed());
    EXPECT_EQ(freedReads.Reads(), 0) << "the bar was read after it was freed";
    ASSERT_TRUE(windows.holder.RunAndWait([] {}));
}

TEST(MdiThreads, TheTabBarSwitchedOffWhileItWaitsForTheListOfWindowsIsFreedOnceItsPaintOrRebuildIsOver)
{
    {
        SCOPED_TRACE("painting");
        SwitchTheTabBarOffWhileItWaitsForTheListOfWindows([](HWND, HWND bar) {
            InvalidateRect(bar, nullptr, FALSE);
            UpdateWindow(bar);
        });
    }
    {
        SCOPED_TRACE("rebuilding, as a window's title changed");
        SwitchTheTabBarOffWhileItWaitsForTheListOfWindows(
            [](HWND frame, HWND) { SendMessageA(frame, QUERY_TABBARCHANGE, 0, 0); });
    }
}

// The report that a window which is not the active one has opened comes while the bar rebuilds its tabs and waits for
// the list of windows, as a report of another thread's window may come late: the rebuild, asked for again there, still
// selects the active window's tab, and draws it as the selected one.
TEST(MdiThreads, TheTabBarSelectsTheActiveWindowAfterAReportOfAnotherWindowAnsweredWhileItsRebuildWaits)
{
    const Owned<HANDLE> parked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> unpark{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    TabBarBeside windows{frame};
    ASSERT_TRUE(windows.Settled());
    const auto selected = [&] {
        const int active = windows.tabs->ActiveTab();
        return active >= 0 ? windows.tabs->Tabs()[static_cast<std::size_t>(active)].hwnd : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return selected() == windows.other.Hwnd(); })) << "the last window opened is active";
    // The active window's thread answers only what is sent to it until the rebuild is over. The notice that the holder
    // posts it would have it report its bars, and the frame, setting them in the rebuild's wait too, would ask the bar,
    // after the report, to select the active window's tab.
    const Finally goOn{[&] { SetEvent(unpark.get()); }};
    windows.other.RunOnThread([&] {
        SetEvent(parked.get());
        WaitAnsweringSent(unpark.get());
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(parked.get(), 0) == WAIT_OBJECT_0; }));
    const HWND reported = windows.holder.Hwnd();
    const HWND activeWindow = windows.other.Hwnd();
    const ListHolderWaitingForTheFrame stand{
        frame->hwnd, [&] {
            // Sent without waiting, as a window's thread reports; the message after it is answered once it has been.
            SendNotifyMessageA(frame->hwnd, QUERY_TABBARCHANGE, 1, reinterpret_cast<LPARAM>(reported));
            DWORD_PTR ignored = 0;
            return SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
        }};
    ASSERT_TRUE(stand.Diverted());

    // From here until it rebuilds the tabs, this thread answers nothing: the report waits for it.
    ASSERT_TRUE(windows.Holding());
    SendMessageA(frame->hwnd, QUERY_TABBARCHANGE, 0, 0);
    EXPECT_TRUE(ListHolderWaitingForTheFrame::answered.load()) << "the report was not answered in the rebuild";
    ASSERT_EQ(windows.tabs->Tabs().size(), 2U);
    EXPECT_EQ(selected(), activeWindow);
    InvalidateRect(windows.bar, nullptr, FALSE);
    UpdateWindow(windows.bar);
    if (const char* folder = std::getenv("TAB_SHOTS")) {
        Play({});
        SaveScreen(std::string(folder) + "\\tabselected.bmp");
    }
    // The active tab is drawn on the window colour.
    const auto found = std::ranges::find(windows.tabs->Tabs(), activeWindow, &TabBar::TabEntry::hwnd);
    ASSERT_NE(found, windows.tabs->Tabs().end());
    const HDC dc = GetDC(windows.bar);
    int onWindowColour = 0;
    for (LONG y = found->rect.top; y < found->rect.bottom; ++y)
        for (LONG x = found->rect.left; x < found->rect.right; ++x)
            onWindowColour += GetPixel(dc, x - windows.tabs->ScrollOffset(), y) == GetSysColor(COLOR_WINDOW) ? 1 : 0;
    ReleaseDC(windows.bar, dc);
    EXPECT_GT(onWindowColour, 20);
    ASSERT_TRUE(windows.holder.RunAndWait([] {}));
}

// Holds back the report that a watched thread's window has opened, which the library sends the frame's thread without
// waiting, as though the frame's thread came to it late; the test hands it on.
class OpenedReportHeldBack {
public:
    OpenedReportHeldBack() : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Notify)}
    {
        watched = 0;
        held = nullptr;
    }
    OpenedReportHeldBack(const OpenedReportHeldBack&) = delete;

    bool Diverted() const { return diversion.Diverted(); }
    // On the thread whose window's report is held, before it opens the window.
    static void Watch() { watched = GetCurrentThreadId(); }
    static HWND Held() { return held.load(); }

private:
    static BOOL WINAPI Notify(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_TABBARCHANGE && wParam == 1 && GetCurrentThreadId() == watched) {
            held = reinterpret_cast<HWND>(lParam);
            return TRUE;
        }
        return SendNotifyMessageA(window, id, wParam, lParam);
    }

    static inline std::atomic<DWORD> watched = 0;
    static inline std::atomic<HWND> held = nullptr;
    LibraryImportDiversion diversion;
};

// Two windows open on threads of their own, the second once the first has settled, and the first one's report that it
// opened reaches the frame only after the second has become the client's active child and has its tab selected, as the
// reports of two threads may come in the other order. The tab bar still selects the active window's tab.
TEST(MdiThreads, TheTabBarSelectsTheActiveWindowWhicheverWindowsReportOfItsOpeningComesLast)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const auto selected = [&] {
        const int active = tabs->ActiveTab();
        return active >= 0 ? tabs->Tabs()[static_cast<std::size_t>(active)].hwnd : nullptr;
    };
    const OpenedReportHeldBack held;
    ASSERT_TRUE(held.Diverted());
    MdiThread first{Window("First", At(0, 0, 150, 80)), [] { OpenedReportHeldBack::Watch(); }};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && OpenedReportHeldBack::Held() == first.Hwnd(); }));
    MdiThread second{Window("Second", At(40, 40, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] {
        return second.Settled() && ActiveChild(client) == second.Hwnd() && tabs->Tabs().size() == 2 &&
               selected() == second.Hwnd();
    }));

    // The held report comes from the first window's thread, and the message sent after it is answered once it has been.
    std::atomic<bool> answered = false;
    first.RunOnThread([&] {
        SendNotifyMessageA(frame->hwnd, QUERY_TABBARCHANGE, 1, reinterpret_cast<LPARAM>(OpenedReportHeldBack::Held()));
        DWORD_PTR ignored = 0;
        answered = SendMessageTimeoutA(frame->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &ignored) != 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
    EXPECT_EQ(ActiveChild(client), second.Hwnd());
    ASSERT_EQ(tabs->Tabs().size(), 2U);
    EXPECT_EQ(selected(), second.Hwnd()) << "the tab of the window whose report came last is selected";
    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// Windows that open on their own threads while the frame closes: each either opens, and is closed with the frame, or
// is refused; the frame never goes while one is still being made in its client.
TEST(MdiThreads, WindowsThatOpenWhileTheFrameClosesAreClosedOrRefused)
{
    constexpr int rounds = 8;
    constexpr int childCount = 6;
    for (int round = 0; round < rounds; ++round) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < childCount; ++index) {
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
            if (index == round % childCount)
                frame.reset();
        }
        ASSERT_TRUE(PumpUntil([&] {
            return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); });
        })) << "round "
            << round;
        // A window whose making the frame's closing overtook cannot be opened either.
        for (const auto& child : children) {
            const int error = child->OpenError();
            EXPECT_TRUE(error == 0 || error == static_cast<int>(Error::MdiWithoutApplication) ||
                        error == static_cast<int>(Error::CannotOpenMdiWindow))
                << error;
        }
        children.clear();
    }
}

// A window may be destroyed only by its own thread, so a plain MDI child on a thread of its own closes itself when it
// is asked to, as a program's window does.
LRESULT CALLBACK PlainThreadChildProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE)
        return DestroyWindow(window) ? 0 : 1;
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// A plain MDI child of a class of its own with the procedure, made in the client by a program's thread of its own,
// which takes its messages until the window has gone. Should the window stay past `keptFor`, as against a frame that
// would wait for it for ever, the thread gives in and destroys it itself.
class PlainChildOnItsThread {
public:
    PlainChildOnItsThread(HWND client, const char* className, WNDPROC procedure, DWORD keptFor = hangBound)
        : plainClass{className, procedure}, thread{[this, client, keptFor] {
              plain = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 150, 100,
                                       client, GetModuleHandleA(nullptr), 0);
              if (!PumpUntil([this] { return !IsWindow(plain.load()); }, keptFor)) {
                  gaveIn = true;
                  DestroyWindow(plain.load());
              }
          }}
    {
    }
    PlainChildOnItsThread(const PlainChildOnItsThread&) = delete;

    // Null until the thread has made the window.
    HWND Hwnd() const { return plain.load(); }
    bool Ended() const { return thread.ended.load(); }
    bool GaveIn() const { return gaveIn.load(); }

private:
    const PlainChildClass plainClass;
    std::atomic<HWND> plain = nullptr;
    std::atomic<bool> gaveIn = false;
    LanguageThread thread;
};

// A plain MDI child that a program's thread made itself is asked to close with the frame too, so that the frame need
// not wait for it in vain: one whose procedure destroys it at WM_CLOSE, and one that leaves WM_CLOSE to the system,
// whose MDI client cannot destroy a window of another thread.
TEST(MdiThreads, TheFrameClosesPromptlyWithAPlainChildOnAnotherThread)
{
    struct Row {
        const char* className;
        WNDPROC procedure;
    };
    for (const Row& row :
         {Row{"PlainThreadChild", PlainThreadChildProcedure}, Row{"SystemClosedThreadChild", DefMDIChildProcA}}) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        const PlainChildOnItsThread plain{client, row.className, row.procedure};
        ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
        ASSERT_TRUE(IsWindow(plain.Hwnd()));

        // A frame that waits for a child in vain gives it up only at the bound against a hang, and says so.
        CaughtDiagnostics log{"plain_child_close.log"};
        frame.reset();
        EXPECT_EQ(log.Text().find("did not close with the APPLICATION"), std::string::npos)
            << row.className << ": the frame waited for the plain child";
        EXPECT_FALSE(IsWindow(plain.Hwnd())) << row.className;
        EXPECT_TRUE(PumpUntil([&] { return plain.Ended(); }));
    }
}

// A plain child whose procedure cascades the other children as its window goes: its thread holds the turn to destroy
// windows then, and waits for the frame's answer. The limit only ends a wait that would otherwise hang.
std::atomic<bool> cascadeAnswered = false;

LRESULT CALLBACK CascadingAsItGoesProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_DESTROY) {
        DWORD_PTR answer = 0;
        cascadeAnswered =
            SendMessageTimeoutA(GetParent(window), WM_MDICASCADE, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
    }
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The frame answers a message that lists the client's children, sent from a thread that destroys a window, without
// waiting for that thread's turn to destroy windows.
TEST(MdiThreads, TheFrameAnswersACascadeThatAThreadDestroyingAWindowSends)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    cascadeAnswered = false;
    const PlainChildOnItsThread plain{client, "CascadingThreadChild", CascadingAsItGoesProcedure};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));

    frame.reset();
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return plain.Ended(); }));
    EXPECT_TRUE(cascadeAnswered.load()) << "the frame waited for the turn of the thread that sent it";
}

// A plain child's procedure that answers the request to close only once it may, answering what other threads send
// meanwhile, and then leaves the close to the system, whose MDI client has the frame destroy the child by the child's
// own thread.
const HANDLE plainMayClose = CreateEventA(nullptr, TRUE, FALSE, nullptr);

LRESULT CALLBACK ClosingWhenAllowedProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE)
        WaitServingSentMessages([] { return WaitForSingleObject(plainMayClose, 0) == WAIT_OBJECT_0; });
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The frame has a plain child of another thread destroyed by that thread, which, as every thread that destroys
// windows, waits while another thread destroys one. The frame asks both windows to close while none is destroyed, since
// it lists its children only then; the plain child answers once the other window is held in its last message.
TEST(MdiThreads, APlainChildThatTheFrameHasDestroyedWaitsWhileAnotherThreadDestroysAWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    ResetEvent(plainMayClose);
    // The windows open one after the other: the system can deadlock when two threads create MDI children of one
    // client at once, and what this test looks at begins only once both are open.
    const PlainChildOnItsThread plain{client, "WaitingThreadChild", ClosingWhenAllowedProcedure};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    const WaitsOnThread plainWaits{GetWindowThreadProcessId(plain.Hwnd(), nullptr)};
    ASSERT_TRUE(plainWaits.Diverted());

    std::atomic<bool> plainWhileHeld = false;
    std::thread letter{[&] {
        if (HeldInLastMessage::Reached(hangBound)) {
            SetEvent(plainMayClose);
            // Told by the frame to destroy the child, its thread begins to wait for the turn; one that destroys it
            // without the turn ends this wait too. The bound only ends a hang.
            Eventually([&] { return WaitsOnThread::Begun() > 0 || !IsWindow(plain.Hwnd()); });
            plainWhileHeld = IsWindow(plain.Hwnd()) != FALSE;
        }
        SetEvent(plainMayClose);
        HeldInLastMessage::LetGo();
    }};
    frame.reset();
    letter.join();
    EXPECT_TRUE(plainWhileHeld.load()) << "destroyed while another thread destroyed a window";
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return plain.Ended() && going.Ended(); }));
    EXPECT_FALSE(plain.GaveIn()) << "the frame did not have the plain child destroyed";
}

// Counts the lists of the MDI client's children that the library makes on any thread, while a window of another
// thread is held in its last message and after it has been let go: a step into the client's children or from one of
// them to its siblings, and a listing of all windows below the client or one of its ancestors.
class ClientListings {
public:
    explicit ClientListings(HWND client)
    {
        watched = client;
        held = true;
        whileHeld = 0;
        afterwards = 0;
        steps.emplace("user32.dll", "GetWindow", reinterpret_cast<void*>(&RecordedStep));
        listings.emplace("user32.dll", "EnumChildWindows", reinterpret_cast<void*>(&RecordedListing));
    }
    ClientListings(const ClientListings&) = delete;
    bool Diverted() const { return steps->Diverted() && listings->Diverted(); }

    static inline std::atomic<bool> held = true;
    static inline std::atomic<int> whileHeld = 0;
    static inline std::atomic<int> afterwards = 0;

private:
    static void Count() { ++(held ? whileHeld : afterwards); }
    static HWND WINAPI RecordedStep(HWND window, UINT step)
    {
        const bool intoChildren = step == GW_CHILD && window == watched;
        const bool sideways = step == GW_HWNDFIRST || step == GW_HWNDLAST || step == GW_HWNDNEXT || step == GW_HWNDPREV;
        const bool amongChildren = sideways && window && GetParent(window) == watched;
        if (intoChildren || amongChildren)
            Count();
        return GetWindow(window, step);
    }
    static BOOL WINAPI RecordedListing(HWND parent, WNDENUMPROC visit, LPARAM parameter)
    {
        if (parent == watched || IsChild(parent, watched))
            Count();
        return EnumChildWindows(parent, visit, parameter);
    }
    static inline HWND watched = nullptr;
    // Made last, once what the replacements read is set.
    std::optional<LibraryImportDiversion> steps;
    std::optional<LibraryImportDiversion> listings;
};

// The closing frame asks its children to close and waits until they have gone, looking at the client's children
// again and again; it lists them only while no other thread destroys a window (see the scroll bars above).
TEST(MdiThreads, TheClosingFrameListsItsChildrenOnlyWhileNoOtherThreadDestroysAWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const ClientListings listings{client};
    ASSERT_TRUE(listings.Diverted());
    const WaitsOnThread frameWaits{GetCurrentThreadId()};
    ASSERT_TRUE(frameWaits.Diverted());
    std::thread letter{[] {
        // The frame looks at its children before it waits for them to go. The bound only ends a hang.
        Eventually([] { return WaitsOnThread::Begun() > 0; });
        ClientListings::held = false;
        HeldInLastMessage::LetGo();
    }};
    frame.reset();
    letter.join();
    EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
    EXPECT_GT(ClientListings::afterwards.load(), 0);
    EXPECT_TRUE(PumpUntil([&] { return staying.Ended() && going.Ended(); }));
}

// A child's thread that maximizes it waits for the frame, which then cannot wait for the system's list of its children
// while another thread destroys a window; the active child, the one in front, is still told first.
TEST(MdiThreads, TheFrameTellsTheActiveChildOfAMaximizeFirstWhileAnotherThreadDestroysAWindow)
{
    const ReceivedOrder::Noting noting;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < 3; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        ASSERT_TRUE(PumpUntil([&] { return children.back()->Settled(); }));
    }
    MdiThread going{Window("Going", At(60, 30, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread& last = *children.back();
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(last.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == last.Hwnd(); }));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    const ClientListings listings{client};
    ASSERT_TRUE(listings.Diverted());
    std::atomic<bool> maximized = false;
    bool maximizedWhileHeld = false;
    std::thread letter{[&] {
        // The frame does not wait for the thread that destroys a window, so the maximize ends while that window is
        // held. The bound only ends a hang.
        maximizedWhileHeld = Eventually([&] { return maximized.load(); });
        ClientListings::held = false;
        HeldInLastMessage::LetGo();
    }};
    EXPECT_TRUE(last.RunAndWait([&] {
        Set(last.Window(), Prop::Maximize, 1);
        maximized = true;
    }));
    letter.join();
    EXPECT_TRUE(maximizedWhileHeld) << "the maximize waited for the thread that destroys a window";
    EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
    EXPECT_TRUE(IsZoomed(last.Hwnd()));
    const std::vector<HWND> told = ReceivedOrder::Take(QUERY_MDIPREMAX);
    ASSERT_EQ(told.size(), children.size());
    EXPECT_EQ(told.front(), last.Hwnd());
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::LetGo(window); }));
}

// The frame that its own thread resizes while another thread destroys a window grows its maximized windows at once,
// without waiting for that thread: the system's list, which gives their order, cannot be read then, and the active one
// comes first anyway.
TEST(MdiThreads, AFrameResizedWhileAnotherThreadDestroysAWindowGrowsItsWindowsAtOnce)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread child{Window("Child", At(0, 0, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    MdiThread going{Window("Going", At(60, 30, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == child.Hwnd(); }));
    ASSERT_TRUE(child.RunAndWait([&child] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()); }));
    RECT before{};
    GetClientRect(child.Hwnd(), &before);

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    // The held thread is let go once the frame has grown. A frame that waits for it grows only once the bound against
    // a hang has let it go.
    const Owned<HANDLE> grown{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> letGo = false;
    std::thread letter{[&] {
        WaitForSingleObject(grown.get(), hangBound);
        letGo = true;
        HeldInLastMessage::LetGo();
    }};
    RECT frameArea{};
    GetWindowRect(frame->hwnd, &frameArea);
    SetWindowPos(frame->hwnd, nullptr, 0, 0, frameArea.right - frameArea.left + 60,
                 frameArea.bottom - frameArea.top + 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const bool grewWhileHeld = !letGo;
    SetEvent(grown.get());
    letter.join();
    EXPECT_TRUE(grewWhileHeld) << "the frame waited for the thread that destroyed a window";
    EXPECT_TRUE(PumpUntil([&] {
        RECT after{};
        GetClientRect(child.Hwnd(), &after);
        return IsZoomed(child.Hwnd()) && after.right == before.right + 60 && after.bottom == before.bottom + 40;
    })) << "the maximized window did not grow with the frame";
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
}

// Counts the palette changes that a window of another thread is told of.
class PaletteChangesTold {
public:
    // Runs on the window's own thread.
    static void Watch(HWND window)
    {
        told = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaletteChangesTold::Procedure)));
    }
    static inline std::atomic<int> told = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_PALETTECHANGED)
            ++told;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    static inline WNDPROC previous = nullptr;
};

// What the frame does when a child moves, when the active child is hidden, or when the palette changes rests on a
// list of the client's children: the area that the children cover, for the scroll bars; the child that takes the
// activation; the children to tell. While another thread destroys a window the frame makes no such list; it does the
// work once that window is gone.
TEST(MdiThreads, TheFrameFollowsItsChildrenOnceAWindowThatAnotherThreadDestroysIsGone)
{
    struct Case {
        const char* name;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> change;
        std::function<bool(HWND client, HWND other)> followed;
    };
    const Case cases[] = {
        {"moved out of sight",
         [](MdiThread& staying, MdiThread&, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             SetWindowPos(staying.Hwnd(), nullptr, area.right + 40, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         [](HWND client, HWND) { return (GetWindowLongA(client, GWL_STYLE) & WS_HSCROLL) != 0; }},
        {"active one hidden",
         [](MdiThread& staying, MdiThread&, HWND) {
             EXPECT_TRUE(staying.RunAndWait([window = staying.Hwnd()] { ShowWindow(window, SW_HIDE); }));
         },
         [](HWND client, HWND other) { return ActiveChild(client) == other; }},
        {"palette changed",
         [](MdiThread&, MdiThread& other, HWND client) {
             EXPECT_TRUE(other.RunAndWait([window = other.Hwnd()] { PaletteChangesTold::Watch(window); }));
             SendMessageA(GetParent(client), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
         },
         [](HWND, HWND) { return PaletteChangesTold::told.load() > 0; }},
    };
    for (const Case& row : cases) {
        const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(20, 20, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        const ClientListings listings{client};
        ASSERT_TRUE(listings.Diverted());
        row.change(staying, other, client);
        // No event shows that the children are not listed, so this is a pause; a busy machine can only make the check
        // weaker.
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(ClientListings::whileHeld.load(), 0)
            << row.name << ": listed while another thread destroyed a window";

        ClientListings::held = false;
        HeldInLastMessage::LetGo();
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); })) << row.name;
        EXPECT_TRUE(PumpUntil([&] { return row.followed(client, other.Hwnd()); }, hangBound))
            << row.name << ": not followed";
    }
}

// Runs the action on this thread inside a message that another thread sends it, as a window procedure runs that answers
// another thread's message. Answers whether it ran so.
bool RunWhileAnswering(const std::function<void()>& action)
{
    static const ATOM kind = [] {
        WNDCLASSA description{};
        description.lpfnWndProc = [](HWND window, UINT id, WPARAM wParam, LPARAM lParam) WINAPI -> LRESULT {
            if (id != WM_APP)
                return DefWindowProcA(window, id, wParam, lParam);
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return InSendMessage();
        };
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "AnsweringAnotherThread";
        return RegisterClassA(&description);
    }();
    const HWND window = CreateWindowExA(0, MAKEINTATOM(kind), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    std::atomic<bool> answered = false;
    LRESULT answer = FALSE;
    std::thread sender{[&] {
        answer = SendMessageA(window, WM_APP, 0, reinterpret_cast<LPARAM>(&action));
        answered = true;
    }};
    PumpUntil([&] { return answered.load(); });
    sender.join();
    DestroyWindow(window);
    return answer == TRUE;
}

// Whether one window is above another among their siblings.
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = GetWindow(lower, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV)) {
        if (window == upper)
            return true;
    }
    return false;
}

// What the frame and its children do to one another rests on who the other children are: maximizing one maximizes the
// others, restoring it restores them, a frame that grows while they are maximized grows them, a scroll repaints those
// that it brings into view, a child that lets the activation go hands it to the one below, GRAY reaches the controls of
// the children, the frame's tab stops are looked for among its client's children, and a drag from a child looks for
// the window under the cursor among the frame's. None of that lists the client's children while another thread
// destroys a window. The frame's maximizing, restoring and growing of its children go on at once even so, since the
// destroying thread may be waiting for the frame's; the rest is done, and done in full, once that window is gone. So is
// what a thread is asked to do while it answers another thread's message, when it cannot wait for the destroying to
// end: the frame, covered by another window, is brought to the front, a child lets the activation go, GRAY reaches
// the children's controls, and the palette that the frame realises takes the colours of its children's controls.
// The change may wait for that, so the held window is let go from a thread of its own.
TEST(MdiThreads, TheFrameAndItsChildrenListNoChildrenWhileAnotherThreadDestroysAWindow)
{
    constexpr DWORD heldFor = 500;
    const auto width = [](HWND window) {
        RECT place;
        GetWindowRect(window, &place);
        return static_cast<int>(place.right - place.left);
    };
    const auto top = [](HWND window, HWND client) {
        RECT place;
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
        return static_cast<int>(place.top);
    };
    const auto clientWidth = [](HWND client) {
        RECT area;
        GetClientRect(client, &area);
        return static_cast<int>(area.right);
    };
    struct Case {
        const char* name;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> prepare;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> change;
        std::function<bool(MdiThread& staying, MdiThread& other, HWND client)> followed;
    };
    const auto maximize = [](MdiThread& staying, MdiThread& other, HWND client) {
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] {
            RECT area;
            RECT place;
            GetClientRect(client, &area);
            GetWindowRect(other.Hwnd(), &place);
            return IsZoomed(staying.Hwnd()) && place.right - place.left >= area.right;
        }));
    };
    int lowerStart = 0;
    int clientBefore = 0;
    reportscreen* frameObject = nullptr;
    std::string firstTabStop;
    static const auto probeOf = [](MdiThread& child) -> ProbeControl& {
        return dynamic_cast<ProbeControl&>(*GetControlByEquate(child.Window(), 1));
    };
    HWND cover = nullptr;
    bool answering = false;
    constexpr COLORREF boxColour = RGB(0x21, 0x43, 0x65);
    const auto paletteColour = [](const MdiThread& child) {
        PALETTEENTRY entry{};
        const HPALETTE handle = child.Window()->palette->Handle();
        constexpr UINT defaultEntries = 20;
        return handle && GetPaletteEntries(handle, defaultEntries, 1, &entry) == 1
                   ? RGB(entry.peRed, entry.peGreen, entry.peBlue)
                   : CLR_INVALID;
    };
    // A frame that grows does so too: AFrameResizedWhileAnotherThreadDestroysAWindowGrowsItsWindowsAtOnce.
    constexpr std::string_view doneAtOnce[] = {"maximized", "restored"};
    // Changes that wait for the destroying to end, each arming the watch on the thread that waits.
    constexpr std::string_view waitingForTheTurn[] = {"activation let go", "frame grayed",
                                                      "frame asked for its first tab stop"};
    const WaitWatch* turnWait = nullptr;
    const Case cases[] = {
        {"maximized", [](MdiThread&, MdiThread&, HWND) {}, maximize,
         [&](MdiThread&, MdiThread& other, HWND client) { return width(other.Hwnd()) >= clientWidth(client); }},
        {"restored", maximize,
         [](MdiThread& staying, MdiThread&, HWND client) {
             SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
         },
         [&](MdiThread& staying, MdiThread& other, HWND client) {
             return !IsZoomed(staying.Hwnd()) && width(other.Hwnd()) < clientWidth(client);
         }},
        {"frame grown while maximized", maximize,
         [&](MdiThread&, MdiThread&, HWND client) {
             clientBefore = clientWidth(client);
             RECT place;
             GetWindowRect(GetParent(client), &place);
             SetWindowPos(GetParent(client), nullptr, 0, 0, place.right - place.left + 120,
                          place.bottom - place.top + 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         [&](MdiThread& staying, MdiThread& other, HWND client) {
             return clientWidth(client) > clientBefore && width(other.Hwnd()) >= clientWidth(client) &&
                    width(staying.Hwnd()) >= clientWidth(client);
         }},
        {"scrolled by the wheel",
         [&](MdiThread&, MdiThread& other, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             SetWindowPos(other.Hwnd(), nullptr, 10, area.bottom + 150, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             ASSERT_TRUE(PumpUntil([&] { return (GetWindowLongA(client, GWL_STYLE) & WS_VSCROLL) != 0; }));
             lowerStart = top(other.Hwnd(), client);
         },
         [&](MdiThread&, MdiThread& other, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             user::Wheel(user::PointIn(client, area.right - 20, area.bottom / 2), -1);
             // The scroll is made at once; the repaint of what it brings into view is put off.
             ASSERT_TRUE(PumpUntil([&] { return top(other.Hwnd(), client) < lowerStart; }));
         },
         [&](MdiThread&, MdiThread& other, HWND client) { return top(other.Hwnd(), client) < lowerStart; }},
        {"activation let go", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread& staying, MdiThread&, HWND) {
             staying.RunOnThread([&staying, &turnWait] {
                 turnWait->Arm();
                 Set(staying.Window(), Prop::Active, 0);
             });
         },
         [](MdiThread&, MdiThread& other, HWND client) { return ActiveChild(client) == other.Hwnd(); }},
        {"frame grayed", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) {
             turnWait->Arm();
             Set(frameObject, Prop::Gray, 1);
         },
         [](MdiThread& staying, MdiThread&, HWND) { return probeOf(staying).HasMode(Mode::Look3D); }},
        {"frame asked for its first tab stop", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) {
             turnWait->Arm();
             firstTabStop = Get(frameObject, Prop::NextTabStop);
         },
         // The MDI windows in its client are none of its controls.
         [&](MdiThread&, MdiThread&, HWND) { return firstTabStop == "0"; }},
        {"dragged over the frame",
         [](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait([&staying] { probeOf(staying).dragIds.SetId(-1, "~ORDERS"); }));
         },
         [](MdiThread& staying, MdiThread&, HWND client) {
             const POINT from = user::CentreOf(probeOf(staying).hwnd);
             RECT area;
             GetClientRect(client, &area);
             const POINT to = user::PointIn(client, area.right - 20, area.bottom / 2);
             // The child's thread asks the frame's, this one, about the click, so this one answers between the steps.
             user::MoveTo(from);
             user::ButtonDown();
             ASSERT_TRUE(PumpUntil([&] { return GetCapture() == probeOf(staying).hwnd; }, hangBound));
             for (int step = 1; step <= 8; ++step) {
                 user::MoveTo({from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
                 PumpUntil([] { return false; }, 10);
             }
             user::ButtonUp();
         },
         // Its thread has ended the drag.
         [](MdiThread& staying, MdiThread&, HWND) { return staying.RunAndWait([] {}) && GetCapture() == nullptr; }},
        {"covered frame activated while answering",
         [&](MdiThread&, MdiThread&, HWND) {
             RECT place;
             GetWindowRect(frameObject->hwnd, &place);
             cover = CreateWindowExA(0, "Static", "", WS_POPUP, place.left + 50, place.top + 50, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
             SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
             // Only the foreground window is asked about the windows above it.
             ASSERT_EQ(GetForegroundWindow(), frameObject->hwnd);
             ASSERT_TRUE(IsAbove(cover, frameObject->hwnd));
         },
         [&](MdiThread&, MdiThread&, HWND) {
             answering = RunWhileAnswering([&] { Set(frameObject, Prop::Active, 1); });
         },
         [&](MdiThread&, MdiThread&, HWND) { return answering && IsAbove(frameObject->hwnd, cover); }},
        {"activation let go while answering", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait(
                 [&] { answering = RunWhileAnswering([&staying] { Set(staying.Window(), Prop::Active, 0); }); }));
         },
         [&](MdiThread&, MdiThread& other, HWND client) { return answering && ActiveChild(client) == other.Hwnd(); }},
        // Of what was put off, the request made last is done: the frame lets the activation go to the window below it.
        {"frame's activation let go, taken and let go again while answering",
         [&](MdiThread&, MdiThread&, HWND) {
             cover = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                     nullptr);
         },
         [&](MdiThread&, MdiThread&, HWND) {
             SetWindowPos(cover, frameObject->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
             ASSERT_EQ(GetForegroundWindow(), frameObject->hwnd);
             ASSERT_TRUE(IsAbove(frameObject->hwnd, cover));
             answering = RunWhileAnswering([&] {
                 for (const int active : {0, 1, 0})
                     Set(frameObject, Prop::Active, active);
             });
         },
         [&](MdiThread&, MdiThread&, HWND) { return answering && IsAbove(cover, frameObject->hwnd); }},
        {"frame grayed while answering", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) { answering = RunWhileAnswering([&] { Set(frameObject, Prop::Gray, 1); }); },
         [&](MdiThread& staying, MdiThread&, HWND) { return answering && probeOf(staying).HasMode(Mode::Look3D); }},
        // The frame realises the palette of its active window.
        {"frame's palette realised while answering",
         [](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait(
                 [&staying] { staying.Window()->palette = std::make_unique<WindowPalette>(10, 236); }));
         },
         [&](MdiThread&, MdiThread&, HWND) {
             answering = RunWhileAnswering([&] { SendMessageA(frameObject->hwnd, WM_QUERYNEWPALETTE, 0, 0); });
         },
         [&](MdiThread& staying, MdiThread&, HWND) { return answering && paletteColour(staying) == boxColour; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
        Play({});
        frameObject = frame.get();
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(20, 20, 120, 80), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize, Max, Probe(Feq(1), At(10, 10, 60, 24)),
                                 Box(Feq(2), At(80, 10, 20, 20), Color(boxColour)))};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        const struct Uncover {
            HWND& window;
            ~Uncover()
            {
                if (window)
                    DestroyWindow(std::exchange(window, nullptr));
            }
        } uncover{cover};
        answering = false;
        row.prepare(staying, other, client);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        const ClientListings listings{client};
        ASSERT_TRUE(listings.Diverted());
        // A change that must go on at once is let go only once it is done: one that waits for the destroying goes on
        // only once the bound against a hang has let it go. One that waits for the turn is let go once its thread is
        // seen waiting. What is put off cannot show that it is not done meanwhile: the rest are let go after a pause
        // in which nothing may list the children, begun once the change has returned, having made what it makes at
        // once. A busy machine can only make that check weaker.
        const std::string_view name{row.name};
        const bool atOnce = std::ranges::find(doneAtOnce, name) != std::end(doneAtOnce);
        const bool waits = std::ranges::find(waitingForTheTurn, name) != std::end(waitingForTheTurn);
        const WaitWatch watch;
        ASSERT_TRUE(watch.Diverted());
        turnWait = &watch;
        const Owned<HANDLE> changed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> letGo = false;
        // A change that waited for the destroying lets this thread go on only at the bound against a hang.
        bool changeHung = false;
        std::thread letter{[&] {
            // The bounds only end a hang.
            if (waits) {
                Eventually([&] { return watch.Waited(); });
            } else {
                changeHung = WaitForSingleObject(changed.get(), hangBound) != WAIT_OBJECT_0;
                if (!atOnce)
                    Sleep(heldFor);
            }
            ClientListings::held = false;
            HeldInLastMessage::LetGo();
            letGo = true;
        }};
        row.change(staying, other, client);
        // The destroying thread may itself wait for the frame's thread, so the frame's own maximizing and restoring of
        // its children go on at once, with no list of the client's children.
        const bool doneWhileHeld = !letGo.load();
        SetEvent(changed.get());
        PumpUntil([&] { return letGo.load(); });
        letter.join();
        if (atOnce) {
            EXPECT_TRUE(doneWhileHeld) << "waited for another thread's destroying of a window";
        }
        EXPECT_FALSE(changeHung) << "the change waited for another thread's destroying of a window";
        EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
        EXPECT_TRUE(PumpUntil([&] { return row.followed(staying, other, client); }, hangBound)) << "not followed";
    }
}

// An MDI window that gains the focus while another thread destroys a window holds its move of the focus to its field
// back until that window is gone, and then posts the move to its client. The move comes after whatever its thread
// does first, and by then the activation may have left the window: the program let the frame's activation go, or
// another MDI window took the MDI activation while the frame stayed active. The system's focus change would take the
// activation back for the frame, or put the focus into a window that is not the active one; the move waits instead
// until the window is activated again. The window's thread is held inside a run of the test's until the activation
// has gone, answering what is sent to it meanwhile, so that the move comes last.
TEST(MdiThreads, AFocusMoveHeldBackWhileAnotherThreadDestroysAWindowTakesNoActivationBack)
{
    reportscreen* frameObject = nullptr;
    HWND cover = nullptr;
    struct Case {
        const char* name;
        // Takes the activation from the window, once its move is posted.
        std::function<void(MdiThread& other, HWND client)> leave;
        // The activation stayed where `leave` put it, and the focus with it.
        std::function<bool(MdiThread& other, HWND client, HWND otherProbe)> kept;
        std::function<void(MdiThread& staying, HWND client)> activateAgain;
    };
    const Case cases[] = {
        {"frame's activation let go",
         [&](MdiThread&, HWND) {
             Set(frameObject, Prop::Active, 0);
             ASSERT_EQ(GetActiveWindow(), cover);
         },
         [&](MdiThread&, HWND, HWND) { return GetActiveWindow() == cover && IsAbove(cover, frameObject->hwnd); },
         [&](MdiThread&, HWND) { SetActiveWindow(frameObject->hwnd); }},
        {"another MDI window activated",
         [&](MdiThread& other, HWND client) {
             SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other.Hwnd()), 0);
             const HWND otherProbe = GetControlByEquate(other.Window(), 2)->hwnd;
             ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd() && GetFocus() == otherProbe; }));
             ASSERT_EQ(GetActiveWindow(), frameObject->hwnd);
         },
         [&](MdiThread& other, HWND client, HWND otherProbe) {
             // Whatever the other window's thread does with the focus, it has done.
             return other.RunAndWait([] {}) && ActiveChild(client) == other.Hwnd() && GetFocus() == otherProbe;
         },
         [&](MdiThread& staying, HWND client) {
             SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        frameObject = frame.get();
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(200, 0, 120, 80), Probe(Feq(2), At(10, 10, 60, 24)))};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Probe(Feq(1), At(10, 10, 60, 24)))};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        const HWND probe = GetControlByEquate(staying.Window(), 1)->hwnd;
        const HWND otherProbe = GetControlByEquate(other.Window(), 2)->hwnd;
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == probe; }));

        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
        const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        // Whatever fails below, the window's thread and the held one go on, and the cover goes.
        const struct LetAllGo {
            HANDLE release;
            HWND& cover;
            ~LetAllGo()
            {
                SetEvent(release);
                HeldInLastMessage::LetGo();
                if (cover)
                    DestroyWindow(std::exchange(cover, nullptr));
            }
        } letAllGo{release.get(), cover};
        // The activation leaves the frame and comes back, and the window's focus with it.
        cover =
            CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(GetActiveWindow(), cover);
        SetActiveWindow(frame->hwnd);
        ASSERT_EQ(GetActiveWindow(), frame->hwnd);
        ASSERT_NE(staying.Window()->hotControl, nullptr) << "the focus move was not held back";

        std::atomic<bool> holding = false;
        std::atomic<bool> moveWaits = false;
        staying.RunOnThread([&, handle = release.get(), dialog = staying.Window()->clientHwnd] {
            holding = true;
            MSG queued;
            while (MsgWaitForMultipleObjects(1, &handle, FALSE, hangBound, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
                // The peek answers what was sent; a move that that posts stays in the queue.
                if (PeekMessageA(&queued, dialog, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_NOREMOVE))
                    moveWaits = true;
            }
        });
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        HeldInLastMessage::LetGo();
        ASSERT_TRUE(PumpUntil([&] { return going.Ended() && moveWaits; })) << "the held move was not posted";
        row.leave(other, client);
        if (HasFatalFailure())
            return;

        SetEvent(release.get());
        ASSERT_TRUE(staying.RunAndWait([] {}));
        EXPECT_TRUE(row.kept(other, client, otherProbe)) << "the window's focus move undid the later activation; focus "
                                                         << GetFocus() << ", active child " << ActiveChild(client);

        row.activateAgain(staying, client);
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == probe; })) << "the focus did not come back to the field";
    }
}

// A thread that scrolls a window of another while it answers a message could not list the window's controls while a
// third thread destroys a window. The scroll, or the layout of the area that the controls cover, is made by the
// window's own thread, which lists its own controls whatever other threads destroy: they follow at once, and the
// program sees each control where it put it.
TEST(MdiThreads, ControlsFollowAScrollOrLayoutThatAnotherThreadAsksForWhileAThirdOneDestroysAWindow)
{
    static constexpr int origin = 50;
    struct Case {
        const char* name;
        std::function<void(screen& window)> change;
        // PROP:YPos of the scrolling control, once the change is made.
        const char* place;
        std::function<bool(screen& window)> followed;
    };
    const auto topOf = [](screen& window, int equate) {
        const HWND control = GetControlByEquate(&window, equate)->hwnd;
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window.clientHwnd, reinterpret_cast<POINT*>(&place), 2);
        return static_cast<int>(place.top);
    };
    const Case cases[] = {
        {"scrolled",
         [](screen& window) {
             Set(&window, Prop::YOrigin, origin);
             EXPECT_EQ(window.scroller->ScrollOriginY(), origin) << "the scroll did not stand at once";
         },
         "200",
         // The control that does not scroll stays.
         [&](screen& window) { return topOf(window, 1) == 200 - origin && topOf(window, 2) == 10; }},
        {"scrolling control moved down",
         [](screen& window) {
             Set({1, &window}, Prop::Ypos, 300);
         },
         "300", [](screen& window) { return window.scroller->usedArea.bottom == 310; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        // The control that does not scroll comes first and takes the focus, which would bring the other into view.
        MdiThread scrolled{Window(Pixels, "Scrolled", At(0, 0, 160, 100), VScroll, Probe(Feq(2), At(60, 10, 20, 10)),
                                  Probe(Feq(1), At(10, 200, 20, 10), Scroll))};
        ASSERT_TRUE(PumpUntil([&] { return scrolled.Settled(); }));
        screen& window = *scrolled.Window();
        ASSERT_EQ(topOf(window, 1), 200);
        MdiThread going{Window("Going", At(40, 40, 120, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        ASSERT_TRUE(going.RunAndWait([hwnd = going.Hwnd()] { HeldInLastMessage::Watch(hwnd); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        ASSERT_TRUE(RunWhileAnswering([&] { row.change(window); }));
        EXPECT_TRUE(row.followed(window)) << "the controls waited for the window that another thread destroys";
        EXPECT_EQ(Get({1, &window}, Prop::Ypos), row.place);

        HeldInLastMessage::LetGo();
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
        EXPECT_TRUE(row.followed(window)) << "the controls moved again once the window had gone";
        EXPECT_EQ(Get({1, &window}, Prop::Ypos), row.place);
    }
}

// Counts the times that a window of this thread is moved in the z-order, from Watch on.
class ZOrderMoves {
public:
    static void Watch(HWND window)
    {
        count = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ZOrderMoves::Procedure)));
    }
    static inline int count = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_WINDOWPOSCHANGED && !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER))
            ++count;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    static inline WNDPROC previous = nullptr;
};

// A request for the activation that had to wait while another thread destroyed a window is done only if no later
// request has undone it, whichever threads made them: the last one wins. A later request for the same window undoes
// it, and so does a later activation of another window when both bring a window to the front. The frame brought to the
// front leaves its MDI window to let the activation go, as that would have done first.
TEST(MdiThreads, ARequestForTheActivationThatWaitedGivesWayToALaterOne)
{
    struct Windows {
        reportscreen* frame;
        HWND client;
        MdiThread& staying;
        MdiThread& other;
        MdiThread& plain;
    };
    struct Case {
        const char* name;
        // Made while another thread destroys a window, so that it waits; true when it was made so.
        std::function<bool(Windows&)> waiting;
        // Made after it, before the destroying ends; answers whether the request has been made, which may have to wait
        // for the destroying to end.
        std::function<std::function<bool()>(Windows&)> later;
        std::function<bool(Windows&)> kept;
    };
    // The waiting requests are made on this thread: the script that a window's thread runs would move on, and end its
    // loop, while that thread answered a message inside one of its steps.
    const auto childLetsGoWhileAnswering = [](Windows& on) {
        return RunWhileAnswering([&on] { Set(on.staying.Window(), Prop::Active, 0); });
    };
    const auto frameActivatedWhileAnswering = [](Windows& on) {
        return RunWhileAnswering([&on] { Set(on.frame, Prop::Active, 1); });
    };
    // This thread, the frame's, carries out what is posted to it only as it takes its posted messages.
    const auto takePosted = [] {
        for (MSG posted; PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE);)
            DispatchMessageA(&posted);
    };
    // Runs the action on the window's thread while this thread answers only what is sent to it.
    const auto runServingSent = [](MdiThread& thread, std::function<void()> action) {
        const auto done = std::make_shared<std::atomic<bool>>(false);
        thread.RunOnThread([action = std::move(action), done] {
            action();
            *done = true;
        });
        return WaitServingSentMessages([done] { return done->load(); });
    };
    // As the child's thread sees it once it has taken its posted messages, after all that it asked of the frame's
    // thread before. What it asked as it took them (the request that hands the activation on, posted to the client) is
    // carried out once this thread takes its own posted messages, not while it only answers what is sent to it, as it
    // answers the child's question: asked first, it would answer before carrying the request out. So the child takes
    // its posted messages, this thread then takes its own, and the child is asked only then.
    const auto activeChildIs = [takePosted, runServingSent](Windows& on, MdiThread& expected) {
        HWND active = nullptr;
        if (!runServingSent(on.staying, [] {}))
            return false;
        takePosted();
        return runServingSent(on.staying, [&] { active = ActiveChild(on.client); }) && active == expected.Hwnd();
    };
    const auto madeIf = [](bool made) { return [made] { return made; }; };
    const Case cases[] = {
        {"MDI window let go, then activated from another thread", childLetsGoWhileAnswering,
         [&](Windows& on) -> std::function<bool()> {
             return madeIf(on.other.RunAndWait([&on] { Set(on.staying.Window(), Prop::Active, 1); }));
         },
         [&](Windows& on) { return activeChildIs(on, on.staying); }},
        {"frame activated, then a window of another thread", frameActivatedWhileAnswering,
         [](Windows& on) -> std::function<bool()> {
             ZOrderMoves::Watch(on.frame->hwnd);
             // That thread, giving the window the focus, lists the window's controls, which waits for the destroying.
             const auto step = std::make_shared<std::atomic<int>>(0);
             on.plain.RunOnThread([&plain = on.plain, step] {
                 *step = 1;
                 Set(plain.Window(), Prop::Active, 1);
                 *step = 2;
             });
             if (!WaitServingSentMessages([&] { return *step > 0; }))
                 return [] { return false; };
             return [step] { return *step == 2; };
         },
         // The window that the frame then covered may take the activation back at once, but the user has seen the
         // frame come to the front.
         [](Windows& on) { return ZOrderMoves::count == 0 && IsAbove(on.plain.Hwnd(), on.frame->hwnd); }},
        {"MDI window let go, then the frame activated", childLetsGoWhileAnswering,
         [&](Windows& on) -> std::function<bool()> { return madeIf(frameActivatedWhileAnswering(on)); },
         [&](Windows& on) { return activeChildIs(on, on.other); }},
    };
    // The child's thread may take what waited for the destroying at once, before this thread takes its own posted
    // messages, or only after it: the outcome is the same.
    for (const bool childLate : {false, true})
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(childLate ? "the child's thread late" : "the child's thread prompt");
            // Opened first, the plain window has no owner, and the frame can come in front of it.
            MdiThread plain{Window("Plain", At(300, 250, 160, 100)), {}, Mor$pwopen};
            ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
            const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
            Play({});
            const HWND client = MdiClientOf(frame->hwnd);
            MdiThread other{Window("Other", At(20, 20, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
            MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
            MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
            ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
            // Only a window in the foreground has to list the windows above it, or those below it, to be activated or
            // to let the activation go.
            ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame->hwnd; }));
            ASSERT_TRUE(IsAbove(frame->hwnd, plain.Hwnd()));
            ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
            going.Finish();
            ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

            Windows on{frame.get(), client, staying, other, plain};
            const bool waited = row.waiting(on);
            const std::function<bool()> laterMade = row.later(on);
            // Late, the child's thread answers only what is sent to it until this thread has taken its posted messages.
            const auto late = std::make_shared<std::atomic<bool>>(childLate);
            const Finally lateNoMore{[late] { *late = false; }};
            if (childLate) {
                const auto holding = std::make_shared<std::atomic<bool>>(false);
                on.staying.RunOnThread([late, holding] {
                    *holding = true;
                    WaitServingSentMessages([late] { return !*late; });
                });
                ASSERT_TRUE(WaitServingSentMessages([holding] { return holding->load(); }));
            }
            HeldInLastMessage::LetGo();
            // Until then this thread takes no posted message, and so nothing that waited for it.
            ASSERT_TRUE(waited && WaitServingSentMessages(laterMade, hangBound));
            ASSERT_TRUE(WaitServingSentMessages([&] { return going.Ended(); }));
            // What waited was posted as the destroying ended. This thread takes it now; the child's thread, before it
            // answers what it is asked next.
            takePosted();
            *late = false;
            EXPECT_TRUE(row.kept(on));
        }
}

LRESULT CALLBACK KeepsItsWindowProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam);

// A child whose thread is busy past the frame's bound but answers, as a MESSAGE box asking whether to save does while
// the user thinks, keeps its window until that code ends: the frame says once that the wait lasts, and waits on, also
// beside a plain child that kept its window, which will not go by itself. The bound is fixed, so each row takes a
// little over 30 s.
TEST(MdiThreads, TheFrameWaitsPastItsBoundForAChildThatIsBusyButAnswers)
{
    for (const bool besideAKeptPlainChild : {false, true}) {
        SCOPED_TRACE(besideAKeptPlainChild ? "beside a plain child that kept its window" : "alone");
        CaughtDiagnostics log{"mdi_close_wait.log"};
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        std::optional<PlainChildOnItsThread> plain;
        if (besideAKeptPlainChild) {
            plain.emplace(MdiClientOf((*frame)->hwnd), "KeptBesideBusyChild", KeepsItsWindowProcedure, 4 * hangBound);
            ASSERT_TRUE(PumpUntil([&] { return plain->Hwnd() != nullptr; }));
        }
        MdiThread busy{Window("Busy", At(0, 0, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return busy.Settled(); }));
        const HWND busyWindow = busy.Hwnd();
        const Owned<HANDLE> answered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> inCode = false, goneInCode = false;
        busy.RunOnThread([&] {
            inCode = true;
            // Takes what is sent and posted to the thread, as a modal box's loop does, until the user answers.
            const HANDLE answer = answered.get();
            while (MsgWaitForMultipleObjects(1, &answer, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
                for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
                goneInCode = goneInCode || !IsWindow(busyWindow);
            }
            goneInCode = goneInCode || !IsWindow(busyWindow);
        });
        ASSERT_TRUE(PumpUntil([&] { return inCode.load(); }));

        // The user answers once the frame has said that the wait lasts, and the child's window must still be there
        // then.
        constexpr char report[] = " MDI windows did not close with the APPLICATION in 30000 ms";
        std::atomic<bool> reportSeen = false, standsAfterTheReport = false;
        std::thread user{[&] {
            reportSeen = Eventually([&] { return log.SoFar().find(report) != std::string::npos; }, 3 * hangBound);
            standsAfterTheReport = IsWindow(busyWindow) != 0;
            SetEvent(answered.get());
        }};
        frame.reset();
        user.join();
        EXPECT_TRUE(reportSeen.load());
        EXPECT_TRUE(standsAfterTheReport.load()) << "the frame gave up a child that answered";
        EXPECT_FALSE(goneInCode.load()) << "the child's window went while its code still ran";
        EXPECT_TRUE(PumpUntil([&] { return busy.Ended() && !IsWindow(busyWindow); }));
        if (plain) {
            ASSERT_TRUE(PumpUntil([&] { return plain->Ended(); }, 4 * hangBound));
            EXPECT_FALSE(plain->GaveIn()) << "the kept window stayed after the frame had closed";
        }
        const std::string content = log.Text();
        const auto first = content.find(report);
        ASSERT_NE(first, std::string::npos) << content;
        EXPECT_EQ(content.find(report, first + 1), std::string::npos) << content;
    }
}

LRESULT CALLBACK KeepsItsWindowProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return id == WM_CLOSE ? 0 : DefMDIChildProcA(window, id, wParam, lParam);
}

// A plain child whose procedure keeps its window when it is asked to close, on a thread that answers, will not go by
// itself: once it is the only child left, the frame goes on closing without it, at once and without a report of a
// wait that lasted; the window goes with the client, on its own thread.
TEST(MdiThreads, TheFrameGoesOnWithoutAPlainChildThatKeptItsWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    const PlainChildOnItsThread plain{client, "KeepingThreadChild", KeepsItsWindowProcedure, 3 * hangBound};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
    ASSERT_TRUE(IsWindow(plain.Hwnd()));

    CaughtDiagnostics log{"plain_child_kept.log"};
    frame.reset();
    const std::string text = log.Text();
    // The window goes once its thread takes the request that the client's destroying posted it.
    ASSERT_TRUE(PumpUntil([&] { return plain.Ended(); }, 4 * hangBound));
    EXPECT_FALSE(plain.GaveIn()) << "the window stayed, or the frame waited for it";
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_EQ(text.find("did not close with the APPLICATION"), std::string::npos)
        << "the frame waited for a window that will not go by itself: " << text;
}

} // namespace

namespace {

using namespace decl;

// Controls in an MDI window on a thread of its own take the keyboard and the mouse as in any window: typed text lands
// in the focused ENTRY and reaches its USE variable when Tab moves the focus on, and a click picks a LIST's row.
TEST(MdiThreads, ControlsInAChildTakeTypingTabAndClicks)
{
    std::array<char, 10> name{};
    std::array<char, 10> other{};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 120), Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)),
                           Entry("@s10", Feq(2), At(4, 20, 60, 12), Use(other)),
                           List(Feq(3), At(80, 4, 60, 60), FromText("one|two|three")))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    SendMessageA(MdiClientOf(frame->hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    HWND first = nullptr, second = nullptr, list = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] {
        first = GetControlByEquate(child.Window(), 1)->hwnd;
        second = GetControlByEquate(child.Window(), 2)->hwnd;
        list = GetControlByEquate(child.Window(), 3)->hwnd;
        SetFocus(first);
    }));
    user::Type("Ann\t");
    EXPECT_TRUE(PumpUntil([&] { return std::string_view(name.data(), name.size()) == "Ann       "; }, hangBound))
        << std::string(name.data(), name.size());
    HWND focused = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { focused = GetFocus(); }));
    EXPECT_EQ(focused, second) << "Tab moved on";

    // The second row, whatever the font's height.
    user::Click(user::PointIn(list, 10, 20));
    int chosen = 0;
    EXPECT_TRUE(PumpUntil([&] { return child.RunAndWait([&] { chosen = Mor$CHOICE(3); }) && chosen == 2; }, hangBound))
        << chosen;
}

// A hit test that another thread asks of a window while a window of a third thread is being destroyed sees the
// windows in front of it as at any other time: a point that one of them covers is nowhere in the window.
TEST(MdiThreads, AHitTestAskedWhileAnotherThreadDestroysAWindowSeesTheWindowsInFront)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread going{Window("Going", At(200, 150, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread plain{Window("Plain", At(300, 250, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    MdiThread staying{Window("Staying", At(0, 0, 200, 120), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const auto hitFromAnotherThread = [](HWND window, POINT point) {
        std::atomic<LRESULT> hit = -1;
        std::thread asking{[&] { hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)); }};
        PumpUntil([&] { return hit.load() != -1; });
        asking.join();
        return hit.load();
    };
    for (const auto& [name, window] : {std::pair{"MDI window", staying.Hwnd()}, {"plain window", plain.Hwnd()}}) {
        RECT place;
        GetWindowRect(window, &place);
        const POINT covered{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        const POINT clear{place.left + 20, place.bottom - 10};
        const HWND cover = CreateWindowExA(WS_EX_TOPMOST, "Static", "", WS_POPUP, covered.x - 10, covered.y - 10, 20,
                                           20, nullptr, nullptr, nullptr, nullptr);
        SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        EXPECT_EQ(hitFromAnotherThread(window, covered), HTNOWHERE) << name;
        EXPECT_NE(hitFromAnotherThread(window, clear), HTNOWHERE) << name;
        DestroyWindow(cover);
    }
    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
}

// Counts the hit tests that a window's procedure is given, and how deep they nest.
class HitTests : public StaticWatch<HitTests> {
public:
    static inline std::atomic<int> count = 0;
    static inline std::atomic<int> deepest = 0;

private:
    friend StaticWatch;
    static LRESULT Watched(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != WM_NCHITTEST)
            return Previous(window, id, wParam, lParam);
        ++count;
        deepest = std::max(deepest.load(), ++depth);
        const LRESULT result = Previous(window, id, wParam, lParam);
        --depth;
        return result;
    }
    static inline int depth = 0;
};

// A window's hit test while another thread destroys a window answers what other threads send to its thread, and takes
// up no mouse message: one still queued would be hit-tested again inside it, and each further one a level deeper,
// until the system stopped calling the thread's window procedures and answered every message sent to the thread with 0.
TEST(MdiThreads, AWindowHitTestedWhileAnotherThreadDestroysAWindowAnswersWhatItIsSent)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread plain{Window("Plain", At(200, 150, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    ASSERT_TRUE(plain.RunAndWait([window = plain.Hwnd()] { HitTests::Watch(window); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    // Over the caption, which the window itself hit-tests.
    RECT outer;
    GetWindowRect(plain.Hwnd(), &outer);
    for (int step = 0; step < 100; ++step) {
        user::MoveTo({outer.left + 40 + step % 20, outer.top + 10});
        PumpUntil([] { return false; }, 5);
    }
    // The window's thread hit-tests the moves only as it takes them up, which a busy machine may put off past the moves
    // and past the other window's end: the test waits for its first hit test, while the other thread still destroys,
    // with a bound of 30 s against a hang.
    const bool reached = PumpUntil([] { return HitTests::count.load() > 0; }, hangBound);
    DWORD_PTR length = 0;
    const bool answered = SendMessageTimeoutA(plain.Hwnd(), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, hangBound, &length);
    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    ASSERT_TRUE(reached) << "the mouse never reached the window";
    EXPECT_TRUE(answered);
    EXPECT_EQ(length, std::strlen("Plain"));
    EXPECT_EQ(HitTests::deepest.load(), 1) << "hit-tested again inside its own hit test";
    EXPECT_TRUE(plain.RunAndWait([] {}));
}

// A window's thread sets the window's PROP:Hide, and notes when the set has returned and what PROP:Hide reads then.
struct HiddenOnItsThread {
    HiddenOnItsThread(MdiThread& window, bool hide)
    {
        window.RunOnThread([this, &window, hide] {
            Set(window.Window(), Prop::Hide, hide ? 1 : 0);
            hidden = GetNumber(window.Window(), Prop::Hide);
            returned = true;
        });
    }
    // The window's thread writes here until the set returns, also after a test that stopped early has stopped waiting.
    ~HiddenOnItsThread()
    {
        PumpUntil([this] { return returned.load(); });
    }
    HiddenOnItsThread(const HiddenOnItsThread&) = delete;

    std::atomic<bool> returned = false;
    std::atomic<long> hidden = -1;
};

// An MDI window that its own thread hides goes out of sight at once and stays out, maximized and active, maximized
// behind the active one, or minimized; when it was the active one, the other window takes the activation, maximized in
// its place where it can be, and the frame's bar and caption follow. Its thread's unhide brings it back, as it was and
// as the client's active child again. The system's restore of the hidden window, which the library runs as the window
// gives up the activation while it is maximized, showed it again for good. Neither step waits for another thread past
// a bound, which the library would report in its log: the test waits only for the set to return, and then looks.
TEST(MdiThreads, AWindowHiddenByItsOwnThreadStaysHiddenAndTheOtherTakesTheActivation)
{
    enum class Before { MaximizedAndActive, MaximizedBehind, Minimized };
    struct Row {
        const char* what;
        Before before;
        bool otherHasMax;
    };
    const Row rows[] = {
        {"maximized and active", Before::MaximizedAndActive, true},
        {"maximized and active, the other without a maximize box", Before::MaximizedAndActive, false},
        {"maximized behind the active one", Before::MaximizedBehind, true},
        {"minimized", Before::Minimized, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CaughtDiagnostics log{"mdi_hide.log"};
        const Opened frame{Application("Frame", At(0, 0, 500, 400), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                           Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File"});
        const auto barFollows = [&] {
            std::string fault;
            const bool follows = PumpUntil([&] {
                fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                return fault.empty();
            });
            return follows ? testing::AssertionSuccess() : testing::AssertionFailure() << fault;
        };
        Node otherWindow = Window("Other", At(0, 0, 120, 80));
        if (row.otherHasMax)
            Max(otherWindow);
        MdiThread other{otherWindow};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread hiding{Window("Hiding", At(40, 40, 120, 80), Max)};
        ASSERT_TRUE(PumpUntil([&] { return hiding.Settled() && ActiveChild(client) == hiding.Hwnd(); }));
        const auto active = [&](MdiThread& window) {
            long answer = -1;
            return window.RunAndWait([&] { answer = GetNumber(window.Window(), Prop::Active); }) && answer == 1;
        };
        switch (row.before) {
        case Before::MaximizedAndActive:
        case Before::MaximizedBehind:
            ASSERT_TRUE(hiding.RunAndWait([&] { Set(hiding.Window(), Prop::Maximize, 1); }));
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hiding.Hwnd()) && ActiveChild(client) == hiding.Hwnd(); }));
            if (row.before == Before::MaximizedBehind) {
                ASSERT_TRUE(MadeActive(frame->hwnd, other));
                ASSERT_TRUE(PumpUntil([&] { return IsZoomed(other.Hwnd()); }));
            }
            break;
        case Before::Minimized:
            ASSERT_TRUE(hiding.RunAndWait([&] { Set(hiding.Window(), Prop::Iconize, 1); }));
            // The other window takes the activation as this one goes to an icon, as with the user's minimize.
            ASSERT_TRUE(PumpUntil([&] { return IsIconic(hiding.Hwnd()) != FALSE; }));
            break;
        }

        HiddenOnItsThread hide{hiding, true};
        ASSERT_TRUE(PumpUntil([&] { return hide.returned.load(); }));
        EXPECT_EQ(hide.hidden.load(), 1);
        EXPECT_FALSE(IsWindowVisible(hiding.Hwnd())) << "shown as the hide returned";
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == other.Hwnd(); }));
        EXPECT_TRUE(active(other));
        if (row.before != Before::Minimized) {
            EXPECT_EQ(IsZoomed(other.Hwnd()) != FALSE, row.otherHasMax)
                << "the window that took the activation is maximized only where it can be";
        }
        // Once the other window's thread has answered what the activation asked of it, and the hidden window's thread
        // too, nothing is left that could show the hidden window again.
        ASSERT_TRUE(other.RunAndWait([] {}));
        ASSERT_TRUE(hiding.RunAndWait([] {}));
        EXPECT_FALSE(IsWindowVisible(hiding.Hwnd())) << "shown again after the hide";
        EXPECT_TRUE(barFollows());

        HiddenOnItsThread unhide{hiding, false};
        ASSERT_TRUE(PumpUntil([&] { return unhide.returned.load(); }));
        EXPECT_EQ(unhide.hidden.load(), 0);
        EXPECT_TRUE(IsWindowVisible(hiding.Hwnd()));
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == hiding.Hwnd(); }));
        EXPECT_TRUE(active(hiding));
        // It comes back as it went: iconized, or among the maximized children.
        EXPECT_TRUE(PumpUntil([&] {
            return row.before == Before::Minimized ? IsIconic(hiding.Hwnd()) != FALSE
                                                   : IsZoomed(hiding.Hwnd()) != FALSE;
        }));
        EXPECT_TRUE(barFollows());
        EXPECT_EQ(log.Text(), "");
        other.Finish();
        hiding.Finish();
        EXPECT_TRUE(PumpUntil([&] { return other.Ended() && hiding.Ended(); }));
    }
}

// The active maximized MDI window of a hidden frame, restored by its own thread, is restored as the active child is in
// a frame that is shown: the other window is not maximized in its place, neither window is hidden by the restore (in a
// hidden frame no child is visible, though only a window that is hidden itself is to stay so), and once the frame is
// shown again both are in sight, the restored one still the client's active child, and the frame's bar and caption
// carry nothing of a maximized child. The restore of the other window that ends the maximized group hid it for good.
TEST(MdiThreads, TheActiveMaximizedWindowOfAHiddenFrameIsRestoredAsTheActiveChild)
{
    CaughtDiagnostics log{"mdi_hidden_frame.log"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), MenuBar(SubMenu("&File", Item("&Open", Feq(1))))),
                       Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    const FrameMenus own = FrameMenus::Of(frame->hwnd, {"File"});
    MdiThread other{Window("Other", At(0, 0, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
    MdiThread restored{Window("Restored", At(40, 40, 120, 80), Max)};
    ASSERT_TRUE(PumpUntil([&] { return restored.Settled() && ActiveChild(client) == restored.Hwnd(); }));
    ASSERT_TRUE(restored.RunAndWait([&] { Set(restored.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(restored.Hwnd()) && ActiveChild(client) == restored.Hwnd(); }));

    Set(frame.get(), Prop::Hide, 1);
    ASSERT_FALSE(IsWindowVisible(frame->hwnd));
    ASSERT_TRUE(restored.RunAndWait([&] { Set(restored.Window(), Prop::Maximize, 0); }));
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(restored.Hwnd()); })) << "left maximized";
    EXPECT_FALSE(IsZoomed(other.Hwnd())) << "the other window maximized in its place";
    EXPECT_EQ(ActiveChild(client), restored.Hwnd());
    EXPECT_NE(GetWindowLongA(restored.Hwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "hidden by its restore";
    EXPECT_NE(GetWindowLongA(other.Hwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "the other window hidden by the restore";
    EXPECT_FALSE(IsWindowVisible(frame->hwnd)) << "the frame shown by the restore";
    ASSERT_TRUE(other.RunAndWait([] {}));
    ASSERT_TRUE(restored.RunAndWait([] {}));

    Set(frame.get(), Prop::Hide, 0);
    EXPECT_TRUE(IsWindowVisible(restored.Hwnd()));
    EXPECT_TRUE(IsWindowVisible(other.Hwnd()));
    EXPECT_FALSE(IsZoomed(restored.Hwnd()));
    EXPECT_EQ(ActiveChild(client), restored.Hwnd());
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] {
        fault = FrameBarFault(frame->hwnd, client, own, "Frame");
        return fault.empty();
    })) << fault;
    EXPECT_EQ(log.Text(), "");
    other.Finish();
    restored.Finish();
    EXPECT_TRUE(PumpUntil([&] { return other.Ended() && restored.Ended(); }));
}

// A window that lets the activation go hands it to the window below, which may be another thread's that answers nothing
// for now, as a thread does that waits in the program's hook for the thread lock that the letting thread holds: the
// letting thread goes on at once, and the window below comes to the top and takes the activation once its thread runs.
TEST(MdiThreads, AWindowThatLetsTheActivationGoDoesNotWaitForTheThreadOfTheWindowBelow)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread below{Window("Below", At(40, 40, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return below.Settled(); }));
    MdiThread leaving{Window("Leaving", At(120, 100, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return leaving.Settled() && GetForegroundWindow() == leaving.Hwnd(); }));
    const auto shownBelow = [](HWND window) {
        do
            window = GetWindow(window, GW_HWNDNEXT);
        while (window && !IsWindowVisible(window));
        return window;
    };
    ASSERT_EQ(shownBelow(leaving.Hwnd()), below.Hwnd());

    std::atomic<bool> letGo = false;
    EXPECT_TRUE(below.StepDoesNotWaitForIt([&] {
        letGo = leaving.RunAndWait([&] { Set(leaving.Window(), Prop::Active, 0); });
    })) << "the letting thread waited for the thread of the window below";
    EXPECT_TRUE(letGo);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == below.Hwnd(); }))
        << "the window below did not take the activation";
    EXPECT_EQ(shownBelow(below.Hwnd()), leaving.Hwnd()) << "the window below did not come to the top";
    leaving.Finish();
    below.Finish();
    EXPECT_TRUE(PumpUntil([&] { return leaving.Ended() && below.Ended(); }));
}

// Windows of two threads hold a field's action back while a third thread destroys a window (a focus move as each
// gains the focus, a press): each is told once the destroy is over, and its held field becomes the one with the focus.
TEST(MdiThreads, EveryWindowThatHeldAnActionBackWhileAWindowWasDestroyedIsToldWhenTheDestroyIsOver)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const auto fields = [](const char* title, int x) {
        return Window(title, At(x, 200, 120, 90), Probe(Feq(1), At(10, 10, 60, 24)), Probe(Feq(2), At(10, 40, 60, 24)));
    };
    MdiThread first{fields("First", 0), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    MdiThread second{fields("Second", 200), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return second.Settled(); }));
    MdiThread going{Window("Going", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    const struct LetGoing {
        ~LetGoing() { HeldInLastMessage::LetGo(); }
    } letGoing;
    const std::pair<const char*, MdiThread*> holders[] = {{"first", &first}, {"second", &second}};
    // Each holds back an action of its second field, as a focus move or a press does, with its first field focused.
    for (const auto& [name, holding] : holders) {
        std::atomic<bool> heldBack = false;
        ASSERT_TRUE(holding->RunAndWait([&, window = holding->Window()] {
            window->focusedField = GetControlByEquate(window, 1);
            heldBack = !window->MayActNow(GetControlByEquate(window, 2));
        }));
        ASSERT_TRUE(heldBack) << name << ": its action was not held back";
    }
    HeldInLastMessage::LetGo();
    ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));

    for (const auto& [name, held] : holders) {
        std::atomic<bool> told = false;
        EXPECT_TRUE(PumpUntil([&] {
            held->RunAndWait([&, window = held->Window()] {
                told = !window->hotControl && window->focusedField == GetControlByEquate(window, 2);
            });
            return told.load();
        })) << name
            << " was not told that the destroy was over";
    }
    first.Finish();
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

} // namespace
