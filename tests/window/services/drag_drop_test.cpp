/*
 * Drives drag and drop with the real mouse against real windows and checks the events, ids and
 * texts that the program sees. Most tests play a script of mouse steps, while a body runs for the
 * events and notes what the built-ins answer; the checks follow once the script has ended. A drag
 * gives its source EVENT:Drag, where the code may set the text to hand over, and then gives the
 * target EVENT:Drop. For drags between programs this executable starts itself a second time, and
 * the two talk through a report file.
 */
#include "support/description/probe_control.h"
#include "support/program_thread_lock.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/other_thread_window.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/drag_drop.h>
#include <morvane/ufo_values.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace decl;

// The exit codes of the other program of a drag between programs, when it took no drop.
constexpr int noReportFile = 2;
constexpr int noDrop = 1;

// The built-in leaves its text on the stack, so it is popped at once, before another push can
// cover it. Where thread and control are given, the built-in stores the numbers of the other end
// in them.
std::string Pushed(void (*builtIn)(Ufo*, Ufo*), Ufo* thread = nullptr, Ufo* control = nullptr)
{
    builtIn(thread, control);
    return Pop();
}

// Moves the real mouse in steps, so that the drag passes its threshold and then reaches the point.
ScriptStep MoveInSteps(POINT from, POINT to)
{
    // Captures the points by value, since the step runs after this function has returned.
    return [=] {
        for (int step = 1; step <= 8; ++step) {
            // Multiplying before dividing makes the last step land exactly on the target: from 45
            // to 180, step 1 gives 45 + 135 / 8 = 61 and step 8 gives 180.
            user::MoveTo({from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
            Sleep(10);
        }
    };
}

class DragAndDrop : public testing::Test {
protected:
    // Field 1 is where drags start, field 2 takes the parts a test passes, such as its drop ids,
    // and field 3 has no drop ids, so a drag can be released there without a match.
    Node Dialog(const auto&... targetParts)
    {
        return Window("Drag", Pixels, At(20, 20, 300, 120), Probe(Feq(1), At(10, 10, 80, 30)),
                      Probe(Feq(2), At(150, 10, 80, 30), targetParts...), Probe(Feq(3), At(150, 60, 80, 30)));
    }
};

TEST_F(DragAndDrop, ADragFromAnIdToAMatchingIdGivesDragThenDrop)
{
    const Opened window{Dialog(DropId("orders"))};
    // The index -1 appends. The id matches the target's "orders" although it differs in case and
    // has a leading ~.
    ProbeOf(window, 1).dragIds.SetId(-1, "~ORDERS");
    std::vector<std::string> seen;
    const auto body = [&] {
        const EventCode code = CurrentEventCode();
        // EVENT:Dragging may come many times on the way; only the first is noted, so that the list
        // has a fixed length.
        if (code == Event::Dragging && seen.empty()) {
            // The 9 is neither of the expected answers, 1 during the drag and 0 after it, so a
            // built-in that stored nothing would show.
            ValueUfo thread{9L}, control{9L};
            const std::string id = Pushed(Mor$DRAGID, &thread, &control);
            seen.push_back("dragging from " + std::to_string(thread.Long()) + "/" + std::to_string(control.Long()));
        } else if (code == Event::Drag) {
            // The capture has ended by now.
            ValueUfo thread{9L}, control{9L};
            const std::string id = Pushed(Mor$DRAGID, &thread, &control);
            seen.push_back("drag " + id + " from " + std::to_string(thread.Long()) + "/" +
                           std::to_string(control.Long()));
            // This text replaces the id as what DROPID answers in the drop; DRAGID still gives the
            // matched id there.
            Push("ABC");
            Mor$SETDROPID();
        } else if (code == Event::Drop) {
            ValueUfo thread{0L}, control{0L};
            const std::string text = Pushed(Mor$DROPID, &thread, &control);
            seen.push_back("drop " + text + " on " + std::to_string(thread.Long()) + "/" +
                           std::to_string(control.Long()));
            seen.push_back("dragged " + Pushed(Mor$DRAGID));
        }
        return Delivery::NotTaken;
    };
    const POINT from = user::CentreOf(HwndOf(window, 1));
    const POINT over = user::CentreOf(HwndOf(window, 2));
    // The drop arrives only after the release has been dealt with, so the last step waits for four
    // notes: dragging, drag, drop and dragged.
    const Events events = Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }, MoveInSteps(from, over),
                                [] { user::ButtonUp(); }, Until([&] { return seen.size() >= 4; })},
                               body);
    // The number beside an event is the field it came to: the drag goes to the source, the drop to
    // the target.
    EXPECT_EQ(Only(events, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 2}}));
    EXPECT_FALSE(Only(events, {Event::Dragging}).empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"dragging from 1/1", "drag ~ORDERS from 0/0", "drop ABC on 1/2",
                                              "dragged ~ORDERS"}));
}

TEST_F(DragAndDrop, WithoutAMatchThereIsNoDragAndTheDropIdFallsBackToTheMatchedId)
{
    // The match is the second of the target's ids, so a search that stopped at the first would
    // fail here.
    const Opened window{Dialog(DropId("invoices"), DropId("orders"))};
    ProbeOf(window, 1).dragIds.SetId(-1, "~ORDERS");
    std::string dropped;
    const POINT from = user::CentreOf(HwndOf(window, 1));
    const auto body = [&] {
        if (CurrentEventCode() == Event::Drop)
            dropped = Pushed(Mor$DROPID);
        return Delivery::NotTaken;
    };
    // Over the field without drop ids, nothing matches.
    Events events = Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); },
                          // The last step runs once the release and all that it posted are dealt with.
                          MoveInSteps(from, user::CentreOf(HwndOf(window, 3))), [] { user::ButtonUp(); }, [] {}},
                         body);
    EXPECT_TRUE(Only(events, {Event::Drag, Event::Drop}).empty());
    // The same window and source are used again, which also shows that the drag without a match
    // left nothing behind that hinders the next one.
    events = Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); },
                   MoveInSteps(from, user::CentreOf(HwndOf(window, 2))), [] { user::ButtonUp(); },
                   Until([&] { return !dropped.empty(); })},
                  body);
    EXPECT_EQ(Only(events, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 2}}));
    // No code sets a drop text here, so DROPID answers the source's id as it was written, not the
    // target's "orders".
    EXPECT_EQ(dropped, "~ORDERS");
}

// Dropped on the empty part of a WINDOW that carries the id, rows of a LIST reach the window itself, once the source
// has had its EVENT:Drag.
TEST(WindowDrop, RowsDroppedOnAWindowsEmptyAreaGiveTheWindowItsDrop)
{
    const Opened window{Window("Drop", Pixels, At(20, 20, 300, 150), DropId("rows"),
                               List(Feq(1), At(10, 10, 120, 100), FromText("a|b|c|d"), DragId("rows")))};
    PlayFromStart();
    const HWND source = HwndOf(window, 1);
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    // Half a line down must fall inside the first row, so the line height has to be a real one
    // before the point is computed from it.
    ASSERT_GT(line, 4);
    const POINT from = user::PointIn(source, 30, line / 2);
    // The list ends at x = 10 + 120 = 130, so 220 lies to the right of it, still within the
    // window's width of 300.
    const POINT empty = user::PointIn(HwndOf(window), 220, 70);
    ASSERT_EQ(WindowFromPoint(empty), HwndOf(window)) << "the point lies on the window's client, off every control";
    std::vector<std::string> seen;
    const auto body = [&] {
        if (CurrentEventCode() == Event::Drag)
            seen.push_back("drag");
        else if (CurrentEventCode() == Event::Drop)
            seen.push_back("drop " + Pushed(Mor$DROPID) + " on " + std::to_string(Mor$FIELD()));
        return Delivery::NotTaken;
    };
    const Events events = Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }, MoveInSteps(from, empty),
                                [] { user::ButtonUp(); }, Until([&] { return seen.size() >= 2; })},
                               body);
    // The window itself counts as field 0, both in the event and in what FIELD answers.
    EXPECT_EQ(Only(events, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 0}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"drag", "drop rows on 0"}));
}

// A SHEET answers a drag's offer with the drop ids of its current TAB, and the drop names that TAB as its target.
TEST(SheetDrop, RowsDroppedOnASheetGoToItsCurrentTab)
{
    const Opened window{Window("Drop", Pixels, At(20, 20, 300, 150),
                               List(Feq(1), At(10, 10, 120, 100), FromText("a|b|c|d"), DragId("rows")),
                               Sheet(Feq(2), At(150, 10, 140, 120), Tab("&One", Feq(3), DropId("rows"))))};
    PlayFromStart();
    const HWND source = HwndOf(window, 1);
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    ASSERT_GT(line, 4);
    const POINT from = user::PointIn(source, 30, line / 2);
    const POINT page = user::CentreOf(HwndOf(window, 2));
    std::vector<std::string> seen;
    const auto body = [&] {
        if (CurrentEventCode() == Event::Drop) {
            ValueUfo thread{0L}, control{0L};
            const std::string text = Pushed(Mor$DROPID, &thread, &control);
            seen.push_back("drop " + text + " on " + std::to_string(thread.Long()) + "/" +
                           std::to_string(control.Long()));
        }
        return Delivery::NotTaken;
    };
    const Events events = Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }, MoveInSteps(from, page),
                                [] { user::ButtonUp(); }, Until([&] { return !seen.empty(); })},
                               body);
    // The event comes to the SHEET, field 2, while DROPID names the TAB, field 3, as the control
    // dropped on.
    EXPECT_EQ(Only(events, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 2}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"drop rows on 1/3"}));
}

TEST_F(DragAndDrop, BetweenProgramsOnlyPublicIdsCountAndTheTextTravels)
{
    // The second program reports the handles of two fields, one whose id starts with ~ and one
    // whose id does not. The mouse passes over the second kind first, where no id may match, and
    // is released over the first. The other side then overwrites its report with what it received.
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, sizeof name);
    // The process id in the name keeps test runs that go on at the same time from reading each
    // other's reports.
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() / ("drag_target_" + std::to_string(GetCurrentProcessId()) + ".txt");
    // A new process gets a copy of the environment as it stands when it is created, so the
    // variable is set before the start and can be cleared right after it.
    SetEnvironmentVariableA("MORRUN_DRAG_TARGET", report.string().c_str());
    // The quotes keep a path with spaces in one piece. CreateProcessA takes the command line as a
    // writable buffer, hence the string.
    std::string line = "\"" + std::string{name} + "\" --second-program";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    SetEnvironmentVariableA("MORRUN_DRAG_TARGET", nullptr);
    // Opens the file anew for each look, and answers an empty text while it does not exist yet.
    const auto reported = [&] {
        std::ifstream in{report};
        return std::string{std::istreambuf_iterator<char>{in}, {}};
    };
    ASSERT_TRUE(Eventually([&] { return reported().starts_with("ready"); }));
    std::uintptr_t publicTarget = 0, privateTarget = 0;
    // Skips the six characters of "ready "; the order of the two numbers must stay the one in
    // which RunSecondProgram writes them. Window handles can be used from another process, so they
    // serve here to find the points on the screen.
    std::istringstream{reported().substr(6)} >> publicTarget >> privateTarget;

    const Opened window{Dialog()};
    // Within one program this id would match the other side's "orders"; between programs it must
    // not, which the empty DRAGID over that field shows.
    ProbeOf(window, 1).dragIds.SetId(-1, "orders");
    ProbeOf(window, 1).dragIds.SetId(-1, "~ORDERS");
    std::vector<std::string> seen;
    const POINT from = user::CentreOf(HwndOf(window, 1));
    const POINT overPrivate = user::CentreOf(reinterpret_cast<HWND>(privateTarget));
    const POINT overPublic = user::CentreOf(reinterpret_cast<HWND>(publicTarget));
    Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }, MoveInSteps(from, overPrivate),
          [&] { seen.push_back("over the private id: " + Pushed(Mor$DRAGID)); }, MoveInSteps(overPrivate, overPublic),
          [] { user::ButtonUp(); }, Until([&] { return seen.size() >= 2; })},
         [&] {
             if (CurrentEventCode() == Event::Drag) {
                 seen.push_back("drag " + Pushed(Mor$DRAGID));
                 Push("from afar");
                 Mor$SETDROPID();
             }
             return Delivery::NotTaken;
         });
    EXPECT_EQ(seen, (std::vector<std::string>{"over the private id: ", "drag ~ORDERS"}));
    EXPECT_TRUE(Eventually([&] { return reported().starts_with("drop") || reported().starts_with("no drop"); }));
    EXPECT_EQ(reported(), "drop from afar as ~ORDERS on 1\n");
    // The process writes its report before it ends, so its end is awaited separately before the
    // exit code is read and the file removed.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, hangBound), WAIT_OBJECT_0);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(started.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    std::filesystem::remove(report);
}

// The shell's description of dropped files, as Explorer hands it over.
HGLOBAL DroppedFiles(const std::vector<std::string>& names)
{
    // Each name ends with a zero and one more zero ends the list: "a" and "b" become a, 0, b, 0,
    // 0, five bytes.
    std::string list;
    for (const std::string& name : names)
        list += name + '\0';
    list += '\0';
    // The zeroed header leaves fWide at 0, which declares the names to be single-byte text. The
    // block is not freed here: by the convention of WM_DROPFILES the receiver does that with
    // DragFinish.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    // Copies by length, since a copy that stopped at a zero would take only the first name.
    list.copy(reinterpret_cast<char*>(header + 1), list.size());
    GlobalUnlock(block);
    return block;
}

TEST_F(DragAndDrop, DroppedFilesArriveJoinedByCommas)
{
    const Opened window{Dialog(DropId("~FILE"))};
    std::string dropped;
    ValueUfo control{0L};
    Play({[&] {
              // Hands the message straight to the field, with no mouse and no Explorer involved.
              SendMessageA(HwndOf(window, 2), WM_DROPFILES,
                           reinterpret_cast<WPARAM>(DroppedFiles({"C:\\a.txt", "C:\\dir\\b c.txt", "D:\\x"})), 0);
          },
          Until([&] { return !dropped.empty(); })},
         [&] {
             if (CurrentEventCode() == Event::Drop)
                 dropped = Pushed(Mor$DROPID, nullptr, &control);
             return Delivery::NotTaken;
         });
    // The space in "b c.txt" stays as it is, without quotes around the name.
    EXPECT_EQ(dropped, "C:\\a.txt,C:\\dir\\b c.txt,D:\\x");
    EXPECT_EQ(control.Long(), 2);
}

// The system keeps a target it was given for a window until it is told to let go, which it can be only while the
// window exists; a registration left behind outlives the control and holds the system's machinery to the end.
HWND closingTarget = nullptr;
// Kept at namespace scope with the window above, because a hook procedure gets no parameter of the
// test's own.
bool registeredAtItsEnd = false;

// This kind of hook runs after the window procedure has dealt with a message. At WM_NCDESTROY, the
// last message of a window, a property still present means that the registration was not revoked
// in time.
LRESULT CALLBACK SeeTheEnd(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == closingTarget && sent->message == WM_NCDESTROY)
        registeredAtItsEnd = GetPropA(sent->hwnd, "OleDropTargetInterface") != nullptr;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DragAndDrop, AFieldThatTakesFilesLetsTheSystemGoBeforeItsWindowIsGone)
{
    registeredAtItsEnd = false;
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, SeeTheEnd, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    {
        // The inner scope closes the window while the hook is still in place to see it go.
        const Opened window{Dialog(DropId("~FILE"))};
        closingTarget = HwndOf(window, 2);
        // Without this check, a field that never registered would pass the test at its end.
        ASSERT_TRUE(GetPropA(closingTarget, "OleDropTargetInterface")) << "the field is the system's drop target";
    }
    UnhookWindowsHookEx(hook);
    // Shows that the window has really gone; otherwise the flag could be false merely because its
    // end never came.
    EXPECT_FALSE(IsWindow(closingTarget));
    EXPECT_FALSE(registeredAtItsEnd);
    closingTarget = nullptr;
}

// Both flags are written on the other window's thread and read on the test's, hence atomic.
std::atomic<bool> toldOfTheDrop = false;
std::atomic<bool> hadTheThreadLock = false;

// A window of another thread's that takes every drag, and whose code takes the program's thread lock as it hears of
// the drop.
LRESULT CALLBACK TakingDrags(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == QUERY_DRAG)
        return 1;
    // Taking the lock blocks this thread until the source's thread lets it go. The flag for the
    // lock is stored before the one for the drop, because the test waits for the latter and then
    // reads both.
    if (id == QUERY_DRAGOVER && wParam == 1) {
        Mor$LOCKTHREAD();
        hadTheThreadLock = Mor$THREADLOCKED() != 0;
        Mor$UNLOCKTHREAD();
        toldOfTheDrop = true;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

// The end of EVENT:Drag tells the window that took the drop, which may be another thread's whose code waits for the
// program's thread lock. The source's thread, which may hold that lock as the event ends, lets it go while it waits.
TEST_F(DragAndDrop, TheEndOfTheDragLetsTheThreadLockGoWhileAnotherThreadsWindowHearsOfTheDrop)
{
    const Opened window{Dialog(DropId("orders"))};
    ProbeOf(window, 1).dragIds.SetId(-1, "~ORDERS");
    toldOfTheDrop = false;
    hadTheThreadLock = false;
    // The rectangle starts at 500, 400, clear of the source's window, which is placed at 20, 20
    // and is 300 by 120, so neither hides the other.
    const OtherThreadWindow popup{"TakingDrags", &TakingDrags, {500, 400, 580, 480}};
    const HWND target = popup.Handle();
    ASSERT_TRUE(target);
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    bool holding = false;
    // The event's code keeps the lock past its end, as the code of an event holds it while a window opened there
    // runs its own.
    const auto body = [&] {
        // The lock is taken once, so that the single unlock after the script balances it.
        if (CurrentEventCode() == Event::Drag && !holding) {
            Mor$LOCKTHREAD();
            holding = true;
        }
        return Delivery::NotTaken;
    };
    const POINT from = user::CentreOf(HwndOf(window, 1));
    const POINT over = user::CentreOf(target);
    Play({[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }, MoveInSteps(from, over), [] { user::ButtonUp(); },
          Until([&] { return toldOfTheDrop.load(); })},
         body);
    // The event's body did not unlock, so the lock is given back here, on the thread that took it.
    if (holding)
        Mor$UNLOCKTHREAD();
    EXPECT_TRUE(holding) << "the source had no EVENT:Drag";
    EXPECT_TRUE(toldOfTheDrop);
    EXPECT_TRUE(hadTheThreadLock) << "the source's thread kept the thread lock while it told the window of the drop";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0);
}

TEST_F(DragAndDrop, AProgramCursorStaysUntilItIsWithdrawn)
{
    // Withdraws a cursor that an earlier test may have left, so that the next check starts from a
    // known state.
    Push("");
    Mor$SETCURSOR(1);
    Push("!NoSuchCursor");
    Mor$SETCURSOR(0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));

    // A plain name is a cursor file.
    const PictureFile hand{RunOwnFile("hand.cur"), CursorFile("RG/BY", 3, 5)};
    Push(hand.name());
    Mor$SETCURSOR(0);
    // The hot spot identifies the cursor as the one from the file, since a cursor handle does not
    // tell where it came from.
    EXPECT_EQ(HotSpotOf(GetCursor()), LoadedHotSpot(3, 5));
    // Withdrawn again, so that the cursor does not stay in force for later tests.
    Push("");
    Mor$SETCURSOR(1);
}

} // namespace

// The other program of a drag between programs: this test program again, told by its environment where to report.
// It runs outside GoogleTest, so that no thread of GoogleTest's is left waiting when it ends. It ends with 0 when it
// took a drop.
int RunSecondProgram()
{
    char report[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("MORRUN_DRAG_TARGET", report, sizeof report))
        return noReportFile;
    // Placed at 400, 300, clear of the first program's window near the top left corner, so the
    // mouse can reach both.
    const Opened window{Window("Drop target", Pixels, At(400, 300, 240, 100),
                               Probe(Feq(1), At(0, 0, 120, 100), DropId("~ORDERS")),
                               Probe(Feq(2), At(120, 0, 120, 100), DropId("orders")))};
    std::string result;
    // Each write truncates the file, so the result takes the place of the "ready" line and the
    // reader can tell the stages apart by how the text starts.
    const auto write = [&](const std::string& text) { std::ofstream{report} << text; };
    // The handles are written from the first step, when the window is already up. Three waits in a
    // row give the first program longer to make its drop; once there is a result, those still to
    // come have nothing to wait for.
    Play({[&] {
              write("ready " + std::to_string(reinterpret_cast<std::uintptr_t>(HwndOf(window, 1))) + " " +
                    std::to_string(reinterpret_cast<std::uintptr_t>(HwndOf(window, 2))) + "\n");
          },
          Until([&] { return !result.empty(); }), Until([&] { return !result.empty(); }),
          Until([&] { return !result.empty(); })},
         [&] {
             if (CurrentEventCode() == Event::Drop) {
                 ValueUfo control{0L};
                 const std::string text = Pushed(Mor$DROPID, nullptr, &control);
                 // For the expected drag this gives "drop from afar as ~ORDERS on 1", the line
                 // that the first program compares.
                 result = "drop " + text + " as " + Pushed(Mor$DRAGID) + " on " + std::to_string(control.Long());
             }
             return Delivery::NotTaken;
         });
    write(result.empty() ? "no drop\n" : result + "\n");
    return result.empty() ? noDrop : 0;
}
