#include "support/description/description.h"
#include "support/import_diversion.h"
#include "foundation/support/owned.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"

#include <morvane/help.h>
#include <morvane/program_services.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace decl;

namespace {

// Notes what help was asked to show, and answers that it appeared.
class HelpStandIn final : public HelpService {
public:
    HelpStandIn() : previous{std::exchange(helpService, this)} {}
    ~HelpStandIn() { helpService = previous; }

    void EnsureHelpHook() override {}
    bool ShowHelpForId(HWND owner, const std::string& id) override
    {
        return Note(id.empty() ? "contents" : "id " + id, owner);
    }
    bool ShowHelpKey(HWND owner, const std::string& key) override { return Note("key " + key, owner); }
    bool ShowHelpIndex(HWND owner) override { return Note("contents", owner); }
    bool ShowHelpOnHelp(HWND) override { return Note("help on help"); }
    void CloseHelpForWindow(HWND) override {}
    bool GetEngineProperty(int) override { return false; }
    bool SetEngineProperty(int, const char*) override { return false; }
    void SetHelpFile(const std::string& file) override { Note("file " + file); }

    std::string asked;
    HWND owner = nullptr;

private:
    bool Note(const std::string& request, HWND to = nullptr)
    {
        asked += request + ";";
        owner = to;
        return true;
    }

    HelpService* const previous;
};

// Answers each POPUP with an entry, and notes the text and the place.
class PopupStandIn final : public MenuSupport {
public:
    PopupStandIn() : previous{std::exchange(menuSupport, this)} {}
    ~PopupStandIn() { menuSupport = previous; }

    void InitializeRTLMenu() override {}
    WindowMenuBar* MakeMenuBar(screen&, const Dwindow&) override { return nullptr; }
    bool CreateAtRunTime(screen&, const CreateRequest&, FieldCreator&) override { return false; }
    void HandleMenuMessage(screen&, WINMSG&) override {}
    std::unique_ptr<ContextMenuState> MakeContextMenu(screen&) override { return nullptr; }
    bool UseMenu(HMENU, const std::function<void(field&)>&) override { return false; }
    void SplitColumns(field&) override {}
    void ToggleItem(field&) override {}
    // It makes no bars.
    bool UseBar(WindowMenuBar*, const std::function<void(WindowMenuBar&)>&) override { return false; }
    BarUse UseBarOrGiveWay(WindowMenuBar*, const std::function<void(WindowMenuBar&)>&) override
    {
        return BarUse::NotUsed;
    }
    int Popup(const std::string& menu, POINT at) override
    {
        shown = menu;
        place = at;
        return 3;
    }

    std::string shown;
    POINT place{};

private:
    MenuSupport* const previous;
};

} // namespace

TEST(Help, SetsTheFileAndShowsTheKeywordOrTheContents)
{
    HelpStandIn help;
    const struct {
        const char* file;
        const char* keyword;
        bool keywordOmitted;
        const char* asked;
    } cases[] = {
        {"orders.hlp  ", "Totals ", false, "file orders.hlp;key Totals;"},
        {"", "", true, "contents;"},
        {"orders.hlp", "", true, "file orders.hlp;"},
        {"", "Totals", false, "key Totals;"},
    };
    for (const auto& row : cases) {
        const StackMark mark;
        Push(row.keyword, row.file);
        help.asked.clear();
        Mor$HELP(row.keywordOmitted);
        EXPECT_EQ(help.asked, row.asked) << row.file << "," << row.keyword;
        EXPECT_TRUE(mark.Reached());
    }

    const Opened window{Window("Help")};
    Push("Totals", "");
    Mor$HELP(false);
    EXPECT_EQ(help.owner, window->hwnd);
    EXPECT_TRUE(static_cast<screen*>(window.get())->helpShown);
}

// Notes each request that reaches it.
class NotingEngine final : public HelpEngine {
public:
    int MOR_CDECL Accepts(const char*) override { return 1; }
    int MOR_CDECL Show(int command, HWND, const char* file, const char* key) override
    {
        shown += std::to_string(command) + " " + file + " " + (key ? key : "-") + ";";
        return 1;
    }

    std::string shown;
};

TEST(Help, ReachesTheEngineOfTheThreadsHelpFile)
{
    NotingEngine engine;
    Set(SystemTarget, Prop::HelpEngine, reinterpret_cast<long>(&engine), 0);
    Push("Totals", "C:\\DOCS\\APP.HLP");
    Mor$HELP(false);
    Push("", "");
    Mor$HELP(true);
    Push("", "C:\\DOCS\\OTHER.HLP");
    Mor$HELP(true);
    Push("Orders", "");
    Mor$HELP(false);
    Set(SystemTarget, Prop::HelpEngine, 0L, 0);
    WslHelp$SetHelpFile(nullptr);

    const std::string key = std::to_string(HelpCommand::Key);
    const std::string contents = std::to_string(HelpCommand::Contents);
    EXPECT_EQ(engine.shown, key + " C:\\DOCS\\APP.HLP Totals;" + contents + " C:\\DOCS\\APP.HLP -;" + key +
                                " C:\\DOCS\\OTHER.HLP Orders;");
}

TEST(Popup, PlacesTheMenuInTheWindowAndAnswersTheEntry)
{
    {
        // Dismissed from another thread, as the user would with Escape.
        const TestThread dismiss{[] {
            if (Eventually([] { return IsWindowVisible(FindWindowA("#32768", nullptr)) != FALSE; }))
                user::Press(VK_ESCAPE);
        }};
        const StackMark mark;
        Push("One|Two");
        EXPECT_EQ(Mor$POPUP(NotGiven, NotGiven, 0), 0);
        EXPECT_TRUE(mark.Reached());
    }
    const PopupStandIn menus;
    const Opened window{Window("Menu", Pixels, At(0, 0, 200, 100))};
    const HWND client = static_cast<screen*>(window.get())->clientHwnd;
    POINT corner{10, 20};
    ClientToScreen(client, &corner);
    const struct {
        int x, y, positioned;
        POINT expected;
    } cases[] = {
        {10, 20, 1, corner},
        {NotGiven, 20, 1, {NotGiven, corner.y}},
        {10, NotGiven, 1, {corner.x, NotGiven}},
        {NotGiven, NotGiven, 1, {NotGiven, NotGiven}},
        {10, 20, 0, {10, 20}},
    };
    for (const auto& row : cases) {
        Push("One|Two  ");
        EXPECT_EQ(Mor$POPUP(row.x, row.y, row.positioned), 3);
        EXPECT_EQ(menus.shown, "One|Two");
        EXPECT_EQ(menus.place.x, row.expected.x) << row.x << "," << row.y;
        EXPECT_EQ(menus.place.y, row.expected.y) << row.x << "," << row.y;
    }
}

TEST(Clipboard, HoldsATextUntilABlankOneEmptiesIt)
{
    for (const auto& [given, held] : {std::pair{"Ann  ", "Ann"}, {" ", ""}}) {
        Push(given);
        Mor$SETCLIPBOARD();
        EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT), *held != 0);
        Mor$CLIPBOARD(0);
        EXPECT_EQ(Pop(), held);
    }
}

TEST(Yield, RunsTheIdleProcedure)
{
    static bool ran = false;
    const Procedure idle = [] { ran = true; };
    Mor$IDLE(idle, 1);
    EXPECT_TRUE(Eventually([] {
        Mor$YIELD();
        return ran;
    }));
    EXPECT_EQ(Mor$IDLE(nullptr, 0), idle);
}

// While the thread has a window, another thread's message is answered during the delay, which still lasts its time.
TEST(Delay, AnswersSentMessagesAndLastsItsTime)
{
    const Opened window{Window("Waiting")};
    const HWND target = window->hwnd;
    // Whether the message is answered while the delay runs is seen where it is answered, on this thread.
    static bool delaying, answeredDelaying, wasAnswered;
    static WNDPROC previous;
    delaying = answeredDelaying = wasAnswered = false;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
            if (id == WM_NULL && InSendMessage()) {
                answeredDelaying = delaying;
                wasAnswered = true;
            }
            return CallWindowProcA(previous, hwnd, id, wParam, lParam);
        })));
    {
        // The bound only ends a hang of a delay that never answers.
        const TestThread sender{[&] {
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer);
        }};
        // The delay begins once the message waits for this thread, so that no time is spent waiting for the sender.
        EXPECT_TRUE(Eventually([] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }));
        const DWORD start = GetTickCount();
        delaying = true;
        Mor$DELAY(400);
        delaying = false;
        EXPECT_GE(GetTickCount() - start, 390u);
    }
    SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    EXPECT_TRUE(wasAnswered);
    EXPECT_TRUE(answeredDelaying) << "answered only after the delay";
}

// A program that installs only the lock and unlock hooks has its lock let go around every wait of the run-time, so
// that another thread that waits for it gets its turn then.
TEST(ThreadLock, DelayAndYieldLetAWaitingThreadHaveIt)
{
    const Opened window{Window("Waiting")};
    {
        ProgramThreadLock lock;
        lock.StartContender();
        Mor$DELAY(300);
        EXPECT_TRUE(lock.contenderHadIt);
        EXPECT_EQ(lock.Trace(), "unlock;other;lock;");
    }
    ProgramThreadLock lock;
    lock.StartContender();
    EXPECT_TRUE(Eventually([&] {
        Mor$YIELD();
        return lock.contenderHadIt.load();
    }));
    EXPECT_GT(lock.Waits(), 0) << lock.Trace();
    EXPECT_NE(lock.Trace().find("unlock;other;lock;"), std::string::npos) << lock.Trace();
}

// An is-locked hook decides: a lock that it says is not held is left alone.
TEST(ThreadLock, AnIsLockedHookDecidesWhetherAWaitLetsItGo)
{
    const struct {
        const char* wait;
        std::function<void()> run;
    } waits[] = {
        {"DELAY", [] { Mor$DELAY(20); }},
        {"YIELD", [] { Mor$YIELD(); }},
        {"CLOSE",
         [] {
             const Opened closed{Window("Closed")};
             Mor$CLOSEwindow(closed.get());
         }},
    };
    for (const auto& [wait, run] : waits) {
        for (const auto& [held, trace] : {std::pair{true, "unlock;lock;"}, {false, ""}}) {
            ProgramThreadLock lock;
            ProgramThreadLock::AnswerHeld(held);
            run();
            EXPECT_EQ(lock.Trace(), trace) << wait << (held ? " held" : " not held");
        }
        ProgramThreadLock lock;
        run();
        EXPECT_EQ(lock.Trace(), "unlock;lock;") << wait << " without an is-locked hook";
    }
}

// Without an is-locked hook the library's own count tells whether the thread holds the lock: a wait in a thread that
// has let it go, as a thread's event loop has between handlers, leaves it alone, where letting go what the thread does
// not hold would have the thread take the lock at the end of the wait and keep it.
TEST(ThreadLock, AWaitWithoutAnIsLockedHookLeavesALockThatTheThreadHasLetGo)
{
    const Opened window{Window("Waiting")};
    ProgramThreadLock lock;
    Mor$UNLOCKTHREAD();
    Mor$DELAY(20);
    Mor$LOCKTHREAD();
    EXPECT_EQ(lock.Trace(), "unlock;lock;");
}

namespace {

constexpr int paintFault = 0x5A17;
HWND raisingWindow = nullptr;
bool dispatchedAsWindowsDoes = false;
// Whether the paint takes the lock before it raises, as the run-time does before it runs a handler of the program.
bool takesTheLock = false;

// The paint of a program's own window, which raises when the window procedure runs on the stack of the dispatch.
LRESULT CALLBACK RaisingPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && dispatchedAsWindowsDoes && window == std::exchange(raisingWindow, nullptr)) {
        if (takesTheLock)
            Mor$LOCKTHREAD();
        RaiseLong(paintFault);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Windows runs the window procedure of a dispatched message on the caller's stack, so that what it raises reaches the
// caller; Wine here swallows it. The stand-in does what Windows does for the window that raises.
LRESULT WINAPI DispatchAsWindowsDoes(const MSG* message)
{
    if (message->hwnd != raisingWindow)
        return DispatchMessageA(message);
    dispatchedAsWindowsDoes = true;
    const LRESULT result = RaisingPaint(message->hwnd, message->message, message->wParam, message->lParam);
    dispatchedAsWindowsDoes = false;
    return result;
}

} // namespace

// CLOSE lets the lock go while it paints what the closed window uncovered. A paint that raises leaves CLOSE by
// unwinding, and the code that catches it holds the lock again, once, as it did before CLOSE: taken back by CLOSE,
// or left taken by the paint.
TEST(ThreadLock, AWaitLeftByUnwindingTakesItBack)
{
    WNDCLASSA type{};
    type.lpfnWndProc = RaisingPaint;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "RaisingPaint";
    RegisterClassA(&type);
    const Owned<HWND> painted{CreateWindowExA(0, type.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                              nullptr, type.hInstance, nullptr)};
    ASSERT_TRUE(painted);
    UpdateWindow(painted.get());

    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    ASSERT_TRUE(
        DivertImport(library, "user32.dll", "DispatchMessageA", reinterpret_cast<void*>(DispatchAsWindowsDoes)));
    for (const bool takes : {false, true}) {
        const Opened closed{Window("Closed")};
        ProgramThreadLock lock;
        takesTheLock = takes;
        raisingWindow = painted.get();
        InvalidateRect(painted.get(), nullptr, TRUE);
        EXPECT_EQ(RaisedLong([&] { Mor$CLOSEwindow(closed.get()); }), paintFault) << takes;
        EXPECT_EQ(lock.Trace(), "unlock;lock;") << (takes ? "the paint took the lock" : "the paint left it alone");
    }
    raisingWindow = nullptr;
    takesTheLock = false;
    dispatchedAsWindowsDoes = false;
    EXPECT_TRUE(
        RestoreImport(library, "user32.dll", "DispatchMessageA", reinterpret_cast<void*>(DispatchAsWindowsDoes)));
}
