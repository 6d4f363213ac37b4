// What a program does with its threads once they exist: numbering, suspending, locking, IDLE and sleeping.
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_table.h"

#include <morvane/diagnostics.h>

#include <cfloat>
#include <mutex>
#include <utility>

namespace {

constexpr DWORD anyInput = QS_ALLINPUT | 0x800 | 0x1000; // with touch and pointer input

// How many more times this thread has taken the program's thread lock than it has let it go, through these entries.
thread_local int lockBalance = 0;

void CallHook(Hook which)
{
    if (const auto hook = systemSettings.HookAs<void()>(which))
        hook();
}

MainThread* AsMain(THREAD* thread)
{
    return thread && thread->IsMain() ? static_cast<MainThread*>(thread) : nullptr;
}

constexpr char lockupRefusal[] = "Thread can't be suspended to avoid lockup";

// Under the table: takes the entry out of a list that SUSPEND keeps there.
template <typename Entry>
void UnlinkEntry(Entry*& first, const Entry& entry)
{
    for (Entry** at = &first; *at; at = &(*at)->next) {
        if (*at == &entry) {
            *at = entry.next;
            break;
        }
    }
}

// A SUSPEND, or a RESUME, that asks or tells a thread's windows outside the table, where the thread may end meanwhile:
// listed under the table, and only while the thread has not begun to end, which it marks under the table too. The
// thread lets its windows go only once it is listed no more (AwaitSuspendsOfWindows).
struct WindowsAsked {
    const THREAD* thread;
    WindowsAsked* next = nullptr;
};

WindowsAsked* windowsAsked = nullptr;

WakeSignal& WindowsNoLongerAsked()
{
    static WakeSignal signal;
    return signal;
}

// The thread's windows, kept for as long as this lives; null when the thread has none, or has begun to end.
class WindowsInUse {
public:
    explicit WindowsInUse(const THREAD& thread) : asked_{&thread}
    {
        const auto locked = LockedThreadList();
        if (thread.state == ThreadState::Ending || !thread.Windows())
            return;
        windows_ = thread.Windows();
        asked_.next = std::exchange(windowsAsked, &asked_);
    }
    WindowsInUse(const WindowsInUse&) = delete;
    WindowsInUse& operator=(const WindowsInUse&) = delete;

    ~WindowsInUse()
    {
        if (!windows_)
            return;
        {
            const auto locked = LockedThreadList();
            UnlinkEntry(windowsAsked, asked_);
        }
        WindowsNoLongerAsked().Notify();
    }

    ThreadWindows* get() const { return windows_; }

private:
    WindowsAsked asked_;
    ThreadWindows* windows_ = nullptr;
};

const char* ReasonNotToSuspend(const THREAD& thread)
{
    if (!thread.handle || thread.IsAttached())
        return "External thread can't be suspended";
    if (thread.IsMain())
        return lockupRefusal;
    const WindowsInUse windows{thread};
    if (windows.get() && !windows.get()->CanSuspend())
        return lockupRefusal;
    return nullptr;
}

// The entry that the use lists is unlinked by its destructor, which the compiler does not follow here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
void TellResumed(const THREAD& thread)
{
    const WindowsInUse windows{thread};
    if (windows.get())
        windows.get()->Resumed();
}
#pragma GCC diagnostic pop

// The owner that a box coming up on this thread is given as it begins (WM_INITDIALOG), after the system has made it
// with none, and so has disabled no window for it: the box is owned by the window, above it and with it on the screen,
// and the system neither disables that window as the box comes up nor enables it as the box goes, which it does by
// messages sent to the window's thread.
thread_local HWND ownerGivenAsTheBoxBegins = nullptr;

LRESULT CALLBACK GiveTheBoxItsOwner(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG && ownerGivenAsTheBoxBegins)
        SetWindowLongPtrA(message->hwnd, GWLP_HWNDPARENT,
                          reinterpret_cast<LONG_PTR>(std::exchange(ownerGivenAsTheBoxBegins, nullptr)));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// With `disablesOwner` false, the box is owned by `owner` all the same, but disables nothing and sends nothing to the
// owner's thread: it is not modal to the owner.
void ShowRefusal(const char* reason, HWND owner, bool disablesOwner = true)
{
    {
        // The box waits for messages, and its owner is the other thread's window: the system disables that window
        // (the top one above it, the frame's for an MDI window) by a message sent to its thread, which may be waiting
        // for the program's thread lock. Held here, neither would ever go on.
        const ThreadLockReleased letOthersIn;
        const bool owned = IsWindow(owner);
        if (owned && !disablesOwner) {
            ownerGivenAsTheBoxBegins = owner;
            const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, GiveTheBoxItsOwner, nullptr, GetCurrentThreadId());
            MessageBoxA(nullptr, reason, "SUSPEND Fault", MB_ICONEXCLAMATION);
            if (hook)
                UnhookWindowsHookEx(hook);
            ownerGivenAsTheBoxBegins = nullptr;
        } else {
            MessageBoxA(owned ? owner : nullptr, reason, "SUSPEND Fault", MB_ICONEXCLAMATION);
        }
    }
    // Code that the box brings in may leave the floating-point unit in another state.
    _clearfp();
    _controlfp(_PC_64, _MCW_PC);
}

} // namespace

// Whether this thread holds the program's thread lock, for a dialog or a wait that lets it go: the is-locked hook's
// answer when the program installs one. Without that hook the library's own count decides. A started thread takes
// the lock as its body begins and lets it go as it ends; any other thread runs the program's code holding it already.
// Every take and let-go through the entries below moves the count, so a thread in its event loop between its handlers,
// or on its way out after its body, where the library has let the lock go, does not hold it: letting go a lock that
// the thread does not hold would have it take the lock at the end of the wait and keep it.
bool HoldsProgramThreadLock()
{
    if (const auto isLocked = systemSettings.HookAs<int()>(Hook::ThreadLocked))
        return isLocked() != 0;
    const THREAD* thread = ThreadSlot::Get();
    const int heldWithoutTakes = thread && !thread->IsAttached() && !thread->IsMain() ? 0 : 1;
    return lockBalance + heldWithoutTakes > 0;
}

int Mor$THREAD()
{
    const THREAD* thread = ThreadSlot::Get();
    return thread ? thread->Number() : 0;
}

namespace {

// A SUSPEND that has marked its thread and not yet stopped it: between the two it tells the thread's windows, outside
// the thread table, whose rank comes after theirs. A thread that suspends itself stays in the list until the stopper
// has stopped it. The list is kept under the table, where RESUME and the stopper look at it.
struct SuspendInFlight {
    THREAD* thread;
    SuspendInFlight* next = nullptr;
    bool linked = false;
    bool takenBack = false; // by a RESUME that found the thread not stopped by the system
    bool stopAsked = false; // of the stopper, by a thread that suspends itself and waits on `hold` to be stopped
    bool stopped = false;   // by the stopper, through the system
    bool refused = false;   // by the stopper, which found the thread inside the system's code at every try
    int tries = 0;          // of the stopper's, which found the thread inside the system's code
    HANDLE hold = nullptr;  // set by the RESUME that takes the stop back, or by the stopper once the thread is stopped
};

SuspendInFlight* suspendsInFlight = nullptr;

void Unlink(SuspendInFlight& flight)
{
    const auto locked = LockedThreadList();
    for (SuspendInFlight** at = &suspendsInFlight; *at; at = &(*at)->next) {
        if (*at == &flight) {
            *at = flight.next;
            break;
        }
    }
    flight.linked = false;
}

SuspendInFlight* FindInFlight(const THREAD& thread)
{
    for (SuspendInFlight* flight = suspendsInFlight; flight; flight = flight->next) {
        if (flight->thread == &thread && !flight->takenBack)
            return flight;
    }
    return nullptr;
}

} // namespace

bool IsSuspendInFlight(const THREAD& thread)
{
    return FindInFlight(thread) != nullptr;
}

bool TakeBackSuspendInFlight(const THREAD& thread)
{
    SuspendInFlight* const flight = FindInFlight(thread);
    if (!flight)
        return false;
    flight->takenBack = true;
    if (flight->hold)
        SetEvent(flight->hold);
    return true;
}

namespace {

// Under the table: a mark that no stop follows. The record says running again unless another SUSPEND still has the
// thread marked or stopped.
void GiveUpMark(SuspendInFlight& flight)
{
    Unlink(flight);
    if (flight.thread->state == ThreadState::Suspended && !IsSuspendInFlight(*flight.thread))
        flight.thread->state = ThreadState::Running;
}

enum class Outcome {
    Suspended,    // or taken back by a RESUME before the stop: SUSPEND answers 1
    NotSuspended, // the thread ends, or could not be stopped: 0
    Refused,      // the thread stayed inside the system's code: 0, and the refusal's text unless quiet
    Needed,       // stopped, its windows were needed again (MayStayStopped), and let run on: 0, as Refused
};

// How often a stop tries to find its thread outside the system's own code before it gives up. Nothing in the system
// tells when a thread leaves that code, so the stop lets the thread run, gives the processor up for a tick and looks
// again; a thread on its way into a wait for a lock comes to that wait's system call within a few tries, and one that
// stays there (one that spins in the system's code) is refused. The number bounds the loop and decides nothing else.
// A yield that gives up no more than the rest of a turn may find the thread not run at all on a busy machine; a sleep
// gives it a tick at least, in which the thread, ready to run, can run. The thread table, the heaps and the layout
// turn are held over one try and let go for the sleep.
constexpr int systemCodeTries = 500;

void PauseBetweenTries()
{
    Sleep(1);
}

// The stop that the mark announced, made under the table one try at a time, unless a RESUME has taken the mark back
// (the thread is not stopped, and SUSPEND still answers 1), or the thread has begun to end meanwhile, or ended without
// a word (it is not stopped, and SUSPEND answers 0). The mark stays between tries, so a RESUME then takes it back as
// it would before the first.
//
// The thread runs between the windows' answer and the first try, and between tries: each try that stops it asks its
// windows again, with the thread stopped and the windows' lock held from before the stop (so that the thread is not
// stopped holding it), and lets it run on when they are needed again.
Outcome StopMarked(SuspendInFlight& flight, RankedLock* windowsLock)
{
    for (int tries = 1;; ++tries) {
        {
            std::unique_lock<RankedLock> windowsStill;
            if (windowsLock) {
                windowsStill = std::unique_lock{*windowsLock};
                // A thread's windows go once it says it ends, and their going waits for the lock held here.
                if (ThreadWindows* windows = flight.thread->Windows();
                    windows && flight.thread->state != ThreadState::Ending)
                    windows->BeforeStopTry();
            }
            const auto locked = LockedThreadList();
            if (flight.thread->state == ThreadState::Ending) {
                Unlink(flight);
                return Outcome::NotSuspended;
            }
            if (flight.takenBack) {
                Unlink(flight);
                return Outcome::Suspended;
            }
            // With the table locked, the thread cannot be caught holding it; nor, with the layout lock, holding that.
            const Stopping stopping = SuspendOutsideLayout(*flight.thread);
            if (stopping == Stopping::Stopped) {
                // Not ending, and stopped, the thread still has its windows. Windows that it has come to have since
                // SUSPEND looked (made as it was marked) are asked under their lock too: the thread runs on to the
                // next try, which takes the lock before it stops the thread.
                ThreadWindows* windows = flight.thread->Windows();
                if (windows && !windowsLock && (windowsLock = windows->StopLock())) {
                    ResumeThread(flight.thread->handle);
                    continue;
                }
                if (windows && !windows->MayStayStopped()) {
                    ResumeThread(flight.thread->handle);
                    GiveUpMark(flight);
                    return Outcome::Needed;
                }
                Unlink(flight);
                return Outcome::Suspended;
            }
            if (stopping == Stopping::NotStopped || tries == systemCodeTries) {
                GiveUpMark(flight);
                return stopping == Stopping::NotStopped ? Outcome::NotSuspended : Outcome::Refused;
            }
        }
        PauseBetweenTries();
    }
}

// A thread cannot let the table go and stop itself through the system in one step, and a RESUME between the two would
// find it running and be lost. So another thread stops it under the table, as SUSPEND stops any other: the stopper,
// made once by the first START (only a started thread can be suspended), before anything can wait for a thread that
// suspends itself. Making a thread needs the loader's lock, which a thread that waits for the suspended one may hold;
// the stopper, made already, needs nothing of the loader's to stop it.
struct Stopper {
    std::mutex making;
    HANDLE thread = nullptr;
    HANDLE wake = nullptr;    // set by a thread that asks to be stopped
    HANDLE waiting = nullptr; // set as the stopper begins to wait for `wake`, reset as it wakes
};

Stopper stopper;

// Under the table: one try at each thread that has asked and whose stop no RESUME has taken back; answers whether one
// was found inside the system's code and is to be tried again, after the table has been let go for a while. The
// thread waits on its hold, holding nothing, so it stands still there; once it is stopped, or given up on, the hold is
// set for it to find once it runs again, and its mark goes, so that the RESUME that lets it run records it as running.
bool TryThoseWhoAsked()
{
    const auto locked = LockedThreadList();
    bool again = false;
    for (SuspendInFlight** at = &suspendsInFlight; *at;) {
        SuspendInFlight& flight = **at;
        if (!flight.stopAsked || flight.takenBack) {
            at = &flight.next;
            continue;
        }
        const Stopping stopping = SuspendOutsideLayout(*flight.thread);
        if (stopping == Stopping::InSystemCode && ++flight.tries < systemCodeTries) {
            again = true;
            at = &flight.next;
            continue;
        }
        flight.stopAsked = false;
        flight.stopped = stopping == Stopping::Stopped;
        flight.refused = stopping == Stopping::InSystemCode;
        SetEvent(flight.hold);
        *at = flight.next;
        flight.linked = false;
    }
    return again;
}

DWORD WINAPI RunStopper(void*)
{
    // The stopper leaves only at the library's end, from inside this wait (see EndSelfStops).
    for (;;) {
        SignalObjectAndWait(stopper.waiting, stopper.wake, INFINITE, TRUE);
        ResetEvent(stopper.waiting);
        while (TryThoseWhoAsked())
            PauseBetweenTries();
    }
}

// Its own thread, which lets the thread table go for the stopper and waits, answering nothing, until it is stopped
// and then let run by a RESUME, or until a RESUME takes the stop back first. Held so, the thread runs nothing of the
// program's, and it lets the program's thread lock go first, so that the thread that is to RESUME it can take it.
Outcome StopSelf(SuspendInFlight& flight)
{
    const Unwound<Owned<HANDLE>> event{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const HANDLE hold = event->get();
    // However the thread leaves (a halt redirects it where it waits), the mark goes before the event, so that no
    // RESUME finds the event closed.
    const Finally letGo{[&flight] {
        if (flight.linked) {
            const auto locked = LockedThreadList();
            GiveUpMark(flight);
        }
    }};
    ThreadLockLetGo letOthersIn;
    letOthersIn.LetGo();
    {
        const auto locked = LockedThreadList();
        if (flight.takenBack) {
            Unlink(flight);
            return Outcome::Suspended;
        }
        if (!hold || !stopper.thread) {
            WslDebug$Diagnostic("Error: thread %lu could not be suspended: %s\r\n", GetCurrentThreadId(),
                                hold ? "no thread to stop it" : "no event to wait on");
            GiveUpMark(flight);
            return Outcome::NotSuspended;
        }
        flight.hold = hold;
        flight.stopAsked = true;
    }
    // Not the one wait, which answers sent messages: a thread that is to stop answers nothing, as a stopped one. The
    // stopper and a RESUME take only the table to end it, so a RESUME from any other thread breaks a cycle through
    // it, as it does one through a thread that the system has stopped. Asking and waiting in one step, the thread is
    // stopped inside the wait.
    const DWORD waited = SignalObjectAndWait(stopper.wake, hold, INFINITE, FALSE);
    const DWORD error = GetLastError();
    const auto locked = LockedThreadList();
    if (flight.stopped || flight.takenBack) {
        if (flight.linked)
            Unlink(flight);
        return Outcome::Suspended;
    }
    if (flight.refused) {
        GiveUpMark(flight);
        return Outcome::Refused;
    }
    // Only the stopper and a RESUME set the hold, so only a wait that could not be made ends without either.
    WslDebug$Diagnostic("Error: thread %lu could not wait to be suspended (wait %lu, error %lu)\r\n",
                        GetCurrentThreadId(), waited, error);
    GiveUpMark(flight);
    return Outcome::NotSuspended;
}

} // namespace

void AwaitSuspendsOfWindows(const THREAD& thread)
{
    const auto unasked = [&thread] {
        const auto locked = LockedThreadList();
        for (const WindowsAsked* asked = windowsAsked; asked; asked = asked->next) {
            if (asked->thread == &thread)
                return false;
        }
        return true;
    };
    constexpr const char* waitingFor = "a SUSPEND asking the windows of a thread that ends";
    FailedWaitFallback fallback{waitingFor};
    while (
        fallback.YieldedAfter(WaitAnsweringSentMessages(WindowsNoLongerAsked(), unasked, {.waitingFor = waitingFor})))
        continue;
}

void TellWindowsOfResume(int threadNumber)
{
    THREAD* const thread = threadNumber > 0 ? UseThread(threadNumber - 1) : nullptr;
    if (!thread)
        return;
    const Finally unuse{[thread] { ThreadUnuse(thread); }};
    TellResumed(*thread);
}

void MakeSelfStopper()
{
    const std::scoped_lock once{stopper.making};
    if (stopper.thread)
        return;
    stopper.wake = stopper.wake ? stopper.wake : CreateEventA(nullptr, FALSE, FALSE, nullptr);
    stopper.waiting = stopper.waiting ? stopper.waiting : CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stopper.wake || !stopper.waiting)
        return;
    const HANDLE thread = CreateThread(nullptr, 0, RunStopper, nullptr, 0, nullptr);
    if (!thread)
        return;
    // Past the loader's start of a new thread, which START waits for in its own thread too, the stopper needs the
    // loader no more.
    WaitForSingleObject(stopper.waiting, INFINITE);
    stopper.thread = thread;
}

namespace {

void EndSelfStops()
{
    // When the process ends, the stopper has been ended wherever it was.
    if (!stopper.thread || ProcessIsEnding())
        return;
    // No thread of the program runs any more to suspend itself, so the stopper comes back to its wait and stays there.
    // It leaves from inside the wait, without returning to this module, which is about to go: it ends waiting for the
    // loader's lock, which the library's end holds, and once that is over it no longer sees the library.
    WaitForSingleObject(stopper.waiting, INFINITE);
    const Owned<HANDLE> thread{std::exchange(stopper.thread, nullptr)};
    QueueUserAPC(reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(&ExitThread)), thread.get(), 0);
    // Its events stay open: a wait whose handle is closed may end before the stopper's end, and come back here.
}

const LibraryInit selfStops{{.priority = InitPriority::Threads, .processTerm = EndSelfStops}};

} // namespace

int Mor$SUSPEND(int threadNumber, int quiet)
{
    // The use keeps the record while its windows are asked, outside the thread table, whose rank comes after theirs.
    THREAD* const thread = threadNumber > 0 ? UseThread(threadNumber - 1) : nullptr;
    if (!thread)
        return 0;
    const Finally unuse{[thread] { ThreadUnuse(thread); }};
    const auto refuse = [thread, quiet](const char* reason) {
        if (quiet)
            return 0;
        // Looked up outside the table, whose rank comes after the window list's.
        const HWND window = [thread] {
            const WindowsInUse windows{*thread};
            return windows.get() ? windows.get()->FirstWindowHandle() : nullptr;
        }();
        // The system disables the top window above the owner (the frame, above an MDI window) as the box comes up and
        // enables it as the box goes, each by a message sent to that window's thread, and may have it answer in
        // between. Where that top window is one of the refused thread's own, another SUSPEND may have the thread
        // stopped by then, or stop it while the box is shown, and the box would wait on it: such a box is given its
        // owner only as it begins, so that it disables nothing and waits on no thread, and a SUSPEND while it is shown
        // is judged as any other. A box above another thread's top window, as the frame is above an MDI window, waits
        // on that other thread alone, and stays modal to it. So does a box that the refused thread shows for its own
        // SUSPEND: the system disables and enables its window on the thread that shows the box.
        const HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
        const bool topOnThread = top && GetWindowThreadProcessId(top, nullptr) == thread->id;
        ShowRefusal(reason, window, !topOnThread || thread->id == GetCurrentThreadId());
        return 0;
    };
    if (const char* refusal = ReasonNotToSuspend(*thread))
        return refuse(refusal);
    // The mark and the stop are each made under the table, so that a RESUME comes before the mark, after the stop,
    // or in between, where it takes the mark back and the thread is not stopped. A thread that is ending is no longer
    // one that runs and can be suspended: its record keeps saying that it ends.
    SuspendInFlight flight{thread};
    {
        const auto locked = LockedThreadList();
        if (thread->state == ThreadState::Ending)
            return 0;
        thread->state = ThreadState::Suspended;
        flight.next = std::exchange(suspendsInFlight, &flight);
        flight.linked = true;
    }
    const Finally landed{[&flight] {
        if (flight.linked)
            Unlink(flight);
    }};
    // The windows give up the activation while the thread still runs to answer for them. Their lock lives as long as
    // the process.
    RankedLock* windowsLock = nullptr;
    if (const WindowsInUse windows{*thread}; windows.get()) {
        windowsLock = windows.get()->StopLock();
        windows.get()->Suspended();
    }
    switch (thread->id == GetCurrentThreadId() ? StopSelf(flight) : StopMarked(flight, windowsLock)) {
    case Outcome::Suspended: return 1;
    case Outcome::NotSuspended: return 0;
    case Outcome::Needed: return refuse(lockupRefusal);
    case Outcome::Refused: break;
    }
    // Written with every lock of the stop let go: the log's writer may wait for a heap under the log's lock.
    WslDebug$Diagnostic("Error: thread %lu stayed inside the system's own code through %d tries to suspend it; it is "
                        "not suspended\r\n",
                        thread->id, systemCodeTries);
    // Left stopped there it could hold up every other thread's locks: the same refusal as for one whose windows
    // another thread may need.
    return refuse(lockupRefusal);
}

void Mor$LOCKTHREAD()
{
    ++lockBalance;
    CallHook(Hook::LockThread);
}

void Mor$UNLOCKTHREAD()
{
    --lockBalance;
    CallHook(Hook::UnlockThread);
}

void Mor$LOCKTHREAD_NCT()
{
    Mor$LOCKTHREAD();
}

void Mor$UNLOCKTHREAD_NCT()
{
    Mor$UNLOCKTHREAD();
}

void Wsl$LOCKTHREAD()
{
    Mor$LOCKTHREAD();
}

int Wsl$UNLOCKTHREAD()
{
    Mor$UNLOCKTHREAD();
    return 0;
}

int Mor$THREADLOCKED()
{
    const auto isLocked = systemSettings.HookAs<int()>(Hook::ThreadLocked);
    return isLocked && systemSettings.HookAs<void()>(Hook::LockThread) ? isLocked() : 0;
}

// The program's thread lock, once let go, is waited for at the end: its holder meanwhile may be one that waits for a
// lock of this thread keeping it.
constexpr char threadLockTakenBack[] = "the program's thread lock, let go and taken back,";

ThreadLockReleased::ThreadLockReleased() : ExceptionFrame{OnException}, balanceBefore{lockBalance}
{
    released = HoldsProgramThreadLock();
    if (released) {
        NoteWaitingForAnotherThread(threadLockTakenBack);
        Mor$UNLOCKTHREAD();
    }
}

ThreadLockReleased::~ThreadLockReleased()
{
    if (released)
        Mor$LOCKTHREAD();
}

EXCEPTION_DISPOSITION ThreadLockReleased::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<ThreadLockReleased*>(frame)->RestoreBalance();
    return ExceptionContinueSearch;
}

namespace {

// Unwinding runs no destructors, so the holds that code inside took or let go are not undone: the thread gets the lock
// as it had it before.
void RestoreLockBalance(int before)
{
    while (lockBalance < before)
        Mor$LOCKTHREAD();
    while (lockBalance > before)
        Mor$UNLOCKTHREAD();
}

} // namespace

void ThreadLockReleased::RestoreBalance()
{
    released = false;
    RestoreLockBalance(balanceBefore);
}

ThreadLockLetGo::ThreadLockLetGo() : ExceptionFrame{OnException} {}

ThreadLockLetGo::~ThreadLockLetGo()
{
    if (released) {
        Mor$LOCKTHREAD();
        NoteThreadLockTakenBack();
    }
}

void ThreadLockLetGo::LetGo()
{
    if (std::exchange(asked, true) || !HoldsProgramThreadLock())
        return;
    NoteWaitingForAnotherThread(threadLockTakenBack);
    balanceBefore = lockBalance;
    released = true;
    NoteThreadLockLetGo();
    Mor$UNLOCKTHREAD();
}

EXCEPTION_DISPOSITION ThreadLockLetGo::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    auto* self = static_cast<ThreadLockLetGo*>(frame);
    if (IsUnwinding(*record) && std::exchange(self->released, false)) {
        RestoreLockBalance(self->balanceBefore);
        NoteThreadLockTakenBack();
    }
    return ExceptionContinueSearch;
}

Procedure THREAD$SetIdleTimer(THREAD* thread, Procedure procedure, int seconds)
{
    MainThread* main = AsMain(thread);
    if (!main)
        return nullptr;
    if (main->idleTimer)
        KillTimer(nullptr, main->idleTimer);
    main->idleTimer = procedure ? SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr) : 0;
    main->idleSeconds = procedure ? seconds : 0;
    return std::exchange(main->idle, procedure);
}

int RunIdleProcedure(THREAD* thread)
{
    const MainThread* main = AsMain(thread);
    if (!main || !main->idle)
        return 0;
    main->idle();
    return 1;
}

void THREAD$SetShutdown(THREAD* thread, Procedure procedure)
{
    if (MainThread* main = AsMain(thread))
        main->shutdown = procedure;
}

void THREAD$Sleep(THREAD* thread, unsigned milliseconds)
{
    if (!thread || !thread->handle || !thread->Windows() || !thread->Windows()->HasTargetWindow()) {
        Sleep(milliseconds);
        return;
    }
    // A running thread's own handle is never signalled, so only the time or a message ends a wait. A wait of 0 gives
    // way once to any input; a longer one answers each sent message and waits on for the rest of its time.
    if (milliseconds == 0) {
        MsgWaitForMultipleObjects(1, &thread->handle, FALSE, 0, anyInput);
        AnswerSentMessages();
        return;
    }
    // The wait wakes only for a message that came since the queue was last looked at, so one that was already
    // waiting is answered first.
    AnswerSentMessages();
    const DWORD start = GetTickCount();
    for (DWORD waited = 0; milliseconds == INFINITE || waited < milliseconds; waited = GetTickCount() - start) {
        MsgWaitForMultipleObjects(1, &thread->handle, FALSE,
                                  milliseconds == INFINITE ? INFINITE : milliseconds - waited, QS_SENDMESSAGE);
        AnswerSentMessages();
    }
}

int WindowLockStub()
{
    return 0;
}

int WindowLockStub2()
{
    return 0;
}
