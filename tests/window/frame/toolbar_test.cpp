#include "window/frame/frame_support.h"

#include "support/call_hold.h"
#include "support/canvas.h"
#include "support/dialog_driver.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/import_diversion.h"
#include "support/values.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace decl;

// An MDI window whose own toolbar holds button 20, which its copy of the toolbar of FrameWithANewButton then holds
// after button 10.
auto OwnWindowWithAPrintButton()
{
    return Window("Own", At(60, 60, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))));
}

HWND ToolbarOf(HWND window)
{
    return FindWindowExA(window, nullptr, "MorToolBar", nullptr);
}

std::vector<int> ButtonsOn(const WindowToolbar* bar)
{
    std::vector<int> equates;
    for (const field* child : const_cast<WindowToolbar*>(bar)->Controls().children())
        equates.push_back(child->feq);
    return equates;
}

TEST(Toolbar, HoldsButtonsThatRaiseTheirEventsInTheWindow)
{
    const Opened window{
        Window("Tools", At(0, 0, 200, 120), ToolBar(At(0, 0, 200, 20), Button("Go", Feq(1), At(2, 2, 40, 14))))};
    const HWND bar = ToolbarOf(window->hwnd);
    ASSERT_TRUE(bar);
    const HWND button = HwndOf(window, 1);
    ASSERT_TRUE(button);
    EXPECT_EQ(GetParent(button), bar);
    const Events seen = PlayFromStart({[&] { user::Click(user::CentreOf(button)); }});
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 1}}));

    // The client area starts below the toolbar.
    RECT client;
    GetWindowRect(HwndOf(window), &client);
    RECT strip;
    GetWindowRect(bar, &strip);
    EXPECT_GE(client.top, strip.bottom);
    EXPECT_GT(strip.bottom - strip.top, 0);
}

TEST(Toolbar, ShowsTheCursorThatItNamesAndTheArrowForANameThatDoesNotLoad)
{
    const PictureFile hand{RunOwnFile("hand.cur"), CursorFile("RG/BY", 3, 5)};
    const Opened window{
        Window("Tools", At(0, 0, 200, 120),
               ToolBar(At(0, 0, 200, 20), Cursor(hand.name()), Button("Go", Feq(1), At(60, 2, 40, 14))))};
    const HWND bar = ToolbarOf(window->hwnd);
    ASSERT_TRUE(bar);
    const auto shown = [&] {
        SetCursor(nullptr);
        SendMessageA(bar, WM_SETCURSOR, reinterpret_cast<WPARAM>(bar), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(HotSpotOf(shown()), LoadedHotSpot(3, 5));

    property& toolbar = ScreenOf(window).toolbar->Object();
    const auto cursorName = [&] {
        toolbar.GetProperty(Prop::Cursor);
        return Pop();
    };
    EXPECT_EQ(cursorName(), hand.name());
    toolbar.SetProperty(Prop::Cursor, "missing.cur");
    EXPECT_EQ(shown(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(cursorName(), "missing.cur");
    toolbar.SetProperty(Prop::Cursor, "");
    EXPECT_EQ(shown(), reinterpret_cast<HCURSOR>(GetClassLongA(window->hwnd, GCL_HCURSOR)));
    EXPECT_EQ(cursorName(), "");
}

// A change of the toolbar's font measures the controls again: the strip grows to hold one that has grown beyond it,
// and the window's client area moves down below the strip.
TEST(Toolbar, GrowsToItsControlsWhenItsFontChanges)
{
    const Opened window{
        Window("Tools", At(0, 0, 200, 120), ToolBar(Feq(9), At(0, 0, 200, 20), Button("Go", Feq(1), At(2, 2))))};
    Play({});
    const HWND bar = ToolbarOf(window->hwnd);
    const auto bottoms = [&] {
        RECT strip, button, client;
        GetWindowRect(bar, &strip);
        GetWindowRect(HwndOf(window, 1), &button);
        GetWindowRect(HwndOf(window), &client);
        return std::array{strip.bottom, button.bottom, client.top};
    };
    const auto before = bottoms();
    Push("Arial");
    Mor$SETFONT(1, 36, -1, 0, 1);
    Play({});
    ASSERT_GT(bottoms()[1], before[0]) << "the button has grown beyond the strip";
    Push("Arial");
    Mor$SETFONT(9, 12, -1, 0, 1);
    Play({});
    const auto after = bottoms();
    EXPECT_GE(after[0], after[1]);
    EXPECT_GE(after[2], after[0]);
}

TEST(Toolbar, AnMdiWindowMergesItsOwnWithTheFramesAndTheFrameShowsItWhileItIsActive)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const screen& frameScreen = ScreenOf(frame);
    ASSERT_TRUE(frameScreen.toolbar);
    EXPECT_EQ(ButtonsOn(frameScreen.toolbar), std::vector<int>{10});

    MdiThread plain{Window("Plain", At(0, 0, 150, 80))};
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled() && own.Settled(); }));
    EXPECT_EQ(plain.Window()->toolbar, frameScreen.toolbar) << "a window without one shares the frame's";
    WindowToolbar* merged = own.Window()->toolbar;
    ASSERT_TRUE(merged);
    EXPECT_NE(merged, frameScreen.toolbar);
    EXPECT_EQ(ButtonsOn(merged), (std::vector<int>{10, 20})) << "the frame's buttons come first";

    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(own.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(merged->ToolbarHwnd()); }));
    EXPECT_FALSE(IsWindowVisible(frameScreen.toolbar->ToolbarHwnd()));

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain.Hwnd()), 0);
    // The window's own thread hides its toolbar, in its own time.
    EXPECT_TRUE(PumpUntil([&] {
        return IsWindowVisible(frameScreen.toolbar->ToolbarHwnd()) && !IsWindowVisible(merged->ToolbarHwnd());
    }));
}

// A toolbar that the frame has put away for an MDI window's stays out of sight when the program hides and unhides it
// meanwhile, and comes back when the frame shows it again.
TEST(Toolbar, OneThatTheFrameHidForAnotherStaysHiddenWhenTheProgramUnhidesIt)
{
    constexpr int frameBar = 5;
    const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                   ToolBar(Feq(frameBar), At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    const screen& frameScreen = ScreenOf(frame);
    ASSERT_TRUE(frameScreen.toolbar);
    const HWND frameToolbar = frameScreen.toolbar->ToolbarHwnd();
    MdiThread plain{Window("Plain", At(0, 0, 150, 80))};
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled() && own.Settled(); }));
    const HWND ownToolbar = own.Window()->toolbar->ToolbarHwnd();
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(own.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(ownToolbar) && !IsWindowVisible(frameToolbar); }));

    Set({frameBar, frame.get()}, Prop::Hide, 1);
    Set({frameBar, frame.get()}, Prop::Hide, 0);
    Play({});
    EXPECT_FALSE(IsWindowVisible(frameToolbar)) << "the MDI window's toolbar stands in its place";
    EXPECT_TRUE(IsWindowVisible(ownToolbar));

    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(plain.Hwnd()), 0);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(frameToolbar) && !IsWindowVisible(ownToolbar); }));
}

TEST(Toolbar, AFrameButtonAddressedThroughAnMdiWindowChangesOnlyThatWindowsOwnCopy)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const screen& frameScreen = ScreenOf(frame);
    MdiThread plain{Window("Plain", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    ASSERT_EQ(plain.Window()->toolbar, frameScreen.toolbar);

    std::string seenThere;
    ASSERT_TRUE(plain.RunAndWait([&] {
        Set({10, plain.Window()}, Prop::Text, "Open");
        seenThere = Get({10, plain.Window()}, Prop::Text);
    }));
    EXPECT_EQ(seenThere, "Open");
    WindowToolbar* own = plain.Window()->toolbar;
    EXPECT_NE(own, frameScreen.toolbar) << "the window took a copy of the frame's before it changed the button";
    EXPECT_EQ(ButtonsOn(own), std::vector<int>{10});
    EXPECT_EQ(Get({10, frame.get()}, Prop::Text), "New");
}

// The frame sizes the copy of its toolbar that an MDI window makes on the frame's own thread, after the copy exists.
bool HasItsSize(HWND bar)
{
    RECT client{};
    return GetClientRect(bar, &client) && client.right > 0 && client.bottom > 0;
}

// The colour of a toolbar's background at its right end, where it holds no button; none for a bar with no room.
char RightEndOf(HWND bar)
{
    constexpr int fromTheEnd = 3;
    RECT client{};
    if (!GetClientRect(bar, &client) || client.right <= fromTheEnd || client.bottom <= 0)
        return 0;
    const Canvas canvas{client.right, client.bottom};
    SendMessageA(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    const std::string letters = canvas.Letters();
    return letters[(client.bottom / 2) * (client.right + 1) + client.right - fromTheEnd];
}

// Notes the thread on which the library tells an ENTRY that its text is no longer modified, as it does once it has
// stored the text in the USE variable.
class EntryStores {
public:
    explicit EntryStores(HWND entry)
    {
        watched = entry;
        storer = 0;
    }
    bool Diverted() const { return diversion.Diverted(); }
    static DWORD Storer() { return storer; }

private:
    static LRESULT WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (window == watched && id == EM_SETMODIFY && !wParam)
            storer = GetCurrentThreadId();
        return SendMessageA(window, id, wParam, lParam); // this program's own import, which is not diverted
    }

    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<DWORD> storer = 0;
    LibraryImportDiversion diversion{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&Sending)};
};

// An active MDI window whose ENTRY 1 has the focus and shows "Ann", which it has not stored yet in its USE variable.
class TypedChild {
public:
    explicit TypedChild(const Opened& frame)
        : child{Window("Child", At(0, 0, 200, 120), Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)))}
    {
        EXPECT_TRUE(PumpUntil([&] { return child.Settled(); }));
        // Windows joins the input of a child window's thread with its parent's, so that the frame's thread sees the
        // focus in the MDI window too; Wine does not, and the test joins them itself.
        thread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
        joined = AttachThreadInput(thread, GetCurrentThreadId(), TRUE);
        EXPECT_TRUE(joined);
        const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
        EXPECT_TRUE(PumpUntil(
            [&] { return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == child.Hwnd(); }));
        EXPECT_TRUE(child.RunAndWait([&] {
            entry = GetControlByEquate(child.Window(), 1);
            SetFocus(entry->hwnd);
        }));
        user::Type("Ann");
        EXPECT_TRUE(PumpUntil([&] {
            std::array<char, 8> shown{};
            GetWindowTextA(entry->hwnd, shown.data(), shown.size());
            return std::string_view{shown.data()} == "Ann";
        }));
        EXPECT_EQ(GetFocus(), entry->hwnd);
        EXPECT_EQ(Stored(), std::string(10, '\0')) << "stored before the key";
    }
    ~TypedChild()
    {
        if (joined)
            AttachThreadInput(thread, GetCurrentThreadId(), FALSE);
    }

    std::string Stored() const { return std::string(name.data(), name.size()); }

    std::array<char, 10> name{};
    MdiThread child;
    DWORD thread = 0;
    bool joined = false;
    control* entry = nullptr;
};

// What the frame is told of an accelerator of its button 10.
void PressFrameButton(const Opened& frame)
{
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(ControlIdBase + 10, FromAccelerator), 0);
}

// The frame's loop until the event of button 10, and what the ENTRY had stored by then.
std::string StoredAtTheButtonsEvent(const TypedChild& typed, std::vector<ScriptStep> steps)
{
    std::optional<std::string> stored;
    steps.push_back(Until([&] { return stored.has_value(); }));
    Play(steps, [&] {
        if (CurrentEventCode() == Event::Accepted && Mor$FIELD() == 10 && !stored)
            stored = typed.Stored();
        return 0;
    });
    return stored.value_or("no event");
}

// A button of the frame's toolbar takes no focus, which stays in the active MDI window: pressed by its key, it has the
// ENTRY that keeps the focus store what was typed into it before the button's event, and it is the window's own thread
// that does so, since the window and its control are that thread's.
TEST(Toolbar, AFrameButtonHasTheActiveWindowsOwnThreadStoreTheEntryThatKeepsTheFocus)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    TypedChild typed{frame};
    ASSERT_FALSE(HasFailure());

    const EntryStores stores{typed.entry->hwnd};
    ASSERT_TRUE(stores.Diverted());
    EXPECT_EQ(StoredAtTheButtonsEvent(typed, {[&] { PressFrameButton(frame); }}), "Ann       ")
        << "stored before the button's event";
    EXPECT_EQ(EntryStores::Storer(), typed.thread);
    const field* focused = nullptr;
    ASSERT_TRUE(typed.child.RunAndWait([&] { focused = typed.child.Window()->focusedField; }));
    EXPECT_EQ(focused, typed.entry);
}

// Keeps the window's thread busy in its program, taking no message, until `go` is set; `then` runs on it after that.
// True once the thread is busy.
bool KeepBusy(MdiThread& child, HANDLE go, std::function<void()> then)
{
    const auto busy = std::make_shared<std::atomic<bool>>(false);
    child.RunOnThread([busy, go, then = std::move(then)] {
        *busy = true;
        WaitForSingleObject(go, hangBound);
        then();
    });
    return PumpUntil([&] { return busy->load(); });
}

// The frame's thread does not wait for a busy MDI window's thread to keep the focus for the frame's button: the
// button's event waits instead, until that thread has stored the ENTRY.
TEST(Toolbar, AFrameButtonPressedWhileTheActiveWindowsThreadIsBusyLeavesTheFrameAnswering)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    TypedChild typed{frame};
    ASSERT_FALSE(HasFailure());
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> done = false;
    ASSERT_TRUE(KeepBusy(typed.child, go.get(), [&] { done = true; }));

    PressFrameButton(frame);
    EXPECT_FALSE(done) << "the frame's thread waited for the window's";
    EXPECT_EQ(StoredAtTheButtonsEvent(typed, {[&] { SetEvent(go.get()); }}), "Ann       ")
        << "stored before the button's event";
}

// Counts in `events` the events of the frame's button 10 while the frame's loop runs the steps.
void CountButtonEvents(int& events, std::vector<ScriptStep> steps)
{
    Play(steps, [&] {
        if (CurrentEventCode() == Event::Accepted && Mor$FIELD() == 10)
            ++events;
        return 0;
    });
}

// The frame's button pressed just as the active MDI window closes: the window's thread takes the question on its way
// out, and the button has its event; the next press, with no MDI window left, has its own.
TEST(Toolbar, AFrameButtonPressedAsTheActiveWindowClosesHasItsEventAndSoHasTheNextPress)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    TypedChild typed{frame};
    ASSERT_FALSE(HasFailure());
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_TRUE(KeepBusy(typed.child, go.get(), [&] { typed.child.Finish(); }));

    PressFrameButton(frame);
    int events = 0;
    const auto counted = [&](int count) { return [&, count] { return events == count; }; };
    CountButtonEvents(events, {[&] { SetEvent(go.get()); }, Until([&] { return typed.child.Ended() && events == 1; }),
                               [&] { PressFrameButton(frame); }, Until(counted(2))});
    EXPECT_TRUE(typed.child.Ended());
    EXPECT_EQ(events, 2) << "events of the two presses";
}

// Sends the library's first question to keep the focus to a window of a thread of this test's own instead, which takes
// no message until it is let go, and then destroys its window before it takes the question, or ends without taking it.
class QuestionNeverTaken {
public:
    enum class Fate { WindowDestroyedFirst, ThreadEnds };

    explicit QuestionNeverTaken(Fate fate)
        : fate{fate}, ready{CreateEventA(nullptr, TRUE, FALSE, nullptr)}, go{CreateEventA(nullptr, TRUE, FALSE,
                                                                                          nullptr)}
    {
        asked = false;
        thread.reset(CreateThread(nullptr, 0, &Run, this, 0, nullptr));
        WaitForSingleObject(ready.get(), hangBound);
    }
    ~QuestionNeverTaken() { LetGo(); }

    bool Diverted() const { return diversion.Diverted() && doomed; }
    static bool Asked() { return asked; }
    // Lets the thread go on to its fate, and waits until it has ended.
    void LetGo()
    {
        SetEvent(go.get());
        if (thread)
            WaitForSingleObject(thread.get(), hangBound);
    }

private:
    static DWORD WINAPI Run(void* data)
    {
        auto& self = *static_cast<QuestionNeverTaken*>(data);
        const HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        self.doomed = window;
        SetEvent(self.ready.get());
        WaitForSingleObject(self.go.get(), hangBound);
        if (self.fate == Fate::WindowDestroyedFirst) {
            DestroyWindow(window);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        return 0;
    }
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                               ULONG_PTR data)
    {
        if (id == QUERY_KEEPFOCUS && !asked.exchange(true))
            window = doomed;
        return SendMessageCallbackA(window, id, wParam, lParam, callback, data); // this program's own import
    }

    const Fate fate;
    const Owned<HANDLE> ready, go;
    Owned<HANDLE> thread;
    static inline std::atomic<HWND> doomed = nullptr;
    static inline std::atomic<bool> asked = false;
    LibraryImportDiversion diversion{"user32.dll", "SendMessageCallbackA", reinterpret_cast<void*>(&Sending)};
};

// A question to keep the focus that the asked window's thread never takes, since its window or the thread itself went
// first, is answered by the system all the same: the button has its event then, and is not held on its next press.
TEST(Toolbar, AFrameButtonWhoseQuestionIsNeverTakenHasItsEventAndSoHasTheNextPress)
{
    const struct {
        QuestionNeverTaken::Fate fate;
        const char* name;
    } rows[] = {
        {QuestionNeverTaken::Fate::WindowDestroyedFirst, "the window destroyed before its thread takes the question"},
        {QuestionNeverTaken::Fate::ThreadEnds, "the thread ended without taking the question"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{FrameWithANewButton(), Mor$paopen};
        Play({});
        TypedChild typed{frame};
        ASSERT_FALSE(HasFailure());
        QuestionNeverTaken astray{row.fate};
        ASSERT_TRUE(astray.Diverted());

        int events = 0;
        const auto counted = [&](int count) { return [&, count] { return events == count; }; };
        CountButtonEvents(events, {[&] { PressFrameButton(frame); }, [&] { astray.LetGo(); }, Until(counted(1)),
                                   [&] { PressFrameButton(frame); }, Until(counted(2))});
        EXPECT_TRUE(QuestionNeverTaken::Asked());
        EXPECT_EQ(events, 2) << "events of the two presses";
        EXPECT_EQ(typed.Stored(), "Ann       ") << "stored for the second press";
    }
}

// An MDI window's copy of the frame's toolbar shows the frame's picture without taking it over: when the window has
// closed, the frame's toolbar still paints it.
TEST(Toolbar, AnMdiWindowsCopyBorrowsTheFramesWallpaper)
{
    std::optional<PictureFile> stripes{std::in_place, RunOwnFile("stripes.bmp"), BmpFile("BB/BB", 24)};
    const Opened frame{
        Application("Frame", At(0, 0, 500, 400),
                    ToolBar(At(0, 0, 400, 20), WallPaper(stripes->name()), Button("New", Feq(10), At(2, 2, 40, 14)))),
        Mor$paopen};
    Play({});
    stripes.reset(); // from here on, only the picture that the frame read can be shown
    const screen& frameScreen = ScreenOf(frame);
    EXPECT_EQ(RightEndOf(frameScreen.toolbar->ToolbarHwnd()), 'B');
    {
        MdiThread plain{Window("Plain", At(0, 0, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
        ASSERT_TRUE(plain.RunAndWait([&] { Set({10, plain.Window()}, Prop::Text, "Open"); }));
        const WindowToolbar* copy = plain.Window()->toolbar;
        ASSERT_NE(copy, frameScreen.toolbar);
        ASSERT_TRUE(PumpUntil([&] { return HasItsSize(copy->ToolbarHwnd()); }));
        EXPECT_EQ(RightEndOf(copy->ToolbarHwnd()), 'B');
        plain.Finish();
        ASSERT_TRUE(PumpUntil([&] { return plain.Ended(); }));
    }
    Play({});
    EXPECT_EQ(RightEndOf(frameScreen.toolbar->ToolbarHwnd()), 'B');
}

// A button that the program adds to the frame's toolbar, or destroys there, does the same in the MDI windows' copies.
TEST(Toolbar, ButtonsThatTheFrameMakesAndDestroysReachTheCopiesOfOtherThreads)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    const auto onCopy = [&] { return ButtonsOn(own.Window()->toolbar); };
    ASSERT_EQ(onCopy(), (std::vector<int>{10, 20}));

    const int added = Mor$CREATE(0, static_cast<int>(ObjectType::Button), 0, 0);
    EXPECT_EQ(added, 11);
    EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), (std::vector<int>{10, 11}));
    EXPECT_TRUE(PumpUntil([&] { return onCopy().size() == 3; }));
    Mor$DESTROY(added, 0);
    EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), std::vector<int>{10});
    EXPECT_EQ(onCopy(), (std::vector<int>{10, 20}));
}

// The texts of the buttons that the user sees on the frame: those on its toolbars that are shown.
std::vector<std::string> ShownToolButtons(HWND frame)
{
    std::vector<std::string> texts;
    for (HWND bar = ToolbarOf(frame); bar; bar = FindWindowExA(frame, bar, "MorToolBar", nullptr)) {
        if (!IsWindowVisible(bar))
            continue;
        for (HWND button = GetWindow(bar, GW_CHILD); button; button = GetWindow(button, GW_HWNDNEXT)) {
            char text[40] = "";
            GetWindowTextA(button, text, sizeof text);
            if (IsWindowVisible(button))
                texts.emplace_back(text);
        }
    }
    return texts;
}

// A button that the frame makes once an MDI window is open stays out of that window's toolbar when either toolbar does
// not merge, as the frame's buttons did when the window opened: a toolbar with NOMERGE of the window's is its own, and
// one of the frame's is copied into no window's. While the window is active, the frame shows its toolbar with its own
// button alone. A menu entry that the frame makes after the button, which reaches the window through the frame's menu
// bar that it shares, shows that the window's thread has come to the button's copy.
TEST(Toolbar, AButtonThatTheFrameMakesLaterStaysOutOfAnMdiWindowsToolbarWhenEitherDoesNotMerge)
{
    constexpr int print = 20;
    for (const bool framesDoesNotMerge : {false, true}) {
        SCOPED_TRACE(framesDoesNotMerge ? "the frame's does not merge" : "the window's does not merge");
        const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                       MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))),
                                       ToolBar(Flags{framesDoesNotMerge ? NoMerge.bits : 0}, At(0, 0, 400, 20),
                                               Button("New", Feq(10), At(2, 2, 40, 14)))),
                           Mor$paopen};
        Play({});
        MdiThread window{Window("Own", At(60, 60, 150, 80),
                                ToolBar(Flags{framesDoesNotMerge ? 0 : NoMerge.bits}, At(0, 0, 100, 20),
                                        Button("Print", Feq(print), At(60, 2, 40, 14))))};
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        ASSERT_TRUE(MadeActive(frame->hwnd, window));
        const HWND shownBar = window.Window()->toolbar->ToolbarHwnd();
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(shownBar); }));

        const int added = Mor$CREATE(0, static_cast<int>(ObjectType::Button), 0, 0);
        ASSERT_NE(added, 0);
        Set({added, frame.get()}, Prop::Text, "Later");
        Mor$UNHIDE(added, 0);
        const int entry = Mor$CREATE(0, static_cast<int>(ObjectType::Item), 0, 0);
        ASSERT_NE(entry, 0);
        EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), (std::vector<int>{10, added}));

        // The window's thread may run the look before it has come to the frame's changes: it looks again until the
        // entry is there.
        std::vector<int> onWindow;
        bool reached = false;
        ASSERT_TRUE(PumpUntil([&] {
            return window.RunAndWait([&] {
                onWindow = ButtonsOn(window.Window()->toolbar);
                reached = window.Window()->GetFieldData(entry) != nullptr;
            }) && reached;
        }));
        EXPECT_EQ(onWindow, std::vector<int>{print});
        Play({});
        if (const char* folder = std::getenv("TOOLBAR_SHOTS"))
            SaveScreen(std::string(folder) + "\\nomerge" + std::to_string(framesDoesNotMerge) + ".bmp");
        EXPECT_EQ(ShownToolButtons(frame->hwnd), std::vector<std::string>{"Print"});

        window.Finish();
        ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
    }
}

// A button made with no number on a toolbar takes the number below the lowest that its window holds, counted in each
// window apart, so that one that the frame makes and one of an MDI window's own may answer to one number. The frame's
// HIDE, DISABLE, change of text and DESTROY of its button reach the window's copy of it, and none of them the window's
// own button: the window keeps it, shown, enabled and with its text, whether it holds no copy beside it (its toolbar
// does not merge, or it had made its own button first) or made its own once it held the copy, which then goes.
TEST(Toolbar, TheFramesChangesOfItsButtonLeaveAnMdiWindowsOwnButtonThatAnswersToItsNumber)
{
    // Whether it is hidden, whether it is disabled, and its text.
    using Looks = std::array<std::string, 3>;
    const Looks untouched{"", "", "Mine"}, changed{"1", "1", "Frame's"};
    const struct {
        const char* name;
        bool windowMerges;
        bool ownFirst;
        int own;
        std::vector<int> before, after;
        Looks atFramesNumber;
    } rows[] = {
        {"the window's toolbar does not merge", false, true, -1, {20, -1}, {20, -1}, untouched},
        {"the window made its own before the frame", true, true, -1, {10, 20, -1}, {10, 20, -1}, untouched},
        {"the window made its own after the frame's copy", true, false, -2, {10, -1, 20, -2}, {10, 20, -2}, changed},
    };
    // Below the frame's menu, numbered 1.
    constexpr int frames = -1;
    constexpr int openItem = 2;
    const auto button = static_cast<int>(ObjectType::Button) | CreateOnToolbar;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                       MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(openItem)))),
                                       ToolBar(At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14)))),
                           Mor$paopen};
        Play({});
        MdiThread window{Window("Own", At(60, 60, 150, 80),
                                ToolBar(Flags{row.windowMerges ? 0 : NoMerge.bits}, At(0, 0, 100, 20),
                                        Button("Print", Feq(20), At(60, 2, 40, 14))))};
        ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
        // Read on the window's own thread, which changes its fields.
        const auto onWindow = [&] {
            std::vector<int> held;
            window.RunAndWait([&] { held = ButtonsOn(window.Window()->toolbar); });
            return held;
        };
        const auto looksOf = [&](int equate) {
            Looks looks;
            window.RunAndWait([&] {
                looks = {Get({equate, window.Window()}, Prop::Hide), Get({equate, window.Window()}, Prop::Disable),
                         Get({equate, window.Window()}, Prop::Text)};
            });
            return looks;
        };
        int own = 0;
        const auto makeOwn = [&] {
            ASSERT_TRUE(window.RunAndWait([&] {
                own = Mor$CREATE(0, button, 0, 0);
                Set({own, window.Window()}, Prop::Text, "Mine");
                Mor$UNHIDE(own, 0);
            }));
            ASSERT_EQ(own, row.own);
        };
        if (row.ownFirst)
            makeOwn();
        ASSERT_EQ(Mor$CREATE(0, button, 0, 0), frames);
        if (!row.ownFirst) {
            ASSERT_TRUE(PumpUntil([&] { return onWindow().size() == 3; })) << "the copy of the frame's button";
            makeOwn();
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(onWindow(), row.before);

        Mor$HIDE(frames, 0);
        Mor$DISABLE(frames, 0);
        Set({frames, frame.get()}, Prop::Text, "Frame's");
        // A DESTROY of the frame's waits for every MDI window's thread to apply it, and each applies the frame's
        // changes in the order the frame made them: that of the menu entry follows those of the button.
        Mor$DESTROY(openItem, 0);
        EXPECT_EQ(looksOf(frames), row.atFramesNumber);
        EXPECT_EQ(looksOf(own), untouched);

        Mor$DESTROY(frames, 0);
        EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), std::vector<int>{10});
        EXPECT_EQ(onWindow(), row.after);
        EXPECT_EQ(looksOf(own), untouched);

        window.Finish();
        ASSERT_TRUE(PumpUntil([&] { return window.Ended(); }));
    }
}

// A field that the frame makes and at once destroys leaves no copy in an MDI window of another thread with bars of its
// own, which it copies the frame's fields into, even when that thread comes to its messages only once the frame waits
// for the DESTROY: the thread takes the frame's changes in the order the frame made them. A later CREATE shows that
// the thread has come to every change made before it.
TEST(Toolbar, AFieldThatTheFrameMakesAndDestroysAtOnceLeavesNoCopyInAnMdiWindowThatCameLate)
{
    struct Case {
        const char* name;
        ObjectType type;
        int parent;
    };
    const Case cases[] = {{"menu item", ObjectType::Item, 1}, {"toolbar button", ObjectType::Button, 0}};
    const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                   MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))),
                                   ToolBar(At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    MdiThread own{Window("Own", At(60, 60, 150, 80), MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))),
                         ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    // Asked on the window's own thread, which changes its fields.
    const auto holds = [&](int equate) {
        bool held = false;
        own.RunAndWait([&] { held = own.Window()->GetFieldData(equate, true) != nullptr; });
        return held;
    };
    ASSERT_TRUE(holds(2) && holds(10)) << "the window's copies of the frame's bars";

    int equate = 30;
    for (const Case& row : cases) {
        const int made = equate++, later = equate++;
        const Owned<HANDLE> sending{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        // The window's thread takes no message until the frame's thread is about to wake it for the DESTROY, and
        // then goes on only once that wake has reached it.
        std::atomic<bool> busy = false;
        own.RunOnThread([&] {
            busy = true;
            WaitForSingleObject(sending.get(), hangBound);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, hangBound, QS_SENDMESSAGE);
        });
        ASSERT_TRUE(PumpUntil([&] { return busy.load(); })) << row.name;
        const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
            "SendNotifyMessageA", [&] { SetEvent(sending.get()); },
            [](HWND, UINT id, WPARAM, LPARAM) { return id == QUERY_MERGE; }};
        ASSERT_TRUE(hold.Diverted());

        ASSERT_EQ(Mor$CREATE(made, static_cast<int>(row.type), row.parent, 0), made) << row.name;
        Mor$DESTROY(made, 0);
        EXPECT_TRUE(hold.Held()) << row.name;
        EXPECT_EQ(frame->GetFieldData(made, true), nullptr) << row.name;
        ASSERT_EQ(Mor$CREATE(later, static_cast<int>(row.type), row.parent, 0), later) << row.name;
        ASSERT_TRUE(PumpUntil([&] { return holds(later); })) << row.name;
        EXPECT_FALSE(holds(made)) << row.name << ": a copy of a field that the frame has destroyed";
    }
    own.Finish();
    ASSERT_TRUE(PumpUntil([&] { return own.Ended(); }));
}

// The program's thread lock as a mutex that knows its holder, taken by the thread that makes it. A thread waits for it
// no longer than hangBound, and notes when it had to go on without it.
class HeldThreadLock {
public:
    HeldThreadLock()
    {
        installed = this;
        Lock();
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { installed->Lock(); }));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { installed->Unlock(); }));
        systemSettings.SetHook(Hook::ThreadLocked,
                               reinterpret_cast<void*>(+[] { return installed->HeldHere() ? 1 : 0; }));
    }
    ~HeldThreadLock()
    {
        systemSettings.SetHook(Hook::LockThread, nullptr);
        systemSettings.SetHook(Hook::UnlockThread, nullptr);
        systemSettings.SetHook(Hook::ThreadLocked, nullptr);
        while (HeldHere())
            Unlock();
        installed = nullptr;
    }
    HeldThreadLock(const HeldThreadLock&) = delete;

    std::atomic<bool> gaveUp = false;

private:
    void Lock()
    {
        if (HeldHere()) {
            ++depth;
            return;
        }
        if (WaitForSingleObject(mutex.get(), hangBound) != WAIT_OBJECT_0) {
            gaveUp = true;
            return;
        }
        holder = GetCurrentThreadId();
        depth = 1;
    }
    void Unlock()
    {
        if (HeldHere() && --depth == 0) {
            holder = 0;
            ReleaseMutex(mutex.get());
        }
    }
    bool HeldHere() const { return holder == GetCurrentThreadId(); }

    static inline HeldThreadLock* installed = nullptr;
    const Owned<HANDLE> mutex{CreateMutexA(nullptr, FALSE, nullptr)};
    std::atomic<DWORD> holder = 0;
    int depth = 0; // touched by the holder only
};

// A button that the frame destroys goes only once the copy of an MDI window on another thread has gone, also while
// that thread is busy in its own code and, to take its messages again, needs the program's thread lock, which the
// frame's thread holds: the frame lets the lock go while it waits.
TEST(Toolbar, TheFrameDestroysAButtonOnceABusyThreadThatNeedsTheThreadLockHasDroppedItsCopy)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    const auto onCopy = [&] { return ButtonsOn(own.Window()->toolbar); };
    ASSERT_EQ(onCopy(), (std::vector<int>{10, 20}));

    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> busy = false, hadTheLock = false;
    std::optional<HeldThreadLock> lock;
    own.RunOnThread([&] {
        busy = true;
        WaitForSingleObject(go.get(), hangBound);
        Mor$LOCKTHREAD();
        hadTheLock = !lock->gaveUp;
        Mor$UNLOCKTHREAD();
    });
    ASSERT_TRUE(PumpUntil([&] { return busy.load(); }));
    lock.emplace();
    // From here the window's thread answers nothing until it has had the lock.
    SetEvent(go.get());
    Mor$DESTROY(10, 0);
    EXPECT_TRUE(hadTheLock) << "the window's thread had to go on without the thread lock";
    EXPECT_EQ(onCopy(), std::vector<int>{20});
    EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), std::vector<int>{});
    lock.reset();
}

// MDI windows of other threads copy the frame's toolbar as they open, and apply the frame's changes of it, while the
// frame's thread makes buttons and destroys them at once, going on without waiting for the copies it posts: no copy
// reads the frame's list of buttons while it grows, nor a button that the frame has destroyed. With the heap's checks
// on, such a read faults or damages the heap; either way the copies end up holding what the frame holds.
TEST(Toolbar, MdiWindowsCopyTheFramesButtonsWhileTheFrameMakesAndDestroysOthers)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    constexpr int rounds = 4, windowsEachRound = 4, madeAtOnce = 24;
    // Numbered apart from the windows' own button 20: a DESTROY of the frame's field destroys a window's own field of
    // that number too.
    constexpr int firstMade = 100;
    const auto churn = [] {
        for (int equate = firstMade; equate < firstMade + madeAtOnce; ++equate)
            EXPECT_EQ(Mor$CREATE(equate, static_cast<int>(ObjectType::Button), 0, 0), equate);
        Mor$DESTROY(firstMade, firstMade + madeAtOnce - 1);
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<MdiThread>> windows;
        for (int each = 0; each < windowsEachRound; ++each)
            windows.push_back(std::make_unique<MdiThread>(OwnWindowWithAPrintButton()));
        ASSERT_TRUE(PumpUntil([&] {
            churn();
            return std::ranges::all_of(windows, [](const auto& window) { return window->Settled(); });
        })) << "round "
            << round;
        churn();
        for (const auto& window : windows) {
            std::vector<int> held;
            ASSERT_TRUE(window->RunAndWait([&] { held = ButtonsOn(window->Window()->toolbar); }));
            EXPECT_EQ(held, (std::vector<int>{10, 20})) << "round " << round;
            window->Finish();
        }
        ASSERT_TRUE(PumpUntil([&] {
            return std::ranges::all_of(windows, [](const auto& window) { return window->Ended(); });
        })) << "round "
            << round;
    }
    EXPECT_EQ(ButtonsOn(ScreenOf(frame).toolbar), std::vector<int>{10});
}

TEST(Toolbar, OneThatAnMdiWindowCreatesInPlaceOfTheFramesIsShown)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread plain{Window("Plain", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    int bar = 0, button = 0;
    ASSERT_TRUE(plain.RunAndWait([&] {
        bar = Mor$CREATE(0, static_cast<int>(ObjectType::ToolBar), 0, 0);
        button = Mor$CREATE(0, static_cast<int>(ObjectType::Button) | CreateOnToolbar, 0, 0);
    }));
    EXPECT_NE(bar, 0);
    EXPECT_NE(button, 0);
    WindowToolbar* own = plain.Window()->toolbar;
    ASSERT_NE(own, ScreenOf(frame).toolbar);
    EXPECT_EQ(own->Object().feq, bar) << "the toolbar answers to another number than its CREATE's";
    EXPECT_EQ(ButtonsOn(own), (std::vector<int>{10, button})) << "the copy of the frame's button lost its number";
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(own->ToolbarHwnd()); }));
    EXPECT_FALSE(IsWindowVisible(ScreenOf(frame).toolbar->ToolbarHwnd()));
}

// The MDI client lies below the toolbar, which is in sight with the height it was given.
bool ShownAboveTheClient(HWND frame, const WindowToolbar& bar)
{
    const auto placed = [frame](HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT strip = placed(bar.ToolbarHwnd());
    return IsWindowVisible(bar.ToolbarHwnd()) && strip.bottom - strip.top == bar.Height() && bar.Height() > 1 &&
           placed(FindWindowExA(frame, nullptr, "MDICLIENT", nullptr)).top >= strip.bottom;
}

// A toolbar that the frame makes while it runs is the frame's, as a declared one is: the frame shows it while it is the
// active window itself, and while an MDI window without a toolbar of its own is, which shares it and holds its buttons,
// whether the window opened before the toolbar was made or after.
TEST(Toolbar, OneThatTheFrameMakesWhileItRunsIsSharedByMdiWindowsWithoutTheirOwnAndShown)
{
    for (const bool windowBefore : {false, true}) {
        SCOPED_TRACE(windowBefore ? "made while an MDI window opened before is active" : "made while the frame is");
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        std::optional<MdiThread> before;
        if (windowBefore) {
            before.emplace(Window("Before", At(0, 0, 200, 120)));
            ASSERT_TRUE(MadeActive(frame->hwnd, *before));
        }
        const int bar = Mor$CREATE(0, static_cast<int>(ObjectType::ToolBar), 0, 0);
        ASSERT_NE(bar, 0);
        Mor$SETPOSITION(bar, 0, 0, 0, 20);
        const int button = Mor$CREATE(0, static_cast<int>(ObjectType::Button) | CreateOnToolbar, 0, 0);
        ASSERT_NE(button, 0);
        Mor$SETPOSITION(button, 2, 2, 40, 14);
        const WindowToolbar* const made = ScreenOf(frame).toolbar;
        ASSERT_TRUE(made);
        EXPECT_TRUE(PumpUntil([&] { return ShownAboveTheClient(frame->hwnd, *made); }));

        MdiThread after{Window("After", At(40, 40, 200, 120))};
        for (MdiThread* child : {before ? &*before : nullptr, &after}) {
            if (!child)
                continue;
            SCOPED_TRACE(child == &after ? "the window opened after" : "the window opened before");
            HeldOfFrame held;
            ASSERT_EQ(ActiveAndHolding(frame->hwnd, *child, button, held), "");
            EXPECT_EQ(held.toolbar, made);
            EXPECT_TRUE(held.knowsField);
            EXPECT_TRUE(PumpUntil([&] { return ShownAboveTheClient(frame->hwnd, *made); }));
        }
    }
}

// The frame's menu bar and toolbar are no fields, which DESTROY takes: neither their numbers nor a DESTROY of all the
// frame's fields take them from the frame, whose own bars they stay, declared or made at run time, for the MDI
// windows open before and opened after to share and the frame to show.
TEST(Toolbar, DestroyLeavesTheFramesBarsToTheMdiWindowsThatShareThem)
{
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "made at run time");
        const Opened frame{declared ? Application("Frame", At(0, 0, 500, 400),
                                                  MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))),
                                                  ToolBar(At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14))))
                                    : Application("Frame", At(0, 0, 500, 400)),
                           Mor$paopen};
        Play({});
        MdiThread before{Window("Before", At(0, 0, 200, 120))};
        ASSERT_TRUE(MadeActive(frame->hwnd, before));
        if (!declared) {
            ASSERT_NE(Mor$CREATE(0, static_cast<int>(ObjectType::Item), 0, 0), 0);
            const int bar = Mor$CREATE(0, static_cast<int>(ObjectType::ToolBar), 0, 0);
            ASSERT_NE(bar, 0);
            Mor$SETPOSITION(bar, 0, 0, 0, 20);
        }
        WindowMenuBar* const menu = ScreenOf(frame).menuBar;
        WindowToolbar* const tools = ScreenOf(frame).toolbar;
        ASSERT_TRUE(menu && tools);
        Mor$DESTROY(menu->Object().feq, 0);
        Mor$DESTROY(tools->Object().feq, 0);
        Mor$DESTROY(0, 0);
        EXPECT_EQ(ScreenOf(frame).menuBar, menu);
        EXPECT_EQ(ScreenOf(frame).toolbar, tools);

        MdiThread after{Window("After", At(40, 40, 200, 120))};
        for (MdiThread* child : {&before, &after}) {
            SCOPED_TRACE(child == &after ? "the window opened after" : "the window opened before");
            HeldOfFrame held;
            ASSERT_EQ(ActiveAndHolding(frame->hwnd, *child, 0, held), "");
            EXPECT_EQ(held.menuBar, menu);
            EXPECT_EQ(held.toolbar, tools);
            EXPECT_TRUE(PumpUntil([&] { return GetMenu(frame->hwnd) == menu->winmenu(); }));
            EXPECT_TRUE(PumpUntil([&] { return ShownAboveTheClient(frame->hwnd, *tools); }));
        }
    }
}

// A toolbar takes its window's reading order when it is made, and keeps a layout that it is given.
TEST(Toolbar, IsMirroredForALayoutThatReadsRightToLeft)
{
    const Opened window{
        Window("Tools", At(0, 0, 200, 120), ToolBar(At(0, 0, 200, 20), Button("Go", Feq(1), At(2, 2, 40, 14))))};
    WindowToolbar* toolbar = ScreenOf(window).toolbar;
    ASSERT_TRUE(toolbar);
    property& bar = toolbar->Object();
    const HWND strip = toolbar->ToolbarHwnd();
    const auto layout = [](const property& of) {
        EXPECT_TRUE(of.GetProperty(Prop::Layout));
        return Pop();
    };
    const auto mirrored = [&] { return (GetWindowLongA(strip, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; };
    EXPECT_EQ(layout(bar), "0");
    EXPECT_FALSE(mirrored());

    EXPECT_TRUE(bar.SetProperty(Prop::Layout, "1"));
    EXPECT_EQ(layout(bar), "1");
    EXPECT_TRUE(mirrored());
    window->SetProperty(Prop::Layout, "0");
    EXPECT_EQ(layout(bar), "1") << "its own layout stays";
    EXPECT_TRUE(mirrored());
    EXPECT_TRUE(bar.SetProperty(Prop::Layout, "0"));
    EXPECT_EQ(layout(bar), "0");
    EXPECT_FALSE(mirrored());
}

TEST(Toolbar, AnMdiWindowThatReadsLeftToRightKeepsItsToolbarUnmirroredUnderAMirroredFrameToolbar)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    WindowToolbar* frameBar = ScreenOf(frame).toolbar;
    ASSERT_TRUE(frameBar);
    ASSERT_TRUE(frameBar->Object().SetProperty(Prop::Layout, "1"));
    ASSERT_TRUE(GetWindowLongA(frameBar->ToolbarHwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);

    MdiThread own{
        Window("Own", At(0, 0, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    const WindowToolbar* merged = own.Window()->toolbar;
    ASSERT_TRUE(merged);
    EXPECT_EQ(own.Window()->layout, ReadingOrder::LeftToRight);
    EXPECT_FALSE(GetWindowLongA(merged->ToolbarHwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
}

// The frame looks a key up in the toolbar of the active MDI window that it shows while that window's thread gives the
// toolbar's button another key, which replaces the toolbar's list of keys. The change waits until the frame has done:
// the frame is held inside its look at the list, and the window's thread is seen to wait rather than replace the list
// under it.
TEST(Toolbar, AnMdiWindowChangesTheKeysOfTheToolbarThatTheFrameShowsOnlyOnceTheFrameHasLookedInThem)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    screen& frameScreen = ScreenOf(frame);
    MdiThread own{OwnWindowWithAPrintButton()};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    ASSERT_TRUE(own.RunAndWait([&] { Set({20, own.Window()}, Prop::Key, long{VK_F2}); }));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(own.Window()->toolbar->ToolbarHwnd()); }));
    ASSERT_TRUE(own.RunAndWait([] {}));
    Play({});

    const WaitWatch waits;
    ASSERT_TRUE(waits.Diverted());
    std::atomic<bool> changed = false;
    bool waitedForTheFrame = false;
    bool changedUnderTheFrame = false;
    const CallHold<SHORT WINAPI(int)> hold{"GetKeyState", [&] {
                                               own.RunOnThread([&] {
                                                   waits.Arm();
                                                   Set({20, own.Window()}, Prop::Key, long{VK_F3});
                                                   changed = true;
                                               });
                                               // The frame answers nothing while it holds its bars.
                                               EXPECT_TRUE(Eventually([&] { return waits.Waited() || changed; }));
                                               waitedForTheFrame = waits.Waited();
                                               changedUnderTheFrame = changed;
                                           }};
    ASSERT_TRUE(hold.Diverted());
    // A key that no button has: the frame only looks.
    MSG key{frame->hwnd, WM_KEYDOWN, VK_F4, 0, 0, {}};
    EXPECT_FALSE(frameScreen.AlertKeys(key));
    ASSERT_TRUE(hold.Held()) << "the frame did not look in the toolbar's keys";
    EXPECT_TRUE(waitedForTheFrame);
    EXPECT_FALSE(changedUnderTheFrame) << "the keys changed while the frame looked in them";
    EXPECT_TRUE(PumpUntil([&] { return changed.load(); }));
}

// A button of the frame's toolbar, pressed while an MDI window of another thread without a toolbar of its own is
// active, leaves that window's toolbar alone: only the window's own thread changes it. The frame's toolbar has NOMERGE,
// so the window has none to share.
TEST(Toolbar, ACommandOfTheFramesToolbarLeavesTheToolbarOfTheActiveMdiWindowToItsOwnThread)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                   ToolBar(NoMerge, At(0, 0, 400, 20), Button("New", Feq(10), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 120))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == child.Hwnd() && child.Settled();
    }));
    WindowToolbar* before = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { before = child.Window()->toolbar; }));
    ASSERT_EQ(before, nullptr);
    const HWND bar = ToolbarOf(frame->hwnd);
    ASSERT_NE(bar, nullptr);
    SendMessageA(bar, WM_COMMAND, MAKEWPARAM(ControlIdBase + 10, BN_CLICKED), 0);
    WindowToolbar* after = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { after = child.Window()->toolbar; }));
    EXPECT_EQ(after, before);
}

// The frame's MDI client, as its top edge stands in the frame's client area.
int ClientTop(HWND frame)
{
    const HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    RECT rect{};
    GetWindowRect(client, &rect);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
    return rect.top;
}

// The program of an MDI window hides, unhides and shrinks the toolbar that the frame shows while the frame's thread is
// busy and answers nothing: none of it waits for the frame, which moves its client to fit once it is free.
TEST(Toolbar, AnMdiWindowHidesAndSizesTheToolbarThatTheFrameShowsWithoutWaitingForTheFrame)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread own{Window("Own", At(60, 60, 150, 80),
                         ToolBar(Feq(7), At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    const HWND bar = own.Window()->toolbar->ToolbarHwnd();
    SendMessageA(frame->hwnd, QUERY_SETBARS, 0, reinterpret_cast<LPARAM>(own.Hwnd()));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(bar) && own.Settled(); }));
    const auto barHeight = [bar] {
        RECT rect{};
        GetWindowRect(bar, &rect);
        return static_cast<int>(rect.bottom - rect.top);
    };
    const int tall = barHeight();
    ASSERT_GT(tall, 0);
    ASSERT_TRUE(PumpUntil([&] { return ClientTop(frame->hwnd) == tall; }));

    const struct {
        const char* step;
        int prop;
        int value;
        bool shown;
    } steps[] = {
        {"the hide", Prop::Hide, 1, false},
        {"the unhide", Prop::Hide, 0, true},
        {"a lower height", Prop::Height, 10, true},
    };
    for (const auto& step : steps) {
        const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> begun = false;
        std::atomic<bool> done = false;
        own.RunOnThread([&] {
            begun = true;
            WaitForSingleObject(held.get(), hangBound);
            Set({7, own.Window()}, step.prop, step.value);
            done = true;
            SetEvent(letGo.get());
        });
        // Whatever the window's thread had to ask the frame before the step, the frame answers first.
        ASSERT_TRUE(PumpUntil([&] { return begun.load(); }));
        // This thread, the frame's, answers nothing until the window's thread lets it go once its step is over.
        EXPECT_EQ(SignalObjectAndWait(held.get(), letGo.get(), hangBound, FALSE), WAIT_OBJECT_0)
            << step.step << " waited for the frame";
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        EXPECT_EQ(IsWindowVisible(bar) != FALSE, step.shown) << step.step;
        const int top = step.shown ? barHeight() : 0;
        EXPECT_TRUE(PumpUntil([&] { return ClientTop(frame->hwnd) == top; }))
            << "the client's top is at " << ClientTop(frame->hwnd) << ", not " << top << ", after " << step.step;
    }
    EXPECT_LT(barHeight(), tall);
}

} // namespace
