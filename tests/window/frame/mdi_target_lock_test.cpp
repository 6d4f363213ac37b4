// Statements and accesses that a thread holding the MDI lock aims at another thread's window, as the program's code in
// EVENT:Maximize does, and statements aimed at a window open on no thread, with what of the window's records no export
// shows.
#include "window/frame/frame_support.h"

#include "controls/list/control/list_control.h"
#include "foundation/support/owned.h"
#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/description/probe_control.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"
#include "window/builtins/targets.h"
#include "window/events/handler_list.h"
#include "window/frame/mdi_lock.h"

#include <morvane/any.h>
#include <morvane/dynstr.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/property_access.h>
#include <morvane/threads.h>
#include <morvane/type_codes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace decl;

// An event handler taken off another thread's window under the MDI lock, as in EVENT:Maximize, is off as the call
// returns: the caller may free the handler's object next, and the window's thread must not call it afterwards. Here the
// window's thread answers only what is sent to it, and looks at its handlers once the call has returned.
TEST(MdiTargetUnderTheLock, AHandlerTakenOffAnotherThreadsWindowUnderTheMdiLockIsOffAsTheCallReturns)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread removing{Window("Removing", At(0, 0, 120, 80))};
    MdiThread handling{Window("Handling", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return removing.Settled() && handling.Settled(); }));
    constexpr int event = 3;
    constexpr EventCode code = (event + Event::Base) & 0xFFFF;

    std::atomic<bool> registered = false;
    ASSERT_TRUE(handling.RunAndWait([&, window = handling.Window()] {
        Mor$REGISTEREVENT(event, IgnoreEvent, nullptr, nullptr, 0, 1);
        registered = window->handlers->WantsCode(code);
    }));
    ASSERT_TRUE(registered.load());
    std::atomic<bool> listening = false, removed = false, answered = false, wantedAfter = true;
    handling.RunOnThread([&, window = handling.Window()] {
        listening = true;
        answered = WaitServingSentMessages([&] { return removed.load(); });
        wantedAfter = window->handlers->WantsCode(code);
    });
    ASSERT_TRUE(PumpUntil([&] { return listening.load(); }));

    ASSERT_TRUE(removing.RunAndWait([&, target = handling.Window()] {
        Mor$SETTARGET(target, 0);
        {
            const MdiLock lock;
            Mor$UNREGISTEREVENT(event, IgnoreEvent, nullptr, 1, 0, 1, nullptr);
            removed = true;
        }
        Mor$SETTARGET(nullptr, 0);
    }));
    ASSERT_TRUE(handling.RunAndWait([] {}));
    EXPECT_TRUE(answered.load());
    EXPECT_FALSE(wantedAfter.load());

    removing.Finish();
    handling.Finish();
    EXPECT_TRUE(PumpUntil([&] { return removing.Ended() && handling.Ended(); }));
}

// A change of a window, posted by a holder of the MDI lock, that stands for a maximize: one that waits for the lock as
// it is made, or, with none, a mark made in its turn.
class PostedStep final : public WindowAccess {
public:
    PostedStep(bool waitsForTheLock, std::function<void(reportscreen*)> made)
        : waitsForTheLock{waitsForTheLock}, made{std::move(made)}
    {
    }
    void RunOn(reportscreen* window) override { made(window); }
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<PostedStep>(*this); }
    bool WaitsForTheMdiLock() const override { return waitsForTheLock; }

private:
    bool waitsForTheLock;
    std::function<void(reportscreen*)> made;
};

// A read of another thread's window, sent by the caller and made on the window's thread.
class SentRead final : public WindowAccess {
public:
    explicit SentRead(std::function<void(reportscreen*)> read) : read{std::move(read)} {}
    void RunOn(reportscreen* window) override { read(window); }
    bool IsRead() const override { return true; }

private:
    std::function<void(reportscreen*)> read;
};

// Under the MDI lock a thread changes another thread's window in a way that waits for the lock (a maximize, posted),
// then registers an event handler there and takes it off again, while the window's thread answers only what is sent
// to it. The handler is there as the registration returns, and off once the window's thread has made all that it was
// given: a registration that waited behind the maximize would land after its removal, and the window's thread would
// call the handler with an object that the caller may have freed.
TEST(MdiTargetUnderTheLock, AHandlerRegisteredAndTakenOffUnderTheMdiLockBehindAMaximizeStaysOff)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread registering{Window("Registering", At(0, 0, 120, 80))};
    MdiThread handling{Window("Handling", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    ASSERT_TRUE(PumpUntil([&] { return registering.Settled() && handling.Settled(); }));
    constexpr int event = 3;
    constexpr EventCode code = (event + Event::Base) & 0xFFFF;

    std::atomic<bool> listening = false, done = false, maximized = false, marked = false, wantedAtTheMark = true,
                      wantedAfterTheRegistration = false;
    handling.RunOnThread([&] {
        listening = true;
        WaitServingSentMessages([&] { return done.load(); });
    });
    ASSERT_TRUE(PumpUntil([&] { return listening.load(); }));

    ASSERT_TRUE(registering.RunAndWait([&, target = handling.Window()] {
        Mor$SETTARGET(target, 0);
        {
            const MdiLock lock;
            PostedStep maximize{true, [&](reportscreen*) { maximized = true; }};
            RunOnWindowsThread(target, maximize);
            Mor$REGISTEREVENT(event, IgnoreEvent, nullptr, nullptr, 0, 1);
            SentRead registered{
                [&](reportscreen* window) { wantedAfterTheRegistration = window->handlers->WantsCode(code); }};
            RunOnWindowsThread(target, registered);
            Mor$UNREGISTEREVENT(event, IgnoreEvent, nullptr, 1, 0, 1, nullptr);
            // Made after all that went before it to the window.
            PostedStep mark{false, [&](reportscreen* window) {
                                wantedAtTheMark = window->handlers->WantsCode(code);
                                marked = true;
                            }};
            RunOnWindowsThread(target, mark);
        }
        Mor$SETTARGET(nullptr, 0);
    }));
    done = true;
    ASSERT_TRUE(PumpUntil([&] { return maximized && marked; }));
    EXPECT_TRUE(wantedAfterTheRegistration.load()) << "the registration had not landed as it returned";
    EXPECT_FALSE(wantedAtTheMark.load()) << "the registration landed after its removal";

    registering.Finish();
    handling.Finish();
    EXPECT_TRUE(PumpUntil([&] { return registering.Ended() && handling.Ended(); }));
}

// A change of a window that counts its copies alive.
std::atomic<int> changesAlive = 0;

class CountedChange final : public WindowAccess {
public:
    CountedChange() { ++changesAlive; }
    CountedChange(const CountedChange&) : WindowAccess{} { ++changesAlive; }
    ~CountedChange() override { --changesAlive; }
    void RunOn(reportscreen*) override {}
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<CountedChange>(*this); }
};

WNDPROC destroyedWindowsProcedure = nullptr;
HANDLE postedChangesDropped = nullptr;
HANDLE changePostedLate = nullptr;

// Holds the window's end, once it has dropped what was posted to it, until another thread has posted to it again.
LRESULT WINAPI HoldAfterTheDrop(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProcA(destroyedWindowsProcedure, window, id, wParam, lParam);
    if (id == WM_NCDESTROY) {
        SetEvent(postedChangesDropped);
        WaitForSingleObject(changePostedLate, hangBound);
    }
    return result;
}

// A thread that holds the MDI lock posts a change to another thread's window after the window has dropped what was
// posted to it as it is destroyed, while its handle still takes posts: the system throws the message away with the
// window, and the change is freed all the same.
TEST(MdiTargetUnderTheLock, AChangePostedToAWindowThatHasDroppedItsPostedChangesIsFreed)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread closing{Window("Closing", At(40, 40, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return closing.Settled(); }));
    const HWND handle = closing.Hwnd();
    const Owned<HANDLE> dropped{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> posted{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    postedChangesDropped = dropped.get();
    changePostedLate = posted.get();
    ASSERT_TRUE(closing.RunAndWait([handle] {
        destroyedWindowsProcedure =
            reinterpret_cast<WNDPROC>(SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(&HoldAfterTheDrop)));
    }));

    std::atomic<bool> heldTheLock = false;
    LanguageThread poster{[&] {
        if (WaitForSingleObject(dropped.get(), 3 * hangBound) == WAIT_OBJECT_0) {
            const MdiLock lock{hangBound};
            heldTheLock = lock.Held();
            CountedChange change;
            if (lock.Held())
                RunOnWindowsThread(handle, change);
        }
        SetEvent(posted.get());
    }};
    closing.Finish();
    ASSERT_TRUE(PumpUntil([&] { return closing.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return poster.ended.load(); }));
    EXPECT_TRUE(heldTheLock.load());
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(changesAlive.load(), 0) << "the change posted after the drop was never freed";
}

// A window that has closed, or was never opened, is open on no thread, and any thread may open it meanwhile. SETTARGET
// of it makes it the target all the same, and the statements leave it alone: a read answers as for no target, and a
// change of its fields or its drawing lands nowhere, neither on that window nor on the thread's own window. A handler
// registered for the target goes on the target's own list (see below), never on the thread's own window, where it
// would be called with an object that the program frees once it has taken the handler off the target. The free of the
// window's object forgets it as every thread's target, which then is the thread's own window again.
TEST(MdiTarget, AWindowOpenOnNoThreadIsTheTargetThatTheStatementsLeaveAlone)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80), Probe("own", Feq(5), At(5, 5, 30, 10)))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled(); }));
    const Description description{
        Window("Elsewhere", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    std::atomic<reportscreen*> closed = nullptr, neverOpened = nullptr;
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const LanguageThread owner{[&] {
        reportscreen* const opened = description.Declare(Mor$pmopen);
        reportscreen* const declared = description.Declare(Mor$pmopen);
        Mor$OPENwindow(opened);
        Mor$CLOSEwindow(opened);
        closed = opened;
        neverOpened = declared;
        WaitForSingleObject(letGo.get(), hangBound);
        Mor$freewindow(opened);
        Mor$freewindow(declared);
    }};
    ASSERT_TRUE(PumpUntil([&] { return neverOpened.load() != nullptr; }));
    constexpr int event = 3;
    constexpr EventCode code = (event + Event::Base) & 0xFFFF;

    for (reportscreen* window : {closed.load(), neverOpened.load()}) {
        SCOPED_TRACE(window == closed ? "closed" : "never opened");
        std::atomic<reportscreen*> target = nullptr;
        std::atomic<int> first = -1;
        std::atomic<bool> registeredOnOwn = true;
        ASSERT_TRUE(working.RunAndWait([&, own = working.Window()] {
            Mor$SETTARGET(window, 1);
            target = Wsl$GetTargetWindow();
            first = Mor$FIRSTFIELD();
            Mor$REGISTEREVENT(event, IgnoreEvent, nullptr, nullptr, 0, 1);
            Mor$SETTARGET(nullptr, 0);
            registeredOnOwn = own->handlers->WantsCode(code);
            Mor$UNREGISTEREVENT(event, IgnoreEvent, nullptr, 1, 0, 1, own);
        }));
        EXPECT_EQ(target.load(), window);
        EXPECT_EQ(first.load(), 0) << "a statement worked on another window than the target";
        EXPECT_FALSE(registeredOnOwn.load()) << "the target's handler was registered on the thread's own window";
    }

    // Left the target of the working thread as both objects are freed.
    ASSERT_TRUE(working.RunAndWait([window = closed.load()] { Mor$SETTARGET(window, 0); }));
    SetEvent(letGo.get());
    ASSERT_TRUE(PumpUntil([&] { return owner.ended.load(); }));
    std::atomic<reportscreen*> targetAfterTheFree = nullptr;
    ASSERT_TRUE(working.RunAndWait([&] { targetAfterTheFree = Wsl$GetTargetWindow(); }));
    EXPECT_EQ(targetAfterTheFree.load(), working.Window()) << "the target named a freed object";

    working.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended(); }));
}

// A window open on no thread has its event handlers registered and taken off on its own list, whether the statement is
// given the window or has it as the target: a handler registered one way and taken off the other is gone as the window
// opens on a thread, which would otherwise call it with an object that the program has freed.
TEST(MdiTarget, AHandlerOfAWindowOpenOnNoThreadIsTakenOffAsTheTargetAsWhenTheWindowIsGiven)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread working{Window("Working", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return working.Settled(); }));
    const Description description{
        Window("Elsewhere", At(40, 40, 200, 150), Probe("other", Feq(1), At(10, 10, 60, 20)))};
    constexpr int event = 3;
    constexpr EventCode code = (event + Event::Base) & 0xFFFF;
    struct Row {
        const char* what;
        bool registeredWithTheWindow;
    };
    const Row rows[] = {
        {"registered with the window given, taken off through the target", true},
        {"registered through the target, taken off with the window given", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::atomic<reportscreen*> declared = nullptr;
        std::atomic<bool> wantedOnceOpen = true;
        const Owned<HANDLE> open{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const LanguageThread owner{[&] {
            reportscreen* const window = description.Declare(Mor$pmopen);
            declared = window;
            if (WaitForSingleObject(open.get(), hangBound) == WAIT_OBJECT_0) {
                Mor$OPENwindow(window);
                wantedOnceOpen = window->handlers->WantsCode(code);
                Mor$CLOSEwindow(window);
            }
            Mor$freewindow(window);
        }};
        ASSERT_TRUE(PumpUntil([&] { return declared.load() != nullptr; }));
        std::atomic<bool> registered = false, wantedAfter = true;
        ASSERT_TRUE(working.RunAndWait([&, window = declared.load(), given = row.registeredWithTheWindow] {
            if (!given)
                Mor$SETTARGET(window, 0);
            Mor$REGISTEREVENT(event, IgnoreEvent, nullptr, given ? window : nullptr, 0, 1);
            Mor$SETTARGET(given ? window : nullptr, 0);
            registered = window->handlers->WantsCode(code);
            Mor$UNREGISTEREVENT(event, IgnoreEvent, nullptr, 1, 0, 1, given ? nullptr : window);
            Mor$SETTARGET(nullptr, 0);
            wantedAfter = window->handlers->WantsCode(code);
        }));
        SetEvent(open.get());
        ASSERT_TRUE(PumpUntil([&] { return owner.ended.load(); }));
        EXPECT_TRUE(registered.load()) << "the handler was not registered on the window's list";
        EXPECT_FALSE(wantedAfter.load()) << "the handler was not taken off the window's list";
        EXPECT_FALSE(wantedOnceOpen.load()) << "the window opened with the handler taken off still on its list";
    }

    working.Finish();
    EXPECT_TRUE(PumpUntil([&] { return working.Ended(); }));
}

// A thread that reads another thread's window and ends once its read has reached that thread's queue, before the
// window's thread takes it.
struct EndedSender {
    HWND window;
    std::atomic<bool> ran = false;
    HWND ending = nullptr; // the sender's own window that ends it, made before its read
    // Run by the window's thread inside the access, for a sender that ends while its access runs.
    void (*whileRunning)(EndedSender&) = nullptr;
    HANDLE thread = nullptr;
    // The sender's stack, noted as it sends, for a test that makes it unreadable once the sender has gone.
    const void* stackBase = nullptr;
    // What the sender answers in its wait, for a kill there (KillInSentWork); made before its read.
    std::atomic<const SentWork*> work = nullptr;
    // What the sender sends in place of its read, where a test says.
    DWORD (*sends)(EndedSender&) = nullptr;
    // What a built-in given its input by value wrote here, and the block that one answering through its own wrote to.
    std::atomic<int> answered = 0;
    std::shared_ptr<int> answer = nullptr;
    // The window as a property expression names it, and a control of it by its handle, for the accesses that do so.
    reportscreen* screen = nullptr;
    HWND control = nullptr;
};

// The handles of their own ends that threads watched make, as the library asks the system for them, and whether each
// has been closed: a handle of the calling thread duplicated on a watched thread, which fails there while
// `failOnWatched` is set. Its lock is the system's own, since the run-time's mutexes duplicate handles themselves.
struct WatchedEnds {
    struct Lock {
        SRWLOCK system = SRWLOCK_INIT;
        void lock() { AcquireSRWLockExclusive(&system); }
        void unlock() { ReleaseSRWLockExclusive(&system); }
    } lock;
    std::set<DWORD> threads;
    std::set<HANDLE> open;
    std::atomic<bool> failOnWatched = false;

    bool Watched()
    {
        const std::scoped_lock held{lock};
        return threads.contains(GetCurrentThreadId());
    }
    // Watches the calling thread from now on, once the run-time has made its own handle of the thread.
    void WatchThisThread()
    {
        static_cast<void>(std::this_thread::get_id());
        const std::scoped_lock held{lock};
        threads.insert(GetCurrentThreadId());
    }
    // Once the thread has ended, whose id the system may give again.
    void Unwatch(DWORD thread)
    {
        const std::scoped_lock held{lock};
        threads.erase(thread);
    }
    std::size_t StillOpen()
    {
        const std::scoped_lock held{lock};
        return open.size();
    }
};
WatchedEnds watchedEnds;

// The system's own, as the program imported them before any diversion.
const auto systemDuplicate = ImportedFunction<decltype(&DuplicateHandle)>(nullptr, "DuplicateHandle");
const auto systemClose = ImportedFunction<decltype(&CloseHandle)>(nullptr, "CloseHandle");

BOOL WINAPI DuplicateWatched(HANDLE fromProcess, HANDLE from, HANDLE toProcess, HANDLE* to, DWORD access, BOOL inherit,
                             DWORD options)
{
    const bool ownEnd = from == GetCurrentThread() && watchedEnds.Watched();
    if (ownEnd && watchedEnds.failOnWatched) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return FALSE;
    }
    const BOOL made = systemDuplicate(fromProcess, from, toProcess, to, access, inherit, options);
    if (made && ownEnd) {
        const std::scoped_lock held{watchedEnds.lock};
        watchedEnds.open.insert(*to);
    }
    return made;
}

BOOL WINAPI CloseWatched(HANDLE handle)
{
    {
        const std::scoped_lock held{watchedEnds.lock};
        watchedEnds.open.erase(handle);
    }
    return systemClose(handle);
}

// The library's handles watched while it lives, from none.
class EndsWatched {
public:
    EndsWatched() { Restart(); }
    void Restart() const
    {
        const std::scoped_lock held{watchedEnds.lock};
        watchedEnds.open.clear();
    }
    bool Diverted() const { return duplicate.Diverted() && close.Diverted(); }

private:
    LibraryImportDiversion duplicate{"kernel32.dll", "DuplicateHandle", reinterpret_cast<void*>(&DuplicateWatched)};
    LibraryImportDiversion close{"kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&CloseWatched)};
};

// The read lives on the sender's stack, and so does the function that it runs.
DWORD ReadFromSender(EndedSender& sender)
{
    int seen = 0;
    HandToWindowsThread(sender.window, TargetUse::Read, [&sender, &seen](reportscreen*, int) {
        sender.ran = true;
        ++seen;
    });
    return static_cast<DWORD>(seen);
}

DWORD WINAPI ReadUntilKilled(void* parameter)
{
    auto& sender = *static_cast<EndedSender*>(parameter);
    AttachThreadToMorvane(1);
    const SentWork work;
    sender.work = &work;
    watchedEnds.WatchThisThread();
    return sender.sends ? sender.sends(sender) : ReadFromSender(sender);
}

// A read whose sender ends while the window's thread runs it: nothing of the sender's stack is used once it may have
// gone.
DWORD ReadEndingAsItRuns(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    HandToWindowsThread(sender.window, TargetUse::Read, [&sender](reportscreen*, int) {
        EndedSender& reader = sender;
        reader.ran = true;
        reader.whileRunning(reader);
    });
    return 0;
}

DWORD WINAPI ReadKilledAsItRuns(void* parameter)
{
    auto& sender = *static_cast<EndedSender*>(parameter);
    AttachThreadToMorvane(1);
    const SentWork work;
    sender.work = &work;
    watchedEnds.WatchThisThread();
    return sender.sends ? sender.sends(sender) : ReadEndingAsItRuns(sender);
}

// The given value, which the built-ins below take by value and answer once they have run what the sender was given.
constexpr int givenInput = 41;

// A built-in that takes its input by value and writes its answer to the test's record of the sender, which outlives it:
// it reads its input only after the sender may have ended.
DWORD ReadByValue(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    HandToWindowsThread(sender.window, TargetUse::Read, [reader = &sender, given = givenInput](reportscreen*, int) {
        reader->ran = true;
        if (reader->whileRunning)
            reader->whileRunning(*reader);
        reader->answered = given + 1;
    });
    return 0;
}

// A built-in that answers through its own block, which the test keeps a count of.
DWORD ReadAnswering(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    HandedAnswer answer{0};
    sender.answer = answer.Block();
    HandToWindowsThread(sender.window, TargetUse::Read, answer.Writer([reader = &sender](reportscreen*, int) {
        reader->ran = true;
        if (reader->whileRunning)
            reader->whileRunning(*reader);
        return givenInput + 1;
    }));
    return static_cast<DWORD>(answer.Take());
}

// A property expression and a companion library's calls, sent to the probe numbered 1 with what they are given on the
// sender's stack; a write writes the text below.
constexpr char writtenByProperty[] = "written by property", writtenByHandle[] = "written by handle";

DWORD ReadsProperty(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    Push(std::to_string(Prop::Text));
    Mor$GetPropS(1, 0, sender.screen);
    return static_cast<DWORD>(Pop().size());
}

// Writes the property from a variable on the sender's stack.
DWORD WritesVariable(EndedSender& sender, int prop)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    char text[sizeof writtenByProperty];
    std::ranges::copy(writtenByProperty, text);
    const UfoPtr variable{Mor$Mem2Ufo(text, TypeCode::Cstring, 0, sizeof text, 0)};
    Push(std::to_string(prop));
    Mor$SetPropV(1, variable.get(), 0, sender.screen);
    return 0;
}

DWORD WritesProperty(EndedSender& sender)
{
    return WritesVariable(sender, Prop::Text);
}

// The probe takes these bytes as they are written, as an IMAGE takes its image.
DWORD WritesBytes(EndedSender& sender)
{
    return WritesVariable(sender, Prop::ImageBits);
}

DWORD ReadsControl(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    DynStr text;
    Wsl$GetControlProperty(sender.control, Prop::Text, text);
    return static_cast<DWORD>(text.length());
}

DWORD WritesControl(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    char text[sizeof writtenByHandle];
    std::ranges::copy(writtenByHandle, text);
    Wsl$SetControlProperty(sender.control, Prop::Text, text);
    return 0;
}

// A change of the window that lives on the sender's stack, as a property write does.
struct ChangeOnTheStack final : WindowAccess {
    explicit ChangeOnTheStack(EndedSender& sender) : sender{sender} {}
    void RunOn(reportscreen*) override { sender.ran = true; }
    EndedSender& sender;
};

DWORD ChangeFromTheStack(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    ChangeOnTheStack change{sender};
    RunOnWindowsThread(sender.window, change);
    return 0;
}

DWORD ChangeByValue(EndedSender& sender)
{
    sender.stackBase = reinterpret_cast<const NT_TIB*>(NtCurrentTeb())->StackBase;
    HandToWindowsThread(sender.window, TargetUse::Change,
                        [reader = &sender](reportscreen*, int) { reader->ran = true; });
    return 0;
}

// A window procedure that ends its thread, as program code may, without unwinding it.
LRESULT CALLBACK EndingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ExitThread(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI ReadUntilEnded(void* parameter)
{
    auto& sender = *static_cast<EndedSender*>(parameter);
    AttachThreadToMorvane(1);
    WNDCLASSA kind{};
    kind.lpfnWndProc = EndingWindowProc;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "EndingItsThread";
    RegisterClassA(&kind);
    sender.ending =
        CreateWindowExA(0, kind.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance, nullptr);
    watchedEnds.WatchThisThread();
    if (sender.sends)
        return sender.sends(sender);
    return sender.whileRunning ? ReadEndingAsItRuns(sender) : ReadFromSender(sender);
}

// The system still hands the window's thread a message sent by a thread that has died since; the access that it
// names lived on the dead thread's stack, and is not made. The sender is killed, or ends in its wait by answering a
// message whose handler ends its thread: that thread ends as threads do, its THREAD variables deleted, with its read
// still listed, also when the system made it no handle that tells its end, which the diagnostic log then says.
TEST(MdiTarget, AnAccessWhoseSenderEndedBeforeItsWindowTookItIsNotMade)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const EndsWatched watching;
    ASSERT_TRUE(watching.Diverted());
    const auto kill = [](EndedSender& sender, HANDLE thread) {
        ASSERT_TRUE(KillInSentWork(*sender.work.load(), thread));
    };
    // Sent without waiting for the answer, so that the sender answers it in its wait.
    const auto end = [](EndedSender& sender, HANDLE) { ASSERT_TRUE(SendNotifyMessageA(sender.ending, WM_APP, 0, 0)); };
    struct Row {
        const char* what;
        LPTHREAD_START_ROUTINE body;
        void (*end)(EndedSender&, HANDLE);
        bool noHandle;
    };
    const Row rows[] = {
        {"killed", ReadUntilKilled, kill, false},
        {"ended in its wait", ReadUntilEnded, end, false},
        {"ended in its wait, with no handle of its end", ReadUntilEnded, end, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        watchedEnds.failOnWatched = row.noHandle;
        CaughtDiagnostics log{"ended_sender.log"};
        EndedSender sender{window->hwnd};
        const Owned<HANDLE> thread{CreateThread(nullptr, 0, row.body, &sender, 0, nullptr)};
        ASSERT_TRUE(thread);
        // Nothing of this thread's queue is answered here: the wait ends once the read is in it.
        ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, hangBound, QS_SENDMESSAGE, 0), WAIT_OBJECT_0);
        row.end(sender, thread.get());
        ASSERT_EQ(WaitForSingleObject(thread.get(), hangBound), WAIT_OBJECT_0);
        watchedEnds.Unwatch(GetThreadId(thread.get()));

        // Answers what was sent.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_FALSE(sender.ran.load()) << "an access was made on the stack of a thread that had died";
        EXPECT_EQ(log.Text().find("made no handle") != std::string::npos, row.noHandle) << "the log: " << log.Text();
    }
    watchedEnds.failOnWatched = false;
}

// Reads the window from a thread of its own, which the caller answers, and waits until that thread has ended.
void ReadFromAnotherThread(HWND window)
{
    EndedSender reader{window};
    std::atomic<bool> ended = false;
    const LanguageThread reading{[&] {
        ReadFromSender(reader);
        ended = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return ended.load(); }));
}

// Starts the sender on a thread of its own, which it knows, and waits until its access is in this thread's queue, of
// which nothing is answered here. Null when it does not come.
Owned<HANDLE> StartSender(EndedSender& sender, LPTHREAD_START_ROUTINE body)
{
    Owned<HANDLE> thread{CreateThread(nullptr, 0, body, &sender, CREATE_SUSPENDED, nullptr)};
    if (!thread)
        return {};
    sender.thread = thread.get();
    ResumeThread(thread.get());
    if (MsgWaitForMultipleObjectsEx(0, nullptr, hangBound, QS_SENDMESSAGE, 0) != WAIT_OBJECT_0)
        return {};
    return thread;
}

// A sender that ends while its access runs, or that is killed and whose access is never taken, since the window that
// it was sent to is destroyed first, leaves nothing listed: the handle that tells its end is closed once nothing
// can read it, at the latest once another thread first sends an access. The sender is killed, or ends in its wait by
// answering a message whose handler ends its thread, from inside the access.
TEST(MdiTarget, ASenderThatEndsInItsWaitLeavesNoHandleOnceNothingCanReadIt)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const EndsWatched watching;
    ASSERT_TRUE(watching.Diverted());
    // Inside the access, on the window's thread, which waits for the sender to have ended.
    const auto killAsItRuns = [](EndedSender& sender) {
        ASSERT_TRUE(KillInSentWork(*sender.work.load(), sender.thread));
    };
    const auto endAsItRuns = [](EndedSender& sender) {
        ASSERT_TRUE(SendNotifyMessageA(sender.ending, WM_APP, 0, 0));
        ASSERT_EQ(WaitForSingleObject(sender.thread, hangBound), WAIT_OBJECT_0);
    };
    struct Row {
        const char* what;
        LPTHREAD_START_ROUTINE body;
        void (*whileRunning)(EndedSender&);
        bool ran;         // whether the access began
        bool droppedLive; // whether the window dropped what was sent to it before the sender was killed
        bool closedFirst; // whether the handle is closed before another thread first sends
    };
    const Row rows[] = {
        {"killed while its access runs", ReadKilledAsItRuns, killAsItRuns, true, false, false},
        {"ended in its wait while its access runs", ReadUntilEnded, endAsItRuns, true, false, true},
        {"killed before its window, destroyed first, took its access", ReadUntilKilled, nullptr, false, false, true},
        {"killed after its window, destroyed first, dropped its access", ReadUntilKilled, nullptr, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        watching.Restart();
        // A window that is destroyed as the library's windows are, with no sent message answered first.
        const HWND going =
            row.whileRunning ? nullptr
                             : CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        EndedSender sender{going ? going : window->hwnd};
        sender.whileRunning = row.whileRunning;
        const Owned<HANDLE> thread = StartSender(sender, row.body);
        ASSERT_TRUE(thread);
        if (going) {
            // Dropped while the sender lives, the access is still listed as the sender dies, and the system throws
            // its message away with the window.
            if (row.droppedLive)
                DropPostedChanges(going);
            ASSERT_TRUE(KillInSentWork(*sender.work.load(), thread.get()));
            if (!row.droppedLive)
                DropPostedChanges(going);
            DestroyWindow(going);
        }
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        ASSERT_EQ(WaitForSingleObject(thread.get(), hangBound), WAIT_OBJECT_0);
        watchedEnds.Unwatch(GetThreadId(thread.get()));
        EXPECT_EQ(sender.ran.load(), row.ran);
        // The window's thread as it ends the access, or the window's destroy, closes what it finds ended.
        if (row.closedFirst) {
            EXPECT_EQ(watchedEnds.StillOpen(), 0U) << "the handle is left for another thread's first send";
        }

        // A thread that sends for the first time looks at the senders that nothing else would look at again.
        ReadFromAnotherThread(window->hwnd);
        EXPECT_EQ(watchedEnds.StillOpen(), 0U) << "the handle of an ended sender's end is still open";
    }
}

// A sender that ends while the window's thread runs its access, killed or by what it answers in its wait, has nothing
// of its stack read or written afterwards: the window's thread ends the access, hands back its error state and takes it
// off without going back to the stack that the sender left, which the system may free and give to something else. A
// built-in handed so reads what it took by value, and writes its answer, in the block that it was handed in.
TEST(MdiTarget, ASenderThatEndsWhileItsAccessRunsHasNothingOnItsStackTouchedAfterItsEnd)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    static bool guarded = false;
    // Inside the access, on the window's thread, once the sender has ended.
    const auto killAsItRuns = [](EndedSender& sender) {
        ASSERT_TRUE(KillInSentWork(*sender.work.load(), sender.thread));
        guarded = GuardEndedStack(sender.stackBase);
    };
    const auto endAsItRuns = [](EndedSender& sender) {
        ASSERT_TRUE(SendNotifyMessageA(sender.ending, WM_APP, 0, 0));
        ASSERT_EQ(WaitForSingleObject(sender.thread, hangBound), WAIT_OBJECT_0);
        guarded = GuardEndedStack(sender.stackBase);
    };
    struct Row {
        const char* what;
        LPTHREAD_START_ROUTINE body;
        void (*whileRunning)(EndedSender&);
        DWORD (*sends)(EndedSender&);
        int answered; // in the test's record
        int answer;   // in the built-in's block
    };
    const Row rows[] = {
        {"killed while its access runs", ReadKilledAsItRuns, killAsItRuns, nullptr, 0, 0},
        {"ended in its wait while its access runs", ReadUntilEnded, endAsItRuns, nullptr, 0, 0},
        {"killed while its built-in runs, which has its input by value", ReadKilledAsItRuns, killAsItRuns, ReadByValue,
         givenInput + 1, 0},
        {"ended in its wait while its built-in runs, which has its input by value", ReadUntilEnded, endAsItRuns,
         ReadByValue, givenInput + 1, 0},
        {"killed while its built-in runs, which answers in its block", ReadKilledAsItRuns, killAsItRuns, ReadAnswering,
         0, givenInput + 1},
        {"ended in its wait while its built-in runs, which answers in its block", ReadUntilEnded, endAsItRuns,
         ReadAnswering, 0, givenInput + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        guarded = false;
        EndedSender sender{window->hwnd};
        sender.whileRunning = row.whileRunning;
        sender.sends = row.sends;
        const Owned<HANDLE> thread = StartSender(sender, row.body);
        ASSERT_TRUE(thread);
        // Answers the read, which ends its sender and guards its stack before it returns.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_TRUE(sender.ran.load());
        EXPECT_TRUE(guarded) << "the sender's stack could not be made unreadable";
        EXPECT_EQ(sender.answered.load(), row.answered);
        EXPECT_EQ(sender.answer ? *sender.answer : 0, row.answer);
        watchedEnds.Unwatch(GetThreadId(thread.get()));
        // The next first send takes off what the killed sender left listed.
        ReadFromAnotherThread(window->hwnd);
    }
}

// The same for a property expression or a companion library's call sent to another thread's window, a read or a write:
// the window's thread makes it from what was copied into its block, and a write with what the sender gave it. The
// sender ends inside the probe's first look at the access, or is killed in its wait with no handle of its end, so that
// the window's thread cannot see its end and makes the access after it.
TEST(MdiTarget, APropertyOrControlAccessWhoseSenderEndsHasNothingOnItsStackTouchedAfterItsEnd)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const EndsWatched watching;
    ASSERT_TRUE(watching.Diverted());
    ProbeControl& probe = ProbeOf(window, 1);
    ASSERT_TRUE(probe.hwnd);
    struct Access {
        const char* what;
        DWORD (*sends)(EndedSender&);
        const char* written; // the probe's text after it; null for a read
    };
    const Access accesses[] = {
        {"a property read", ReadsProperty, nullptr},
        {"a property write", WritesProperty, writtenByProperty},
        {"a property write that takes the variable's bytes", WritesBytes, writtenByProperty},
        {"a control read", ReadsControl, nullptr},
        {"a control write", WritesControl, writtenByHandle},
    };
    // Inside the access, on the window's thread: the sender's end as the access runs, and whether its stack was then
    // made unreadable.
    const auto killAsItRuns = [](EndedSender& sender) {
        return KillInSentWork(*sender.work.load(), sender.thread) && GuardEndedStack(sender.stackBase);
    };
    const auto endAsItRuns = [](EndedSender& sender) {
        return SendNotifyMessageA(sender.ending, WM_APP, 0, 0) &&
               WaitForSingleObject(sender.thread, hangBound) == WAIT_OBJECT_0 && GuardEndedStack(sender.stackBase);
    };
    struct Way {
        const char* what;
        LPTHREAD_START_ROUTINE body;
        bool (*asItRuns)(EndedSender&); // null for a sender killed in its wait, before the access begins
    };
    const Way ways[] = {
        {"killed while it runs", ReadKilledAsItRuns, killAsItRuns},
        {"ended in its wait while it runs", ReadUntilEnded, endAsItRuns},
        {"killed in its wait, with no handle of its end", ReadUntilKilled, nullptr},
    };
    for (const Way& way : ways) {
        for (const Access& access : accesses) {
            SCOPED_TRACE(std::string{access.what} + ", its sender " + way.what);
            Set({1, window.get()}, Prop::Text, "before");
            bool guarded = false;
            EndedSender sender{window->hwnd};
            sender.screen = window.get();
            sender.control = probe.hwnd;
            sender.sends = access.sends;
            probe.whenAsked = [&sender, &guarded, asItRuns = way.asItRuns] {
                sender.ran = true;
                if (asItRuns)
                    guarded = asItRuns(sender);
            };
            watchedEnds.failOnWatched = !way.asItRuns;
            const Owned<HANDLE> thread = StartSender(sender, way.body);
            ASSERT_TRUE(thread);
            if (!way.asItRuns)
                guarded = KillInSentWork(*sender.work.load(), thread.get()) && GuardEndedStack(sender.stackBase);
            watchedEnds.failOnWatched = false;
            // Answers the access, which ends its sender first, or after it has been killed.
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            probe.whenAsked = nullptr;
            EXPECT_TRUE(sender.ran.load()) << "the access was not made";
            EXPECT_TRUE(guarded) << "the sender did not end, or its stack could not be made unreadable";
            EXPECT_EQ(Get({1, window.get()}, Prop::Text), access.written ? access.written : "before");
            ASSERT_EQ(WaitForSingleObject(thread.get(), hangBound), WAIT_OBJECT_0);
            watchedEnds.Unwatch(GetThreadId(thread.get()));
            ReadFromAnotherThread(window->hwnd);
        }
    }
}

// A change handed to a window that has lent a field waits, before it begins, for the copy of that field to end: a
// sender killed meanwhile has its change left unmade, and nothing of its stack is read once it has gone, whether the
// change lived there or in a block of its own.
TEST(MdiTarget, AChangeWhoseSenderIsKilledWhileItsWindowWaitsForALentFieldIsNotMade)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    // Runs what another thread hands it inside this thread's wait for the lent field.
    const SentWork inTheWait;
    struct Row {
        const char* what;
        DWORD (*sends)(EndedSender&);
    };
    const Row rows[] = {
        {"a change on its sender's stack", ChangeFromTheStack},
        {"a built-in handed with what it needs by value", ChangeByValue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LendingFields lent{*window.get()};
        EndedSender sender{window->hwnd};
        sender.sends = row.sends;
        const Owned<HANDLE> thread = StartSender(sender, ReadKilledAsItRuns);
        ASSERT_TRUE(thread);
        bool guarded = false;
        // Queued behind the change, and so answered inside the wait that the change begins with.
        std::thread{[&] {
            inTheWait.Send([&] {
                guarded = KillInSentWork(*sender.work.load(), sender.thread) && GuardEndedStack(sender.stackBase);
                LendingFields::End(lent.Number());
            });
        }}.join();
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_TRUE(guarded) << "the sender was not killed in the wait, or its stack could not be made unreadable";
        EXPECT_FALSE(sender.ran.load()) << "a change was made for a sender that had died";
        watchedEnds.Unwatch(GetThreadId(thread.get()));
        ReadFromAnotherThread(window->hwnd);
    }
}

// A sender for which the system made no handle that tells its end, killed in its wait, leaves nothing listed once its
// access is made, since nothing tells whether its caller lives, or once its window is destroyed unmade.
TEST(MdiTarget, ASenderWithNoHandleOfItsEndKilledInItsWaitLeavesNothingListed)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const EndsWatched watching;
    ASSERT_TRUE(watching.Diverted());
    struct Row {
        const char* what;
        bool destroyedFirst;
        bool ran;
    };
    const Row rows[] = {
        {"its access then made", false, true},
        {"its window then destroyed", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t listedBefore = ListedSentAccesses();
        const HWND going = row.destroyedFirst ? CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                                nullptr, nullptr)
                                              : nullptr;
        watchedEnds.failOnWatched = true;
        EndedSender sender{going ? going : window->hwnd};
        sender.sends = ReadByValue;
        const Owned<HANDLE> thread = StartSender(sender, ReadUntilKilled);
        ASSERT_TRUE(thread);
        ASSERT_TRUE(KillInSentWork(*sender.work.load(), thread.get()));
        watchedEnds.Unwatch(GetThreadId(thread.get()));
        watchedEnds.failOnWatched = false;
        if (going) {
            DropPostedChanges(going);
            DestroyWindow(going);
        }
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(sender.ran.load(), row.ran);
        EXPECT_EQ(ListedSentAccesses(), listedBefore) << "the killed sender's access is still listed";
    }
}

// A thread for which the system makes no handle that tells its end says so once, however often it sends, and asks
// again at each send: once the system makes one, the thread holds it as any other sender does.
TEST(MdiTarget, ASenderWithNoHandleOfItsEndSaysSoOnceAndAsksAgainAtItsNextSend)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    const EndsWatched watching;
    ASSERT_TRUE(watching.Diverted());
    CaughtDiagnostics log{"ended_sender.log"};
    std::size_t openWithout = 0, openWith = 0;
    EndedSender reader{window->hwnd};
    std::atomic<bool> ended = false;
    const LanguageThread reading{[&] {
        watchedEnds.WatchThisThread();
        watchedEnds.failOnWatched = true;
        ReadFromSender(reader);
        ReadFromSender(reader);
        openWithout = watchedEnds.StillOpen();
        watchedEnds.failOnWatched = false;
        ReadFromSender(reader);
        openWith = watchedEnds.StillOpen();
        watchedEnds.Unwatch(GetCurrentThreadId());
        ended = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return ended.load(); }));
    EXPECT_TRUE(reader.ran.load());
    EXPECT_EQ(openWithout, 0U);
    EXPECT_EQ(openWith, 1U) << "the thread did not ask for a handle again";
    const std::string text = log.Text();
    const std::size_t first = text.find("made no handle");
    ASSERT_NE(first, std::string::npos) << "the log: " << text;
    EXPECT_EQ(text.find("made no handle", first + 1), std::string::npos) << "the log: " << text;
}

// What a killed sender's built-in held, whose release hands a read to a window, as the release of a value may run
// program code that does so: it runs wherever the built-in's last count goes.
struct SendsAsItGoes {
    HWND window;
    std::atomic<bool>& read;
    ~SendsAsItGoes()
    {
        HandToWindowsThread(window, TargetUse::Read, [&read = read](reportscreen*, int) { read = true; });
    }
};

// The window that a sender's SendsAsItGoes reads as it goes, and whether the read was made.
HWND readAsItGoes = nullptr;
std::atomic<bool> readMadeAsItWent = false;

DWORD ReadHoldingWhatSendsAsItGoes(EndedSender& sender)
{
    // Its one count is the built-in's: nothing of it is left on the stack that the kill keeps.
    HandToWindowsThread(sender.window, TargetUse::Read,
                        [reader = &sender, held = std::make_shared<SendsAsItGoes>(readAsItGoes, readMadeAsItWent)](
                            reportscreen*, int) { reader->ran = held != nullptr; });
    return 0;
}

// Work run on a thread of the language of its own, and whether it has ended.
struct RunningAlone {
    std::function<void()> work;
    std::atomic<bool> ended = false;
};

DWORD WINAPI RunAlone(void* parameter)
{
    auto& running = *static_cast<RunningAlone*>(parameter);
    AttachThreadToMorvane(1);
    running.work();
    running.ended = true;
    return 0;
}

// Runs the work on a thread of its own while this thread answers what is sent to it; false when the thread has not
// ended in time, which is then left as it stands, with what it runs.
bool EndsOnAThreadOfItsOwn(std::function<void()> work)
{
    auto* running = new RunningAlone{std::move(work)};
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, RunAlone, running, 0, nullptr)};
    if (!thread || !PumpUntil([&] { return running->ended.load(); }))
        return false;
    WaitForSingleObject(thread.get(), hangBound);
    delete running;
    return true;
}

// A killed sender's access that never began is let go with what it holds once the list of sent accesses is, so that
// what it captured may send another access as it goes, whichever thread takes the access off: the thread that destroys
// the window that it was sent to, and another thread's first send.
TEST(MdiTarget, WhatAKilledSendersAccessHeldIsLetGoOutsideTheListOfSentAccesses)
{
    const Opened window{Window("Receiving", At(0, 0, 150, 90), Probe("one", Feq(1), At(10, 10, 60, 20))), Mor$pwopen};
    readAsItGoes = window->hwnd;
    struct Row {
        const char* what;
        bool droppedLive; // the window dropped what was sent to it before the sender was killed
    };
    const Row rows[] = {
        {"taken off as its window is destroyed", false},
        {"taken off at another thread's first send", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        readMadeAsItWent = false;
        const std::size_t listedBefore = ListedSentAccesses();
        const HWND going = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        EndedSender sender{going};
        sender.sends = ReadHoldingWhatSendsAsItGoes;
        const Owned<HANDLE> thread = StartSender(sender, ReadUntilKilled);
        ASSERT_TRUE(thread);
        if (row.droppedLive)
            DropPostedChanges(going);
        ASSERT_TRUE(KillInSentWork(*sender.work.load(), thread.get()));
        ASSERT_EQ(WaitForSingleObject(thread.get(), hangBound), WAIT_OBJECT_0);
        watchedEnds.Unwatch(GetThreadId(thread.get()));
        // On a thread that has sent nothing yet, which takes off what a killed sender left as it first sends.
        ASSERT_TRUE(EndsOnAThreadOfItsOwn([&] {
            if (!row.droppedLive)
                DropPostedChanges(going);
            else {
                EndedSender reader{window->hwnd};
                ReadFromSender(reader);
            }
        })) << "the access's release, sending another access, did not come back";
        DestroyWindow(going);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_FALSE(sender.ran.load()) << "an access was made for a sender that had died";
        EXPECT_TRUE(readMadeAsItWent.load()) << "the read sent as the access went was not made";
        EXPECT_EQ(ListedSentAccesses(), listedBefore);
    }
}

// Rows that the program lends a LIST, which say whether the list has looked at them, and on which thread it first did.
class LentRows final : public ListContents {
public:
    int MOR_CDECL RecordCount() override { return Reached(), rows; }
    int MOR_CDECL FieldCount() override { return Reached(), 1; }
    void MOR_CDECL SetRecord(int) override { Reached(); }
    void MOR_CDECL SetWidth(int) override { Reached(); }

    static constexpr int rows = 5;
    std::atomic<bool> reached = false;
    std::atomic<DWORD> firstOn = 0;

private:
    void Reached()
    {
        DWORD none = 0;
        firstOn.compare_exchange_strong(none, GetCurrentThreadId());
        reached = true;
    }
};

// A thread of the language with a window state and no window of its own, whose class property writes so go to the
// application frame, another thread's window: it opens a window and closes it again first.
void WithoutAWindowOfItsOwn(const std::function<void()>& then)
{
    const Description description{Window("Gone", At(0, 0, 80, 40))};
    reportscreen* const gone = description.Declare(Mor$pwopen);
    Mor$OPENwindow(gone);
    Mor$CLOSEwindow(gone);
    then();
    Mor$freewindow(gone);
}

// A class property written by a thread without a window of its own goes to the application frame, which another
// thread owns: the frame's thread gives the rows to the LIST on its toolbar, and the frame's thread then sees them
// there. A write that the frame's thread has not begun when the frame closes, sent or (under the MDI lock) posted, is
// refused: the list never takes the rows, the writer goes on, and nothing of the write stays listed.
TEST(MdiTarget, AClassPropertyWrittenToAnotherThreadsFrameIsMadeOnItsThreadOrRefusedOnceItCloses)
{
    constexpr int listFeq = 7;
    const auto frameWithAList = [] {
        return Application("Frame", At(0, 0, 500, 400),
                           ToolBar(At(0, 0, 300, 40), List(Feq(listFeq), At(2, 2, 120, 30), FromText("a|b"))));
    };
    {
        LentRows lent;
        const Opened frame{frameWithAList(), Mor$paopen};
        Play({});
        std::atomic<bool> written = false;
        const LanguageThread writer{[&] {
            WithoutAWindowOfItsOwn(
                [&] { Wsl$SetClassProperty(listFeq, Prop::From, static_cast<ListContents*>(&lent)); });
            written = true;
        }};
        ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
        EXPECT_EQ(lent.firstOn.load(), GetCurrentThreadId()) << "the list took the rows on another thread than its own";
        const auto* list = dynamic_cast<const ListControl*>(GetControlByEquate(frame.get(), listFeq));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->RowCount(), LentRows::rows) << "the frame's list does not show the lent rows";
        EXPECT_TRUE(PumpUntil([&] { return writer.ended.load(); }));
    }
    struct Row {
        const char* what;
        bool underTheMdiLock;
    };
    for (const Row row : {Row{"sent", false}, Row{"posted under the MDI lock", true}}) {
        SCOPED_TRACE(row.what);
        LentRows lent;
        const std::size_t listedBefore = ListedSentAccesses();
        const Opened frame{frameWithAList(), Mor$paopen};
        Play({});
        std::atomic<bool> ready = false, handed = false, written = false;
        const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const LanguageThread writer{[&] {
            WithoutAWindowOfItsOwn([&] {
                ready = true;
                WaitForSingleObject(go.get(), hangBound);
                std::optional<MdiLock> lock;
                if (row.underTheMdiLock)
                    lock.emplace(hangBound);
                handed = !row.underTheMdiLock || lock->Held();
                Wsl$SetClassProperty(listFeq, Prop::From, static_cast<ListContents*>(&lent));
            });
            written = true;
        }};
        ASSERT_TRUE(PumpUntil([&] { return ready.load(); }));
        // Nothing that the writer sends or posts from here on is answered here until the frame has closed.
        SetEvent(go.get());
        if (row.underTheMdiLock)
            ASSERT_TRUE(Eventually([&] { return written.load(); })) << "the posted write waited for the frame";
        else
            ASSERT_TRUE(Eventually([&] { return ListedSentAccesses() > listedBefore; }));
        Mor$CLOSEwindow(frame.get());
        ASSERT_TRUE(PumpUntil([&] { return written.load() && writer.ended.load(); }));
        EXPECT_TRUE(handed.load());
        EXPECT_FALSE(lent.reached.load()) << "the closed frame's list took the rows";
        EXPECT_EQ(ListedSentAccesses(), listedBefore) << "the refused write is still listed";
    }
}

} // namespace
