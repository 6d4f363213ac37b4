// The frame's caption while MDI windows on threads of their own are maximized, activated in one another's place,
// renamed, restored and closed: it reads the frame's own title, followed by the maximized active child's in brackets.
#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "support/caught_diagnostics.h"
#include "support/focus_between_tries.h"
#include "support/import_diversion.h"
#include "support/test_thread.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"
#include "support/window/screen_shot.h"
#include "support/window/shown_menu.h"
#include "support/window/user_input.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/frame/tab_bar.h"
#include "window/screens/window_module.h"

#include <morvane/events.h>
#include <morvane/field.h>
#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace decl;

// Waits until the client's active child is the one given (none for null), maximized or not as asked, and the caption
// reads as given; on failure says what it read.
testing::AssertionResult SettlesAs(HWND client, HWND active, bool maximized, const std::string& caption)
{
    const auto state = [&] {
        BOOL zoomed = FALSE;
        const auto now =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)));
        return now == active && (now == nullptr || (zoomed != FALSE) == maximized);
    };
    const HWND frame = GetParent(client);
    // First the activation itself, then the caption, which the frame's thread writes as it answers the children.
    if (!PumpUntil(state)) {
        BOOL zoomed = FALSE;
        const auto now =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)));
        return testing::AssertionFailure()
               << "the client's active child is " << now << " (a window: " << IsWindow(now) << ", maximized: " << zoomed
               << ") instead of " << active << "; caption \"" << CaptionOf(frame) << "\"";
    }
    if (!PumpUntil([&] { return state() && CaptionOf(frame) == caption; }))
        return testing::AssertionFailure() << "caption \"" << CaptionOf(frame) << "\" instead of \"" << caption << "\"";
    return testing::AssertionSuccess();
}

// The tab of the child selected in the frame's tab bar; null for none.
HWND SelectedTab(const TabBar& bar)
{
    const int at = bar.ActiveTab();
    return at >= 0 && at < static_cast<int>(bar.Tabs().size()) ? bar.Tabs()[static_cast<std::size_t>(at)].hwnd
                                                               : nullptr;
}

// Saves a shot of the frame once the frame's thread has painted what changed.
void SaveShotOfFrame(HWND frame, const std::string& name)
{
    PumpUntil([] { return (GetQueueStatus(QS_PAINT) & QS_PAINT) == 0; });
    RECT shown;
    GetWindowRect(frame, &shown);
    Save(Capture(shown), "CAPTION_SHOTS", name);
}

// An APPLICATION with a File menu and a window-list menu, and its tab bar on, with two MDI windows that may be
// maximized, each on a thread of its own: First at (0, 0) and Second at (20, 20).
struct TwoWindowsInAFrame {
    TwoWindowsInAFrame()
        : frame{Application("Frame", At(0, 0, 500, 400), Resize,
                            MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))),
                                    SubMenu("&Window", Feq(3), Std(StdAction::WindowList),
                                            Item("&Tile", Feq(4), Std(StdAction::TileWindow))))),
                Mor$paopen},
          client{PlayedAndItsClient(frame)}, own{FrameMenus::Of(frame->hwnd, {"File", "Window"})},
          first{Window("First", At(0, 0, 150, 80), Max, Resize)}, second{Window("Second", At(20, 20, 150, 80), Max,
                                                                                Resize)}
    {
    }

    // Waits until both have settled, has First activate itself, and waits until it is the client's active child.
    [[nodiscard]] testing::AssertionResult FirstActive()
    {
        if (!PumpUntil([&] { return first.Settled() && second.Settled(); }))
            return testing::AssertionFailure() << "the windows did not settle";
        if (!first.RunAndWait([&] { Set(first.Window(), Prop::Active, 1); }))
            return testing::AssertionFailure() << "First's thread did not activate it";
        return SettlesAs(client, first.Hwnd(), false, "Frame");
    }

    // Waits until both have settled, has First maximize and activate itself, and waits until it is the client's
    // active child, maximized, with its title in the caption.
    [[nodiscard]] testing::AssertionResult FirstMaximized()
    {
        if (!PumpUntil([&] { return first.Settled() && second.Settled(); }))
            return testing::AssertionFailure() << "the windows did not settle";
        if (!first.RunAndWait([&] {
                Set(first.Window(), Prop::Maximize, 1);
                Set(first.Window(), Prop::Active, 1);
            }))
            return testing::AssertionFailure() << "First's thread did not maximize it";
        return SettlesAs(client, first.Hwnd(), true, "Frame - [First]");
    }

    const Opened frame;
    const HWND client;
    const FrameMenus own;
    MdiThread first;
    MdiThread second;

private:
    static HWND PlayedAndItsClient(const Opened& frame)
    {
        Play({});
        ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
        return MdiClientOf(frame->hwnd);
    }
};

// Clicks the tab of the child in the frame's tab bar.
testing::AssertionResult ClickTabOf(HWND frame, HWND child)
{
    const TabBar* bar = TabBarOf(frame);
    if (!bar)
        return testing::AssertionFailure() << "the frame has no tab bar";
    if (!PumpUntil([&] {
            return std::ranges::any_of(bar->Tabs(), [&](const TabBar::TabEntry& tab) { return tab.hwnd == child; });
        }))
        return testing::AssertionFailure() << "the tab bar has no tab for the child";
    for (const TabBar::TabEntry& tab : bar->Tabs()) {
        if (tab.hwnd != child)
            continue;
        const RECT rect = bar->TabRect(tab);
        POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(bar->Hwnd(), &point);
        Play({[&] { user::Click(point); }});
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the child's tab went";
}

// Opens the frame's window-list menu with the mouse and chooses the entry that names the title there; given a name,
// saves a shot of the open menu first.
testing::AssertionResult ChooseInWindowList(HWND frame, HMENU list, const std::string& title,
                                            const std::string& shot = {})
{
    const HMENU bar = GetMenu(frame);
    int position = -1;
    for (int at = 0; bar && at < GetMenuItemCount(bar); ++at)
        if (GetSubMenu(bar, at) == list)
            position = at;
    if (position < 0)
        return testing::AssertionFailure() << "the window list is not in the frame's bar";
    bool chosen = false;
    Play({[&] {
              RECT entry{};
              GetMenuItemRect(frame, bar, position, &entry);
              user::Click({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
          },
          Until([] { return ShownMenu() != nullptr; }),
          [&] {
              const auto popup = reinterpret_cast<HMENU>(SendMessageA(ShownMenu(), MN_GETHMENU, 0, 0));
              if (!shot.empty()) {
                  RECT shown;
                  GetWindowRect(ShownMenu(), &shown);
                  Save(Capture(shown), "CAPTION_SHOTS", shot);
              }
              for (int at = 0; at < GetMenuItemCount(popup); ++at) {
                  char text[100] = "";
                  GetMenuStringA(popup, at, text, sizeof text, MF_BYPOSITION);
                  const std::string entryText = text;
                  RECT entry{};
                  if (entryText.size() > title.size() && entryText.ends_with(" " + title) &&
                      GetMenuItemRect(nullptr, popup, at, &entry)) {
                      chosen = true;
                      return user::Click({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
                  }
              }
              user::Press(VK_ESCAPE);
              user::Press(VK_ESCAPE);
          },
          Until([] { return ShownMenu() == nullptr; })});
    return chosen ? testing::AssertionSuccess() : testing::AssertionFailure() << "no entry names " << title;
}

// First is maximized and active; then Second takes the activation, by the program, by the user's click on its tab or
// on its entry in the window list, or by First's close, and the system maximizes it in First's place; also while
// another thread holds the MDI lock, so that the activation is carried out only once the lock is free, after Second
// has been maximized. Once the activation is over the caption names Second, and it follows Second's new titles, set
// by its own thread and by others, until Second is restored and the caption is the frame's alone, as it stays while
// the windows close.
TEST(MdiCaption, NamesTheChildMaximizedInAnothersPlaceWhateverActivatedItAndFollowsItsTitle)
{
    const struct {
        const char* what;
        std::function<testing::AssertionResult(TwoWindowsInAFrame&)> activateSecond;
        bool firstStays;
        const char* shot;
    } rows[] = {
        {"the program activates Second",
         [](TwoWindowsInAFrame& windows) {
             windows.second.RunOnThread([&] { Set(windows.second.Window(), Prop::Active, 1); });
             return testing::AssertionSuccess();
         },
         true, "program"},
        {"the user clicks Second's tab",
         [](TwoWindowsInAFrame& windows) { return ClickTabOf(windows.frame->hwnd, windows.second.Hwnd()); }, true,
         "tab"},
        {"the user chooses Second in the window list",
         [](TwoWindowsInAFrame& windows) {
             return ChooseInWindowList(windows.frame->hwnd, ScreenOf(windows.frame).menuBar->WindowListMenu(),
                                       "Second");
         },
         true, "window_list"},
        {"First closes",
         [](TwoWindowsInAFrame& windows) {
             windows.first.Finish();
             return PumpUntil([&] { return windows.first.Ended(); })
                        ? testing::AssertionSuccess()
                        : testing::AssertionFailure() << "First did not close";
         },
         false, "close"},
    };
    for (const bool held : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string{row.what} + (held ? ", the MDI lock held elsewhere" : ""));
            TwoWindowsInAFrame windows;
            auto& [frame, client, own, first, second] = windows;
            ASSERT_TRUE(windows.FirstMaximized());

            {
                std::optional<HeldElsewhere<MdiLock>> holder;
                if (held) {
                    holder.emplace();
                    ASSERT_TRUE(holder->Taken());
                }
                ASSERT_TRUE(row.activateSecond(windows));
            }
            EXPECT_TRUE(SettlesAs(client, second.Hwnd(), true, "Frame - [Second]"));
            EXPECT_EQ(FrameBarFault(frame->hwnd, client, own, "Frame"), "");
            RECT shown;
            GetWindowRect(frame->hwnd, &shown);
            Save(Capture(shown), "CAPTION_SHOTS", std::string{row.shot} + (held ? "_held" : ""));
            if (row.firstStays) {
                EXPECT_FALSE(IsZoomed(first.Hwnd())) << "First stays maximized behind Second";
            }

            ASSERT_TRUE(second.RunAndWait([&] { Set(second.Window(), Prop::Text, "Own title"); }));
            EXPECT_TRUE(SettlesAs(client, second.Hwnd(), true, "Frame - [Own title]"));
            // The frame's thread sets it, and Second's thread carries that out.
            Set(second.Window(), Prop::Text, "Frame's title");
            EXPECT_TRUE(SettlesAs(client, second.Hwnd(), true, "Frame - [Frame's title]"));
            if (row.firstStays) {
                ASSERT_TRUE(first.RunAndWait([&] { Set(second.Window(), Prop::Text, "First's title"); }));
                EXPECT_TRUE(SettlesAs(client, second.Hwnd(), true, "Frame - [First's title]"));
            }

            ASSERT_TRUE(second.RunAndWait([&] { Set(second.Window(), Prop::Maximize, 0); }));
            EXPECT_TRUE(SettlesAs(client, second.Hwnd(), false, "Frame"));
            if (row.firstStays) {
                // A maximize that the frame asked of First's thread, at once or from its own messages, is carried out
                // once the two have caught up.
                ASSERT_EQ(CatchUp(first), "");
                EXPECT_FALSE(IsZoomed(first.Hwnd()));
            }

            // One after the other, so that the client hands the activation on to the window that stays.
            second.Finish();
            ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
            if (row.firstStays) {
                EXPECT_TRUE(SettlesAs(client, first.Hwnd(), false, "Frame"));
                first.Finish();
                ASSERT_TRUE(PumpUntil([&] { return first.Ended(); }));
            }
            EXPECT_TRUE(SettlesAs(client, nullptr, false, "Frame"));
        }
    }
}

// An MDI child that the program made itself in the client, of the system's own procedure, on the frame's thread or on
// a thread of its own, which then takes its messages until the window is to go and destroys it itself.
class ProgramsOwnChild {
public:
    ProgramsOwnChild(HWND client, bool onItsThread, DWORD style = 0, WNDPROC procedure = DefMDIChildProcA,
                     std::string text = "Plain")
        : client{client}, style{style}, text{std::move(text)}, plainClass{"ProgramsOwnChild", procedure}
    {
        if (!onItsThread) {
            plain = Make();
            return;
        }
        thread.emplace([this] {
            plain = Make();
            PumpUntil([this] { return going.load(); }, 3 * hangBound);
            DestroyWindow(plain.load());
            SetEvent(destroyed.get());
        });
    }
    // The frame's thread answers what the child's thread sends it as the window goes.
    ~ProgramsOwnChild() { Destroy(); }
    // Destroyed by the system's DestroyWindow on its thread, as the program's code would, not through the client; once.
    void Destroy()
    {
        if (!thread) {
            if (const HWND made = plain.exchange(nullptr))
                DestroyWindow(made);
            return;
        }
        going = true;
        PumpUntil([this] { return thread->EndsWithin(0); });
    }
    // On its own thread: lets the thread go on to destroy the child, without waiting; the event is set once it has.
    HANDLE LetGo()
    {
        going = true;
        return destroyed.get();
    }
    ProgramsOwnChild(const ProgramsOwnChild&) = delete;

    [[nodiscard]] bool Made() const
    {
        return PumpUntil([this] { return plain.load() != nullptr; });
    }
    HWND Hwnd() const { return plain.load(); }

private:
    HWND Make() const
    {
        return CreateMDIWindowA(plainClass.name, text.c_str(), WS_VISIBLE | WS_OVERLAPPEDWINDOW | style, 200, 100, 150,
                                80, client, GetModuleHandleA(nullptr), 0);
    }

    const HWND client;
    const DWORD style;
    const std::string text;
    const PlainChildClass plainClass;
    std::atomic<HWND> plain = nullptr;
    std::atomic<bool> going = false;
    const Owned<HANDLE> destroyed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<TestThread> thread;
};

// First, a window of the library's, is the active child, and an MDI child that the program made itself is maximized and
// becomes the active one: made maximized, maximized by the program's request to the client, or by the user's maximize,
// which its own thread carries out. Made maximized, the child is maximized before it is activated, and the system
// writes the caption then from the child active then, First; it writes nothing as the maximized child becomes the
// active one. The caption names the program's child all the same, as it does a window of the library's, until the
// child is restored.
TEST(MdiCaption, NamesAMaximizedChildThatTheProgramMadeItselfOnceItIsTheActiveOne)
{
    const struct {
        const char* what;
        DWORD style;
        std::function<void(HWND client, HWND plain)> maximize;
    } rows[] = {
        {"made maximized", WS_MAXIMIZE, [](HWND, HWND) {}},
        {"the program asks the client to maximize it", 0,
         [](HWND client, HWND plain) { SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(plain), 0); }},
        {"the user maximizes it", 0, [](HWND, HWND plain) { PostMessageA(plain, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
    };
    for (const bool onItsThread : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string{row.what} + (onItsThread ? ", the child on a thread of its own" : ""));
            TwoWindowsInAFrame windows;
            ASSERT_TRUE(windows.FirstActive());
            ProgramsOwnChild own{windows.client, onItsThread, row.style};
            ASSERT_TRUE(own.Made());
            const HWND plain = own.Hwnd();

            row.maximize(windows.client, plain);
            EXPECT_TRUE(SettlesAs(windows.client, plain, true, "Frame - [Plain]"));
            // The child has no tab: First's is no longer selected once the frame's thread has taken the activation in.
            const TabBar* bar = TabBarOf(windows.frame->hwnd);
            ASSERT_TRUE(bar);
            EXPECT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == nullptr; }))
                << "the tab of " << (SelectedTab(*bar) == windows.first.Hwnd() ? "First" : "another window")
                << " is selected";
            if (!onItsThread && &row == &rows[0])
                SaveShotOfFrame(windows.frame->hwnd, "programs_own_child_made_maximized");
            SendMessageA(windows.client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(plain), 0);
            EXPECT_TRUE(SettlesAs(windows.client, plain, false, "Frame"));
        }
    }
}

// The program's own child made maximized on a thread of its own while the frame's thread runs a call handed to it (as
// the system's MDI code for another window's size), which answers what is sent to it as it waits. The child's thread
// gives the client the focus as the child becomes the active one, and the frame's thread answers that inside the
// running call. The caption is written again only once the call is over, as the frame's other work is: the system's
// MDI code must not run in the middle of the running call's.
TEST(MdiCaption, WritesAMaximizedChildThatTheProgramMadeItselfOnlyOnceTheFramesRunningCallIsOver)
{
    TwoWindowsInAFrame windows;
    ASSERT_TRUE(PumpUntil([&] { return windows.first.Settled() && windows.second.Settled(); }));
    ASSERT_TRUE(windows.first.RunAndWait([&] { Set(windows.first.Window(), Prop::Active, 1); }));
    ASSERT_TRUE(SettlesAs(windows.client, windows.first.Hwnd(), false, "Frame"));
    std::optional<ProgramsOwnChild> own;
    bool made = false;
    std::string insideTheCall;
    std::atomic<bool> handed = false;
    TestThread handing{[&] {
        HandToFrameThreadUntilRun(windows.frame->hwnd, [&] {
            own.emplace(windows.client, true, WS_MAXIMIZE);
            made = own->Made();
            insideTheCall = CaptionOf(windows.frame->hwnd);
            return LRESULT{0};
        });
        handed = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return handed.load(); }));
    ASSERT_TRUE(made);
    EXPECT_EQ(insideTheCall, "Frame - [First]") << "the caption was written again inside the frame's running call";
    EXPECT_TRUE(SettlesAs(windows.client, own->Hwnd(), true, "Frame - [Plain]"));
}

namespace renamed_meanwhile {

decltype(&InternalGetWindowText) systemRead = nullptr;
// The child whose thread renames it at the first read of its text that the frame's thread makes, as the child's own
// procedure is asked for it or as its text is read without asking; null once it has.
std::atomic<HWND> staged = nullptr;
constexpr UINT renameMessage = WM_APP + 38;

int WINAPI ReadThenRename(HWND window, LPWSTR text, int room)
{
    const int length = systemRead(window, text, room);
    if (const HWND child = staged.load(); child && window == child && staged.exchange(nullptr) == child)
        SendMessageA(child, renameMessage, 0, 0);
    return length;
}

// On the child's thread: the program's code there renames the window, with no lock of the library's.
LRESULT CALLBACK RenamedChild(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == renameMessage ||
        (id == WM_GETTEXT && InSendMessage() && staged.load() == window && staged.exchange(nullptr) == window))
        SetWindowTextA(window, "Newer");
    if (id == renameMessage)
        return 0;
    return DefMDIChildProcA(window, id, wParam, lParam);
}

} // namespace renamed_meanwhile

// The program's own child, maximized and the client's active one, on a thread of its own, whose thread renames it
// while the frame's thread writes the caption again: at the first read of the child's text that the write makes. The
// system's procedure of such a child takes no lock of the library's, so nothing keeps its thread from renaming it
// there. The write leaves the child's title alone, and the caption names the newer one.
TEST(MdiCaption, LeavesTheNewerTitleOfAChildThatTheProgramMadeItselfRenamedByItsThreadAsTheCaptionIsWritten)
{
    using namespace renamed_meanwhile;
    TwoWindowsInAFrame windows;
    ASSERT_TRUE(PumpUntil([&] { return windows.first.Settled() && windows.second.Settled(); }));
    ASSERT_TRUE(windows.first.RunAndWait([&] { Set(windows.first.Window(), Prop::Active, 1); }));
    ASSERT_TRUE(SettlesAs(windows.client, windows.first.Hwnd(), false, "Frame"));
    ProgramsOwnChild own{windows.client, true, WS_MAXIMIZE, RenamedChild};
    ASSERT_TRUE(own.Made());
    const HWND plain = own.Hwnd();
    ASSERT_TRUE(SettlesAs(windows.client, plain, true, "Frame - [Plain]"));

    systemRead = reinterpret_cast<decltype(&InternalGetWindowText)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "InternalGetWindowText")));
    const LibraryImportDiversion reads{"user32.dll", "InternalGetWindowText", reinterpret_cast<void*>(&ReadThenRename)};
    ASSERT_TRUE(systemRead && reads.Diverted());
    staged = plain;
    WriteFramesCaptionAgain(plain);
    const bool renamed = staged.exchange(nullptr) == nullptr;
    ASSERT_TRUE(renamed) << "the write read nothing of the child's text";
    EXPECT_EQ(CaptionOf(plain), "Newer") << "the write set the title that it had read over the newer one";
    EXPECT_TRUE(SettlesAs(windows.client, plain, true, "Frame - [Newer]"));
    RECT shown;
    GetWindowRect(windows.frame->hwnd, &shown);
    Save(Capture(shown), "CAPTION_SHOTS", "programs_own_child_renamed_meanwhile");
}

namespace written_again {

// The caption's writes through the system's frame code, and the frame's thread's WM_SETFOCUS of the client, counted
// from the diversion's and the hook's placing on.
std::atomic<HWND> frame = nullptr;
std::atomic<int> captionWrites = 0;
std::atomic<int> clientFocuses = 0;

LRESULT WINAPI CountingFrameDefault(HWND window, HWND client, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto system = reinterpret_cast<decltype(&DefFrameProcA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DefFrameProcA")));
    if (id == WM_SETTEXT && window == frame.load())
        ++captionWrites;
    return system(window, client, id, wParam, lParam);
}

LRESULT CALLBACK CountingFocuses(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_SETFOCUS && message->hwnd == MdiClientOf(frame.load()))
        ++clientFocuses;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The frame and the client take the focus in turn, three times, the caption's writes and the client's focuses counted
// meanwhile: whether the client took the focus and the caption was not written.
testing::AssertionResult FocusesWriteNoCaption(HWND frameWindow, HWND client)
{
    frame = frameWindow;
    captionWrites = 0;
    clientFocuses = 0;
    {
        const LibraryImportDiversion writes{"user32.dll", "DefFrameProcA",
                                            reinterpret_cast<void*>(&CountingFrameDefault)};
        if (!writes.Diverted())
            return testing::AssertionFailure() << "the caption's writes cannot be counted";
        const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountingFocuses, nullptr, GetCurrentThreadId());
        if (!hook)
            return testing::AssertionFailure() << "the client's focuses cannot be counted";
        for (int round = 0; round < 3; ++round) {
            SetFocus(frameWindow);
            SetFocus(client);
        }
        DispatchPosted();
        UnhookWindowsHookEx(hook);
    }
    if (clientFocuses.load() == 0)
        return testing::AssertionFailure() << "the client never took the focus";
    if (captionWrites.load() != 0)
        return testing::AssertionFailure()
               << "the caption was written again " << captionWrites.load() << " times, reading the same";
    return testing::AssertionSuccess();
}

} // namespace written_again

// First, a window of the library's, is the active child with its tab selected, and an MDI child that the program made
// itself, which has no tab, becomes the maximized active one: the tab bar then shows no tab selected, rather than
// First's. The caption names the child once it is the active one, and is not written again each time the client takes
// the focus back while it reads so. Restored, and First active again, First's tab is selected again.
TEST(MdiCaption, AMaximizedChildThatTheProgramMadeItselfHasNoTabSelectedAndItsCaptionWrittenOnlyAsItChanges)
{
    using namespace written_again;
    for (const bool onItsThread : {false, true}) {
        SCOPED_TRACE(onItsThread ? "the child on a thread of its own" : "the child on the frame's thread");
        TwoWindowsInAFrame windows;
        ASSERT_TRUE(windows.FirstActive());
        const TabBar* bar = TabBarOf(windows.frame->hwnd);
        ASSERT_TRUE(bar);
        ASSERT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == windows.first.Hwnd(); }));

        const ProgramsOwnChild own{windows.client, onItsThread, WS_MAXIMIZE};
        ASSERT_TRUE(own.Made());
        const HWND plain = own.Hwnd();
        ASSERT_TRUE(SettlesAs(windows.client, plain, true, "Frame - [Plain]"));
        EXPECT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == nullptr; }))
            << "the tab of " << (SelectedTab(*bar) == windows.first.Hwnd() ? "First" : "another window")
            << " is selected";
        // Made again for another place, the tabs keep none selected while the child stays the active one.
        for (const int position : {1, 0}) {
            Set(windows.frame.get(), Prop::TabBarPosition, position);
            EXPECT_EQ(SelectedTab(*bar), nullptr) << "a tab is selected with the bar put at " << position;
        }
        if (!onItsThread)
            SaveShotOfFrame(windows.frame->hwnd, "programs_own_child_no_tab_selected");

        EXPECT_TRUE(FocusesWriteNoCaption(windows.frame->hwnd, windows.client));
        EXPECT_EQ(CaptionOf(windows.frame->hwnd), "Frame - [Plain]");

        SendMessageA(windows.client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(plain), 0);
        ASSERT_TRUE(SettlesAs(windows.client, plain, false, "Frame"));
        ASSERT_TRUE(windows.first.RunAndWait([&] { Set(windows.first.Window(), Prop::Active, 1); }));
        ASSERT_TRUE(SettlesAs(windows.client, windows.first.Hwnd(), false, "Frame"));
        EXPECT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == windows.first.Hwnd(); }));
    }
}

namespace listed_as_it_goes {

// The child whose destroying the frame's walk of the client's children is to meet, and the one held in its last
// message until the test lets it go; the frame's thread, and how often the walk met the child.
std::atomic<HWND> going = nullptr;
std::atomic<HWND> held = nullptr;
std::atomic<DWORD> lister = 0;
std::atomic<int> met = 0;
const Owned<HANDLE> reached{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> unlinked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

void Await(HANDLE event, const char* what)
{
    WaitAnsweringSentMessages(event, {.limit = hangBound, .waitingFor = what});
}

// The frame's step from the child to the next one is taken once the child's thread has taken the child out of the
// client's children, before the child's last message is over, as it can be on a busy machine.
HWND WINAPI Stepping(HWND window, UINT step)
{
    static const auto system = reinterpret_cast<decltype(&GetWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetWindow")));
    if (HWND child = window; step == GW_HWNDNEXT && child && GetCurrentThreadId() == lister && !InSendMessage() &&
                             going.compare_exchange_strong(child, nullptr)) {
        ++met;
        SetEvent(reached.get());
        Await(unlinked.get(), "the child's last message");
    }
    return system(window, step);
}

// The child's thread, told that the child is destroyed, goes on only once the frame's walk has come to the child, and
// its last message waits until the test lets it go.
LRESULT CALLBACK HeldAsItGoes(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_DESTROY && going.load() == hwnd)
        Await(reached.get(), "the frame's walk of the children");
    if (id == WM_NCDESTROY && held.load() == hwnd) {
        SetEvent(unlinked.get());
        Await(released.get(), "the test to let the child go");
    }
    return DefMDIChildProcA(hwnd, id, wParam, lParam);
}

} // namespace listed_as_it_goes

// A child that the program made itself, the client's active one, maximized or not, and destroyed by its own code
// with the system's DestroyWindow rather than through the client: the client hands the activation on to another child
// and the tab bar selects that child's tab, as when a window of the library's closes. The hand-on is asked for as the
// child goes: a request that Second's thread asks after that, before the frame's thread, which only answers what is
// sent to it meanwhile, comes back to its loop, is later and wins, and Second ends the active child; one that it asked
// just before the child went, and that the frame reads only after, is earlier and loses to the hand-on, and First
// ends the active child. The frame's walk of the children may meet the child as its thread destroys it: the children
// after it are found all the same.
TEST(MdiTabBar, SelectsTheTabOfTheChildActivatedInThePlaceOfADestroyedChildThatTheProgramMadeItself)
{
    enum class Then { Nothing, SecondAskedBefore, SecondAskedAfter, ListedAsItGoes };
    const struct {
        bool onItsThread;
        Then then;
        const char* what;
    } rows[] = {
        {false, Then::Nothing, "on the frame's thread"},
        {true, Then::Nothing, "on a thread of its own"},
        {true, Then::SecondAskedBefore, "on a thread of its own, Second asked for before it went"},
        {true, Then::SecondAskedAfter, "on a thread of its own, Second asked for after it went"},
        {true, Then::ListedAsItGoes, "on a thread of its own, the children listed as it goes"},
    };
    for (const auto& [onItsThread, then, what] : rows) {
        for (const DWORD style : {DWORD{0}, DWORD{WS_MAXIMIZE}}) {
            SCOPED_TRACE(std::string{what} + (style ? ", maximized" : ""));
            TwoWindowsInAFrame windows;
            ASSERT_TRUE(windows.FirstActive());
            const TabBar* bar = TabBarOf(windows.frame->hwnd);
            ASSERT_TRUE(bar);

            ProgramsOwnChild own{windows.client, onItsThread, style,
                                 then == Then::ListedAsItGoes ? listed_as_it_goes::HeldAsItGoes : DefMDIChildProcA};
            ASSERT_TRUE(own.Made());
            const HWND plain = own.Hwnd();
            if (!style)
                SendMessageA(windows.client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain), 0);
            ASSERT_TRUE(SettlesAs(windows.client, plain, style != 0, style ? "Frame - [Plain]" : "Frame"));
            ASSERT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == nullptr; }));

            const auto secondAsks = [&] {
                const Owned<HANDLE> asked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
                windows.second.RunOnThread([&] {
                    MdiActivation::AskToActivate(windows.second.Hwnd());
                    SetEvent(asked.get());
                });
                return WaitAnsweringSentMessages(
                    asked.get(), {.limit = hangBound, .waitingFor = "Second's request", .letThreadLockGo = true});
            };
            const auto childGoes = [&] {
                return WaitAnsweringSentMessages(
                    own.LetGo(), {.limit = hangBound, .waitingFor = "the child's destroying", .letThreadLockGo = true});
            };
            if (then == Then::SecondAskedBefore) {
                ASSERT_EQ(secondAsks(), WaitEnd::Done);
                ASSERT_EQ(childGoes(), WaitEnd::Done);
            } else if (then == Then::SecondAskedAfter) {
                ASSERT_EQ(childGoes(), WaitEnd::Done);
                ASSERT_EQ(secondAsks(), WaitEnd::Done);
            }
            const auto active = [&] {
                return reinterpret_cast<HWND>(SendMessageA(windows.client, WM_MDIGETACTIVE, 0, 0));
            };
            if (then == Then::ListedAsItGoes) {
                using namespace listed_as_it_goes;
                met = 0;
                for (const HANDLE event : {reached.get(), unlinked.get(), released.get()})
                    ResetEvent(event);
                lister = GetCurrentThreadId();
                held = plain;
                going = plain;
                const LibraryImportDiversion stepping{"user32.dll", "GetWindow", reinterpret_cast<void*>(&Stepping)};
                ASSERT_TRUE(stepping.Diverted());
                own.LetGo();
                EXPECT_TRUE(PumpUntil([&] {
                    return met == 1 && (active() == windows.first.Hwnd() || active() == windows.second.Hwnd());
                })) << "the walk met the child "
                    << met << " times; the client's active child is " << active();
                going = nullptr;
                held = nullptr;
                SetEvent(released.get());
            }
            own.Destroy();
            ASSERT_FALSE(IsWindow(plain));
            EXPECT_TRUE(PumpUntil([&] { return IsWindow(active()) && SelectedTab(*bar) == active(); }))
                << "the client's active child is " << active() << " (a window: " << IsWindow(active())
                << "), the tab selected " << SelectedTab(*bar);
            const HWND next = active();
            if (then == Then::SecondAskedAfter)
                EXPECT_EQ(next, windows.second.Hwnd()) << "the request asked after the child went was dropped";
            else if (then == Then::SecondAskedBefore)
                EXPECT_EQ(next, windows.first.Hwnd()) << "the request asked before the child went was carried out";
            else
                ASSERT_TRUE(next == windows.first.Hwnd() || next == windows.second.Hwnd());
            // Maximized in the place of a maximized child, as the client does for a child that it destroys.
            const std::string title = next == windows.first.Hwnd() ? "First" : "Second";
            EXPECT_TRUE(SettlesAs(windows.client, next, style != 0, style ? "Frame - [" + title + "]" : "Frame"));
            if (!onItsThread)
                SaveShotOfFrame(windows.frame->hwnd,
                                std::string{"programs_own_child_destroyed"} + (style ? "_maximized" : ""));
        }
    }
}

namespace gone_notice_refused {

std::atomic<int> refusals = 0;

BOOL WINAPI Posting(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto system = reinterpret_cast<decltype(&PostMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
    if (id == QUERY_ACTIVECHILDGONE) {
        ++refusals;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return system(window, id, wParam, lParam);
}

} // namespace gone_notice_refused

// The system refuses to post the client the notice that its maximized active child, which the program made itself,
// has gone: the activation is handed on all the same, and the library says in the diagnostic log that the notice,
// which would have the next child maximized in the child's place, was dropped.
TEST(MdiTabBar, SaysSoWhenTheNoticeThatTheProgramsOwnMaximizedChildHasGoneCannotBePosted)
{
    CaughtDiagnostics log{"active_child_gone_refused.log"};
    TwoWindowsInAFrame windows;
    ASSERT_TRUE(windows.FirstActive());
    ProgramsOwnChild own{windows.client, true, WS_MAXIMIZE};
    ASSERT_TRUE(own.Made());
    const HWND plain = own.Hwnd();
    ASSERT_TRUE(SettlesAs(windows.client, plain, true, "Frame - [Plain]"));
    {
        gone_notice_refused::refusals = 0;
        const LibraryImportDiversion refused{"user32.dll", "PostMessageA",
                                             reinterpret_cast<void*>(&gone_notice_refused::Posting)};
        ASSERT_TRUE(refused.Diverted());
        own.Destroy();
        EXPECT_EQ(gone_notice_refused::refusals, 1) << "the system was not asked to post the notice";
    }
    const auto active = [&] { return reinterpret_cast<HWND>(SendMessageA(windows.client, WM_MDIGETACTIVE, 0, 0)); };
    EXPECT_TRUE(PumpUntil([&] { return active() == windows.first.Hwnd() || active() == windows.second.Hwnd(); }))
        << "the client's active child is " << active();
    EXPECT_NE(log.Text().find("0xb049 could not be posted"), std::string::npos)
        << "a notice that reached nobody was dropped without a word";
}

// A maximized child that the program made itself, whose caption the system composes otherwise than the frame's title,
// " - [", the child's text and "]": with no text, the frame's title alone; with a text too long for the caption, which
// holds 160 characters, as much of it as there is room for. Reading as it would be composed, the caption is not
// written again each time the client takes the focus.
TEST(MdiCaption, ACaptionThatTheSystemComposesOtherwiseForAChildThatTheProgramMadeItselfIsNotWrittenAgain)
{
    using namespace written_again;
    const struct {
        const char* row;
        std::string text;
        std::string caption;
    } rows[] = {
        {"no text", "", "Frame"},
        {"a text cut short", std::string(200, 'x'), "Frame - [" + std::string(150, 'x') + "]"},
    };
    for (const auto& [row, text, caption] : rows) {
        SCOPED_TRACE(row);
        TwoWindowsInAFrame windows;
        ASSERT_TRUE(PumpUntil([&] { return windows.first.Settled() && windows.second.Settled(); }));
        const ProgramsOwnChild own{windows.client, false, WS_MAXIMIZE, DefMDIChildProcA, text};
        ASSERT_TRUE(own.Made());
        ASSERT_TRUE(SettlesAs(windows.client, own.Hwnd(), true, caption));

        EXPECT_TRUE(FocusesWriteNoCaption(windows.frame->hwnd, windows.client));
        EXPECT_EQ(CaptionOf(windows.frame->hwnd), caption);
    }
}

// The client's active child goes, hidden by its own thread or, one that the program made itself, destroyed by the
// program's code, and the child next below it in the Z order is minimized, is one that the program made itself on a
// thread of its own, or is disabled or hidden: the frame activates the child that the system's MDI code would, the
// first below it that is shown and enabled, an icon as it is or the program's own child on whatever thread. The icon
// stays an icon, and the frame names it its active window and selects its tab, though an icon reports no activation.
// Where the program's own child went, the library's other window comes last, which a choice that passed those by
// would take.
TEST(MdiThreads, TheChildActivatedInThePlaceOfTheActiveOneThatGoesIsTheNextShownAndEnabledBelowIt)
{
    enum class Next { Minimized, ProgramsOwn, Disabled, Hidden };
    const struct {
        const char* what;
        Next next;
    } rows[] = {
        {"the next one minimized", Next::Minimized},
        {"the next one the program's own on a thread of its own", Next::ProgramsOwn},
        {"the next one disabled", Next::Disabled},
        {"the next one hidden", Next::Hidden},
    };
    for (const bool destroyed : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string{destroyed ? "the program's own child destroyed" : "hidden by its thread"} + ", " +
                         row.what);
            TwoWindowsInAFrame windows;
            ASSERT_TRUE(windows.FirstActive());
            MdiThread &first = windows.first, &second = windows.second;
            ProgramsOwnChild plain{windows.client, true};
            ASSERT_TRUE(plain.Made());
            switch (row.next) {
            case Next::Minimized:
                ASSERT_TRUE(first.RunAndWait([&] { Set(first.Window(), Prop::Iconize, 1); }));
                ASSERT_TRUE(PumpUntil([&] { return IsIconic(first.Hwnd()) != FALSE; }));
                break;
            case Next::Disabled: EnableWindow(first.Hwnd(), FALSE); break;
            case Next::Hidden:
                ASSERT_TRUE(first.RunAndWait([&] { Set(first.Window(), Prop::Hide, 1); }));
                ASSERT_FALSE(IsWindowVisible(first.Hwnd()));
                break;
            case Next::ProgramsOwn: break;
            }
            // The child that goes is the client's active one, in front.
            std::optional<ProgramsOwnChild> own;
            HWND going = second.Hwnd();
            if (destroyed) {
                own.emplace(windows.client, false, 0, DefMDIChildProcA, "Going");
                ASSERT_TRUE(own->Made());
                going = own->Hwnd();
                SendMessageA(windows.client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(going), 0);
            } else {
                ASSERT_TRUE(second.RunAndWait([&] { Set(second.Window(), Prop::Active, 1); }));
            }
            ASSERT_TRUE(SettlesAs(windows.client, going, false, "Frame"));
            const HWND next = row.next == Next::ProgramsOwn ? plain.Hwnd() : first.Hwnd();
            const HWND after = row.next == Next::ProgramsOwn ? first.Hwnd() : plain.Hwnd();
            const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
            SetWindowPos(going, HWND_TOP, 0, 0, 0, 0, keep);
            SetWindowPos(next, going, 0, 0, 0, 0, keep);
            SetWindowPos(after, next, 0, 0, 0, 0, keep);
            if (destroyed)
                SetWindowPos(second.Hwnd(), after, 0, 0, 0, 0, keep);
            ASSERT_EQ(GetWindow(windows.client, GW_CHILD), going);
            ASSERT_EQ(GetWindow(going, GW_HWNDNEXT), next);
            ASSERT_EQ(GetWindow(next, GW_HWNDNEXT), after);
            ASSERT_EQ(ActiveChild(windows.client), going);

            if (destroyed) {
                own->Destroy();
                ASSERT_FALSE(IsWindow(going));
            } else {
                ASSERT_TRUE(second.RunAndWait([&] { Set(second.Window(), Prop::Hide, 1); }));
            }
            const HWND expected = row.next == Next::Minimized || row.next == Next::ProgramsOwn ? next : after;
            EXPECT_TRUE(SettlesAs(windows.client, expected, false, "Frame"));
            if (row.next == Next::Minimized) {
                EXPECT_TRUE(PumpUntil([&] { return application.activeWindow == first.Window(); }))
                    << "the frame's active window is not the icon activated";
                const TabBar* bar = TabBarOf(windows.frame->hwnd);
                ASSERT_TRUE(bar);
                EXPECT_TRUE(PumpUntil([&] { return SelectedTab(*bar) == first.Hwnd(); }))
                    << "the tab selected is not the icon's";
                EXPECT_TRUE(IsIconic(first.Hwnd())) << "the icon activated was restored";
                if (!destroyed)
                    SaveShotOfFrame(windows.frame->hwnd, "next_child_activated_minimized");
            }
        }
    }
}

// A maximized MDI window on a thread of its own, the client's active child, and the window of another thread, not an
// MDI window, which takes the activation as it opens while the child stays the client's active child. As that window
// takes it, the system tells the frame's thread that its input, which it shares with its MDI windows' threads, has
// lost the activation, and until that thread takes the notice its input keeps the focus in the child.
struct ChildBehindAnotherThreadsWindow {
    explicit ChildBehindAnotherThreadsWindow(HWND client) : client{client} {}

    // Opens both, until the frame's thread has taken the notice.
    testing::AssertionResult Open()
    {
        if (!PumpUntil([&] { return child.Settled(); }))
            return testing::AssertionFailure() << "the child did not open";
        if (!child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }))
            return testing::AssertionFailure() << "the child was not maximized";
        if (auto settled = SettlesAs(client, child.Hwnd(), true, "Frame - [Child]"); !settled)
            return settled;
        other.emplace(Window("Other", At(300, 300, 150, 80)), std::function<void()>{}, Mor$pwopen);
        if (!PumpUntil([&] { return other->Settled(); }))
            return testing::AssertionFailure() << "the other window did not open";
        const DWORD childsThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
        if (!PumpUntil([&] { return GetWindowThreadProcessId(GetFocus(), nullptr) != childsThread; }))
            return testing::AssertionFailure() << "the frame's input kept the focus in the child";
        return testing::AssertionSuccess();
    }

    const HWND client;
    MdiThread child{Window("Child", At(0, 0, 150, 80), Max, Resize)};
    std::optional<MdiThread> other;
};

// As another thread's window takes the activation, the system tells the frame's thread that its input has lost it,
// and until that thread takes the notice its input keeps the focus in the MDI window, on the child's thread. A SUSPEND
// asked before then is refused, since that thread's windows still have the focus: stopped, the thread would be sent
// the loss of the focus as the frame's thread takes the notice, and the frame's thread would wait for it. Asked once
// the notice is taken, a SUSPEND of the thread, idle in its loop, stops it every time.
TEST(MdiCaption, ASuspendStopsAnIdleChildsThreadOnceTheFramesThreadHasTakenTheLossOfTheActivation)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    for (int round = 0; round < 40; ++round) {
        ChildBehindAnotherThreadsWindow windows{client};
        ASSERT_TRUE(windows.Open()) << "round " << round;
        MdiThread& child = windows.child;
        const int answer = Mor$SUSPEND(child.ThreadNumber(), 1);
        EXPECT_EQ(answer, 1) << "round " << round;
        if (answer == 1)
            Mor$RESUME(child.ThreadNumber());
        windows.other->Finish();
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return windows.other->Ended() && child.Ended(); }));
    }
}

// The child's thread runs on between the SUSPEND's first answer and its stop, and between the stop's tries, and may
// have its window take the focus again meanwhile: a try that then stopped it would leave the input that it shares with
// the frame's thread holding the focus in a stopped thread's window. Each try asks again with the thread stopped, and
// the SUSPEND refuses it. Here the stop finds the thread inside the system's code until the frame's thread has given
// the child's window the focus again; the SUSPEND comes from a thread of the same input, which pumps nothing.
TEST(MdiCaption, ASuspendRefusesAChildsThreadWhoseWindowTookTheFocusAgainBetweenTries)
{
    using namespace focus_between_tries;
    ASSERT_TRUE(Prepare());
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    ChildBehindAnotherThreadsWindow windows{client};
    ASSERT_TRUE(windows.Open());
    MdiThread& child = windows.child;
    const DWORD childsThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    target = childsThread;
    std::atomic<int> answer = -1;
    {
        const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                            reinterpret_cast<void*>(&ReadInsideUntilTheFocusIsTaken)};
        ASSERT_TRUE(inside.Diverted());
        const DWORD framesThread = GetCurrentThreadId();
        const TestThread suspending{[&] {
            AttachThreadInput(GetCurrentThreadId(), framesThread, TRUE);
            answer = Mor$SUSPEND(child.ThreadNumber(), 1);
            AttachThreadInput(GetCurrentThreadId(), framesThread, FALSE);
        }};
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(stopBegan, 0) == WAIT_OBJECT_0; }));
        SetFocus(child.Hwnd());
        EXPECT_EQ(GetWindowThreadProcessId(GetFocus(), nullptr), childsThread) << "the child did not take the focus";
        focusTaken = true;
        EXPECT_TRUE(PumpUntil([&] { return answer != -1; }));
    }
    EXPECT_EQ(answer, 0) << "stopped with the focus in its window";
    if (answer == 1)
        Mor$RESUME(child.ThreadNumber());
    windows.other->Finish();
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return windows.other->Ended() && child.Ended(); }));
}

// A SUSPEND of the thread of the maximized active child passes the activation on, and with no other MDI child to take
// it the child stays the client's active child. The frame's write of its caption again, made here on the frame's
// thread as the frame makes it, had the system read the active child's text, which it asks the child's thread for:
// the frame's thread waited for the stopped thread, holding the titles lock, until a RESUME. It writes nothing while
// the thread is suspended now, and the caption keeps the title that it shows; once the thread runs again the caption
// follows its titles.
TEST(MdiCaption, IsNotWrittenAgainFromTheTextOfASuspendedThreadsChild)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    // A thread whose window has the activation, or has been given it and not given it up, is not suspended.
    ChildBehindAnotherThreadsWindow windows{client};
    ASSERT_TRUE(windows.Open());
    MdiThread& child = windows.child;

    ASSERT_EQ(Mor$SUSPEND(child.ThreadNumber(), 1), 1) << "the thread was not suspended";
    // Whichever comes first resumes the thread: this one once the write is over, or, against a hang, the watch once
    // the write has not ended within the bound, which lets the frame's thread go and fails the test.
    std::atomic<bool> resumed = false;
    bool resumedByTheWatch = false;
    const auto resume = [&] {
        if (!resumed.exchange(true))
            Mor$RESUME(child.ThreadNumber());
    };
    const Finally resumedAtLast{resume};
    const Owned<HANDLE> written{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    {
        const TestThread watch{[&] {
            if (WaitForSingleObject(written.get(), hangBound) != WAIT_OBJECT_0) {
                resumedByTheWatch = true;
                resume();
            }
        }};
        BOOL zoomed = FALSE;
        const auto active =
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)));
        EXPECT_EQ(active, child.Hwnd()) << "the SUSPEND passed the activation on";
        EXPECT_TRUE(zoomed);
        WriteFramesCaptionAgain(child.Hwnd());
        SetEvent(written.get());
    }
    EXPECT_FALSE(resumedByTheWatch) << "the frame's thread waited for the suspended thread";
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame - [Child]");
    resume();

    ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Text, "Resumed"); }));
    EXPECT_TRUE(SettlesAs(client, child.Hwnd(), true, "Frame - [Resumed]"));
    child.Finish();
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// The maximized active child's thread renames it and a SUSPEND stops the thread before the frame's thread has run its
// part of the title, which then writes nothing, since the system's write would ask the stopped thread for its text. As
// the thread is resumed the frame's caption takes the new title, without another title or activation to write it.
TEST(MdiCaption, TakesATitleThatItsChildsThreadSetJustBeforeASuspendOnceTheThreadIsResumed)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    ChildBehindAnotherThreadsWindow windows{client};
    ASSERT_TRUE(windows.Open());
    MdiThread& child = windows.child;

    // Renamed while the frame's thread answers nothing, so that the frame's part waits for it.
    const Owned<HANDLE> renamed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        Set(child.Window(), Prop::Text, "Renamed");
        SetEvent(renamed.get());
    });
    ASSERT_EQ(WaitForSingleObject(renamed.get(), hangBound), WAIT_OBJECT_0) << "the child's thread did not rename it";
    ASSERT_EQ(Mor$SUSPEND(child.ThreadNumber(), 1), 1) << "the thread was not suspended";
    bool resumed = false;
    const Finally resumedAtLast{[&] {
        if (!std::exchange(resumed, true))
            Mor$RESUME(child.ThreadNumber());
    }};
    WaitForWorkSentFor(child.Hwnd());
    EXPECT_EQ(CaptionOf(frame->hwnd), "Frame - [Child]") << "written from a suspended thread's child";

    resumed = true;
    Mor$RESUME(child.ThreadNumber());
    EXPECT_TRUE(SettlesAs(client, child.Hwnd(), true, "Frame - [Renamed]"));
    SaveShotOfFrame(frame->hwnd, "renamed_before_suspend_resumed");
    windows.other->Finish();
    child.Finish();
    EXPECT_TRUE(PumpUntil([&] { return windows.other->Ended() && child.Ended(); }));
}

// Armed, the frame's thread, answering a WM_NCCALCSIZE of its window, waits (answering sent messages, up to the bound)
// until the titles lock is free, as its late write of a title does where it runs inside an answer; a thread of the
// test's own takes the lock and lets it go, and is joined only by the test, once the frame's thread has answered.
// Whether the lock was found free is counted.
std::atomic<HWND> framesAnswerWaitsFor = nullptr;
std::atomic<int> titlesFoundFree = 0;
std::atomic<int> titlesNotFree = 0;
std::unique_ptr<TestThread> titlesTaker;
HANDLE titlesFree = nullptr;

LRESULT CALLBACK AnswerWaitingForTheTitles(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_NCCALCSIZE && sent->hwnd == framesAnswerWaitsFor.load() &&
        framesAnswerWaitsFor.exchange(nullptr)) {
        const HANDLE free = titlesFree;
        titlesTaker = std::make_unique<TestThread>([free] {
            AwaitTitleWrites();
            SetEvent(free);
        });
        const WaitEnd end = WaitAnsweringSentMessages(
            free, {.limit = hangBound, .waitingFor = "the MDI windows' titles", .reportLimit = false});
        ++(end == WaitEnd::Done ? titlesFoundFree : titlesNotFree);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The client may still note a child as its maximized one while the window no longer is: a restore that the child's
// thread has made and whose part the frame's thread has not run yet. The system's code for a title of such a child
// writes the frame's caption and lays the frame out, which waits for the frame's thread. The child's thread renames it
// there: what the frame's thread does as it answers, here a wait for the titles lock, must not wait for that thread.
TEST(MdiCaption, ARenamedChildThatTheClientStillNotesAsMaximizedHoldsNoLockThatTheFramesAnswerWaitsFor)
{
    TwoWindowsInAFrame windows;
    auto& [frame, client, own, first, second] = windows;
    ASSERT_TRUE(windows.FirstMaximized());
    const auto style = [&](bool maximized) {
        const LONG now = GetWindowLongA(first.Hwnd(), GWL_STYLE);
        SetWindowLongA(first.Hwnd(), GWL_STYLE, maximized ? now | WS_MAXIMIZE : now & ~WS_MAXIMIZE);
    };
    ASSERT_TRUE(first.RunAndWait([&] { style(false); }));
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, AnswerWaitingForTheTitles, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    const Owned<HANDLE> free{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    titlesFree = free.get();
    // The taker ends once the lock is free, which it is once the frame's thread has answered the child's.
    const Finally unhooked{[hook] {
        framesAnswerWaitsFor = nullptr;
        UnhookWindowsHookEx(hook);
        titlesTaker.reset();
    }};
    // Each step has the frame's thread wait once, and says whether it found the lock free.
    const auto staged = [&](const std::function<void()>& step) {
        titlesTaker.reset();
        ResetEvent(free.get());
        titlesFoundFree = 0;
        titlesNotFree = 0;
        framesAnswerWaitsFor = frame->hwnd;
        const bool ran = first.RunAndWait(step);
        framesAnswerWaitsFor = nullptr;
        return ran;
    };
    ASSERT_TRUE(staged([&] { Set(first.Window(), Prop::Text, "Renamed"); }));
    EXPECT_EQ(titlesNotFree, 0) << "the frame's answer waited for the titles lock, held by the renaming thread";
    EXPECT_TRUE(PumpUntil([&] { return CaptionOf(first.Hwnd()) == "Renamed"; }));

    // The staging itself: a layout of the frame that the child's thread asks for outside the lock finds it free.
    ASSERT_TRUE(staged([&] {
        SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }));
    EXPECT_EQ(titlesFoundFree, 1);
    EXPECT_EQ(titlesNotFree, 0);
    ASSERT_TRUE(first.RunAndWait([&] { style(true); }));
}

// First, a window of its own thread's, is renamed by that thread: not maximized, maximized, or restored and renamed in
// one go, so that the client may still note it as its maximized child as it is renamed, the frame's thread not having
// run the restore's part yet. The caption settles naming the new title only while the window is maximized, the
// window's tab names it, and the user finds the window by it in the frame's window list.
TEST(MdiCaption, ARenamedChildIsListedByItsNewTitleInTheFramesWindowListMaximizedOrNot)
{
    const struct {
        const char* what;
        bool maximized;
        bool restored;
        const char* caption;
        const char* shot;
    } rows[] = {
        {"not maximized", false, false, "Frame", "renamed"},
        {"maximized", true, false, "Frame - [Renamed]", "renamed_maximized"},
        {"restored and renamed in one go", true, true, "Frame", "restored_and_renamed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TwoWindowsInAFrame windows;
        auto& [frame, client, own, first, second] = windows;
        ASSERT_TRUE(row.maximized ? windows.FirstMaximized() : windows.FirstActive());

        ASSERT_TRUE(first.RunAndWait([&] {
            if (row.restored)
                Set(first.Window(), Prop::Maximize, 0);
            Set(first.Window(), Prop::Text, "Renamed");
        }));
        const bool maximized = row.maximized && !row.restored;
        EXPECT_TRUE(SettlesAs(client, first.Hwnd(), maximized, row.caption));
        const TabBar* bar = TabBarOf(frame->hwnd);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(PumpUntil([&] {
            return std::ranges::any_of(bar->Tabs(), [&](const TabBar::TabEntry& tab) {
                return tab.hwnd == first.Hwnd() && tab.title == "Renamed";
            });
        })) << "First's tab keeps its old title";
        SaveShotOfFrame(frame->hwnd, row.shot);
        EXPECT_TRUE(ChooseInWindowList(frame->hwnd, ScreenOf(frame).menuBar->WindowListMenu(), "Renamed",
                                       std::string{row.shot} + "_list"));
        EXPECT_TRUE(SettlesAs(client, first.Hwnd(), maximized, row.caption));
        EXPECT_EQ(FrameBarFault(frame->hwnd, client, own, "Frame"), "");
    }
}

} // namespace
