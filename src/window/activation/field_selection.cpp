// The focus among the fields of a window, and the events that tell the program about it.
#include "window/activation/focus.h"

#include "foundation/errors/unwinding.h"
#include "foundation/threads/plain_data_mutex.h"
#include "window/activation/window_state.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Refuses, on this thread and while it stands, the activation of one top-level window: a change of the focus that
// this thread makes then cannot activate that window. One made while another stands refuses both windows' activations;
// the outermost holds the thread's hook.
class ActivationRefused {
public:
    explicit ActivationRefused(HWND window) : window{window}, outer{std::exchange(innermost, this)}
    {
        if (!outer)
            hook = SetWindowsHookExA(WH_CBT, &Refusing, nullptr, GetCurrentThreadId());
    }
    ~ActivationRefused()
    {
        if (hook)
            UnhookWindowsHookEx(hook);
        innermost = outer;
    }
    ActivationRefused(const ActivationRefused&) = delete;
    ActivationRefused& operator=(const ActivationRefused&) = delete;

private:
    static LRESULT CALLBACK Refusing(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE) {
            for (const ActivationRefused* refused = innermost; refused; refused = refused->outer) {
                if (reinterpret_cast<HWND>(wParam) == refused->window)
                    return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline thread_local ActivationRefused* innermost = nullptr;
    const HWND window;
    ActivationRefused* const outer;
    HHOOK hook = nullptr;
};

control* IfWilling(control* candidate)
{
    return candidate && !candidate->destroying && !candidate->RefusesFocus() ? candidate : nullptr;
}

bool CanTakeFocus(HWND window)
{
    if (!IsWindowEnabled(window) || !(StyleOf(window) & WS_VISIBLE))
        return false;
    const control* object = WslObjectFromHwnd(window);
    return !object || !object->RefusesFocus();
}

// The window itself, or the next tab stop after it that can take the focus; null when there is none.
HWND FirstToTakeFocus(HWND parent, HWND candidate)
{
    for (HWND firstTried = nullptr; candidate && !CanTakeFocus(candidate);) {
        candidate = NextTabStopChild(parent, candidate, TabSearch::Nested);
        if (candidate == firstTried)
            return nullptr;
        firstTried = firstTried ? firstTried : candidate;
    }
    return candidate;
}

// Marks, in the high word of lParam, a focus move that a window posts to its client; the system's dialog code takes any
// WM_NEXTDLGCTL whose low word is TRUE as naming the control in wParam, whatever the high word holds.
constexpr WORD postedFocusMove = 0x504D;
// Marks a kept focus move posted back to its client: wParam is the number of its entry in the list, which holds the
// move itself until the client takes it.
constexpr WORD keptFocusMove = 0x504B;

// The focus moves kept until what they need is let go, in the order they came, each for its window's client, with the
// window that had the focus when it was kept. Each stays here until its client takes the message that posts it back,
// so that a change of the focus drops it whether or not it has been posted. A leaf lock: it is held over the list and
// the posts of it alone. The count lets a gain of the focus see without the lock that nothing is kept.
struct KeptFocusMove {
    unsigned number;
    HWND dialog;
    WPARAM wParam;
    LPARAM lParam;
    HWND focused;
    bool posted;
};
PlainDataMutex keptMovesLock{"the kept moves of the focus"};
std::vector<KeptFocusMove> keptMoves;
std::atomic<size_t> keptMoveCount{0};
unsigned lastKeptMove = 0;
// The client whose kept move this thread is carrying out, if any: the focus change that the move makes is no change by
// other means, and leaves the moves kept after it for that client.
thread_local HWND carryingKeptMoveFor = nullptr;

void EraseKeptMoves(auto&& dropped)
{
    const std::lock_guard held{keptMovesLock};
    std::erase_if(keptMoves, dropped);
    keptMoveCount.store(keptMoves.size());
}

void DropFocusMoves(HWND dialog)
{
    ForgetKeptFocusMoves(dialog);
    MSG message;
    while (TakeMessage(message, dialog, WM_NEXTDLGCTL)) {
    }
}

void PostFocusMove(HWND dialog, HWND target)
{
    PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), MAKELPARAM(TRUE, postedFocusMove));
}

bool IsInUse(const screen* window)
{
    return !window->closing && !window->deferredClose && window->closeState == CloseState::None &&
           IsWindowEnabled(window->hwnd) && (StyleOf(window->hwnd) & WS_VISIBLE);
}

} // namespace

control* screen::ChooseFocusControl(control* leaving)
{
    if (leaving && leaving->window != this)
        leaving = nullptr;
    if (control* focused = AsControl(focusedField)) {
        if (!focused->destroying && (!focused->RefusesFocus() || focused->HasCapture(false)))
            return focused;
        focusedField = nullptr;
        if (!leaving && !focused->InNoFocusState())
            leaving = focused;
    }
    const HWND last = StdActionTarget();
    if (control* previous = IsChild(hwnd, last) ? WslObjectFromHwnd(last) : nullptr;
        IfWilling(previous) && previous->window == this)
        return previous;

    const HWND next = NextTabStopChild(clientHwnd, leaving ? leaving->hwnd : nullptr, TabSearch::Nested);
    return leaving && next == leaving->hwnd ? nullptr : IfWilling(WslObjectFromHwnd(next));
}

bool screen::RestoreFocus(control* leaving, bool post)
{
    if (!state)
        return false;
    for (const screen* upper = state->current; upper && upper != this; upper = upper->below) {
        if (IsInUse(upper))
            return true;
    }
    control* chosen = IsToolbox() ? nullptr : ChooseFocusControl(leaving);
    if (!chosen)
        return false;
    if (!MayActNow(chosen))
        return true;

    DropFocusMoves(clientHwnd);
    if (post)
        PostFocusMove(clientHwnd, chosen->hwnd);
    else
        chosen->TakeFocus(clientHwnd, nullptr);
    return true;
}

void screen::SetFocusToClient()
{
    if (IsToolbox() || !clientHwnd)
        return;
    if (const HWND first = NextTabStopChild(clientHwnd, nullptr, 0))
        PostFocusMove(clientHwnd, first);
    else
        SetFocus(clientHwnd);
}

bool KeepFocusMoveUntilActivated(screen* window, WINMSG& msg)
{
    if (msg.msg != WM_NEXTDLGCTL || HIWORD(msg.lParam) != postedFocusMove)
        return false;
    const bool named = LOWORD(msg.lParam) == TRUE;
    const HWND top = GetAncestor(window->hwnd, GA_ROOT);
    // The frame stays the active window while another of its MDI windows takes the MDI activation.
    if (GetActiveWindow() == top && (!window->IsMDIChild() || window->activeChild)) {
        // Another thread may take the activation from the top-level window (the frame's, letting the frame's go)
        // between that look and the system's change of the focus, which would then activate it again: the change is
        // made with that activation refused, and a move that found it gone after all is kept as one that came late.
        {
            // Held so that the program's code unwinding out of the change lets it go too.
            const Unwound<ActivationRefused> refused{top};
            DialogDefault(msg);
        }
        if (GetActiveWindow() == top)
            return true;
    }
    HWND wanted = reinterpret_cast<HWND>(msg.wParam);
    if (!named) {
        // A move to the next or previous tab stop is made from the field that had the focus.
        const control* from = AsControl(window->focusedField);
        const HWND focus = GetFocus();
        const HWND start = from && !from->destroying ? from->hwnd : IsChild(msg.hwnd, focus) ? focus : nullptr;
        wanted = GetNextDlgTabItem(msg.hwnd, start, msg.wParam != 0);
    }
    if (control* target = WslObjectFromHwnd(wanted); target && target->window == window && !target->destroying)
        window->focusedField = target;
    return true;
}

void KeepFocusMoveForLater(const WINMSG& msg)
{
    const LPARAM lParam = MAKELPARAM(LOWORD(msg.lParam) == TRUE ? TRUE : FALSE, postedFocusMove);
    const HWND focused = GetFocus();
    const std::lock_guard held{keptMovesLock};
    keptMoves.push_back({++lastKeptMove, msg.hwnd, msg.wParam, lParam, focused, false});
    keptMoveCount.store(keptMoves.size());
}

void PostKeptFocusMoves()
{
    const std::lock_guard held{keptMovesLock};
    std::erase_if(keptMoves, [](KeptFocusMove& move) {
        if (move.posted)
            return false;
        move.posted = PostMessageA(move.dialog, WM_NEXTDLGCTL, move.number, MAKELPARAM(FALSE, keptFocusMove));
        return !move.posted;
    });
    keptMoveCount.store(keptMoves.size());
}

KeptFocusMoveTaking::KeptFocusMoveTaking(WINMSG& msg) : ExceptionFrame{OnException}
{
    if (msg.msg != WM_NEXTDLGCTL || HIWORD(msg.lParam) != keptFocusMove)
        return;
    const std::lock_guard held{keptMovesLock};
    const auto kept = std::ranges::find_if(keptMoves, [&msg](const KeptFocusMove& move) {
        return move.posted && move.number == msg.wParam && move.dialog == msg.hwnd;
    });
    if (kept == keptMoves.end()) {
        dropped = true;
        return;
    }
    msg.wParam = kept->wParam;
    msg.lParam = kept->lParam;
    keptMoves.erase(kept);
    keptMoveCount.store(keptMoves.size());
    dialog = msg.hwnd;
    focusBefore = GetFocus();
    outerCarrying = carryingKeptMoveFor;
    carryingKeptMoveFor = dialog;
}

void KeptFocusMoveTaking::Finish()
{
    const HWND carried = std::exchange(dialog, nullptr);
    if (!carried)
        return;
    carryingKeptMoveFor = outerCarrying;
    const HWND focusAfter = GetFocus();
    if (focusAfter == focusBefore || keptMoveCount.load() == 0)
        return;
    // The moves kept after this one counted on the focus that this one has moved on.
    const std::lock_guard held{keptMovesLock};
    for (KeptFocusMove& move : keptMoves) {
        if (move.dialog == carried && move.focused == focusBefore)
            move.focused = focusAfter;
    }
}

EXCEPTION_DISPOSITION KeptFocusMoveTaking::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<KeptFocusMoveTaking*>(frame)->Finish();
    return ExceptionContinueSearch;
}

bool FocusMoveWaits(HWND dialog)
{
    MSG waiting;
    while (PeekMessageA(&waiting, dialog, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_NOREMOVE)) {
        if (HIWORD(waiting.lParam) != keptFocusMove)
            return true;
        {
            const std::lock_guard held{keptMovesLock};
            if (std::ranges::any_of(keptMoves, [&waiting](const KeptFocusMove& move) {
                    return move.posted && move.number == waiting.wParam && move.dialog == waiting.hwnd;
                }))
                return true;
        }
        // A kept move dropped once it was posted back, which the client would answer and not carry out: it goes now.
        // Posted messages keep their order, so the one taken is the one looked at.
        TakeMessage(waiting, dialog, WM_NEXTDLGCTL);
    }
    return false;
}

void ForgetKeptFocusMoves(HWND dialog)
{
    if (keptMoveCount.load() != 0)
        EraseKeptMoves([dialog](const KeptFocusMove& move) { return move.dialog == dialog; });
}

LRESULT DialogDefault(const WINMSG& msg)
{
    // The system's dialog code takes a move with anything in lParam as naming its control, so the mark goes: a move to
    // the next or previous tab stop is left with 0, one to a named control with TRUE. A kept move never comes here as
    // its number (KeptFocusMoveTaking).
    const bool marked = msg.msg == WM_NEXTDLGCTL && HIWORD(msg.lParam) == postedFocusMove;
    return DefDlgProcA(msg.hwnd, msg.msg, msg.wParam, marked ? LOWORD(msg.lParam) : msg.lParam);
}

void DropFocusMovesOnFocusChange(HWND focused)
{
    if (keptMoveCount.load() == 0)
        return;
    // A control that holds the focus it had, as a COMBO holds its edit's, has not changed it; nor has a kept move of
    // the same client, which leaves those kept after it (KeptFocusMoveTaking).
    const HWND carrying = carryingKeptMoveFor;
    EraseKeptMoves([focused, carrying](const KeptFocusMove& move) {
        return move.dialog != carrying && move.focused != focused && !IsChild(focused, move.focused) &&
               IsChild(move.dialog, focused);
    });
}

field* SelectedField(const screen* window)
{
    const AcceptState& level = *window->accept;
    const bool selecting = level.depth != 0 && level.currentEvent && level.currentEvent->code == Event::Selected;
    return selecting ? level.currentEvent->subject : window->lastSelectedField;
}

void SetFocusedField(screen* window, field* focused)
{
    const bool reported = window->accept->IsRunning() || (window->shownOnce && !window->closing);
    const bool changed = focused != (window->pendingSelected ? window->pendingSelected : SelectedField(window));
    window->focusedField = focused;
    if (!reported || !changed || RunEventIfWanted(window, Event::Selecting) == Delivery::Taken)
        return;

    // The program may have moved the focus on, or destroyed the field.
    if (!focused || window->focusedField != focused)
        return;
    window->pendingSelected = focused;
    PostEventToWindow(window, std::make_unique<EventRecord>(window, Event::Selected, focused));
}

void screen::SelectField(int equate, unsigned start, unsigned end, bool ownOnly)
{
    if (equate == 0) {
        acceptAllPosition.reset();
        acceptAll = true;
        return;
    }
    if (acceptAll) {
        const EventRecord* event = accept->currentEvent.get();
        if (!event || !event->subject || event->subject->feq != equate)
            return;
        acceptAll = false;
    }
    control* wanted = GetControlByEquate(this, equate, ownOnly);
    if (!wanted)
        return;
    wanted->preselect(start, end);

    const HWND parent = wanted->HasMode(Mode::InToolBar) && toolbar ? toolbar->ToolbarHwnd() : clientHwnd;
    const HWND found = FirstToTakeFocus(parent, wanted->hwnd);
    control* target = found == wanted->hwnd ? wanted : WslObjectFromHwnd(found);
    if (target && target != focusedField) {
        DropFocusMoves(clientHwnd);
        focusedField = target;
        if (shownOnce)
            target->TakeFocus(clientHwnd, nullptr);
    }
    // Moving the focus may have run the program's code.
    if (GetControlByEquate(this, equate, ownOnly) == wanted)
        wanted->select(start, end);
}

int screen::FindIncomplete() const
{
    for (std::optional<int> equate = fieldTable.First(); equate; equate = fieldTable.After(*equate)) {
        if (field* candidate = GetFieldData(*equate, true); candidate && candidate->incomplete())
            return *equate;
    }
    return 0;
}

void screen::ForgetField(const field* gone)
{
    for (field** member : {&focusedField, &lastSelectedField, &pendingSelected, &statusField}) {
        if (*member == gone)
            *member = nullptr;
    }
    ForgetHotControl(gone);
    for (const AcceptState* level = accept.get(); level; level = level->outer.get()) {
        EventRecord* event = level->currentEvent.get();
        if (event && event->subject == gone)
            event->subject = nullptr;
        if (event && event->focusedField == gone)
            event->focusedField = nullptr;
    }
    linkedTable.RemoveObject(gone);
}
