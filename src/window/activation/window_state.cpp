#include "window/activation/window_state.h"

#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/threads/plain_data_mutex.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"
#include "window/activation/activation_sync.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_services.h"
#include "window/events/event_posting.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"

#include <morvane/child_list.h>
#include <morvane/diagnostics.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>

#include <algorithm>

// A copy handed to a thread. It is settled once its thread has applied it to each of its MDI windows, or has no MDI
// window left to apply it to, which is what a DESTROY waits for; the copy itself goes as soon as it has been applied or
// dropped.
struct HandedRequest {
    HandedRequest(std::unique_ptr<WindowRequest> copy, HWND receiver) : copy{std::move(copy)}, receiver{receiver} {}

    std::unique_ptr<WindowRequest> copy;
    std::atomic<bool> settled = false;
    // The thread's window that a waiting frame wakes for the copy: the one it was handed to, or, once the copy's
    // applying has unwound, the one that was to take it then.
    std::atomic<HWND> receiver;
    // Read and written on the copy's thread alone: the windows the copy has been applied to, the one whose applying
    // unwound among them, so that an applying left half done goes on later at the windows it had not come to.
    std::vector<HWND> appliedTo;
};

namespace {

std::vector<WindowState*> allStates; // under WindowListMutex

bool IsRunning(const THREAD* thread)
{
    return thread && thread->state != ThreadState::Ending && thread->state != ThreadState::Suspended;
}

bool MergesFrameBars(const screen* window)
{
    return window->IsMDIChild() && window->hwnd && !window->closing && !window->IsToolbox();
}

ThreadWindows* MakeWindowState(THREAD& record)
{
    return new (std::nothrow) WindowState(record);
}

const LibraryInit init{
    {.priority = InitPriority::System, .processInit = [] { SetThreadWindowsMaker(MakeWindowState); }}};

} // namespace

RankedLock& WindowListMutex()
{
    static RankedLock lock{LockRank::WindowList, "the window list"};
    return lock;
}

WindowState::WindowState(THREAD& record) : thread{&record}
{
    const std::scoped_lock held{WindowListMutex()};
    allStates.push_back(this);
}

WindowState::~WindowState()
{
    WinActivationSync::Instance().ForgetThread(this);
    if (!thread->IsMain() || IsClosing())
        CloseWindows();
    toolTips.reset();

    bool letGo = false;
    {
        const std::scoped_lock held{WindowListMutex()};
        for (screen* window = current; window; window = window->below) {
            WinActivationSync::Instance().WindowGone(window);
            window->state = nullptr;
            ++window->lettings;
            letGo = true;
        }
        WinActivationSync::Instance().Forget(this);
        std::erase(allStates, this);
        // Nothing of this thread's can hold a copy any more.
        for (const std::shared_ptr<HandedRequest>& handed : handedRequests)
            handed->settled = true;
    }
    if (letGo || !handedRequests.empty())
        WindowsMayHaveGone().Notify();
}

void WindowState::CloseWindows()
{
    // A window whose free was put off until a change of a menu was over may still be open when its thread ends, the
    // message that would have freed it never taken: the object goes with the window here.
    while (screen* window = current) {
        const WindowPin pin{window};
        window->Close();
        window->freed = window->freed || window->freeOnClose;
    }
}

bool WindowState::CanSuspend()
{
    return WinActivationSync::Instance().CanSuspend(this);
}

RankedLock* WindowState::StopLock()
{
    return &WindowListMutex();
}

void WindowState::BeforeStopTry()
{
    WinActivationSync::Instance().BeforeStopTry(this);
}

bool WindowState::MayStayStopped()
{
    return WinActivationSync::Instance().MayStayStopped(this);
}

void WindowState::Suspended()
{
    AwaitTitleWrites();
    WinActivationSync::Instance().ThreadSuspended(this);
}

void WindowState::Resumed()
{
    WriteFramesCaptionOfResumedThread(thread->id);
}

HWND WindowState::FirstWindowHandle()
{
    const std::scoped_lock held{WindowListMutex()};
    return current ? current->hwnd : nullptr;
}

void WindowState::RegisterWindow(screen* window)
{
    keys = &KeyState::Current();

    const std::scoped_lock held{WindowListMutex()};
    target = nullptr;
    targetControl = 0;
    window->below = std::exchange(current, window);
}

void WindowState::UnregisterWindow(screen* window)
{
    {
        const std::scoped_lock held{WindowListMutex()};
        screen** link = &current;
        while (*link && *link != window)
            link = &(*link)->below;
        if (!*link)
            return;
        *link = std::exchange(window->below, nullptr);
    }
    if (menuBar == window->menuBar) {
        menuBar = nullptr;
        for (const screen* other = current; other && !menuBar; other = other->below)
            menuBar = other->menuBar;
    }
    if (!current) {
        KeyInjector::Cancel();
        WinActivationSync::Instance().Forget(this);
        ReleasePaintBuffer();
    }
}

// A paint that is still under way keeps the buffer until the next time the thread is left without windows.
void WindowState::ReleasePaintBuffer()
{
    if (paintBufferInUse)
        return;
    paintDC.reset();
    paintBuffer.reset();
    paintBufferSize = {};
}

void WindowState::SetTarget(reportscreen* window, int control, const THREAD* currentOf)
{
    const std::scoped_lock held{WindowListMutex()};
    if (!window && currentOf) {
        // Found among the states, which come and go under the lock: a thread that has ended has none.
        const auto found = std::ranges::find(allStates, currentOf, &WindowState::thread);
        window = found != allStates.end() ? (*found)->current : nullptr;
    }
    target = window;
    targetControl = control;
}

void WindowState::ForgetTargetEverywhere(const reportscreen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    for (WindowState* state : allStates) {
        if (state->target == window) {
            state->target = nullptr;
            state->targetControl = 0;
        }
        for (PutAsideTarget& putAside : state->targetsPutAside) {
            if (putAside.window == window)
                putAside = {};
        }
    }
}

TargetForAWhile::TargetForAWhile(WindowState* state, reportscreen* window) : state{state}
{
    if (!state)
        return;
    const std::scoped_lock held{WindowListMutex()};
    place = state->targetsPutAside.size();
    state->targetsPutAside.push_back({state->target.exchange(window), state->targetControl.exchange(0)});
}

// Also brings back the target before a later one whose giving back an unwinding passed, and drops its record.
void TargetForAWhile::GiveBack::operator()() const
{
    WindowState* state = putAside->state;
    if (!state)
        return;
    const std::scoped_lock held{WindowListMutex()};
    std::vector<WindowState::PutAsideTarget>& list = state->targetsPutAside;
    if (putAside->place >= list.size())
        return;
    const WindowState::PutAsideTarget before = list[putAside->place];
    list.resize(putAside->place);
    state->target = before.window;
    state->targetControl = before.control;
}

bool WindowState::HasWindow(const screen* window) const
{
    const screen* candidate = current;
    while (candidate && candidate != window)
        candidate = candidate->below;
    return candidate != nullptr;
}

void WindowState::AddTip(control* tool)
{
    if (!toolTips && makeThreadToolTips)
        toolTips = makeThreadToolTips();
    if (toolTips)
        toolTips->AddTool(tool);
}

void WindowState::RemoveTip(control* tool)
{
    if (toolTips)
        toolTips->DelTool(tool);
}

WindowState* WindowStateOf(THREAD* thread)
{
    return FindService<WindowState>(thread ? thread : ThreadSlot::Get());
}

WindowState* WindowContextOfThread(DWORD threadId)
{
    return FindService<WindowState>(THREAD::Find(threadId));
}

// The record is read under the table, as IsSuspendedThreadWindow reads it: once the table is let go the thread may end
// and its record be released, and its page given back to the system.
bool IsLiveThreadWindow(HWND window)
{
    const auto locked = LockedThreadList();
    return IsRunning(THREAD::Find(GetWindowThreadProcessId(window, nullptr)));
}

bool IsEndingOrSuspendedThreadWindow(HWND window)
{
    const auto locked = LockedThreadList();
    const THREAD* thread = THREAD::Find(GetWindowThreadProcessId(window, nullptr));
    return thread && !IsRunning(thread);
}

bool IsSuspendedThreadWindow(HWND window)
{
    const auto locked = LockedThreadList();
    const THREAD* thread = THREAD::Find(GetWindowThreadProcessId(window, nullptr));
    return thread && thread->state == ThreadState::Suspended;
}

HWND PostableWindowOfThread(DWORD threadId)
{
    const std::scoped_lock held{WindowListMutex()};
    for (const WindowState* state : allStates) {
        if (state->thread->id != threadId || state->thread->state == ThreadState::Ending)
            continue;
        for (const screen* window = state->current; window; window = window->below) {
            if (window->hwnd && !window->closing)
                return window->hwnd;
        }
    }
    return nullptr;
}

screen* ThreadActiveWindow(THREAD* thread)
{
    const WindowState* state = WindowStateOf(thread);
    return state ? state->current : nullptr;
}

bool IsThreadActiveWindow(const screen* window)
{
    return window->state && window->state->current == window;
}

reportscreen* TargetWindowOfThread(THREAD* thread)
{
    const WindowState* state = WindowStateOf(thread);
    if (!state)
        return nullptr;
    reportscreen* const target = state->target.load(std::memory_order_relaxed);
    return target ? target : state->current;
}

void ForEachRunningThread(const std::function<void(WindowState&)>& visit)
{
    const std::scoped_lock held{WindowListMutex()};
    for (WindowState* state : allStates) {
        if (IsRunning(state->thread))
            visit(*state);
    }
}

namespace {

// The window of a thread that takes the frame's requests for that thread's MDI windows.
screen* MergeReceiverOf(const WindowState& state)
{
    screen* window = state.current;
    while (window && !MergesFrameBars(window))
        window = window->below;
    return window;
}

// Applies the copy to each MDI window of the thread that it has not been applied to yet. Each counts as applied as its
// applying begins: the program's code that runs inside it is not run again should it unwind the thread.
void ApplyToThread(WindowState* state, HandedRequest& handed)
{
    for (screen* window = state && IsRunning(state->thread) ? state->current : nullptr; window;
         window = window->below) {
        if (!MergesFrameBars(window) || std::ranges::find(handed.appliedTo, window->hwnd) != handed.appliedTo.end())
            continue;
        handed.appliedTo.push_back(window->hwnd);
        handed.copy->Apply(window);
    }
}

// The first copy handed to the thread, taken off its list; null once there is none.
std::shared_ptr<HandedRequest> TakeFirstHanded(WindowState& state)
{
    const std::scoped_lock held{WindowListMutex()};
    if (state.handedRequests.empty())
        return nullptr;
    std::shared_ptr<HandedRequest> first = std::move(state.handedRequests.front());
    state.handedRequests.erase(state.handedRequests.begin());
    return first;
}

// Lists a copy whose applying unwound at the front of its thread's list again, before what was handed after it, with
// the thread's window that is to take it now; none when the thread has no MDI window left to apply it to.
HWND PutBack(WindowState& state, const std::shared_ptr<HandedRequest>& handed)
{
    const std::scoped_lock held{WindowListMutex()};
    const screen* receiver = IsRunning(state.thread) ? MergeReceiverOf(state) : nullptr;
    if (!receiver)
        return nullptr;
    handed->receiver = receiver->hwnd;
    state.handedRequests.insert(state.handedRequests.begin(), handed);
    return receiver->hwnd;
}

// Applies the copy, off its thread's list already, to the thread's windows. The program's code that runs inside the
// applying (a window procedure of its own answering the WM_DESTROY of a copied control, or a message answered in a
// wait to delete a copied menu entry) may unwind this thread out of it, and no other thread would ever settle a copy
// that is no longer listed: so one left half done is listed again, to go on at the windows it had not come to, and the
// thread is woken for it; one applied to every window, or with no window left to apply it to, is settled.
void ApplyHanded(WindowState* state, const std::shared_ptr<HandedRequest>& handed)
{
    bool over = false;
    const Finally settle{[&] {
        if (const HWND receiver = over ? nullptr : PutBack(*state, handed)) {
            // Posted for a copy that no frame waits for; a waiting frame wakes the thread itself when it is told.
            PostMessageA(receiver, QUERY_MERGE, 0, 0);
        } else {
            handed->copy.reset();
            handed->settled = true;
        }
        WindowsMayHaveGone().Notify();
    }};
    ApplyToThread(state, *handed);
    over = true;
}

// On the thread itself: applies what was handed to it, in order, and tells the threads that wait for it. Each copy
// leaves the list as it is begun, so that one applied in a wait inside another begins after it, as handed.
void ApplyHandedRequests(WindowState* state)
{
    for (;;) {
        const Unwound<std::shared_ptr<HandedRequest>> handed{TakeFirstHanded(*state)};
        if (!*handed)
            return;
        ApplyHanded(state, *handed);
    }
}

struct Handed {
    HWND receiver;
    std::shared_ptr<HandedRequest> request;
};

// Lists a copy of the request with each running thread that has an MDI window, behind what is listed there already,
// and answers the windows to wake. The copies are made outside the window list's lock, since copying a value can take
// other locks; a thread that has lost its last MDI window meanwhile gets none.
std::vector<Handed> HandToEachThread(const WindowRequest& request)
{
    std::vector<const WindowState*> receiving;
    ForEachRunningThread([&](WindowState& state) {
        if (MergeReceiverOf(state))
            receiving.push_back(&state);
    });
    std::vector<std::shared_ptr<HandedRequest>> copies;
    for (std::size_t each = 0; each < receiving.size(); ++each)
        copies.push_back(std::make_shared<HandedRequest>(request.Clone(), nullptr));

    std::vector<Handed> handed;
    // Listed under the same lock under which a window that goes marks itself closing and then takes what was handed
    // to its thread: a copy is either listed before that, and applied to the thread's other windows, or handed to
    // another receiver.
    ForEachRunningThread([&](WindowState& state) {
        const auto found = std::ranges::find(receiving, &state);
        const screen* receiver = MergeReceiverOf(state);
        if (found == receiving.end() || !receiver)
            return;
        copies[found - receiving.begin()]->receiver = receiver->hwnd;
        handed.push_back({receiver->hwnd, std::move(copies[found - receiving.begin()])});
        state.handedRequests.push_back(handed.back().request);
    });
    return handed;
}

} // namespace

// Posted, so that the thread comes to it in its own loop; a DESTROY that follows takes it along, in its place.
void MergeIntoAllThreads(const WindowRequest& request)
{
    for (const Handed& each : HandToEachThread(request))
        PostMessageA(each.receiver, QUERY_MERGE, 0, 0);
}

void MergeIntoAllThreadsAndWait(const WindowRequest& request)
{
    const std::vector<Handed> handed = HandToEachThread(request);
    // Sent rather than posted, so that a thread answers it in its waits too; on this thread it is applied at once.
    const auto wake = [](const Handed& each) { SendNotifyMessageA(each.request->receiver, QUERY_MERGE, 0, 0); };
    std::ranges::for_each(handed, wake);
    int left = 0;
    bool first = true;
    // A window can go without its thread's taking part, when the thread ends: that is seen at the next look. A thread
    // that the wake reached inside a copy of the frame's fields puts it off until the copy ends, and then only posts
    // one, which none of its waits takes, while this thread may hold what such a wait is for (the numbering of
    // fields): so each look after the first, which follows the end of a copy among other things, wakes the threads
    // that have not applied their copy again, and the one whose copy has ended applies it in the wait it is in.
    const auto applied = [&] {
        const auto pending = [](const Handed& each) {
            return !each.request->settled && IsWindow(each.request->receiver);
        };
        left = static_cast<int>(std::ranges::count_if(handed, pending));
        if (left != 0 && !std::exchange(first, false)) {
            for (const Handed& each : handed) {
                if (pending(each))
                    wake(each);
            }
        }
        return left == 0;
    };
    WaitForWindowsToGo(applied, [&] {
        WslDebug$Diagnostic("Error: %d threads have not applied a change of the frame's fields in %lu ms; it waits "
                            "for them\r\n",
                            left, otherThreadHangBound);
    });
}

void ReceiveMergeRequest(WindowState* state)
{
    // Inside a copy of the frame's fields the copies wait for its end, which wakes the thread again.
    if (state->frameFieldCopies == 0)
        ApplyHandedRequests(state);
}

void DrainMergeRequests(screen* window)
{
    if (window->state)
        ApplyHandedRequests(window->state);
}

namespace {

// The copies of the frame's fields under way, on every thread, by the number with which each began.
struct FrameFieldCopies {
    PlainDataMutex lock{"the copies of the frame's fields"}; // held over these alone
    std::uint64_t next = 1;
    std::vector<std::uint64_t> running;
};

FrameFieldCopies& Copies()
{
    static FrameFieldCopies copies;
    return copies;
}

bool OnFrameThread()
{
    const FrameScreen* frame = application.frame;
    return !frame || (frame->state && frame->state->IsCallingThread());
}

// A list whose holder names no window is taken for the frame's, to be safe.
bool HeldByFrame(const ChildList& list)
{
    const property* holder = const_cast<ChildList&>(list).ParentObject();
    const reportscreen* frame = application.frame.load();
    return !holder || !holder->window || holder->window == frame;
}

} // namespace

CopyingFrameFields::CopyingFrameFields() : ended{Begin()} {}

// ParentObject only answers the list's holder, which the list names for good; no list changes by the asking.
CopyingFrameFields::CopyingFrameFields(const ChildList& source) : ended{Begin(HeldByFrame(source))} {}

CopyingFrameFields::End CopyingFrameFields::Begin(bool framesOwn)
{
    if (!framesOwn || OnFrameThread())
        return {nullptr, 0};
    WindowState* state = WindowStateOf();
    if (state)
        ++state->frameFieldCopies;
    FrameFieldCopies& copies = Copies();
    const std::scoped_lock held{copies.lock};
    copies.running.push_back(copies.next);
    return {state, copies.next++};
}

void CopyingFrameFields::End::operator()() const
{
    if (number == 0)
        return;
    {
        FrameFieldCopies& copies = Copies();
        const std::scoped_lock held{copies.lock};
        std::erase(copies.running, number);
    }
    // Counted down before the frame hears of the end, since the frame then wakes the thread again, and a wake that
    // came while the count stood would be put off once more.
    const bool outermost = state && --state->frameFieldCopies == 0;
    WindowsMayHaveGone().Notify();
    if (!outermost)
        return;
    // Posted rather than applied here, deep inside the making of a window perhaps, or as the copy unwinds.
    bool listed = false;
    screen* receiver = nullptr;
    {
        const std::scoped_lock held{WindowListMutex()};
        listed = !state->handedRequests.empty();
        receiver = listed ? MergeReceiverOf(*state) : nullptr;
    }
    if (receiver)
        PostMessageA(receiver->hwnd, QUERY_MERGE, 0, 0);
}

void WaitForFrameFieldCopies()
{
    FrameFieldCopies& copies = Copies();
    std::uint64_t before = 0;
    {
        const std::scoped_lock held{copies.lock};
        before = copies.next;
    }
    const auto ended = [&] {
        const std::scoped_lock held{copies.lock};
        return std::ranges::none_of(copies.running, [before](std::uint64_t number) { return number < before; });
    };
    WaitForWindowsToGo(ended, [] {
        WslDebug$Diagnostic("Error: a thread has not ended its copy of the frame's fields in %lu ms; the frame waits "
                            "for it before it deletes a field\r\n",
                            otherThreadHangBound);
    });
}

namespace {

// The fields lent for copies on other threads, by the window they belong to and the number with which each began.
// Each holds the thread that lent it: a lender killed while it lends never ends its lending, and its record goes once
// its thread is seen to have ended, so that no later window at the same address waits for it. Not while the copy
// runs, though: the copy reads the field until it ends, and the window's close by another thread, which a killed
// lender's window is left to, waits for it. The record then goes with the copy's end, or once the copying thread is
// seen to have ended too.
struct LentFields {
    PlainDataMutex lock{"the fields lent for copies"}; // held over these alone
    std::uint64_t next = 1;
    struct Lent {
        const reportscreen* window;
        std::uint64_t number;
        Owned<HANDLE> lender;
        Owned<HANDLE> copier; // once the copy has begun

        static bool Ended(const Owned<HANDLE>& thread)
        {
            return thread && WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
        }
        bool Forgotten() const { return Ended(lender) && (!copier || Ended(copier)); }
    };
    std::vector<Lent> running;
    // How many are running, read without the lock by the changes that find none.
    std::atomic<int> count = 0;

    // Under the lock.
    template <typename Which>
    std::size_t Erase(Which which)
    {
        const std::size_t erased = std::erase_if(running, which);
        count.fetch_sub(static_cast<int>(erased));
        return erased;
    }
    void ForgetEndedLenders()
    {
        Erase([](const Lent& each) { return each.Forgotten(); });
    }
};

LentFields& Lent()
{
    static LentFields lent;
    return lent;
}

std::uint64_t BeginLending(const reportscreen* window)
{
    Owned<HANDLE> lender = DuplicateOf(GetCurrentThread());
    LentFields& lent = Lent();
    const std::scoped_lock held{lent.lock};
    lent.ForgetEndedLenders();
    lent.running.push_back({window, lent.next, std::move(lender), {}});
    lent.count.fetch_add(1);
    return lent.next++;
}

} // namespace

LendingFields::LendingFields(const reportscreen& window) : number{BeginLending(&window)}
{
    NoteChangeHeld(this, true, window.hwnd);
}

bool LendingFields::BeginCopy(std::uint64_t number)
{
    // Without a handle of its own thread the record would go as soon as the lender is seen to have ended, whatever
    // the copy still reads: no copy is made then.
    Owned<HANDLE> copier = DuplicateOf(GetCurrentThread());
    if (!copier) {
        WslDebug$Diagnostic("Error: thread %lu cannot keep the lending of another thread's field (error %lu); no copy "
                            "of it is made\r\n",
                            GetCurrentThreadId(), GetLastError());
        return false;
    }
    LentFields& lent = Lent();
    const std::scoped_lock held{lent.lock};
    const auto found = std::ranges::find(lent.running, number, &LentFields::Lent::number);
    if (found == lent.running.end())
        return false;
    if (LentFields::Lent::Ended(found->lender)) {
        lent.Erase([number](const LentFields::Lent& each) { return each.number == number; });
        return false;
    }
    found->copier = std::move(copier);
    return true;
}

void LendingFields::End(std::uint64_t number)
{
    LentFields& lent = Lent();
    {
        const std::scoped_lock held{lent.lock};
        if (lent.Erase([number](const LentFields::Lent& each) { return each.number == number; }) == 0)
            return;
    }
    WindowsMayHaveGone().Notify();
}

LendingFields::~LendingFields()
{
    End(number);
    // A close of the window put off meanwhile is carried out as the outermost change of its thread ends.
    NoteChangeHeld(this, false);
}

void WaitForLentFields(const reportscreen* window)
{
    LentFields& lent = Lent();
    const auto ended = [&] {
        if (lent.count.load() == 0)
            return true;
        const std::scoped_lock held{lent.lock};
        lent.ForgetEndedLenders();
        return std::ranges::none_of(lent.running,
                                    [window](const LentFields::Lent& each) { return each.window == window; });
    };
    if (ended())
        return;
    WaitForWindowsToGo(ended, [] {
        WslDebug$Diagnostic(
            "Error: a thread has not ended its copy of a field lent to it in %lu ms; the field's window "
            "waits for it before it changes its fields\r\n",
            otherThreadHangBound);
    });
}
