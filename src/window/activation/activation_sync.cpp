#include "window/activation/activation_sync.h"

#include "foundation/errors/unwinding.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/events/event_posting.h"
#include "window/screens/window_module.h"

namespace {

// Never takes the messages of the calling thread, and so may run under the lock.
void Nudge(const screen* window)
{
    if (window && window->hwnd)
        PostMessageA(window->hwnd, QUERY_WAKE, 0, 0);
}

bool IsOwn(const screen* window)
{
    return window && window->state && window->state->IsCallingThread();
}

// Whether the foreground window is one of the library's windows of the window's thread, or the frame of an MDI window:
// a window of that thread that is not the library's (a message box, a window of the program's own) holds no activation
// of the library's. On the window's own thread, under the window list's lock, where the thread's list may be walked;
// the system reads the foreground window under none of its window locks.
bool HoldsForeground(const screen* window)
{
    const HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    if (window->IsMDIChild()) {
        const FrameScreen* frame = application.frame;
        return frame && frame->hwnd == foreground;
    }
    for (const screen* each = window->state->current; each; each = each->below) {
        if (each->hwnd == foreground)
            return true;
    }
    return false;
}

bool IsLastOfThread(const screen* window)
{
    return window->state && window->state->current == window && !window->below;
}

// The topmost window from this one down that is not closing, under the window list's lock. A closing window, which
// stays in its thread's list until its close unregisters it, has had its last focus event and is never the one that
// waits for EVENT:GainFocus.
screen* OpenFrom(screen* window)
{
    while (window && window->closing)
        window = window->below;
    return window;
}

// The topmost window from this one down that can take events and is not closing, under the window list's lock: the one
// of its thread due EVENT:LoseFocus.
screen* LosingFrom(screen* window)
{
    while (window && (window->closing || !WinActivationSync::CanActivate(window, false)))
        window = window->below;
    return window;
}

// The window with the keyboard focus of the input that the state's thread shares with others (an MDI window's thread
// shares the frame's thread's), whichever thread asks: the caller's own input may be another. The system keeps it for
// the input and reads it as it reads the caller's own focus, under none of its window locks.
HWND FocusOfInputOf(const WindowState* state)
{
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    return GetGUIThreadInfo(state->thread->id, &input) ? input.hwndFocus : nullptr;
}

} // namespace

WinActivationSync& WinActivationSync::Instance()
{
    // Threads may still end after the library's static objects have gone.
    static WinActivationSync& instance = *new WinActivationSync;
    return instance;
}

bool WinActivationSync::CanActivate(const screen* window, bool needVisible)
{
    if (!window || !IsWindow(window->hwnd) || !IsWindowEnabled(window->hwnd) || window->IsToolbox() ||
        (needVisible && !IsWindowVisible(window->hwnd)))
        return false;
    return !window->IsMDIChild() || CanActivate(application.frame, needVisible);
}

screen* WinActivationSync::FindWindow(const screen* exclude, bool allowDisabled, bool allowHidden) const
{
    const std::scoped_lock held{WindowListMutex()};
    for (const WindowState* state : recent) {
        screen* window = state->current;
        if (window && window == exclude)
            window = window->below;
        if (!window || window->closing)
            continue;
        if (window->IsMDIChild() ? IsWindow(window->hwnd) && (allowDisabled || IsWindowEnabled(window->hwnd)) &&
                                       (allowHidden || IsWindowVisible(window->hwnd))
                                 : !window->IsToolbox())
            return window;
    }
    return nullptr;
}

WindowState* WinActivationSync::ActiveState() const
{
    const std::scoped_lock held{WindowListMutex()};
    const FrameScreen* frame = application.frame;
    for (WindowState* state : {frameHeld, active, focusState}) {
        if (state)
            return state;
    }
    return frame ? frame->state : nullptr;
}

bool WinActivationSync::IsFocusWindow(const screen* window) const
{
    const std::scoped_lock held{WindowListMutex()};
    return window == pending || window == waiting;
}

unsigned WinActivationSync::GainsHeldBack() const
{
    const std::scoped_lock held{WindowListMutex()};
    return gainsHeldBack;
}

void WinActivationSync::SetClosingDown(bool closing)
{
    const std::scoped_lock held{WindowListMutex()};
    closingDown = closing;
}

// The thread that had the focus loses it in its topmost window that can take events and is not closing, if it has
// one: a closing window has had its last focus event, and the one below it stays the thread's.
void WinActivationSync::RecomputePendingWindow()
{
    pending = LosingFrom(focusState ? focusState->current : nullptr);
    if (!pending)
        focusState = nullptr;
}

// True when the activation has moved.
bool WinActivationSync::StepLocked()
{
    if (closingDown)
        active = requested = frameHeld = nullptr;
    if (requested == active)
        return false;
    screen* const taking = requested ? OpenFrom(requested->current) : nullptr;
    if (!taking || !CanActivate(taking, true)) {
        // A report of the activation's loss asks for none: the refused request stays the last one.
        if (requested)
            refusedClosing = requested->current && !taking ? requested : nullptr;
        requested = active;
        return false;
    }
    refusedClosing = nullptr;
    if (active)
        active->givenActivation = false;
    active = requested;
    active->givenActivation = true;

    // A window that was due EVENT:GainFocus may be holding its events back for it, asleep until it is woken: once it
    // is due none, nobody else would wake it.
    const screen* wasWaiting = waiting;
    if (focusState == active) {
        pending = waiting = nullptr;
    } else {
        RecomputePendingWindow();
        waiting = taking;
        handedOver = pending != nullptr;
        Nudge(pending ? pending : waiting);
    }
    if (wasWaiting != waiting)
        Nudge(wasWaiting);
    return true;
}

// The order of the focus events does not rest on which thread runs first: the window that gains the focus holds back
// for the one that loses it (DeliverGainFocus), and that one wakes it.
void WinActivationSync::Step()
{
    const std::scoped_lock held{WindowListMutex()};
    StepLocked();
}

// The thread whose EVENT:LoseFocus is due or runs now, which the waiting window's EVENT:GainFocus follows.
const WindowState* WinActivationSync::Loser() const
{
    return focusState && pending ? focusState : losing;
}

void WinActivationSync::WakeWaiting() const
{
    Nudge(waiting);
}

void WinActivationSync::NoteBetweenEvents(WindowState* state, bool between)
{
    // Only the thread itself writes the mark, so it may read it without the lock.
    if (!state || state->betweenEvents == between)
        return;
    const std::scoped_lock held{WindowListMutex()};
    state->betweenEvents = between;
    if (!between && Loser() == state)
        WakeWaiting();
}

void WinActivationSync::ThreadSuspended(WindowState* state)
{
    const std::scoped_lock held{WindowListMutex()};
    if (Loser() == state)
        WakeWaiting();
}

void WinActivationSync::DeliverLoseFocus(screen* window)
{
    std::unique_lock held{WindowListMutex()};
    // A window that has begun closing since it was made due the event has had its last focus event, as one that can
    // take no events now has none: the thread loses the focus in its topmost window that can, or in none.
    if (pending && (pending->closing || !CanActivate(pending, false))) {
        RecomputePendingWindow();
        // The window due it in that one's place may be asleep in its thread's loop, which this look does not wake.
        Nudge(pending);
        if (!focusState)
            WakeWaiting();
    }
    if (!pending || pending->state != window->state)
        return;
    screen* loser = std::exchange(pending, nullptr);
    focusState = nullptr;
    losing = window->state;
    held.unlock();

    const Finally done{[this] {
        const std::scoped_lock again{WindowListMutex()};
        losing = nullptr;
        WakeWaiting();
    }};
    RunEventIfWanted(loser, Event::LoseFocus);
}

bool WinActivationSync::DeliverGainFocus(screen* window)
{
    std::unique_lock held{WindowListMutex()};
    if (!waiting || waiting->state != window->state)
        return false;
    if (!CanActivate(window, true)) {
        waiting = nullptr;
        return false;
    }
    if (focusState || losing) {
        // The losing thread runs its EVENT:LoseFocus before any more of the program's code once it is between events,
        // and wakes this window then, or as soon as it goes away into the program's code (which may take minutes, or
        // wait for this window). Away, it holds no one up; its EVENT:LoseFocus still comes before this EVENT:GainFocus.
        // Once that event has begun it holds no one up either, though it may wait in a loop of its own inside it.
        ++gainsHeldBack;
        const WindowState* loser = Loser();
        return loser && loser != losing && loser != window->state && loser->betweenEvents &&
               loser->thread->state != ThreadState::Suspended;
    }

    // A new window sees EVENT:OpenWindow first, and no EVENT:GainFocus unless another thread has lost it the focus.
    if (!window->dispatchedOnce && handedOver) {
        Nudge(window);
        return false;
    }
    waiting = nullptr;
    focusState = window->state;
    held.unlock();
    if (window->dispatchedOnce)
        RunEventIfWanted(window, Event::GainFocus);
    return false;
}

bool WinActivationSync::DeliverFocus(screen* window)
{
    DeliverLoseFocus(window);
    return DeliverGainFocus(window);
}

void WinActivationSync::WindowActivated(screen* window)
{
    if (WindowState* state = window->state) {
        const std::scoped_lock held{WindowListMutex()};
        std::erase(recent, state);
        recent.insert(recent.begin(), state);
        requested = state;
        refusedClosing = nullptr;
        deferred = false;
    }
    Step();
}

void WinActivationSync::WindowDeactivated(screen* window)
{
    if (!IsOwn(window) || window->closing)
        return;
    {
        const std::scoped_lock held{WindowListMutex()};
        if (requested == window->state)
            requested = nullptr;
        else if (active == window->state)
            active = nullptr;

        // An MDI window that gives the activation to no other MDI window hands the frame's active window to the frame,
        // whose bars then show, and for which a toolbox of the frame acts. The frame's thread points the pointer
        // elsewhere without this lock: only a pointer still at this window is taken off it, in one step, so that a
        // newer window that the frame made active stays.
        if (window->IsMDIChild() && application.activeWindow == window) {
            const screen* latest = FindWindow(nullptr, false, false);
            screen* expected = window;
            if (!latest || !latest->IsMDIChild())
                application.activeWindow.compare_exchange_strong(expected, application.frame);
        }
    }
    Step();
}

// The frame passes its activation on to the thread that had it last. Answers the MDI child to activate, if any.
screen* WinActivationSync::TakeFrameActivation()
{
    screen* latest = FindWindow(nullptr, false, false);
    if (frameHeld) {
        requested = frameHeld;
        return latest && latest->IsMDIChild() ? latest : nullptr;
    }
    if (latest)
        requested = latest->state;
    return nullptr;
}

// False when the activation only moves to where it already is.
bool WinActivationSync::NoteDeactivation(screen* window, WindowState* partner)
{
    if (frameHeld)
        return true;
    WindowState* holder = active ? active : requested;
    // A window that is no MDI window is told of its loss on its own thread, which may come to it only after the window
    // of another thread that took the activation has reported taking it, and the system then names no thread that took
    // it. The activation recorded is newer than this report, which changes nothing: it did not go to another program.
    if (!partner && holder && holder != window->state && !window->IsFrame() && !window->IsMDIChild())
        return false;
    deferred |= !partner;
    if (!holder) {
        if (window->IsFrame()) {
            const screen* latest = FindWindow(nullptr, false, false);
            frameHeld = latest ? latest->state : nullptr;
            focusState = nullptr;
            WakeWaiting();
        }
        return true;
    }
    if (window->IsMDIChild())
        frameHeld = holder;
    if (holder == partner)
        return false;
    requested = nullptr;
    return true;
}

void WinActivationSync::ActivationRequest(screen* window, WindowState* partner, bool activating)
{
    if (!IsOwn(window) || (activating && (window->closing || window->IsToolbox())))
        return;
    HWND child = nullptr;
    {
        const std::scoped_lock held{WindowListMutex()};
        if (activating) {
            refusedClosing = nullptr;
            requested = window->state;
            if (const screen* latest = window->IsFrame() ? TakeFrameActivation() : nullptr)
                child = latest->hwnd;
            frameHeld = nullptr;
            deferred = false;
        } else if (!NoteDeactivation(window, partner)) {
            return;
        }
    }
    if (child)
        mdiActivationRequests.activateNow(child);
    Step();
}

WinActivationSync::Successor WinActivationSync::ChooseNext(screen* window)
{
    if (!IsOwn(window) || systemSettings.hide)
        return {};
    const std::scoped_lock held{WindowListMutex()};
    const WindowState* holder = ActiveState();
    screen* next = closingDown                         ? application.frame.load()
                   : holder && holder != window->state ? holder->current
                                                       : nullptr;
    if (!next || next == window || next->closing)
        next = FindWindow(window, false, false);
    if (!next)
        next = window->owner ? window->owner : application.frame.load();
    if (!next || next->closing)
        return {};

    const bool activate =
        !next->freeOnClose && !deferred && (next->IsFrame() || (IsWindowEnabled(next->hwnd) && !frameHeld));
    if (frameHeld == window->state)
        frameHeld = next->state;
    return {next, activate};
}

void WinActivationSync::WindowGone(screen* window)
{
    const std::scoped_lock held{WindowListMutex()};
    if (IsLastOfThread(window)) {
        for (WindowState** state : {&frameHeld, &active, &requested, &focusState}) {
            if (*state == window->state)
                *state = nullptr;
        }
    }
    if (window == waiting)
        waiting = OpenFrom(window->below);
    if (window == pending) {
        pending = LosingFrom(window->below);
        if (!pending)
            focusState = nullptr;
        Nudge(pending);
    }
    WakeWaiting();
}

// The window open again may be above the one that its thread's activation made due EVENT:GainFocus while it closed,
// or the one due EVENT:LoseFocus as the activation left its thread: that event is its own now, and the window passed
// over is due none. An activation that its thread refused as all its windows closed is taken now, if the system's
// activation is still there: one that has gone on since to another program or to a window that is not the library's
// ends the refusal, though the thread may be told of that loss only after its close has been unwound.
void WinActivationSync::CloseUnwoundLocked(const screen* window)
{
    WindowState* const state = window->state;
    if (!state)
        return;
    if (refusedClosing == state && requested == active && active != state) {
        refusedClosing = nullptr;
        if (HoldsForeground(window)) {
            requested = state;
            StepLocked();
        }
    }
    if (pending && pending->state == state) {
        screen* const losingHere = std::exchange(pending, nullptr);
        RecomputePendingWindow();
        if (pending != losingHere) {
            Nudge(losingHere);
            Nudge(pending);
        }
        // With no window left to lose it in, the thread loses the focus in none: the window due EVENT:GainFocus holds
        // back for nobody now, and nobody else would wake it.
        if (!pending)
            WakeWaiting();
    }
    if (!waiting || waiting->state != state)
        return;
    screen* const due = OpenFrom(state->current);
    if (due == waiting)
        return;
    Nudge(std::exchange(waiting, due));
    Nudge(waiting);
}

void WinActivationSync::Forget(WindowState* state)
{
    const std::scoped_lock held{WindowListMutex()};
    std::erase(recent, state);
    for (WindowState** known : {&frameHeld, &active, &requested, &focusState, &refusedClosing}) {
        if (*known == state)
            *known = nullptr;
    }
    state->givenActivation = false;
    WakeWaiting();
}

void WinActivationSync::ForgetThread(WindowState* state)
{
    {
        const std::scoped_lock held{WindowListMutex()};
        // A thread that ends inside its EVENT:LoseFocus has seen it.
        if (losing == state) {
            losing = nullptr;
            WakeWaiting();
        }
        if (frameHeld == state)
            frameHeld = nullptr;
        if (active == state)
            active = nullptr;
        if (requested == state)
            requested = active;
        if (refusedClosing == state)
            refusedClosing = nullptr;
    }
    Step();
}

void WinActivationSync::PassActivationOn(WindowState* state)
{
    std::unique_lock held{WindowListMutex()};
    screen* latest = FindWindow(nullptr, true, false);
    const bool wasLatest = latest && latest->state == state;
    const bool hasFocus = GetWindowThreadProcessId(FocusOfInputOf(state), nullptr) == state->thread->id;
    if (!state->current || !(wasLatest || focusState == state || hasFocus || state->givenActivation))
        return;
    const HWND leaving = (wasLatest ? latest : state->current)->hwnd;
    held.unlock();
    // Waits for the turn to destroy windows while another thread destroys windows, as a window that gives up the
    // activation does, rather than leave the focus where it is and have CanSuspend refuse the thread only because a
    // window closed at that moment. The caller holds no lock here; one that answers another thread's message only tries
    // the turn, since the sender may be the holder, and then CanSuspend refuses a thread whose window still has the
    // focus or waits for its focus events.
    ActivateNextWindow(leaving, WaitUnlessAnswering());
}

bool WinActivationSync::CanSuspend(WindowState* state)
{
    std::unique_lock held{WindowListMutex()};
    if (!state || !state->current || closingDown)
        return true;
    if (const FrameScreen* frame = application.frame; frame && frame->state == state)
        return false;
    held.unlock();
    PassActivationOn(state);
    held.lock();

    if (active == state)
        active = nullptr;
    if (requested == state)
        requested = active;
    if (std::exchange(state->givenActivation, false))
        return false;
    StepLocked();
    return !(pending && pending->state == state) && !(waiting && waiting->state == state) &&
           GetWindowThreadProcessId(FocusOfInputOf(state), nullptr) != state->thread->id;
}

void WinActivationSync::BeforeStopTry(WindowState* state) const
{
    state->focusBeforeStop = FocusOfInputOf(state);
    state->focusBeforeStopIsOwn = GetWindowThreadProcessId(state->focusBeforeStop, nullptr) == state->thread->id;
}

bool WinActivationSync::MayStayStopped(const WindowState* state) const
{
    if (!state || !state->current || closingDown)
        return true;
    if (const FrameScreen* frame = application.frame; frame && frame->state == state)
        return false;
    // What CanSuspend had the thread give up, it may have been given again as it ran on: the activation, a focus event
    // it is to take or wait for, or the keyboard focus of the input that this thread shares with it. Whose window has
    // the focus was looked up before the stop: the thread may be stopped inside the system's window functions, holding
    // the lock under which the system looks a window up. The focus itself is read again from the thread's input, under
    // none.
    return active != state && !state->givenActivation && !(pending && pending->state == state) &&
           !(waiting && waiting->state == state) && FocusOfInputOf(state) == state->focusBeforeStop &&
           !state->focusBeforeStopIsOwn;
}

InProgramCode::InProgramCode(WindowState* state) : state{state}, wasBetween{state && state->betweenEvents}
{
    WinActivationSync::Instance().NoteBetweenEvents(state, false);
}

InProgramCode::~InProgramCode()
{
    WinActivationSync::Instance().NoteBetweenEvents(state, wasBetween);
}
