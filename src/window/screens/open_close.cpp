#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/events/accept_state.h"
#include "window/frame/mdi_lock.h"
#include "window/procedures/sdiscreen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_lifetime.h"

#include <morvane/diagnostics.h>
#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

using WindowHook = void(reportscreen* window);

// Runs an OPEN. Whichever way that fails, the object ends up closed and the description is let go.
class OpenGuard final : public CPPEH {
public:
    OpenGuard(reportscreen* window, reportscreen* owner) : CPPEH{catchLong}, window{window}, owner{owner} {}

    void MOR_CDECL Body() override
    {
        if (!owner && !window->IsReport() && menuSupport)
            menuSupport->InitializeRTLMenu();
        const Hook which = window->IsReport() ? Hook::OpenReport : Hook::OpenWindow;
        if (WindowHook* hook = owner ? nullptr : systemSettings.HookAs<WindowHook>(which))
            return hook(window);
        if (window->IsScreen() && window->hwnd)
            return RunTimeError(Error::WindowAlreadyOpen);

        bool abandoned = !window->hwnd;
        const Finally cleanUp{[&] {
            window->ReleaseStructure();
            if (abandoned && window->state)
                window->Close();
        }};
        window->Load(owner);
        abandoned = false;
    }

    bool MOR_CDECL CatchLong(int code) override
    {
        const auto error = static_cast<Error>(code);
        if (error != Error::CannotOpenApplication && error != Error::CannotOpenWindow &&
            error != Error::CannotOpenMdiWindow)
            return false;
        failure = error;
        return true;
    }

    Error failure = Error::None;

private:
    reportscreen* const window;
    reportscreen* const owner;
};

void CarryOutPutOffCloses(screen* opened);

// Another thread that frees the window while its thread is inside the OPEN, before the window has its handle, marks
// the free and posts nothing (see HandToOwnThread): the open that succeeds posts it to the new window, where it is
// taken in order with what comes after the open. Read under the lock where the other thread reads the handle, so that
// one of the two posts it; should both, the second finds the window closed, or asks again for a close under way.
// The wait for the lock answers sent messages, whose code may close the window, or close it and open it again: the
// handle is read before it, and the free is posted only to the window still opened so. A window closed meanwhile has
// its close carry the mark out, and one opened again has its own open hand the free over. The program's code run in
// that wait may also unwind out of it, before the mark is read: the window is then asked to hand the free over again
// from its loop (CloseRequest::FreeIfAsked), where no unwinding is under way, since reading the mark without the lock
// could miss a free that the other thread is marking, and waiting for the lock again while unwinding would run the
// program's code once more. A free handed over twice is carried out once; the second finds the window closed.
void HandOverFreeAskedInOpen(reportscreen* window)
{
    const HWND opened = window->IsScreen() ? window->hwnd : nullptr;
    if (!opened)
        return;
    bool read = false;
    {
        const Finally unwound{[opened, &read] {
            if (!read)
                PostMessageA(opened, QUERY_CLOSE, static_cast<WPARAM>(CloseRequest::FreeIfAsked), 0);
        }};
        const std::scoped_lock held{WindowListMutex()};
        read = true;
        if (window->hwnd != opened || window->letGo.load() != reportscreen::LetGo::FreeAsked)
            return;
    }
    // Not posted, the mark still frees the object as the window closes.
    if (!PostMessageA(opened, QUERY_CLOSE, static_cast<WPARAM>(CloseRequest::Free), 0))
        WslDebug$Diagnostic("Error: the free of a window asked for by another thread could not be handed to it\r\n");
}

// The thread's use of a pinned object once it has let one pin go, `left` the pins that the object keeps (see
// WindowPin::Unpin).
void EndPinnedUse(reportscreen* window, int left);

// The pin that an OPEN takes on the object of a closed window, taken under WindowListMutex and noted there as an
// open's (reportscreen::openingPins) until the window is the thread's or the open ends, whichever comes first.
class OpeningPin {
public:
    explicit OpeningPin(reportscreen* window) : leave{Noted(window)} {}

private:
    // As the open ends, by unwinding too, the note goes in the same hold as the pin that it stands for, should the
    // window never have become the thread's (a failed open, a program's hook that opened nothing, an unwinding): a
    // take-over of an ended thread's pins in between would count the pin as gone while it is still held, and the
    // object could go under it. A window that is the thread's now had every such note of the thread dropped as it
    // became so (LoadStructure), and an OPEN on the thread notes its pin only while the window is closed, so the list
    // is not looked at then.
    struct Leave {
        void operator()() const
        {
            const WindowState* const state = window->state;
            if (state && state->IsCallingThread())
                return EndPinnedUse(window, --window->pins);
            DropNoteAndPin(window);
        }
        reportscreen* window;
    };

    // The wait for the window list answers sent messages, and the program's code that answers one there may unwind
    // out of it before the note and the pin go. They go all the same as that unwinding passes, by the same wait made
    // once again there: left, the note would stand for an open that has ended, a free from another thread would be
    // handed to it and lost, and the pin would keep the object for good. Nothing is left to post to: the window is
    // open on no thread. Program code that unwinds that wait once more leaves the note and the pin as before.
    static void DropNoteAndPin(reportscreen* window)
    {
        bool dropped = false;
        const Finally unwound{[window, &dropped] {
            if (!dropped)
                DropNow(window, dropped);
        }};
        DropNow(window, dropped);
    }

    // `dropped` is set as the note and the pin go, before the last unpin's use of the object ends.
    static void DropNow(reportscreen* window, bool& dropped)
    {
        int left = 0;
        {
            const std::scoped_lock held{WindowListMutex()};
            if (const auto found = std::ranges::find(window->openingPins, GetCurrentThreadId());
                found != window->openingPins.end())
                window->openingPins.erase(found);
            left = --window->pins;
            dropped = true;
        }
        EndPinnedUse(window, left);
    }

    static Leave Noted(reportscreen* window)
    {
        window->openingPins.push_back(GetCurrentThreadId());
        ++window->pins;
        return Leave{window};
    }

    Finally<Leave> leave;
};

void Open(reportscreen* window, reportscreen* owner)
{
    if (window->IsScreen())
        CarryOutPutOffCloses(static_cast<screen*>(window));
    // A failed open closes the object again, and the program's hook below is handed it: one that another thread freed
    // meanwhile goes once the hook is done with it. A window open already is left alone, its pins its thread's.
    std::optional<OpeningPin> pin;
    if (!window->state) {
        // Pins left by a thread that let the window go and has ended since are taken over first, as a free takes
        // them, or the new window's close would count them and its last unpin would never come. The pin is taken in
        // the same hold and noted as an open's, so that a take-over once that thread has ended, by a free made
        // before the window is this thread's, lets none but that thread's pins go (see TakeOverPinsOfEndedThread).
        const std::scoped_lock held{WindowListMutex()};
        TakeOverPinsOfEndedThread(*window);
        pin.emplace(window);
    }
    OpenGuard guard{window, owner};
    _ProtectedRun(&guard);
    if (guard.failure == Error::None) {
        // The pin keeps the object across the hand-over's wait, whose answers may close and free it. A window open
        // already, which took none, had a free asked meanwhile posted to it, and has nothing to hand over.
        if (pin)
            HandOverFreeAskedInOpen(window);
        return;
    }
    const auto hook = systemSettings.HookAs<int(reportscreen*)>(Hook::LowResources);
    if (!hook || !hook(window))
        RunTimeError(guard.failure, "System resources exceeded");
}

// A window as it was opened: the same object opened again later is another opening.
struct Opening {
    screen* window;
    HWND hwnd;

    bool operator==(const Opening&) const = default;
};

// Closes the window together with every window that its thread opened after it, or, given `only`, with those of them
// that it names and that are still open as they were.
void CloseWithThoseAbove(screen* window, const std::vector<Opening>* only = nullptr)
{
    const auto named = [&](screen* next) {
        return !only || std::ranges::find(*only, Opening{next, next->hwnd}) != only->end();
    };
    WindowState* state = window->state;
    // Each close may take others with it, so the chain is followed from the top every time, past the windows that
    // stay open until their loops end and those that the close leaves open.
    for (int waiting = 0; state && state->HasWindow(window);) {
        screen* next = state->current;
        for (int skipped = 0; next != window && (skipped < waiting || !named(next)); next = next->below)
            skipped += named(next);
        next->RequestClose();
        if (next == window)
            break;
        waiting += state->HasWindow(next);
    }
}

void PaintWhatWasUncovered()
{
    // A window that never validates itself would keep this going.
    constexpr int mostPaints = 1000;
    MSG message;
    for (int count = 0; count < mostPaints && PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++count) {
        if (message.message == WM_QUIT)
            return PostQuitMessage(static_cast<int>(message.wParam));
        DispatchMessageA(&message);
    }
}

// The CLOSE's own work, once the close hook has left it to the run-time.
void CloseNow(reportscreen* window)
{
    const WindowPin pin{window};
    const ThreadLockReleased letOthersIn;
    WindowLockStub();
    if (window->IsScreen()) {
        auto* closed = static_cast<screen*>(window);
        CloseWithThoseAbove(closed);
        if (!closed->IsToolbox())
            PaintWhatWasUncovered();
    } else {
        window->Close();
    }
    WindowLockStub2();
}

// The windows that a CLOSE put off closes once it is carried out, by the window closed: those that it would have closed
// when it was asked, and no window opened since. Only the windows' own threads use them, each its own windows'.
PlainDataMutex putOffLock{"the CLOSEs put off"};
std::vector<std::pair<Opening, std::vector<Opening>>> putOffCloses;

// The windows that a CLOSE of the window closes now: the window and those above it.
std::vector<Opening> ClosedWith(screen* window)
{
    std::vector<Opening> closed;
    for (screen* next = window->state->current; next; next = next->below) {
        closed.push_back({next, next->hwnd});
        if (next == window)
            return closed;
    }
    return {{window, window->hwnd}};
}

// Whether one of those windows must not close while the thread holds a change of a menu (ClosingWaitsForChanges).
bool CloseWaitsForChanges(const std::vector<Opening>& closed)
{
    return std::ranges::any_of(closed, [](const Opening& opening) { return ClosingWaitsForChanges(opening.hwnd); });
}

// Notes a QUERY_CLOSE for the window, to be posted once the close may be carried out, when it may not be now: while the
// thread holds a change of a menu that one of the windows must not close under (PutOffUntilChangesEnd), or while it
// answers a message sent to it as the frame's thread runs a call, where destroying a window would wait for the turn to
// destroy windows, whose holder may wait for the frame (PutOffUntilFrameCallsEnd). True when it is put off so.
bool CloseMustWait(const std::vector<Opening>& closed, HWND window)
{
    return (CloseWaitsForChanges(closed) && PutOffUntilChangesEnd(window, QUERY_CLOSE)) ||
           PutOffUntilFrameCallsEnd(window, QUERY_CLOSE);
}

// While the thread changes a menu, neither an MDI window nor the window whose menu the change is using closes: the
// change's waits answer messages sent to the thread, and the program's code that runs in them may close such a window,
// or one below it, which takes it too. Such a close is carried out once the outermost change is over, when the window
// takes the message posted to it then (QUERY_CLOSE), or at an OPEN on the thread before then where it may run
// (CarryOutPutOffCloses), as a CLOSE or a free of the windows that it would have closed now; true when it is put off
// so. No window closes either while the thread answers a message sent to it as the frame's thread runs a call (the
// program's own procedure answering the size that the frame's maximize of its window gives it): that close is carried
// out so once the frame's outermost call is over. The loops of those windows end at once all the same, as they do for
// any close: that code may have opened the window and run its loop, which must return before the change can end. The
// CLOSE that each loop's end then makes comes here in its turn: put off where it would close a window of those kinds,
// which stays open, its object kept, until it is carried out; a window of another kind whose loop it ended closes at
// once. Any other close runs at once.
bool PutOffClose(reportscreen* object)
{
    if (!object->IsScreen() || !object->hwnd || !object->state || !object->state->IsCallingThread())
        return false;
    auto* window = static_cast<screen*>(object);
    std::vector<Opening> closed = ClosedWith(window);
    if (!CloseMustWait(closed, window->hwnd))
        return false;
    for (const Opening& opening : closed) {
        if (opening.window->accept->IsActive())
            opening.window->EndLoopToClose();
    }
    const Opening asked{window, window->hwnd};
    const std::scoped_lock held{putOffLock};
    // Records of windows that have closed since are of no use: their messages went with them.
    std::erase_if(putOffCloses, [](const auto& putOff) { return !IsWindow(putOff.first.hwnd); });
    const auto found = std::ranges::find(putOffCloses, asked, &std::pair<Opening, std::vector<Opening>>::first);
    if (found == putOffCloses.end()) {
        putOffCloses.emplace_back(asked, std::move(closed));
        return true;
    }
    for (const Opening& opening : closed)
        if (std::ranges::find(found->second, opening) == found->second.end())
            found->second.push_back(opening);
    return true;
}

// The windows that the put-off CLOSE of the window closes, as recorded; the window alone when none was recorded.
std::vector<Opening> TakePutOffClose(screen* window)
{
    const Opening asked{window, window->hwnd};
    const std::scoped_lock held{putOffLock};
    const auto found = std::ranges::find(putOffCloses, asked, &std::pair<Opening, std::vector<Opening>>::first);
    if (found == putOffCloses.end())
        return {asked};
    std::vector<Opening> closed = std::move(found->second);
    putOffCloses.erase(found);
    return closed;
}

// The window whose put-off CLOSE this thread may carry out here: one of the thread's own, outside every change that
// one of the windows that it closes must wait for, and outside a message sent to the thread while the frame's thread
// runs a call. Null for none.
screen* PutOffCloseToCarryOut()
{
    if (CloseWaitsForFrameCalls())
        return nullptr;
    const DWORD self = GetCurrentThreadId();
    const std::scoped_lock held{putOffLock};
    std::erase_if(putOffCloses, [](const auto& putOff) { return !IsWindow(putOff.first.hwnd); });
    for (const auto& [asked, closed] : putOffCloses) {
        if (GetWindowThreadProcessId(asked.hwnd, nullptr) == self && !(HoldsChanges() && CloseWaitsForChanges(closed)))
            return asked.window;
    }
    return nullptr;
}

// An OPEN on a thread with a put-off CLOSE that the window's message has yet to carry out: the program closed a window
// before it opens this one, and expects to find it closed. The CLOSE was put off under a change of a menu, or inside a
// message sent to the thread while the frame's thread ran a call. Once what it waited for is over, its message may
// still wait in the thread's queue (for the frame's call, it may not even be posted yet), and the thread may be inside
// an outer change, or one begun since, that uses none of the windows' menus: the CLOSE is carried out first, here, for
// the windows that it would have closed when it was asked, as the message would have carried it out, and the message,
// which goes to the old window, goes with it. An OPEN of one of those windows so makes a new window, and a window that
// opens above them no longer keeps them open below it until it closes itself. Inside a change that the CLOSE must wait
// for, or inside a message sent while the frame's thread still runs a call, it may not run, for the reasons that put
// it off, and the windows are still open. An OPEN of a window freed already carries nothing out: its object goes as
// the close is carried out.
void CarryOutPutOffCloses(screen* opened)
{
    if (opened->freeOnClose || opened->freed)
        return;
    // Each close carried out takes its record; the bound holds should one be put off again all the same.
    std::size_t records = 0;
    {
        const std::scoped_lock held{putOffLock};
        records = putOffCloses.size();
    }
    for (; records > 0; --records) {
        screen* const asked = PutOffCloseToCarryOut();
        if (!asked)
            return;
        CarryOutPutOffClose(asked);
    }
}

} // namespace

void DeclareStructure(reportscreen* object, reportscreen** reference, const char* name, const char* key,
                      std::va_list ids)
{
    object->SetStructureName(name, key, ids);
    *reference = object;
}

bool TakeOverPinsOfEndedThread(reportscreen& window)
{
    if (window.letGo.load() == reportscreen::LetGo::None || !window.lettingGoThread ||
        WaitForSingleObject(window.lettingGoThread, 0) != WAIT_OBJECT_0)
        return false;
    window.pins = static_cast<int>(window.openingPins.size());
    Discard(std::exchange(window.lettingGoThread, nullptr));
    // A thread that ended in the last steps of the close, in its wait to leave its owner's dependents, left the
    // object there: the owner's close would wait for it, and read it once freed. Leaving takes only the lock held here.
    if (window.IsScreen())
        static_cast<screen&>(window).LeaveOwner();
    return true;
}

// The thread's last pin on a window that it let go ends its use of the object: a free asked for meanwhile is carried
// out here, and from here on the object is the one's who frees it, on whichever thread (see HandToOwnThread).
//
// The decision takes no lock and waits for nothing: a wait that answers sent messages could run the program's code
// there, which may unwind out of it or OPEN the object again. A window open again is the open window's, its pins its
// thread's; the exchange back to None is the last the thread reads or writes of an object that it has let go, since
// from then on the object may be the one's who frees it.
void WindowPin::Unpin::operator()() const
{
    EndPinnedUse(window, --window->pins);
}

namespace {

void EndPinnedUse(reportscreen* window, int left)
{
    if (left != 0 || window->state)
        return;
    const bool freed = window->freed;
    const bool asked = window->letGo.exchange(reportscreen::LetGo::None) == reportscreen::LetGo::FreeAsked;
    if ((freed || asked) && !KeepsObjectsToTheEnd()) {
        // A SETTARGET given the window after its close, which it keeps as open on no thread, names no freed object.
        WindowState::ForgetTargetEverywhere(window);
        delete window;
    }
}

} // namespace

void Mor$pwopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(new sdiscreen, reference, name, key, ids);
    va_end(ids);
}

namespace {

// Without the frame code, or in a program that runs on one thread, the window is an ordinary one.
reportscreen* NewFrameObject(reportscreen* (*make)())
{
    reportscreen* made = make && !systemSettings.singleThreaded ? make() : nullptr;
    return made ? made : new sdiscreen;
}

} // namespace

void Mor$paopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(NewFrameObject(makeApplicationFrame), reference, name, key, ids);
    va_end(ids);
}

void Mor$pmopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(NewFrameObject(makeMdiWindow), reference, name, key, ids);
    va_end(ids);
}

void Mor$ENDPAGE(reportscreen* report, int noFlush)
{
    if (!report || !report->IsReport())
        return RunTimeError(Error::EndPageRequiresReport);
    report->EndPage(noFlush != 0);
}

void Mor$PRINTreport(reportscreen* report, int band)
{
    if (!report || !report->IsReport())
        return RunTimeError(Error::PrintRequiresReport);
    report->Print(band);
}

void Mor$OPENwindow(reportscreen* window)
{
    if (window)
        Open(window, nullptr);
}

void Mor$OPENowned(reportscreen* window, reportscreen* owner)
{
    if (!window)
        return;
    if (owner && (owner->IsReport() || !owner->hwnd))
        return RunTimeError(Error::InternalError10, "WSL");
    Open(window, owner);
}

namespace {

// A free marked on a window let go by a thread that still pins the object (LetGo::FreeAsked), watched for that
// thread's end: one that ends before its last unpin never frees the object, and the program asks no second time. The
// watch is listed before the mark is set, so that the object going by that pin, which may come as soon as the mark
// is there, finds it and takes the window off it (ForgetWatchedFrees). Once the thread has ended, the system's wait
// takes the object over as a second free would (see HandToOwnThread) and frees it; the watch then goes with it. The
// wait's callback alone deletes the watch, so it never reads one that has gone.
struct WatchedFree {
    reportscreen* window; // null once the object has gone, or the mark was not set after all
    HANDLE thread;
    HANDLE wait = nullptr;
};

// The lock is held over the list and each watch's window alone; taken under WindowListMutex, never the other way round.
// Never destroyed: objects still go as the library ends, after the static objects.
struct WatchedFrees {
    PlainDataMutex lock{"the frees watched for a thread's end"};
    std::vector<WatchedFree*> list;
};

WatchedFrees& Watched()
{
    static WatchedFrees& watched = *new WatchedFrees;
    return watched;
}

void CALLBACK FreeOnThreadEnd(void* context, BOOLEAN)
{
    auto* const watch = static_cast<WatchedFree*>(context);
    reportscreen* taken = nullptr;
    {
        const std::scoped_lock list{WindowListMutex()};
        reportscreen* window = nullptr;
        {
            const std::scoped_lock held{Watched().lock};
            window = std::exchange(watch->window, nullptr);
            std::erase(Watched().list, watch);
        }
        if (window) {
            // Opened again meanwhile, or let go again by another thread, it is not this watch's to free; one that
            // some other way already turned back to None is freed by that way. One inside an open that has not made
            // it its thread's yet has the ended thread's pins taken over, and is the open's to hand the free to the
            // new window, or, should the open fail, to free as it lets its pin go.
            if (!window->state && window->letGo.load() == reportscreen::LetGo::FreeAsked &&
                TakeOverPinsOfEndedThread(*window) && window->openingPins.empty()) {
                window->letGo = reportscreen::LetGo::None;
                taken = window;
            }
        }
    }
    // The wait was stored under WindowListMutex before this could take the lock.
    UnregisterWait(watch->wait);
    Discard(watch->thread);
    delete watch;
    if (taken && !KeepsObjectsToTheEnd()) {
        WindowState::ForgetTargetEverywhere(taken);
        delete taken;
    }
}

// Under WindowListMutex, before the mark: null when the thread cannot be watched, and the free then only marks.
WatchedFree* WatchForThreadEnd(reportscreen* window)
{
    HANDLE thread = nullptr;
    if (!window->lettingGoThread || !DuplicateHandle(GetCurrentProcess(), window->lettingGoThread, GetCurrentProcess(),
                                                     &thread, SYNCHRONIZE, FALSE, 0))
        return nullptr;
    auto* const watch = new WatchedFree{window, thread};
    {
        const std::scoped_lock held{Watched().lock};
        Watched().list.push_back(watch);
    }
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, thread, &FreeOnThreadEnd, watch, INFINITE, WT_EXECUTEONLYONCE)) {
        {
            const std::scoped_lock held{Watched().lock};
            std::erase(Watched().list, watch);
        }
        Discard(thread);
        delete watch;
        WslDebug$Diagnostic("Error: the end of a thread that holds a freed window could not be watched\r\n");
        return nullptr;
    }
    watch->wait = wait;
    return watch;
}

// Under WindowListMutex, where the mark was not set: the watch goes as its callback runs.
void DropWatch(WatchedFree* watch)
{
    const std::scoped_lock held{Watched().lock};
    if (std::exchange(watch->window, nullptr))
        std::erase(Watched().list, watch);
}

} // namespace

// Once a close-down has begun, a thread may have died holding its windows (an exit jump, or the standard library's
// exit, ends the process with the other threads wherever they are, and the program may have killed one before): such a
// window is the caller's to close, in an exit jump and in the exit procedures of an exit alike (KeepsObjectsToTheEnd).
// A thread that runs still, or is suspended, takes the request as at any other time. So does one marked as ending,
// which runs on into the letting go of its window state and closes there, on itself, every window still in its list:
// only a signalled handle says that the thread has gone.
bool HasEnded(const THREAD& thread)
{
    return thread.handle && WaitForSingleObject(thread.handle, 0) == WAIT_OBJECT_0;
}

namespace {

constexpr const char* handedCloseName = "the thread of a window closed in a close-down to let it go";

void CALLBACK TellThreadEnded(void*, BOOLEAN)
{
    WindowsMayHaveGone().Notify();
}

// The requests sent to the thread that waits for the process's end, each with a ticket of its own (never 0), and the
// highest ticket of those that it answered, however they ended. That thread takes no loop and no posted message again,
// so a request that it has answered without letting its window go (a close hook that left the window open, a close
// that the program's code unwound, one put off and posted again) is over all the same: nothing more would come of it.
// Only the thread of the exit procedures sends them, one at a time; the ticket tells the request that was answered
// from another that the thread answers meanwhile (one it posted itself, or one that another thread posted to it
// earlier, taken in a modal loop of the close hook), and from one whose wait gave up before it was answered.
std::atomic<unsigned> lastTicket = 0;
std::atomic<unsigned> answeredTicket = 0;

unsigned NextTicket()
{
    const unsigned ticket = ++lastTicket;
    return ticket != 0 ? ticket : ++lastTicket;
}

// Keeps the highest ticket answered: the thread may answer a later request nested inside an earlier one's tail (the
// exit procedure's wait for the earlier one has ended as the window was let go), and the earlier one's end, coming
// last, must not hide the later one's. Tickets only grow and one request is outstanding at a time, so a request is
// over once the ticket answered has come to its own.
void StoreAnsweredTicket(unsigned ticket)
{
    unsigned answered = answeredTicket.load();
    while (answered < ticket && !answeredTicket.compare_exchange_weak(answered, ticket)) {
    }
}

// Once a close-down has begun, the process ends as soon as the exit procedures are over, killing the other threads
// wherever they are: a CLOSE or free that an exit procedure hands to a window's thread would be lost with it, and with
// it the window's close and the program's code that runs there. So the caller waits, answering sent messages and with
// the program's thread lock let go, until the thread has let the window go (`lettings` has moved on from what it was as
// the request was handed over) or has ended. The object is freed by no one while the process closes down, so it is read
// here still. Only the thread of the exit procedures waits, so that no two waits of this kind can wait for each other:
// another thread's CLOSE in the close-down goes on at once, as at any other time, and that thread is killed with the
// request. A request handed to the thread that waits for the process's end is over once that thread has answered it
// (`answeredTicket` has come to the request's `ticket`), whether or not it let the window go. The wait is bounded
// against a thread that never comes to the request (busy in its own code, suspended, or with a close hook that leaves
// the window open): past otherThreadHangBound it writes an error to the diagnostic log and the caller goes on as
// before. A caller that holds a lock which the window's close may wait for (the window list, the turn to destroy
// windows, the MDI lock) does not wait at all, since the window's thread would wait for the caller while the caller
// waits for it: the main thread may be taken into the close-down anywhere in its code, but never holding the thread
// table (see docs/threads.md).
//
// The bound counts from `began`, so that a caller that waits again for the same request waits only for what is left.
// True once `over` has answered true; false when the wait gave up (its bound, a lock held, a failed wait).
bool AwaitInCloseDown(const char* waitingFor, const std::function<bool()>& over, DWORD began = GetTickCount())
{
    if (WindowListMutex().HeldHere() || DestroyTurn::HeldHere() || MdiLock::HeldByThisThread()) {
        WslDebug$Diagnostic("Error: a close-down's CLOSE of a window of another thread, made holding a lock that the "
                            "close needs, does not wait for it\r\n");
        return false;
    }
    ThreadLockLetGo letOthersIn;
    FailedWaitFallback fallback{waitingFor};
    for (;;) {
        const DWORD spent = GetTickCount() - began;
        if (spent >= otherThreadHangBound) {
            WslDebug$Diagnostic("Error: thread %lu has waited %lu ms for %s; it goes on\r\n", GetCurrentThreadId(),
                                otherThreadHangBound, waitingFor);
            return false;
        }
        const WaitOptions options{
            .limit = otherThreadHangBound - spent, .waitingFor = waitingFor, .threadLockLetGo = &letOthersIn};
        const WaitEnd end = WaitAnsweringSentMessages(WindowsMayHaveGone(), over, options);
        if (end == WaitEnd::Done)
            return true;
        if (!fallback.YieldedAfter(end))
            return false;
    }
}

void AwaitHandedClose(const reportscreen& window, unsigned lettings, HANDLE thread, unsigned ticket)
{
    // The thread's end tells the wait too: one killed with the window open never lets it go.
    HANDLE endWatch = nullptr;
    if (thread && !RegisterWaitForSingleObject(&endWatch, thread, &TellThreadEnded, nullptr, INFINITE,
                                               WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
        endWatch = nullptr;
    const Finally unwatch{[endWatch] {
        if (endWatch)
            UnregisterWaitEx(endWatch, INVALID_HANDLE_VALUE);
    }};
    AwaitInCloseDown(handedCloseName, [&] {
        if (thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
            return true;
        if (ticket && answeredTicket.load() >= ticket)
            return true;
        const std::scoped_lock held{WindowListMutex()};
        return window.lettings != lettings;
    });
}
constexpr const char* claimedCloseName = "another thread's close of the windows of a thread that has ended";

} // namespace

// Who holds a claim on the close of an ended thread's windows: the claiming thread's id and a handle that tells its
// end. Made once for each thread that claims, in a close-down only, and kept to the process's end, so that a thread
// that finds a claim may still read its holder after the holder has given it up, ended or been killed.
struct EndedThreadCloser {
    DWORD id = GetCurrentThreadId();
    Owned<HANDLE> thread = DuplicateOf(GetCurrentThread());

    // A holder killed inside its close never gives its claim up: the claim is then free.
    bool Ended() const { return thread && WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }
};

namespace {

const EndedThreadCloser* OwnCloser()
{
    thread_local const EndedThreadCloser* const own = new EndedThreadCloser;
    return own;
}

// The claim on the close of an ended thread's windows (WindowState::endedThreadCloser), taken by HandToOwnThread
// under WindowListMutex and given up as the CLOSE or free that took it returns or unwinds, whether its close hook
// closed the window, left it open, or the close failed. Given up without the lock, which would answer sent messages
// there, in an unwinding too: the caller's wait reads it as it stands. A claim whose holder has ended, killed inside
// its close, is taken over. A local variable.
class EndedThreadClaim {
public:
    EndedThreadClaim() : giveUp{GiveUp{this}} {}
    EndedThreadClaim(const EndedThreadClaim&) = delete;
    EndedThreadClaim& operator=(const EndedThreadClaim&) = delete;

    // Under WindowListMutex: true when the caller may close the windows of the ended thread (the claim is its own,
    // taken now or by an outer CLOSE or free of the same thread, or taken over from a holder that has ended), false
    // when another thread holds it; that thread is then `holder`.
    bool Take(WindowState& state, const EndedThreadCloser*& holder)
    {
        const EndedThreadCloser* const self = OwnCloser();
        holder = state.endedThreadCloser.load();
        for (;;) {
            if (holder == self)
                return true;
            if (holder && !holder->Ended())
                return false;
            if (state.endedThreadCloser.compare_exchange_strong(holder, self)) {
                claimed = &state;
                return true;
            }
        }
    }

private:
    struct GiveUp {
        void operator()() const
        {
            if (WindowState* const state = std::exchange(claim->claimed, nullptr)) {
                const EndedThreadCloser* self = OwnCloser();
                state->endedThreadCloser.compare_exchange_strong(self, nullptr);
                WindowsMayHaveGone().Notify();
            }
        }
        EndedThreadClaim* claim;
    };

    // The state of a thread that has ended, whose record (and so its state) is never let go.
    WindowState* claimed = nullptr;
    Finally<GiveUp> giveUp;
};

// A CLOSE or a free of a window that another thread opened is that thread's to carry out: its window's close, destroy,
// controls and bars are its own, and the system destroys no window for another thread. The request goes to the window
// as a posted QUERY_CLOSE (CloseRequest), taken in order with what the program posted it before, and the caller goes
// on at once without touching the object again, which the window's thread may free from then on; an exit procedure
// waits first for the thread to carry the request out (AwaitHandedClose). Not so, while the process closes down, for
// a window whose thread has ended, which may have died holding it: the caller claims the close of that thread's
// windows (`claim`) and closes it itself. Another caller meanwhile leaves the close to the claimer, marking a free on
// the object as for a live thread; the thread of the exit procedures, after which the process ends, waits instead for
// the claim to go, and looks at the window again then: closed by the claimer, or left open by its close hook and so
// its own to close. True when it is handed over.
//
// Which thread has the window is read under the window list, where its thread lets it go (reportscreen::Close): a
// window whose handle has gone is still its thread's until then, in the middle of its close. A free is also marked on
// the object there, so that it is carried out wherever that thread's close ends, by a CLOSE handed to it before, its
// own code or its loop, not only by the message, which goes with the window. A window let go is still its thread's
// while that thread is in the last steps of the close, up to its last pin on the object (reportscreen::letGo): a
// free is marked then too, and carried out by that thread as it lets the pin go. Only a window that its thread has let
// go and is done with (closed already, or its thread has ended) is the caller's to free; the caller then pins it on
// its own thread, which no other thread does any more. A thread that ended before its last pin on a window it let go
// left the object so too, its pins let go here. A window inside another thread's OPEN, pinned by it before it is that
// thread's (reportscreen::openingPins), is the open's: a free only marks it, and the open carries the mark out.
bool HandToOwnThread(reportscreen* window, CloseRequest request, EndedThreadClaim& claim)
{
    if (!window->IsScreen())
        return false;
    using LetGo = reportscreen::LetGo;
    HWND hwnd = nullptr;
    unsigned lettings = 0;
    Owned<HANDLE> thread;
    const bool awaits = RunsEndingExitProcedures();
    bool toWaitingThread = false;
    // The waits for a claim below, however often the window is looked at again, share one bound.
    const DWORD began = GetTickCount();
    for (;;) {
        WindowState* claimedElsewhere = nullptr;
        const EndedThreadCloser* holder = nullptr;
        {
            const std::scoped_lock held{WindowListMutex()};
            WindowState* const state = window->state;
            if (!state) {
                // Inside another thread's OPEN, before the window is that thread's: the open pins the object, and the
                // free is handed to it (see Open). Pins left by a thread that ended are taken over all the same. A free
                // that the program's code makes inside the thread's own open is the thread's to carry out, as before
                // it.
                const bool opening = std::ranges::any_of(
                    window->openingPins, [self = GetCurrentThreadId()](DWORD thread) { return thread != self; });
                if (TakeOverPinsOfEndedThread(*window) && !opening) {
                    // Its thread ended before its last unpin: the object is the caller's now, as that of a window whose
                    // thread is done with it.
                    window->letGo = LetGo::None;
                    return false;
                }
                // Let go: still the thread's until its last pin goes, which frees the object should the mark come
                // first. Once the mark is set, the object is no longer read here: that pin may free it at once.
                if (request == CloseRequest::Close)
                    return opening || window->letGo.load() != LetGo::None;
                WatchedFree* const watch =
                    window->letGo.load() == LetGo::LettingGo ? WatchForThreadEnd(window) : nullptr;
                if (opening) {
                    // No last unpin comes while the open holds its pin, which it lets go only once its entry has gone
                    // under this lock: the mark is the open's to carry out, whether it succeeds or fails.
                    window->letGo = LetGo::FreeAsked;
                    return true;
                }
                LetGo seen = LetGo::LettingGo;
                const bool marked = window->letGo.compare_exchange_strong(seen, LetGo::FreeAsked);
                if (!marked && watch)
                    DropWatch(watch);
                return marked || seen != LetGo::None;
            }
            if (state->IsCallingThread())
                return false;
            if (!KeepsObjectsToTheEnd() || !HasEnded(*state->thread)) {
                hwnd = window->hwnd;
                lettings = window->lettings;
                if (awaits && state->thread->handle)
                    thread = DuplicateOf(state->thread->handle);
                toWaitingThread = awaits && AwaitsTheEndOfTheProcess(state->thread->id);
                if (request == CloseRequest::Free)
                    window->letGo = LetGo::FreeAsked;
                break;
            }
            if (claim.Take(*state, holder))
                return false;
            if (!awaits) {
                if (request == CloseRequest::Free)
                    window->letGo = LetGo::FreeAsked;
                return true;
            }
            claimedElsewhere = state;
        }
        // The holder's end tells the wait too: one killed inside its close never gives the claim up.
        HANDLE endWatch = nullptr;
        if (holder->thread && !RegisterWaitForSingleObject(&endWatch, holder->thread.get(), &TellThreadEnded, nullptr,
                                                           INFINITE, WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
            endWatch = nullptr;
        const Finally unwatch{[endWatch] {
            if (endWatch)
                UnregisterWaitEx(endWatch, INVALID_HANDLE_VALUE);
        }};
        const bool over = AwaitInCloseDown(
            claimedCloseName,
            [claimedElsewhere, holder] {
                return claimedElsewhere->endedThreadCloser.load() != holder || holder->Ended();
            },
            began);
        // Past the bound, or unable to wait, the close is left to the claimer, which may never carry it out: nothing is
        // marked on the object for it, and the error is in the diagnostic log.
        if (!over)
            return true;
    }
    // A window in the middle of its open or its close has nothing to ask yet or any more: a successful open hands the
    // mark to its new window (see Open), and the end of a close frees the object by it. A handle destroyed already,
    // whose thread clears it only after the destroy, is one in the middle of its close.
    const auto asked = static_cast<WPARAM>(request);
    // A queue that is full takes the request among the messages sent to the thread instead; so does a thread that
    // waits for the process's end, which answers only those, with the ticket that tells its answer.
    const unsigned ticket = toWaitingThread ? NextTicket() : 0;
    const auto handed = [&] {
        return (!toWaitingThread && PostMessageA(hwnd, QUERY_CLOSE, asked, 0)) ||
               SendNotifyMessageA(hwnd, QUERY_CLOSE, asked, static_cast<LPARAM>(ticket));
    };
    if (hwnd && IsWindow(hwnd) && !handed() && IsWindow(hwnd)) {
        WslDebug$Diagnostic("Error: the close of a window of another thread could not be handed to it\r\n");
        return true;
    }
    // Nothing carries out a CLOSE of a window with no handle, nor, on a thread that waits for the process's end, the
    // mark of a free, which only the end of the window's open or close there would: waiting would wait out the bound.
    if (awaits && (hwnd || (request == CloseRequest::Free && !toWaitingThread)))
        AwaitHandedClose(*window, lettings, thread.get(), ticket);
    return true;
}

} // namespace

void ForgetWatchedFrees(const reportscreen* window)
{
    const std::scoped_lock held{Watched().lock};
    std::erase_if(Watched().list, [window](WatchedFree* watch) {
        if (watch->window != window)
            return false;
        watch->window = nullptr;
        return true;
    });
}

void Mor$CLOSEwindow(reportscreen* window)
{
    EndedThreadClaim claim;
    if (!window || HandToOwnThread(window, CloseRequest::Close, claim) || !window->hwnd)
        return;
    const Hook which = window->IsReport() ? Hook::CloseReport : Hook::CloseWindow;
    if (WindowHook* hook = systemSettings.HookAs<WindowHook>(which))
        return hook(window);
    if (!PutOffClose(window))
        CloseNow(window);
}

void Mor$freewindow(reportscreen* window)
{
    EndedThreadClaim claim;
    if (!window || HandToOwnThread(window, CloseRequest::Free, claim))
        return;
    const WindowPin pin{window};
    window->freeOnClose = true;
    Mor$CLOSEwindow(window);
    // Whatever a close hook has done, the object cannot go while its window is open; one whose close is put off goes
    // when the close is carried out. Without a hook the CLOSE above has put it off already, and asking again finds that
    // record and ends the same loops again, which changes nothing; this asks for a close hook that left it open.
    if (window->state && PutOffClose(window))
        return;
    if (window->state)
        window->Close();
    // Any thread's SETTARGET of the object goes with it, under the window list, where the target is set.
    WindowState::ForgetTargetEverywhere(window);
    window->freed = true;
}

void CarryOutCloseRequest(screen* window, WPARAM request, LPARAM ticket)
{
    // Told as the request is over, by unwinding too, to an exit procedure that waits for it (see AwaitHandedClose).
    const Finally answered{[ticket] {
        if (!ticket)
            return;
        StoreAnsweredTicket(static_cast<unsigned>(ticket));
        WindowsMayHaveGone().Notify();
    }};
    switch (static_cast<CloseRequest>(request)) {
    case CloseRequest::Close: return Mor$CLOSEwindow(window);
    case CloseRequest::Free: return Mor$freewindow(window);
    case CloseRequest::FreeIfAsked: return HandOverFreeAskedInOpen(window);
    case CloseRequest::PutOff: break;
    }
    CarryOutPutOffClose(window);
}

void CarryOutPutOffClose(screen* window)
{
    if (!window->hwnd || !window->state)
        return;
    const std::vector<Opening> closed = TakePutOffClose(window);
    // Inside another change, where one of them must not close, it waits for that one to end; inside a message that
    // another of the frame's calls sent, for that call.
    if (CloseMustWait(closed, window->hwnd)) {
        const std::scoped_lock held{putOffLock};
        putOffCloses.emplace_back(Opening{window, window->hwnd}, closed);
        return;
    }
    const WindowPin pin{window};
    {
        const ThreadLockReleased letOthersIn;
        WindowLockStub();
        CloseWithThoseAbove(window, &closed);
        if (!window->IsToolbox())
            PaintWhatWasUncovered();
        WindowLockStub2();
    }
    if (!window->freeOnClose)
        return;
    if (window->state)
        window->Close();
    // Any thread's SETTARGET of the object goes with it, under the window list, where the target is set.
    WindowState::ForgetTargetEverywhere(window);
    window->freed = true;
}
