// CLONE into one thread's window of a field that another thread's window holds: the source stays whole until the
// copy of it is made, whichever thread's the source is.
#include "window/frame/frame_support.h"

#include "foundation/threads/thread_life.h"
#include "support/call_hold.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/settled_threads.h"
#include "support/window/properties.h"
#include "support/window/refused_windows.h"
#include "window/activation/window_state.h"
#include "window/builtins/targets.h"
#include "window/frame/mdi_lock.h"

#include <morvane/control.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace decl;

template <typename Function>
Function SystemFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// The stage: the copying thread, as it first reads the source control's window for its copy, stops there until a
// change of the source has either begun on the control (the copy would go on with a field being changed or freed) or
// has been held in a wait by the thread that makes it (begun after `heldMark` of that thread's waits).
struct Stage {
    std::atomic<DWORD> copier = 0;
    std::atomic<HWND> source = nullptr;
    std::atomic<bool> reading = false;
    std::atomic<bool> changeBegun = false;
    std::atomic<int> heldMark = -1;
    std::atomic<bool> held = false; // told by a test that sees the change held otherwise
    // How the copy's read went on: 1 once the change was held, 2 once it had begun on the control, 0 neither in time.
    std::atomic<int> wentOn = -1;
    HWND sourceWindow = nullptr; // whose thread is handed the change, for the hook to see it come
    // Once the change is held: work that the copying thread then sends to the changing thread's window, without
    // waiting, before its read goes on, once the work has run (it sets `answered`) or that thread has begun another
    // wait.
    std::atomic<const SentWork*> sentWork = nullptr;
    std::function<void()> work;
    std::atomic<bool> answered = false;
};
Stage stage;

LONG WINAPI ReadOfSourceStops(HWND window, int index)
{
    static const auto read = SystemFunction<decltype(&GetWindowLongA)>("GetWindowLongA");
    DWORD self = GetCurrentThreadId();
    if (window == stage.source.load() && stage.copier.compare_exchange_strong(self, 0)) {
        stage.reading = true;
        const bool ended = WaitServingSentMessages([] {
            const int mark = stage.heldMark.load();
            return stage.changeBegun.load() || stage.held.load() || (mark >= 0 && WaitsOnThread::Begun() > mark);
        });
        stage.wentOn = !ended ? 0 : stage.changeBegun.load() ? 2 : 1;
        if (const SentWork* sent = stage.sentWork.load()) {
            const int mark = WaitsOnThread::Begun();
            sent->Send(stage.work);
            WaitServingSentMessages([mark] { return stage.answered.load() || WaitsOnThread::Begun() > mark; });
        }
    }
    return read(window, index);
}

BOOL WINAPI DestroyNotingSource(HWND window)
{
    static const auto destroy = SystemFunction<decltype(&DestroyWindow)>("DestroyWindow");
    // The system destroys a window's controls with it.
    if (const HWND source = stage.source.load(); window == source || IsChild(window, source))
        stage.changeBegun = true;
    return destroy(window);
}

LRESULT WINAPI SendNotingSourceText(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = SystemFunction<decltype(&SendMessageA)>("SendMessageA");
    if (window == stage.source.load() && id == WM_SETTEXT)
        stage.changeBegun = true;
    return send(window, id, wParam, lParam);
}

// On the thread that owns the source: the change handed to it comes, once the copy reads; the waits that it begins
// from then on are counted.
LRESULT CALLBACK SeeDestroyCome(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == QUERY_PROPERTY && sent->hwnd == stage.sourceWindow &&
        stage.reading.load() && stage.heldMark.load() < 0)
        stage.heldMark = WaitsOnThread::Begun();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Diversions {
    LibraryImportDiversion read{"user32.dll", "GetWindowLongA", reinterpret_cast<void*>(&ReadOfSourceStops)};
    LibraryImportDiversion destroy{"user32.dll", "DestroyWindow", reinterpret_cast<void*>(&DestroyNotingSource)};
    LibraryImportDiversion send{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&SendNotingSourceText)};

    bool Diverted() const { return read.Diverted() && destroy.Diverted() && send.Diverted(); }
};

void Arm(DWORD copier, HWND source)
{
    stage.source = source;
    stage.reading = false;
    stage.changeBegun = false;
    stage.heldMark = -1;
    stage.held = false;
    stage.wentOn = -1;
    stage.copier = copier;
}

// On the window's own thread.
std::string TextOf(reportscreen* window, int equate)
{
    const control* made = equate ? GetControlByEquate(window, equate) : nullptr;
    char text[64] = {};
    if (made && made->hwnd)
        GetWindowTextA(made->hwnd, text, sizeof text);
    return text;
}

// Once the CLONE has returned: the copy's read went on only once the change was held, and the copy, made in the
// thread's window, is the source as it was.
void ExpectCopiedAsItWas(MdiThread& into, int made, const char* text)
{
    EXPECT_EQ(stage.wentOn.load(), 1) << "2: the source changed while it was being copied; 0: neither came";
    ASSERT_NE(made, 0);
    std::string copied;
    ASSERT_TRUE(into.RunAndWait([&, window = into.Window()] { copied = TextOf(window, made); }));
    EXPECT_EQ(copied, text);
}

HWND ControlHwnd(MdiThread& thread, int equate)
{
    std::atomic<HWND> hwnd = nullptr;
    EXPECT_TRUE(thread.RunAndWait([&, window = thread.Window()] {
        const control* found = GetControlByEquate(window, equate);
        hwnd = found ? found->hwnd : nullptr;
    }));
    return hwnd;
}

// A thread CLONEs into another thread's MDI window (its SETTARGET) a button of a window that neither that thread nor
// the target's owns, or of its own window, which it answers the messages of while it waits for the target. The
// frame's thread DESTROYs the button, or sets its text, while the target's thread reads it for the copy: the change is
// made on the button's own thread, which holds it until the copy has been made, and the copy is the button as it was.
TEST(CloneSource, AnotherThreadsSourceChangesOnlyOnceTheCopyOfItIsMade)
{
    const struct {
        const char* name;
        bool callersOwn;
        bool destroys; // else sets the text
    } rows[] = {{"DESTROY, the caller's own window", true, true},
                {"DESTROY, a third thread's window", false, true},
                {"a text set, the caller's own window", true, false},
                {"a text set, a third thread's window", false, false}};
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const auto holding = Window("Holding", At(0, 0, 150, 90), Button("Original", Feq(1), At(10, 10, 60, 20)));
        MdiThread caller{row.callersOwn ? holding : Window("Caller", At(0, 0, 120, 80))};
        MdiThread target{Window("Target", At(40, 40, 200, 150))};
        std::unique_ptr<MdiThread> third;
        if (!row.callersOwn)
            third = std::make_unique<MdiThread>(holding);
        MdiThread& owner = row.callersOwn ? caller : *third;
        ASSERT_TRUE(PumpUntil([&] { return caller.Settled() && target.Settled() && owner.Settled(); }));
        const HWND button = ControlHwnd(owner, 1);
        ASSERT_TRUE(button);

        const WaitsOnThread waits{GetWindowThreadProcessId(owner.Hwnd(), nullptr)};
        ASSERT_TRUE(waits.Diverted());
        stage.sourceWindow = owner.Hwnd();
        HHOOK hook = nullptr;
        ASSERT_TRUE(owner.RunAndWait(
            [&] { hook = SetWindowsHookExA(WH_CALLWNDPROC, SeeDestroyCome, nullptr, GetCurrentThreadId()); }));
        ASSERT_TRUE(hook);
        Arm(GetWindowThreadProcessId(target.Hwnd(), nullptr), button);

        const HangWatch watch{"a CLONE and a change of its source wait for each other"};
        std::atomic<int> made = 0;
        std::atomic<bool> cloned = false;
        caller.RunOnThread([&, into = target.Window(), from = owner.Window()] {
            Mor$SETTARGET(into, 0);
            made = Mor$CLONE(0, 1, 0, 0, from);
            Mor$SETTARGET(nullptr, 0);
            cloned = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return stage.reading.load(); }));
        Mor$SETTARGET(owner.Window(), 0);
        if (row.destroys)
            Mor$DESTROY(1, 0);
        else
            Set(1, Prop::Text, "Changed");
        Mor$SETTARGET(nullptr, 0);
        ASSERT_TRUE(PumpUntil([&] { return cloned.load(); }));

        ExpectCopiedAsItWas(target, made, "Original");
        if (row.destroys) {
            EXPECT_FALSE(ControlHwnd(owner, 1)) << "the DESTROY was not made";
            EXPECT_FALSE(IsWindow(button));
        } else {
            std::string changed;
            ASSERT_TRUE(owner.RunAndWait([&, window = owner.Window()] { changed = TextOf(window, 1); }));
            EXPECT_EQ(changed, "Changed");
        }

        ASSERT_TRUE(owner.RunAndWait([&] { UnhookWindowsHookEx(hook); }));
        stage.copier = 0;
        caller.Finish();
        target.Finish();
        if (third)
            third->Finish();
        EXPECT_TRUE(PumpUntil([&] { return caller.Ended() && target.Ended() && (!third || third->Ended()); }));
    }
}

// The same CLONE from a window whose thread runs no loop for it, and the program's code on that thread closes the
// window, answering a message sent to the thread while the copy reads the button (a close inside a loop waits for
// the loop's end anyway): the close is put off until the copy has been made, and carried out as the thread next takes
// what is posted to it.
TEST(CloneSource, AWindowThatLendsAFieldClosesOnlyOnceTheCopyOfItIsMade)
{
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    for (const bool callersOwn : {true, false}) {
        SCOPED_TRACE(callersOwn ? "the caller's own window" : "a third thread's window");
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        MdiThread target{Window("Target", At(40, 40, 200, 150))};
        std::unique_ptr<MdiThread> caller;
        if (!callersOwn)
            caller = std::make_unique<MdiThread>(Window("Caller", At(0, 0, 120, 80)));
        ASSERT_TRUE(PumpUntil([&] { return target.Settled() && (!caller || caller->Settled()); }));

        std::atomic<reportscreen*> holding = nullptr;
        std::atomic<HWND> button = nullptr;
        std::atomic<const SentWork*> ownersCode = nullptr;
        std::atomic<bool> mayClone = false, mayEnd = false, closed = false, cloned = false;
        std::atomic<int> made = 0;
        const auto clone = [&](reportscreen* into, reportscreen* from) {
            Mor$SETTARGET(into, 0);
            made = Mor$CLONE(0, 1, 0, 0, from);
            Mor$SETTARGET(nullptr, 0);
            cloned = true;
        };
        const LanguageThread owner{[&] {
            const Opened window{Window("Holding", At(0, 0, 150, 90), Button("Original", Feq(1), At(10, 10, 60, 20))),
                                Mor$pmopen};
            const SentWork code;
            const HWND hwnd = window->hwnd;
            button = GetControlByEquate(window.get(), 1)->hwnd;
            holding = window.get();
            ownersCode = &code;
            if (callersOwn) {
                WaitServingSentMessages([&] { return mayClone.load(); });
                clone(target.Window(), window.get());
            }
            WaitServingSentMessages([&] { return mayEnd.load(); });
            DispatchPosted();
            closed = !IsWindow(hwnd);
        }};
        ASSERT_TRUE(PumpUntil([&] { return ownersCode.load() != nullptr; }));
        Arm(GetWindowThreadProcessId(target.Hwnd(), nullptr), button);

        const HangWatch watch{"a CLONE and a close of its source's window wait for each other"};
        if (callersOwn)
            mayClone = true;
        else
            caller->RunOnThread([&, into = target.Window(), from = holding.load()] { clone(into, from); });
        ASSERT_TRUE(PumpUntil([&] { return stage.reading.load(); }));
        EXPECT_TRUE(ownersCode.load()->Run([window = holding.load()] { Mor$CLOSEwindow(window); }));
        stage.held = true;
        ASSERT_TRUE(PumpUntil([&] { return cloned.load(); }));

        ExpectCopiedAsItWas(target, made, "Original");
        mayEnd = true;
        ASSERT_TRUE(PumpUntil([&] { return owner.ended.load(); }));
        EXPECT_TRUE(closed.load()) << "the close put off was not carried out";

        stage.copier = 0;
        target.Finish();
        if (caller)
            caller->Finish();
        EXPECT_TRUE(PumpUntil([&] { return target.Ended() && (!caller || caller->Ended()); }));
    }
}

// A thread CLONEs into its own window a button of the frame's toolbar, which the frame's thread DESTROYs while the
// copy reads it: the frame deletes the button only once the copy of it has been made.
TEST(CloneSource, TheFramesDestroyOfACopiedSourceWaitsForTheCopy)
{
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    // A plain window, whose thread the frame hands no changes of its fields to.
    MdiThread copier{Window("Copier", At(40, 40, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return copier.Settled(); }));
    const control* original = GetControlByEquate(frame.get(), 10);
    ASSERT_TRUE(original && original->hwnd);
    const HWND button = original->hwnd;

    const WaitsOnThread waits{GetCurrentThreadId()};
    ASSERT_TRUE(waits.Diverted());
    Arm(GetWindowThreadProcessId(copier.Hwnd(), nullptr), button);
    const HangWatch watch{"a CLONE of the frame's field and the frame's DESTROY of it wait for each other"};
    std::atomic<int> made = 0;
    std::atomic<bool> cloned = false;
    copier.RunOnThread([&, from = frame.get()] {
        made = Mor$CLONE(0, 10, 0, 0, from);
        cloned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return stage.reading.load(); }));
    stage.heldMark = WaitsOnThread::Begun();
    Mor$DESTROY(10, 0);
    ASSERT_TRUE(PumpUntil([&] { return cloned.load(); }));

    ExpectCopiedAsItWas(copier, made, "New");
    EXPECT_FALSE(GetControlByEquate(frame.get(), 10));
    EXPECT_FALSE(IsWindow(button));

    stage.copier = 0;
    copier.Finish();
    EXPECT_TRUE(PumpUntil([&] { return copier.Ended(); }));
}

// Two threads that copy each other's buttons at once, each into its own window: each lends its button and, while it
// waits for the other's copy of it, is handed back the making of its own copy. A change of each window posted by a
// holder of the MDI lock is queued just as that making comes, and waits for the lending of the window's button.
struct CrossStage {
    std::atomic<DWORD> reader = 0; // the thread whose read of the other's button is noted once it is sent
    std::atomic<HWND> readOf = nullptr;
    const HANDLE readSent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> windows[2] = {};
    std::atomic<int> handed[2] = {};
    std::atomic<int> changed[2] = {};
};
CrossStage cross;

LRESULT WINAPI SendNotingRead(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto send = SystemFunction<decltype(&SendMessageA)>("SendMessageA");
    DWORD self = GetCurrentThreadId();
    if (id == QUERY_PROPERTY && window == cross.readOf.load() && cross.reader.compare_exchange_strong(self, 0))
        SetEvent(cross.readSent);
    return send(window, id, wParam, lParam);
}

// A change of the window that only counts that it was made.
class CountedChange final : public WindowAccess {
public:
    explicit CountedChange(int which) : which{which} {}
    void RunOn(reportscreen*) override { ++cross.changed[which]; }
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<CountedChange>(*this); }

private:
    int which;
};

// On each window's own thread: the second access sent to the window is the making of its copy, handed back by the
// other thread (the first is that thread's read of the window's button); a change is posted to the window as it comes.
LRESULT CALLBACK PostAsMakingComes(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    for (int which = 0; which < 2; ++which)
        if (code == HC_ACTION && sent->message == QUERY_PROPERTY && sent->wParam != HandedPosted &&
            sent->hwnd == cross.windows[which].load() && ++cross.handed[which] == 2) {
            const MdiLock lock;
            CountedChange change{which};
            RunOnWindowsThread(sent->hwnd, change);
        }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each copy is made, as its button was, and the changes posted meanwhile are made once the copies are: the making
// handed back does not wait behind them, which wait for the other thread's copy, which waits likewise.
TEST(CloneSource, TwoThreadsCopyEachOthersFieldsAtOnceBehindChangesPostedToTheirWindows)
{
    const LibraryImportDiversion diversion{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&SendNotingRead)};
    ASSERT_TRUE(diversion.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread first{Window("First", At(0, 0, 150, 90), Button("One", Feq(1), At(10, 10, 60, 20)))};
    MdiThread second{Window("Second", At(40, 40, 150, 90), Button("Two", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    MdiThread* const threads[2] = {&first, &second};
    HHOOK hooks[2] = {};
    for (int which = 0; which < 2; ++which) {
        cross.windows[which] = threads[which]->Hwnd();
        ASSERT_TRUE(threads[which]->RunAndWait([&hooks, which] {
            hooks[which] = SetWindowsHookExA(WH_CALLWNDPROC, PostAsMakingComes, nullptr, GetCurrentThreadId());
        }));
        ASSERT_TRUE(hooks[which]);
    }
    ResetEvent(cross.readSent);
    for (int which = 0; which < 2; ++which)
        cross.handed[which] = cross.changed[which] = 0;
    cross.readOf = second.Hwnd();
    cross.reader = GetWindowThreadProcessId(first.Hwnd(), nullptr);

    const HangWatch watch{"two threads that copy each other's fields wait for each other"};
    std::atomic<int> made[2] = {};
    std::atomic<bool> cloned[2] = {};
    // The second thread asks for the first's button only once the first has asked for its own, and answers that only
    // in the wait that its asking begins.
    std::atomic<bool> secondHeld = false;
    second.RunOnThread([&, from = first.Window()] {
        secondHeld = true;
        WaitForSingleObject(cross.readSent, hangBound);
        made[1] = Mor$CLONE(0, 1, 0, 0, from);
        cloned[1] = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return secondHeld.load(); }));
    first.RunOnThread([&, from = second.Window()] {
        made[0] = Mor$CLONE(0, 1, 0, 0, from);
        cloned[0] = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return cloned[0].load() && cloned[1].load(); }));

    const char* const texts[2] = {"Two", "One"};
    for (int which = 0; which < 2; ++which) {
        ASSERT_NE(made[which].load(), 0);
        std::string copied;
        ASSERT_TRUE(threads[which]->RunAndWait([&, which, window = threads[which]->Window()] {
            copied = TextOf(window, made[which]);
            UnhookWindowsHookEx(hooks[which]);
        }));
        EXPECT_EQ(copied, texts[which]);
        EXPECT_EQ(cross.handed[which].load(), 2);
        EXPECT_EQ(cross.changed[which].load(), 1);
    }

    first.Finish();
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// A report, the target of a thread that has no window, CLONEs a button of another thread's window: the button's thread
// lends it and hands the making back through the report's own window, and the report holds a copy of the button.
TEST(CloneSource, AReportOnAThreadWithNoWindowCopiesAnotherThreadsField)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread holding{Window("Holding", At(0, 0, 150, 90), Button("Original", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return holding.Settled(); }));

    const HangWatch watch{"a report's CLONE of another thread's field"};
    std::atomic<int> made = 0;
    std::atomic<ObjectType> type{};
    std::string text;
    const LanguageThread reporter{[&, from = holding.Window()] {
        const Opened report{Report(At(0, 0, 300, 200), Detail(Feq(10), At(0, 0, 300, 100))), Mor$propen};
        Mor$SETTARGET(report.get(), 0);
        made = Mor$CLONE(0, 1, 10, 0, from);
        if (const field* copy = made ? report->GetFieldData(made) : nullptr) {
            type = copy->type;
            text = Get(made.load(), Prop::Text);
        }
        Mor$SETTARGET(nullptr, 0);
    }};
    ASSERT_TRUE(PumpUntil([&] { return reporter.ended.load(); }));
    ASSERT_NE(made.load(), 0) << "nothing was made";
    EXPECT_EQ(type.load(), ObjectType::Button);
    EXPECT_EQ(text, "Original");

    holding.Finish();
    EXPECT_TRUE(PumpUntil([&] { return holding.Ended(); }));
}

// A thread that lends the window's fields and is killed while it does.
struct LentThenKilled {
    reportscreen* window;
    HANDLE lending;
    HANDLE never;
};

DWORD WINAPI LendUntilKilled(void* parameter)
{
    const auto& lender = *static_cast<const LentThenKilled*>(parameter);
    const LendingFields lent{*lender.window};
    SetEvent(lender.lending);
    // Killed here; the bound only keeps a test that failed from hanging.
    WaitForSingleObject(lender.never, hangBound);
    return 0;
}

// A thread killed while it lends a window's fields never ends that lending. The record of it names only an address,
// which a window opened later may have: here that window is this thread's own, and a DESTROY of one of its fields,
// which waits first for every lending of that window's, is made at once, the killed lender's record gone with it.
TEST(CloneSource, ALenderKilledWhileItLendsHoldsUpNoLaterWindowAtItsAddress)
{
    const Opened window{Window("Later", At(0, 0, 150, 90), Button("Lent", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const Owned<HANDLE> lending{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    LentThenKilled lender{window.get(), lending.get(), never.get()};
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, LendUntilKilled, &lender, 0, nullptr)};
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(lending.get(), hangBound), WAIT_OBJECT_0);
    ASSERT_TRUE(TerminateThread(thread.get(), 1));
    ThreadKilled();
    ASSERT_EQ(WaitForSingleObject(thread.get(), hangBound), WAIT_OBJECT_0);

    const HangWatch watch{"a DESTROY waits for a lending whose lender was killed"};
    ASSERT_TRUE(GetControlByEquate(window.get(), 1));
    Mor$DESTROY(1, 0);
    EXPECT_FALSE(GetControlByEquate(window.get(), 1));
}

// A thread that opens a plain window and waits there, answering what is sent to it, until it is killed; a thread that
// is told to first CLONEs into that window, as its target, the button of the window given.
struct WindowUntilKilled {
    explicit WindowUntilKilled(const decl::Node& structure) : description{structure} {}

    Description description;
    reportscreen* cloneFrom = nullptr;
    std::atomic<reportscreen*> window = nullptr;
    std::atomic<HANDLE> thread = nullptr;
    std::atomic<const void*> stackBase = nullptr; // the upper end of the thread's stack
    std::atomic<const SentWork*> work = nullptr;
    std::atomic<bool> mayClone = false;
    std::atomic<int> made = -1; // once the CLONE has returned
    const Owned<HANDLE> open{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

    void Start()
    {
        starting = this;
        Mor$RESUME(Mor$START(Run, 0));
        ASSERT_EQ(WaitForSingleObject(open.get(), hangBound), WAIT_OBJECT_0);
    }

    // Only once the thread waits in work sent to it, where it holds nothing of the system's.
    void Kill() const
    {
        const Owned<HANDLE> ended{thread.load()};
        ASSERT_TRUE(KillInSentWork(*work.load(), ended.get()));
    }

private:
    static void Run()
    {
        WindowUntilKilled& self = *starting.exchange(nullptr);
        reportscreen* const own = self.description.Declare(Mor$pwopen);
        Mor$OPENwindow(own);
        const SentWork work;
        self.window = own;
        self.work = &work;
        self.thread = DuplicateOf(GetCurrentThread()).release();
        self.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
        SetEvent(self.open.get());
        if (self.cloneFrom) {
            WaitServingSentMessages([&self] { return self.mayClone.load(); });
            self.made = Mor$CLONE(0, 1, 0, 0, self.cloneFrom);
        }
        // Until it is killed, in the work that it is sent then; the bound only keeps a test that failed from hanging.
        WaitServingSentMessages([] { return false; });
    }

    static inline std::atomic<WindowUntilKilled*> starting = nullptr;
};

// A lender, whose window holds a button, and a copier that CLONEs that button into its own window once told, each on
// a thread of its own; the button's handle is read on the lender's thread, whose field it is.
struct LenderAndCopier {
    LenderAndCopier()
    {
        lender.Start();
        copier.cloneFrom = lender.window.load();
        copier.Start();
        std::atomic<HWND> found = nullptr;
        EXPECT_TRUE(lender.work.load()->Run([&, window = lender.window.load()] {
            if (const control* original = GetControlByEquate(window, 1))
                found = original->hwnd;
        }));
        button = found;
    }

    WindowUntilKilled lender{Window("Lending", At(0, 0, 150, 90), Button("Original", Feq(1), At(10, 10, 60, 20)))};
    WindowUntilKilled copier{Window("Copier", At(40, 40, 200, 150))};
    HWND button = nullptr;
};

// The thread that lends a button to another thread's CLONE is killed while the copy reads it, and its window, open on
// a thread that has ended, is this thread's to CLOSE or free: the close, which frees the button, waits until the copy
// has been made, and the copy is a button, made without reading or writing the killed lender's stack, which the system
// may have given to another thread by then. (The copying thread's read of the button, which the lender was answering,
// is never answered under Wine: that thread is killed as well.)
TEST(CloneSource, AWindowWhoseLenderWasKilledInTheCopyClosesOnlyOnceTheCopyHasEnded)
{
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    for (const bool frees : {false, true}) {
        SCOPED_TRACE(frees ? "free" : "CLOSE");
        LenderAndCopier staged;
        auto& [lender, copier, button] = staged;
        ASSERT_TRUE(button);

        const WaitsOnThread waits{GetCurrentThreadId()};
        ASSERT_TRUE(waits.Diverted());
        Arm(GetThreadId(copier.thread.load()), button);
        const HangWatch watch{"the close of a killed lender's window and the copy of its field wait for each other"};
        copier.mayClone = true;
        ASSERT_TRUE(PumpUntil([&] { return stage.reading.load(); }));
        lender.Kill();
        ASSERT_TRUE(GuardEndedStack(lender.stackBase.load()));

        // The copy reads on once this thread waits in the close, or once the close has returned, the button freed.
        stage.heldMark = WaitsOnThread::Begun();
        if (frees)
            Mor$freewindow(lender.window.load());
        else
            Mor$CLOSEwindow(lender.window.load());
        stage.changeBegun = true;
        EXPECT_EQ(stage.wentOn.load(), 1) << "the close returned while the copy still read the button";
        ASSERT_TRUE(PumpUntil([&] { return stage.wentOn.load() >= 0; }));
        // The copy is the first field of the copier's window. (Its text is read from the button's window, which the
        // system destroyed with the lender.)
        std::atomic<ObjectType> type{};
        EXPECT_TRUE(copier.work.load()->Run([&, window = copier.window.load()] {
            if (const field* copy = window->GetFieldData(1))
                type = copy->type;
        }));
        EXPECT_EQ(type.load(), ObjectType::Button);

        stage.copier = 0;
        copier.Kill();
        // Its window, left open on a thread that has ended, goes before its description does.
        Mor$freewindow(copier.window.load());
    }
}

// The copying thread cannot make a handle of its own thread for the lending once its lender has lent the field; the
// copy is then not made, as nothing would keep the field while the copy read it should the lender be killed.
std::atomic<DWORD> duplicatesRefusedTo = 0;
std::atomic<DWORD> duplicatesMadeBy = 0;
std::atomic<bool> lenderDuplicated = false;

BOOL WINAPI DuplicateRefusedToCopier(HANDLE process, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                                     BOOL inherit, DWORD options)
{
    static const auto duplicate = reinterpret_cast<decltype(&DuplicateHandle)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "DuplicateHandle")));
    const DWORD self = GetCurrentThreadId();
    if (self == duplicatesMadeBy.load())
        lenderDuplicated = true;
    if (self == duplicatesRefusedTo.load() && source == GetCurrentThread() && lenderDuplicated.load()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return duplicate(process, source, targetProcess, target, access, inherit, options);
}

TEST(CloneSource, NoCopyIsMadeOfALentFieldWhoseLendingTheCopierCannotKeep)
{
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    const LibraryImportDiversion refused{"kernel32.dll", "DuplicateHandle",
                                         reinterpret_cast<void*>(&DuplicateRefusedToCopier)};
    ASSERT_TRUE(refused.Diverted());
    LenderAndCopier staged;
    auto& [lender, copier, button] = staged;
    ASSERT_TRUE(button);

    const HangWatch watch{"a CLONE whose lending cannot be kept"};
    Arm(GetThreadId(copier.thread.load()), button);
    lenderDuplicated = false;
    duplicatesMadeBy = GetThreadId(lender.thread.load());
    duplicatesRefusedTo = GetThreadId(copier.thread.load());
    copier.mayClone = true;
    ASSERT_TRUE(PumpUntil([&] { return copier.made.load() >= 0 || stage.reading.load(); }));
    EXPECT_FALSE(stage.reading.load()) << "the copy read the field with no lending kept for it";
    // A copy that read on is let end, its lender alive.
    stage.changeBegun = true;
    ASSERT_TRUE(PumpUntil([&] { return copier.made.load() >= 0; }));
    EXPECT_EQ(copier.made.load(), 0);
    duplicatesRefusedTo = 0;
    duplicatesMadeBy = 0;

    stage.copier = 0;
    lender.Kill();
    copier.Kill();
    Mor$freewindow(lender.window.load());
    Mor$freewindow(copier.window.load());
}

// The program's code that the copying thread has the lending thread run once the change is held (see Stage), for as
// long as it lives, however the test leaves it: no later test finds work of this one's to send.
struct SentInTheRead {
    SentInTheRead(const SentWork& to, std::function<void()> work)
    {
        stage.work = std::move(work);
        stage.answered = false;
        stage.sentWork = &to;
    }
    ~SentInTheRead()
    {
        stage.sentWork = nullptr;
        stage.copier = 0;
        stage.work = nullptr;
    }
    SentInTheRead(const SentInTheRead&) = delete;
};

constexpr int programFault = 0x0F3D;

// The close of a killed lender's window waits for the copy of its field, answering sent messages, and the program's
// code CLOSEs or frees the same window in one of them. The close hook leaves every window open. That request is the
// close's under way to carry out as it ends, whether it closed the window or left it open, and as the program's code
// unwinds it in the wait: a free closes the window and frees its object, asking the hook once for its own close; a
// CLOSE is made where the close under way was unwound before it came to close, and is that close otherwise, as a
// second CLOSE of a closing window. A CLOSE of another thread's, left to this one as the claimer of the ended thread's
// windows, is no such second CLOSE: it is made once the close under way has ended, as that thread's posted CLOSE would
// be.
TEST(CloneSource, ACloseOrFreeInsideTheWaitOfAKilledLendersCloseIsMadeAsThatCloseEnds)
{
    struct Row {
        const char* name;
        bool frees;
        bool unwound;
        bool othersClose; // another thread CLOSEs the window too, after this one's CLOSE inside the wait
        int hookCalls;
        bool freed;
    };
    const Row rows[] = {
        {"free, the close left open by its hook", true, false, false, 2, true},
        {"free, the close unwound in its wait", true, true, false, 1, true},
        {"CLOSE, the close left open by its hook", false, false, false, 1, false},
        {"CLOSE, the close unwound in its wait", false, true, false, 1, false},
        {"CLOSE and another thread's, the close left open by its hook", false, false, true, 2, false},
    };
    const Diversions diversions;
    ASSERT_TRUE(diversions.Diverted());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LenderAndCopier staged;
        auto& [lender, copier, button] = staged;
        ASSERT_TRUE(button);
        reportscreen* const window = lender.window.load();
        // Kept once freed, so that what its free marked may still be read.
        const FreeWatch freeing{dynamic_cast<const void*>(window), FreeWatch::Block::Kept};
        ASSERT_TRUE(freeing.Diverted());
        // The program's code in a message that this thread answers.
        const SentWork programCode;
        static reportscreen* counted = nullptr;
        static std::atomic<int> closes = 0;
        counted = window;
        closes = 0;

        std::optional<int> raised;
        {
            const Hooked onClose{Hook::CloseWindow, +[](reportscreen* closed) {
                                     if (closed == counted)
                                         ++closes;
                                 }};
            const WaitsOnThread waits{GetCurrentThreadId()};
            ASSERT_TRUE(waits.Diverted());
            Arm(GetThreadId(copier.thread.load()), button);
            const SentInTheRead inTheRead{programCode, [window, row] {
                                              if (row.frees)
                                                  Mor$freewindow(window);
                                              else
                                                  Mor$CLOSEwindow(window);
                                              if (row.othersClose)
                                                  TestThread{[window] { Mor$CLOSEwindow(window); }};
                                              if (row.unwound)
                                                  WaitsOnThread::RaiseInTheNextWait(programFault,
                                                                                    [] { stage.answered = true; });
                                              else
                                                  stage.answered = true;
                                          }};
            const HangWatch watch{"the close of a killed lender's window and a request made inside its wait"};
            copier.mayClone = true;
            ASSERT_TRUE(PumpUntil([&] { return stage.reading.load(); }));
            lender.Kill();
            stage.heldMark = WaitsOnThread::Begun();
            raised = RaisedLong([window] { Mor$CLOSEwindow(window); });
            WaitsOnThread::Disarm();
            EXPECT_TRUE(stage.answered.load()) << "the program's code did not run in the close's wait";
        }
        EXPECT_EQ(raised, row.unwound ? std::optional{programFault} : std::nullopt);
        EXPECT_EQ(closes.load(), row.hookCalls) << "the close hook was not asked once for each close made";
        // The free is made: the object goes with its last pin, which the killed thread may have died holding.
        EXPECT_EQ(freeing.Freed() || window->freed, row.freed);
        if (row.freed)
            EXPECT_EQ(window->state, nullptr) << "the window freed is still open";
        else
            EXPECT_NE(window->state, nullptr) << "the window left open by its hook was closed";

        copier.Kill();
        if (!row.freed)
            Mor$freewindow(window);
        Mor$freewindow(copier.window.load());
    }
}

} // namespace
