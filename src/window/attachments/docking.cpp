#include "window/attachments/docking.h"

#include "foundation/system/system_settings.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/events/event_posting.h"
#include "window/frame/mdi_lock.h"
#include "window/screens/destroy_turn.h"

#include <morvane/screen.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

void RunDockCommand(const DockRequest& request, screen* owner, DockOperation operation)
{
    DockableFrame& frame = *request.frame;
    switch (operation) {
    case DockOperation::Attach:
        if (!owner->dockSite) {
            owner->dockSite = dockingBuilder->MakeDockSite(*owner);
            owner->dockSite->SetLazyDisplay(systemSettings.lazyDisplay);
        }
        frame.AttachToDockSite(*owner->dockSite);
        break;
    case DockOperation::SetSides:
        if (request.onlyProperty != Prop::Docked)
            frame.SetAllowedSides(request.dock);
        if (request.onlyProperty != Prop::Dock)
            frame.SetDockedSide(request.docked);
        break;
    case DockOperation::SetPosition: frame.SetPosition(request.place, request.units); break;
    case DockOperation::Show: frame.Show(true); break;
    case DockOperation::Hide: frame.Show(false); break;
    case DockOperation::SetSizes: frame.SetSizes(request.sizes); break;
    }
}

// A request handed to the owner's thread. The message holds one share and the caller another, so the record lives as
// long as either, also when the caller is unwound out of its wait.
struct PostedDockRequest {
    explicit PostedDockRequest(const DockRequest& request) : request{request} {}

    DockRequest request;
    std::atomic<bool> answered = false;
    // The owner's window that it was posted to, and that window's thread, which runs it. The thread is held by a handle
    // from the start: a window can go while its thread lives on and still runs the request, and once the thread has
    // ended its id may be given to a new one. The handle may also be asked which thread it is.
    HWND receiver = nullptr;
    Owned<HANDLE> receiverThread;
    // Under the lock of the posted requests.
    bool running = false;
    // Its frame has been let go: the owner answers it without running it.
    bool forgotten = false;
};
using DockShare = std::shared_ptr<PostedDockRequest>;

// The requests posted and not answered yet, under a lock held over the list alone. A caller unwound out of its wait
// leaves its request to run later, when its frame may have gone with its window: a frame that is let go forgets its
// requests first (ForgetDockRequests).
PlainDataMutex postedLock{"the dock requests posted"};
std::vector<PostedDockRequest*> postedRequests;

// Told each time an owner's thread has answered a request.
WakeSignal dockRequestsAnswered;

void List(PostedDockRequest& posted)
{
    const std::scoped_lock held{postedLock};
    postedRequests.push_back(&posted);
}

void Unlist(PostedDockRequest& posted)
{
    const std::scoped_lock held{postedLock};
    posted.running = false;
    std::erase(postedRequests, &posted);
}

// Whether the request may run: its frame has not been let go. It runs until it is answered.
bool BeginRunning(PostedDockRequest& posted)
{
    const std::scoped_lock held{postedLock};
    posted.running = !posted.forgotten;
    return posted.running;
}

void Answer(DockShare& posted)
{
    Unlist(*posted);
    posted->answered = true;
    dockRequestsAnswered.Notify();
}

// Whether the thread that runs the request may still end it. One that could not be held is taken to live while its
// window does.
bool ReceiverLives(const PostedDockRequest& posted)
{
    if (posted.receiverThread)
        return WaitForSingleObject(posted.receiverThread.get(), 0) == WAIT_TIMEOUT;
    return IsWindow(posted.receiver);
}

// Whether the owner may still answer the request: its thread lives, and either its window is there to take the request
// or the thread has begun to run it already, which it may go on doing after the window has gone (the owner closed in a
// message that the request answers). A request whose window went before it was taken is never taken.
bool MayStillBeAnswered(const PostedDockRequest& posted)
{
    if (!ReceiverLives(posted))
        return false;
    if (IsWindow(posted.receiver))
        return true;
    const std::scoped_lock held{postedLock};
    return posted.running;
}

bool OnOwnersThread(const screen* owner)
{
    return owner->state && owner->state->IsCallingThread();
}

// The owner's thread runs it from its message loop; the caller waits until it has, or the owner is gone. A request
// made holding the MDI lock is only posted: the owner's thread may be waiting for that lock, or for a pass under it to
// end, answering only sent messages meanwhile, and would never take the request while the caller waited for it. It
// runs in order with the caller's other requests once the owner's thread takes its queue again.
void PostDockCommand(const DockRequest& request, screen* owner, DockOperation operation)
{
    const bool holdsMdiLock = MdiLock::HeldByThisThread();
    const Unwound<DockShare> posted{std::make_shared<PostedDockRequest>(request)};
    HWND receiver = nullptr;
    {
        // The owner refuses what waits in its queue once it begins to close, which it marks under this lock: a
        // request posted later would never be answered.
        const std::scoped_lock held{WindowListMutex()};
        receiver = owner->closing ? nullptr : owner->hwnd;
        auto share = std::make_unique<DockShare>(*posted);
        if (!receiver)
            return;
        (*posted)->receiver = receiver;
        (*posted)->receiverThread.reset(OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE,
                                                   GetWindowThreadProcessId(receiver, nullptr)));
        List(**posted);
        if (!PostMessageA(receiver, QUERY_DOCKQUERY, static_cast<WPARAM>(operation),
                          reinterpret_cast<LPARAM>(share.get()))) {
            Unlist(**posted);
            return;
        }
        share.release();
    }
    if (holdsMdiLock)
        return;
    const auto answered = [&] { return (*posted)->answered.load(); };
    // After the bound, a caller whose owner may still answer has waited for a thread that does not take its messages,
    // which is reported; it goes on waiting. An owner's thread that has ended never answers, nor does one whose window
    // went before it took the request, and the caller then stops waiting; one that runs the request answers it also
    // after its window has gone.
    // The program's thread lock, which the owner may need, is let go for the whole wait and taken back at its end.
    // A wait that cannot be made is made again once other threads have had the processor: never taken for an answer.
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    bool reported = false;
    FailedWaitFallback fallback{"the answer to a dock request"};
    for (WaitEnd end; (end = WaitAnsweringSentMessages(dockRequestsAnswered, answered, options)) != WaitEnd::Done;) {
        // Also after a wait that could not be made: one whose owner has gone would otherwise look again for ever.
        const bool failed = fallback.YieldedAfter(end);
        if (!MayStillBeAnswered(**posted))
            return;
        if (failed)
            continue;
        if (!std::exchange(reported, true))
            ReportWaitingOn("a dock request", "the thread of its owner");
    }
    // The owner's thread sends the changes of this thread's windows that the request made (a floating frame shown,
    // its layout) without waiting, before it answers: they are all queued by now, and the program's next statements
    // find them made.
    AnswerSentMessages();
}

} // namespace

void DockCommand(const DockRequest& request, screen* owner, DockOperation operation)
{
    if (OnOwnersThread(owner))
        return RunDockCommand(request, owner, operation);
    PostDockCommand(request, owner, operation);
}

bool DockRequestsOutstanding(const DockableFrame& frame)
{
    const std::scoped_lock held{postedLock};
    return std::ranges::any_of(postedRequests, [&frame](const PostedDockRequest* posted) {
        return posted->request.frame == &frame && !posted->forgotten;
    });
}

WindowPlace DockedPosition(const DockableFrame& frame, const screen* owner)
{
    // Another thread reads where the owner's thread has put the window, which that thread lays out before it answers
    // a request or a drop, whoever holds the turn to destroy windows: a window that waited for its own change finds
    // what the change led to.
    return OnOwnersThread(owner) ? frame.GetPosition() : frame.PlacedPosition();
}

namespace {

// The operation of the QUERY_DOCKQUERY, without a request, that runs the requests put off on the thread.
constexpr WPARAM runPutOff = 0xFFFF;

// A request that the owner's thread took inside a layout, and runs once it has left it. One that the thread never comes
// to run (it ends first) is answered as it goes, and leaves no record in the list of requests.
struct PutOffRequest {
    HWND owner;
    WPARAM operation;
    std::unique_ptr<DockShare> posted;

    PutOffRequest(HWND owner, WPARAM operation, std::unique_ptr<DockShare> posted)
        : owner{owner}, operation{operation}, posted{std::move(posted)}
    {
    }
    PutOffRequest(PutOffRequest&&) = default;
    PutOffRequest& operator=(PutOffRequest&&) = default;
    ~PutOffRequest()
    {
        if (posted)
            Answer(*posted);
    }
};

// In the order taken, for every owner window of the thread. Made with the first and freed with the last: the compiler's
// emulated thread_local objects are not destroyed soundly on threads that the C run-time did not start. A thread that
// ends with requests put off (it never left its layout) leaves them, and their records, unfreed.
thread_local std::vector<PutOffRequest>* putOff = nullptr;

bool HasPutOff(HWND owner)
{
    return putOff &&
           std::ranges::any_of(*putOff, [owner](const PutOffRequest& request) { return request.owner == owner; });
}

void PutOff(HWND owner, WPARAM operation, std::unique_ptr<DockShare> posted)
{
    if (!putOff)
        putOff = new std::vector<PutOffRequest>;
    putOff->emplace_back(owner, operation, std::move(posted));
}

std::unique_ptr<DockShare> TakePutOff(HWND owner, WPARAM& operation)
{
    if (!putOff)
        return nullptr;
    const auto found =
        std::ranges::find_if(*putOff, [owner](const PutOffRequest& request) { return request.owner == owner; });
    if (found == putOff->end())
        return nullptr;
    operation = found->operation;
    std::unique_ptr<DockShare> posted = std::move(found->posted);
    putOff->erase(found);
    if (putOff->empty())
        delete std::exchange(putOff, nullptr);
    return posted;
}

void RunRequest(screen* owner, WPARAM operation, std::unique_ptr<DockShare> taken)
{
    const Unwound<std::unique_ptr<DockShare>> posted{std::move(taken)};
    // Answered however the command is left, by unwinding too: its caller, and a frame that is let go, wait for it.
    const Finally answered{[&posted] { Answer(**posted); }};
    // Nothing docks to an MDI child, but whoever asks must not be left waiting.
    if (owner->IsMDIChild() || !BeginRunning(***posted))
        return;
    // The caller may hold the turn to destroy windows and wait here for the request to end, so nothing that the request
    // runs waits for the turn. The site's layouts need none: they list only the site window's own children. A floating
    // frame's layout, as a bar floats, lists its children only if no thread holds the turn at that moment (the caller
    // or any other), and is otherwise made once none destroys a window.
    const AnsweringPostedRequest waitedFor;
    RunDockCommand((**posted)->request, owner, static_cast<DockOperation>(operation));
    // What the request changed is laid out before it is answered, whoever holds the turn: its caller, once woken, reads
    // the window's place without asking this thread.
    if (owner->dockSite)
        owner->dockSite->Settle();
}

// Runs, in order, the owner's requests put off while its thread was inside a layout, unless it is inside one again.
void RunPutOff(screen* owner)
{
    if (dockingBuilder->InLayout())
        return dockingBuilder->PostWhenLayoutsLeft(owner->hwnd, QUERY_DOCKQUERY, runPutOff, 0);
    // A request's run answers sent messages, whose program code may raise: the requests left behind it are run by
    // another turn of this message, or none would ever run again (later requests follow those put off).
    const HWND window = owner->hwnd;
    const Finally rest{[window] {
        if (HasPutOff(window))
            dockingBuilder->PostWhenLayoutsLeft(window, QUERY_DOCKQUERY, runPutOff, 0);
    }};
    WPARAM operation = 0;
    while (std::unique_ptr<DockShare> posted = TakePutOff(window, operation))
        RunRequest(owner, operation, std::move(posted));
}

} // namespace

void ForwardDockCommand(screen* owner, WPARAM operation, LPARAM request)
{
    if (operation == runPutOff)
        return RunPutOff(owner);
    std::unique_ptr<DockShare> posted{reinterpret_cast<DockShare*>(request)};
    // Taken inside a layout (by a message loop that the program's code runs in a message that the layout answers),
    // the request would change what the layout is placing, and its own layout could not be made before its answer:
    // it runs once the thread has left its layouts. One taken while others wait so follows them.
    if (dockingBuilder->InLayout()) {
        PutOff(owner->hwnd, operation, std::move(posted));
        return dockingBuilder->PostWhenLayoutsLeft(owner->hwnd, QUERY_DOCKQUERY, runPutOff, 0);
    }
    if (HasPutOff(owner->hwnd))
        return PutOff(owner->hwnd, operation, std::move(posted));
    RunRequest(owner, operation, std::move(posted));
}

void ForgetDockRequests(const DockableFrame& frame)
{
    // The requests are forgotten only once the owner runs none of them, in the same hold of the lock, so that none can
    // begin in between; a letting go that the program's code unwinds out of the wait below leaves the window open, with
    // its frame, and its requests not run yet still to run.
    const auto forgotten = [&frame] {
        const std::scoped_lock held{postedLock};
        const bool running = std::ranges::any_of(postedRequests, [&frame](const PostedDockRequest* posted) {
            // An owner's thread that ended in the middle runs it no more. Its window says nothing: the thread may go
            // on running the request after the window has gone (the owner closed in a message that the request
            // answered).
            return posted->request.frame == &frame && posted->running && ReceiverLives(*posted);
        });
        if (running)
            return false;
        for (PostedDockRequest* posted : postedRequests)
            if (posted->request.frame == &frame)
                posted->forgotten = true;
        return true;
    };
    if (forgotten())
        return;
    // One that the owner's thread runs now is waited for to its end, answering sent messages, since it may send to this
    // thread's windows; the program's thread lock, which the owner may need, is let go meanwhile.
    // A wait that cannot be made is made again once other threads have had the processor: the window never goes on
    // while its owner may still run one of its requests.
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    bool reported = false;
    FailedWaitFallback fallback{"the end of a dock request that the owner runs"};
    for (WaitEnd end; (end = WaitAnsweringSentMessages(dockRequestsAnswered, forgotten, options)) != WaitEnd::Done;) {
        if (fallback.YieldedAfter(end))
            continue;
        if (!std::exchange(reported, true))
            ReportWaitingOn("a docked window", "its owner's thread to end a request");
    }
}

void RefuseDockRequests(screen* owner)
{
    MSG message;
    while (owner->hwnd &&
           PeekMessageA(&message, owner->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        if (message.wParam == runPutOff)
            continue;
        const std::unique_ptr<DockShare> posted{reinterpret_cast<DockShare*>(message.lParam)};
        Answer(*posted);
    }
    // And those put off inside a layout.
    WPARAM operation = 0;
    while (const std::unique_ptr<DockShare> posted = owner->hwnd ? TakePutOff(owner->hwnd, operation) : nullptr)
        Answer(*posted);
}
