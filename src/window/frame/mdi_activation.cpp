// The requests for an MDI window's activation, the windows' reports to the frame, and the frame's carrying them out.
#include "window/frame/mdi_activation.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/plain_data_mutex.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_lock.h"
#include "window/menus/menu_handle.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"

#include <morvane/events.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>

namespace {

// Numbers the requests for an activation as they are asked, and the activations that the user or the program chooses
// without one as they are carried out: `latestAsked` is the latest number given, `latestCarriedOut` the latest of
// those carried out. A posted request is carried out only while its number is still the latest asked, and one that its
// caller waits for only while none after it has been carried out, so that whichever the frame comes to first, the
// later one wins. An activation that is a step of a call the frame's thread runs gets no number of its own.
std::atomic<std::uint32_t> latestAsked = 0;
std::atomic<std::uint32_t> latestCarriedOut = 0;
// A request can also be lost: its hand-over or its post failed, or it was posted to a client that went before reading
// it. `latestLost` is the latest number of a request that can no longer be carried out; a posted or kept request older
// than it could only have been carried out as the latest one, and so can no longer be either. A request whose caller
// waits for it may still be carried out after a later one is lost, so those are counted while they wait.
std::atomic<std::uint32_t> latestLost = 0;
std::atomic<int> handedWaiting = 0;
// So is an ask to activate the first child (Report) that the frame has not yet carried out, dropped or noted lost: the
// frame may still carry it out after a later request is lost. Raised before the ask is numbered, so that a later
// request lost in between does not settle it; lowered as it is settled (Settle). The asks are counted for the frame
// that they are asked of, in the low half, with the frame's turn in the high half: an ask that reached a frame which
// went before reading it went with the frame's window and is never settled, so the frame's going begins the next turn
// with none counted (MdiActivation::OnFrameGone), and an ask of a frame gone that is settled afterwards, as its post to
// the frame fails, lowers nothing of the next frame's.
std::atomic<std::uint32_t> firstChildAsks = 0;
constexpr int askTurnShift = 16;
constexpr std::uint32_t askCountMask = (1u << askTurnShift) - 1;

std::uint32_t AskTurn(std::uint32_t asks)
{
    return asks >> askTurnShift;
}

// Answers the frame's turn in which the ask is counted.
std::uint32_t CountFirstChildAsk()
{
    return AskTurn(firstChildAsks.fetch_add(1));
}

void BeginNextAskTurn()
{
    for (std::uint32_t seen = firstChildAsks;
         !firstChildAsks.compare_exchange_weak(seen, (AskTurn(seen) + 1) << askTurnShift);)
        ;
}

void RaiseTo(std::atomic<std::uint32_t>& latest, std::uint32_t number)
{
    for (std::uint32_t seen = latest; seen < number && !latest.compare_exchange_weak(seen, number);)
        ;
}

void NoteCarriedOut(std::uint32_t number)
{
    RaiseTo(latestCarriedOut, number);
}

void NoteLost(std::uint32_t number)
{
    RaiseTo(latestLost, number);
}

// Settles an ask to activate the first child, once, however it ends, in the frame's turn in which it was counted: an
// ask settled after the frame that took it has gone lowers nothing of the next frame's count.
void Settle(std::uint32_t number, bool lost, std::uint32_t turn)
{
    if (lost)
        NoteLost(number);
    for (std::uint32_t seen = firstChildAsks;
         AskTurn(seen) == turn && (seen & askCountMask) != 0 && !firstChildAsks.compare_exchange_weak(seen, seen - 1);)
        ;
}

void Settle(const MdiActivation::FirstChildAsk& ask, bool lost)
{
    Settle(ask.number, lost, ask.turn);
}

// The ask for the first child, numbered as it is asked and handed to the frame by `deliver`; settled as lost when it
// does not go.
void AskForFirstChild(HWND frame, bool (*deliver)(HWND, UINT, WPARAM, LPARAM))
{
    const std::uint32_t turn = CountFirstChildAsk();
    const std::uint32_t number = ++latestAsked;
    if (!deliver(frame, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::FirstChild),
                 static_cast<LPARAM>(number)))
        Settle(number, true, turn);
}

// An activation that no request asked for, or one asked of the client by a message of its own: it comes after every
// request asked so far.
void NoteActivation()
{
    NoteCarriedOut(++latestAsked);
}

// An activation that the system carries out: the child that it activates and the maximized child that it restores in
// that one's place, whose WM_CHILDACTIVATE is a step of it. One for the client's handling of WM_MDIACTIVATE, on the
// frame's thread, and one for a child's own handling of WM_CHILDACTIVATE, under the MDI lock; each is set and put back
// by one thread at a time, so the values put back are always the right ones.
struct Running {
    HWND child = nullptr;
    HWND restored = nullptr;
};
Running clientActivation;
Running childActivation;

// The one request that a child asked for while another thread held the MDI lock: a later one takes its place, and the
// lock's release hands it to the frame.
struct KeptRequest {
    HWND child = nullptr;
    std::uint32_t number = 0;
};
KeptRequest kept;

// Over the kept request and the running activations. A leaf lock: nothing is taken or sent under it.
PlainDataMutex activationLock{"the kept MDI activation"};

bool StepOfAnotherActivation(HWND child)
{
    const std::lock_guard held{activationLock};
    return std::ranges::any_of(std::array{clientActivation, childActivation}, [child](const Running& running) {
        return running.child && running.child != child && running.restored == child;
    });
}

bool ActivatedInClient(HWND child)
{
    const std::lock_guard held{activationLock};
    return clientActivation.child == child;
}

template <typename Result>
Result RunActivation(Running& record, Running running, const std::function<Result()>& system)
{
    const Running before = [&] {
        const std::lock_guard held{activationLock};
        return std::exchange(record, running);
    }();
    const Finally done{[&record, before] {
        const std::lock_guard held{activationLock};
        record = before;
    }};
    return system();
}

KeptRequest TakeKept()
{
    const std::lock_guard held{activationLock};
    return std::exchange(kept, {});
}

// How the WM_MDIACTIVATE that the frame's thread sends the client next came about, set by that thread as it sends it:
// a request numbered as it was asked, or the frame's making its active child active again, which asks for nothing
// new. A WM_MDIACTIVATE that another sender asks of the client is a request numbered as it comes.
enum class Sent { Request, Again };
struct SentActivation {
    HWND child = nullptr;
    Sent sent = Sent::Request;
};
SentActivation sentActivation; // the frame's thread's

LRESULT SendActivation(HWND client, HWND child, Sent sent)
{
    sentActivation = {child, sent};
    const Finally sentOut{[] { sentActivation = {}; }};
    return SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
}

// On the frame's thread.
LRESULT CarryOutRequest(HWND client, HWND child, std::uint32_t number)
{
    if (latestCarriedOut > number)
        return 0;
    NoteCarriedOut(number);
    return SendActivation(client, child, Sent::Request);
}

// A request that cannot be posted, the client having gone or its queue full, is lost. Its caller must not wait for the
// frame, so it is not handed over instead; and a lost request leaves nothing wrong behind it: nothing was activated,
// so the client and the frame still agree on the active child, and the request, noted lost, holds no later one back.
void PostRequest(HWND client, HWND child, std::uint32_t number)
{
    if (!client ||
        !PostMessageA(client, QUERY_MDIACTIVATE, reinterpret_cast<WPARAM>(child), static_cast<LPARAM>(number)))
        NoteLost(number);
}

HWND FrameWindow()
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    return frame ? frame->hwnd : nullptr;
}

HWND ClientActiveChild(HWND client, BOOL* maximized = nullptr)
{
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
}

// Whether a request asked so far may still be carried out: none may once an activation numbered as late as the latest
// number given has been, nor once the latest request is lost while no caller waits for an older one. A request asked
// after the first look is taken for one asked after whatever the caller does next.
bool RequestWaiting()
{
    const std::uint32_t asked = latestAsked;
    return latestCarriedOut < asked &&
           (latestLost < asked || handedWaiting > 0 || (firstChildAsks & askCountMask) != 0);
}

// Whether the client may hold a maximized child other than this one. Its children are listed only while no thread
// destroys a window, and the turn is only tried: while another thread holds it, any child may be.
bool AnotherChildMayBeMaximized(HWND client, HWND child)
{
    const auto children = ClientChildren(client, DestroyTurn::Wait::No);
    return !children ||
           std::ranges::any_of(*children, [child](HWND other) { return other != child && IsZoomed(other); });
}

// The child that the system's MDI code would activate in the place of the client's active one, which is in front, as
// it does when that one is destroyed: the first in the Z order that is shown and enabled. A minimized child is one,
// activated as it is, and so is a child that the program made itself, on whatever thread. Only after the active
// child's own minimize, which leaves it shown as an icon, are icons passed by, as the system's minimize does: where
// none but icons are left, the client keeps the icon active. A window of a thread of the language that is ending or
// suspended is passed by too: the activation, which the frame's thread carries out, waits for the thread of the
// window that it activates.
HWND NextToActivate(const std::vector<HWND>& children, HWND active)
{
    const bool minimizedInPlace = active && IsIconic(active) && IsWindowVisible(active);
    const auto found = std::ranges::find_if(children, [minimizedInPlace](HWND child) {
        return IsWindowVisible(child) && IsWindowEnabled(child) && !(minimizedInPlace && IsIconic(child)) &&
               !IsEndingOrSuspendedThreadWindow(child);
    });
    return found == children.end() ? nullptr : *found;
}

// The client's active child, asked of the frame's thread by a child's thread that holds the MDI lock, through the one
// wait's send: its holder lets the program's thread lock go while it waits for another thread, so this send does too,
// since the frame's thread may be waiting to take that lock back before it can answer. A client whose thread ended took
// its window with it, and answers no child. Whether the child is maximized is read here once the answer has come: that
// is all the client would say of it.
HWND AskActiveChild(HWND client)
{
    return reinterpret_cast<HWND>(SendAnsweringSentMessages(client, WM_MDIGETACTIVE));
}

// The activation of the child as it begins: the client's active child is restored in its place when it is maximized.
Running Beginning(HWND child, HWND active, BOOL maximized)
{
    return {child, maximized && active != child ? active : nullptr};
}

// Runs the request of the system's MDI code on the frame's thread, as a handed call or as one there. False when it
// never ran: the frame had gone.
bool AskClient(std::function<LRESULT()> request)
{
    const HWND frame = FrameWindow();
    if (!frame)
        return false;
    if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId()) {
        RunAsFrameCall(request);
        return true;
    }
    // The request must run on the frame's thread or not at all, and a refusal of the system's to hand it over is no
    // reason to drop it: the program asked for the activation, maximize, restore or arrangement, and a request
    // numbered so is still carried out only while no later one has been. It is handed again until it has run or the
    // frame has gone.
    return HandToFrameThreadUntilRun(frame, std::move(request)).end == FrameCallEnd::Ran;
}

void InstallRequests()
{
    mdiActivationRequests = {.activateNow = MdiActivation::ActivateNow,
                             .askToActivate = MdiActivation::AskToActivate,
                             .arrangeChildren = MdiActivation::AskClientNow};
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallRequests}};

} // namespace

// The system's MDI code activates, maximizes or restores the child in several steps, sending to the windows' threads
// and changing the frame's bar, and another window's activation, maximize, restore or destroying must not run between
// them: a request runs on the frame's thread as a handed call does, in order with the others (see docs/threads.md,
// "Calls handed to the frame").
void MdiActivation::AskClientNow(UINT id, WPARAM wParam)
{
    if (const HWND client = systemSettings.mdiClientWindow)
        AskClient([client, id, wParam] { return SendMessageA(client, id, wParam, 0); });
}

// The caller waits while its request is handed over, by unwinding too: until then a later request lost does not settle
// it. However the call is left without its answer (the hand-over refused, the program's code unwinding in the wait for
// the frame, which then never runs a call it had not begun, or in its answer to the activation), the request is lost:
// left neither carried out nor lost, the latest number asked would count as a request that may still be carried out
// until some other activation came.
void MdiActivation::ActivateNow(HWND child)
{
    const HWND client = systemSettings.mdiClientWindow;
    if (!client || !FrameWindow())
        return;
    // Counted as waiting before it is numbered: a later request lost in between must not settle this one.
    const Raised waiting{handedWaiting};
    const std::uint32_t number = ++latestAsked;
    bool ran = false;
    const Finally settled{[&ran, number] {
        if (!ran)
            NoteLost(number);
    }};
    ran = AskClient([client, child, number] { return CarryOutRequest(client, child, number); });
}

void MdiActivation::ActivateAgain(HWND child)
{
    if (const HWND client = systemSettings.mdiClientWindow)
        AskClient([client, child] { return SendActivation(client, child, Sent::Again); });
}

// Posted, the request reaches the frame's loop after what it is doing now, never the middle of a handed call or of the
// system's MDI code that the frame runs. Its number keeps its place among the requests asked after it, which may be
// sent and so carried out before it: it is dropped when any of them came after it.
void MdiActivation::AskToActivate(HWND child)
{
    const HWND client = systemSettings.mdiClientWindow;
    if (client && GetWindowThreadProcessId(client, nullptr) == GetCurrentThreadId())
        ActivateNow(child);
    else if (client)
        PostRequest(client, child, ++latestAsked);
}

// The holder may let go between the child's failed try and the keeping of its request, and then finds nothing kept; so
// the child tries the lock once more afterwards, and whichever thread lets it go then posts the request.
void MdiActivation::ActivateLater(HWND child)
{
    if (StepOfAnotherActivation(child))
        return;
    {
        const std::lock_guard held{activationLock};
        kept = {child, ++latestAsked};
    }
    const MdiLock again{0};
}

void MdiActivation::OnMdiLockReleased()
{
    if (const KeptRequest request = TakeKept(); request.child)
        PostRequest(systemSettings.mdiClientWindow, request.child, request.number);
}

// A request of the library's own was numbered as it was asked. The frame's making its active child active again comes
// after the requests so far only where the client's active child has changed since: it then chooses another child.
// Another sender's message is a request as it comes, also for the active child: the program asked for that one last.
LRESULT MdiActivation::CarryOutInClient(const WINMSG& msg, const std::function<LRESULT()>& system)
{
    const HWND child = reinterpret_cast<HWND>(msg.wParam);
    const SentActivation sent = std::exchange(sentActivation, {});
    BOOL maximized = FALSE;
    const HWND active = ClientActiveChild(msg.hwnd, &maximized);
    if (sent.child != child || (sent.sent == Sent::Again && active != child))
        NoteActivation();
    return RunActivation<LRESULT>(clientActivation, Beginning(child, active, maximized), system);
}

// A child that is the client's active child already activates nothing, as the system's code does (a move of the window,
// say), and one that the client activates is carried out as the client's activation. Nor is a WM_CHILDACTIVATE that
// the child answers inside a message sent from another thread its own choice: it is a step of what that thread does,
// the system's MDI code on the frame's thread placing the child (its maximize of a child that is not active, its switch
// to the next child as the active one is destroyed), and that call, not the step, came after or before the requests.
//
// The client's active child matters only where the activation may be numbered or may restore another child: a request
// that it would drop may still be carried out, or another child is maximized. Otherwise the frame's thread is not
// asked: a number given now drops nothing, and is as good as none.
void MdiActivation::TakenByChild(HWND child, const std::function<void()>& system)
{
    const HWND client = systemSettings.mdiClientWindow;
    const bool chosen = !ActivatedInClient(child) && !AnswersAnotherThread();
    Running running{child};
    if (client && ((chosen && RequestWaiting()) || AnotherChildMayBeMaximized(client, child))) {
        const HWND active = AskActiveChild(client);
        if (chosen && active != child)
            NoteActivation();
        running = Beginning(child, active, active && IsZoomed(active));
    }
    RunActivation<void>(childActivation, running, system);
}

void MdiActivation::OnLaterRequest(HWND child, std::uint32_t number)
{
    if (number != latestAsked)
        return;
    const HWND client = systemSettings.mdiClientWindow;
    if (!client || !AskClient([client, child, number] { return CarryOutRequest(client, child, number); }))
        NoteLost(number);
}

// What was posted to the client and not read yet went with its window. A request kept for the MDI lock's release goes
// too: posted as the lock is let go, it would reach the next frame's client, naming a child of this one.
void MdiActivation::OnClientGone()
{
    TakeKept();
    NoteLost(latestAsked);
}

// The window's thread waits for the frame as a handed call's caller does: answering what is sent to it, and letting the
// program's thread lock go, which the frame's thread may have to take before it comes to the report. The window's own
// part of the activation (its pending moves, its dock site's layout) is its thread's, and runs here once the frame
// has carried the report out: meanwhile this thread answers what others send it, a drop on its dock site or a move of
// its controls, so the frame's thread doing that part would meet it in the same objects. A report that the frame put
// off, or that found the window closing, leaves it for later: the frame asks the window again once it is free.
void MdiActivation::ChildActivated(screen& window)
{
    const HWND frame = FrameWindow();
    if (!frame)
        return;
    const auto report = [frame, child = window.hwnd] {
        return SendMessageA(frame, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::Activated),
                            reinterpret_cast<LPARAM>(child));
    };
    // Dropped, the report would leave the client and the frame disagreeing on the active child for good: the frame
    // would go on naming the window active before and showing its bars. So a refusal of the system's to hand it over
    // has it handed again until it has run or the frame has gone.
    if (const FrameCall carried = HandToFrameThreadUntilRun(frame, report); carried && *carried)
        window.screen::Activated();
}

// The caller does not wait, so a report that the system refuses to send is posted instead, behind what the frame's
// queue holds; dropped, it would leave the frame showing bars that the window no longer has, or with no active child.
// Posted, the ask to activate the first child comes after what this thread sends the frame later, a request of its
// own among it; numbered as it is asked, it is dropped when the frame has carried out a later activation by then. Sent,
// it is carried out under the same number, so that the first child's activation does not drop a request asked after
// it that the frame has yet to read.
void MdiActivation::Report(ActivationReport report, HWND window)
{
    const HWND frame = FrameWindow();
    if (!frame)
        return;
    if (window || report != ActivationReport::Activated) {
        NoticeWithoutWaiting(frame, QUERY_CHILDACTIVATE, static_cast<WPARAM>(report), reinterpret_cast<LPARAM>(window));
        return;
    }
    AskForFirstChild(frame, NoticeWithoutWaiting);
}

void MdiActivation::AskForFirstChildInTurn()
{
    if (const HWND frame = FrameWindow())
        AskForFirstChild(frame, PostWithoutSending);
}

void MdiActivation::OnFrameGone()
{
    if (const FirstChildAsk kept = std::exchange(keptFirstChild, {}); kept.number != 0)
        Settle(kept, true);
    BeginNextAskTurn();
}

void MdiActivation::Reset()
{
    carryingOut = false;
    putOff.clear();
    if (const FirstChildAsk kept = std::exchange(keptFirstChild, {}); kept.number != 0)
        Settle(kept, true);
}

// The ask is sent without waiting, and the frame's thread answers it in any wait, also inside a running call of the
// system's MDI code (a maximize that another child's thread asked for, which sends to that child's thread while it
// runs) or inside the system's walk of a menu: the activation would then run between the steps of that code. So it is
// kept there, and asked again once the outermost call is over; a later ask kept meanwhile takes its place, and the
// earlier one, whose activation the later one would carry out as well, is settled. The ask is settled in the frame's
// turn current as it is taken here, kept with it: the program's code that runs before it is settled may close the
// frame, which begins the next turn, and settled in that one it would lower the count of an ask of the next frame.
bool MdiActivation::OnReport(ActivationReport report, LPARAM subject)
{
    if (report == ActivationReport::FirstChild || report == ActivationReport::KeptFirstChild) {
        const FirstChildAsk ask = report == ActivationReport::KeptFirstChild
                                      ? std::exchange(keptFirstChild, {})
                                      : FirstChildAsk{static_cast<std::uint32_t>(subject), AskTurn(firstChildAsks)};
        if (ask.number == 0)
            return false;
        if (frame.closing) {
            Settle(ask, true);
        } else if (FrameCallDepth() > 0 || SystemMenuWalk::Active()) {
            const FirstChildAsk earlier =
                std::exchange(keptFirstChild, keptFirstChild.number > ask.number ? keptFirstChild : ask);
            if (earlier.number != 0)
                Settle(earlier.number < ask.number ? earlier : ask, false);
            PostOnceFrameCallsEnd(frame.hwnd, QUERY_CHILDACTIVATE,
                                  static_cast<WPARAM>(ActivationReport::KeptFirstChild));
        } else {
            ActivateFirstChild(ask);
        }
        return false;
    }
    const HWND child = reinterpret_cast<HWND>(subject);
    if (frame.closing || !child)
        return false;
    screen* window = frame.OpenMdiWindow(child);
    if (!window)
        return false;
    if (carryingOut) {
        // Reported while another child's activation is carried out, whose placements let the message in: it follows
        // that one, or the window would wait for its activation for ever.
        putOff.push_back({report, child});
        return false;
    }
    carryingOut = true;
    // Each child put off asks again from its own thread, where it cannot close meanwhile, unless another child has
    // been activated since; a window that has gone takes no message. It is asked also when the program's code unwinds
    // out of the waits below, or it would never report again. So is the child whose report was being carried out then:
    // its activation is still pending, which drops its later reports of changed bars. Asked again, it reports once more
    // if it is still the active child, and otherwise stops waiting for the activation. The frame may already name it
    // its active window while the client has kept another child active, whose bars it still shows, and nothing else
    // would name that one again: the frame names the client's active child at once.
    bool finished = false;
    const Finally done{[this, &finished, report, child] {
        carryingOut = false;
        for (const auto& [putOffReport, putOffChild] : std::exchange(putOff, {}))
            PostMessageA(putOffChild, QUERY_REPORTACTIVATION, static_cast<WPARAM>(putOffReport), 0);
        if (!finished) {
            PostMessageA(child, QUERY_REPORTACTIVATION, static_cast<WPARAM>(report), 0);
            NameClientsActiveChild(child);
        }
    }};
    const bool reached = CarryOut(report, child);
    finished = true;
    return reached;
}

// Only the frame's thread points the frame's active window at an MDI window, and the child's own thread only takes it
// off its own window, to the frame: the compare-exchange leaves it where such a store or a close put it meanwhile. A
// child that is closing is left to its close, which takes the pointer off it. The active child's bars are shown once
// the frame's loop comes to them, after the unwinding: showing them waits for the bars lock.
// The look-up and the store are made under one hold of the window list's lock, under which a window marks itself
// closing before it takes the pointer off itself: a window stored here while it is still open is taken off later.
void MdiActivation::NameClientsActiveChild(HWND child)
{
    const HWND active = ClientActiveChild(frame.clientHwnd);
    bool renamed = false;
    {
        const std::scoped_lock held{WindowListMutex()};
        screen* named = frame.OpenMdiWindow(child);
        if (!named || active == child)
            return;
        screen* replacement = frame.OpenMdiWindow(active);
        if (!replacement)
            replacement = &frame;
        renamed = application.activeWindow.compare_exchange_strong(named, replacement);
    }
    if (renamed)
        PostMessageA(frame.hwnd, QUERY_SETBARS, 0, 0);
}

// The child to activate is chosen as the system's MDI code chooses it (NextToActivate), once no other thread destroys
// a window. An ask that a later activation has overtaken does nothing, so that the window activated last stays active;
// one that finds no child to activate can no longer be carried out, and holds no later request back.
void MdiActivation::ActivateFirstChild(const FirstChildAsk& ask)
{
    const std::uint32_t number = ask.number;
    if (latestCarriedOut > number) {
        Settle(ask, false);
        return;
    }
    const auto children = ClientChildren(frame.clientHwnd);
    if (!children) {
        // Still unsettled: it comes back once no thread destroys a window.
        PostWhenNoneDestroys(frame.hwnd, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::FirstChild),
                             static_cast<LPARAM>(number));
        return;
    }
    const HWND first = NextToActivate(*children, ClientActiveChild(frame.clientHwnd));
    frame.lastMaximized = false;
    if (first) {
        // Left by unwinding before the frame came to it, the request can no longer be carried out.
        bool ran = false;
        const Finally settled{[&ran, ask] { Settle(ask, !ran); }};
        const HWND client = frame.clientHwnd;
        RunAsFrameCall([client, first, number, &ran] {
            ran = true;
            return CarryOutRequest(client, first, number);
        });
        // An icon takes the activation without a report of its own (mdiscreen::OnChildActivate): the frame names it and
        // shows its bars itself, or it would go on naming the child that went, or another, and showing their bars.
        if (ran && IsIconic(first) && ClientActiveChild(client) == first) {
            if (screen* window = NameIfOpen(first))
                frame.SetBars(window);
        }
    } else {
        Settle(ask, true);
        application.activeWindow = &frame;
        frame.SetBars(&frame);
    }
}

// An MDI window is made the client's active child through the client, and the program comes to the front through the
// frame: the child is neither placed nor made the foreground window itself, and one that is already the active child
// is left alone. Its placement runs on its own thread, which waits here for the frame.
void MdiActivation::ActivateInClient(HWND child)
{
    if (systemSettings.hide || !IsWindowVisible(child) || ClientActiveChild(frame.clientHwnd) == child)
        return;
    ActivateNow(child);
}

// The placements let other threads' messages in, and with them perhaps the child's close, so the child is looked up
// again after each. Only the window whose activation is carried out becomes the frame's active window: one whose bars
// changed while another child is active leaves it alone, or the frame would route that one's commands and keys to it.
// The window no longer waits for its activation from the moment its bars are chosen, so that a change of its bars
// reported after that is shown; the rest of its own part its thread does once this is over.
bool MdiActivation::CarryOut(ActivationReport report, HWND child)
{
    switch (report) {
    case ActivationReport::Activated: {
        NameIfOpen(child);
        ActivateInClient(child);
        ActivateWindow(&frame, true);
        screen* window = frame.OpenMdiWindow(child);
        if (!window)
            return false;
        window->activationPending = false;
        frame.SetBars(window);
        return true;
    }
    case ActivationReport::FirstChild:
    case ActivationReport::KeptFirstChild: break; // carried out as it comes (OnReport)
    case ActivationReport::BarsChanged:
        if (ClientActiveChild(frame.clientHwnd) == child) {
            if (screen* window = NameIfOpen(child, [](const screen& open) { return !open.activationPending; }))
                frame.SetBars(window);
        }
        break;
    }
    return false;
}

// The look-up and the store are made under one hold of the window list's lock, under which a window marks itself
// closing before it takes the pointer off itself: a window stored here while it is still open is taken off later by
// its close. Answers the window stored, which the frame's thread may go on using: it serves the window's destroying.
screen* MdiActivation::NameIfOpen(HWND child, const std::function<bool(const screen&)>& also)
{
    const std::scoped_lock held{WindowListMutex()};
    screen* window = frame.OpenMdiWindow(child);
    if (!window || (also && !also(*window)))
        return nullptr;
    application.activeWindow = window;
    return window;
}
