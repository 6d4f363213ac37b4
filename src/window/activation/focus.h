// Activating windows, and following the focus among their fields.
#pragma once

#include "foundation/errors/unwinding.h"
#include "window/screens/destroy_turn.h"

#include <morvane/key_codes.h>

#include <windows.h>

#include <optional>

class control;
class field;
class screen;
struct WINMSG;

void ForceForeground(HWND window);
// Whether an MDI window is the active child of the frame's MDI client. The window's own thread reads its note of the
// last WM_MDIACTIVATE that the client sent it (screen::activeChild), which comes before anything posted to the window
// afterwards, and waits for nothing; another thread asks the frame's thread, which answers for the client.
bool IsClientsActiveChild(const screen* window);
// Whether the window holds the activation: it, or a window inside it, is the foreground window (the frame, when the
// foreground window is another process's); an MDI window, when the frame is and the window is the client's active
// child (IsClientsActiveChild, which asks nothing of the frame's thread on the window's own).
bool IsActiveInForeground(const screen* window);
// Activates the window, or passes the activation on from it. What cannot be done now, while another thread destroys a
// window, the window's own thread does once none does, unless a later request has overtaken it (PutOffActivation).
void ActivateWindow(screen* window, bool activate);
// Has the window's own thread activate it, or pass its activation on, once no thread destroys a window: QUERY_ACTIVATE
// with the request's number, which ActivateIfNotOvertaken is given. Later requests for the activation may undo it.
void PutOffActivation(HWND window, bool activate);
void ActivateIfNotOvertaken(screen* window, WPARAM activate, LPARAM number);
// Brings the next enabled window in the z-order to the top. Its siblings are listed only while no other thread
// destroys a window (see DestroyTurn), waiting for that as `wait` allows; when the turn cannot be had so, nothing is
// activated and the answer is false.
bool ActivateNextWindow(HWND leaving, DestroyTurn::Wait wait);
// Counts the modal windows above a window, which is disabled while there are any. A window of another thread than the
// caller's is changed by its own thread, which applies the state that the count gives as it takes the request
// (ApplyPostedModalState): the frame as a handed call that the caller waits for, made up for by a posted
// QUERY_MODALSTATE when the caller is unwound before the call ran, which is only ever posted; any other window by
// QUERY_MODALSTATE, posted, or sent without waiting where the system refuses to post it (RequestWithoutWaiting).
void ModalDisable(screen* window, bool enable, bool noActivate = false);
void ApplyPostedModalState(screen* window, bool noActivate);
void ReleaseCaptureOnFocusLoss(screen* window, HWND newFocus);

// The window that counts as active in place of a toolbox or the frame (screen::ActivationTarget), found under the
// window list, where no window of another thread is freed. The calling thread uses the object only when the window is
// its own; another thread's window is named by its handle, and whatever is to be done with it is asked of its thread.
// Both are null when no window counts.
struct ActivationTargetFound {
    screen* own = nullptr;
    HWND otherThreads = nullptr;
};
ActivationTargetFound FindActivationTarget(screen* window);
// A button that takes no focus has been pressed for the window, on its thread: the control that keeps the focus is
// never left, so it is made to store its value before the button's event, and it is the window's focused field.
void KeepFocusForButton(screen* window);

// A move of the focus that the window posted to its client (screen::RestoreFocus, screen::SetFocusToClient) waits
// behind whatever the thread does first, and the window may have lost the activation by then, to the program's or the
// user's choice or another thread's: its top-level window is no longer the thread's active window, or, for an MDI
// window, another MDI window has become the client's active child while the frame stays active. The system's focus
// change would activate the window's top-level window again (the frame, for an MDI window), or put the focus into a
// window that is not the active one, and so undo that later choice. Such a move is not carried out: its control is
// kept as the one that takes the focus when the window is activated again, and the answer is true. One that comes
// while the window still holds the activation is carried out here, with the top-level window's activation refused on
// this thread meanwhile: another thread may let that activation go between the look and the change, and the move is
// then kept all the same; the answer is true. Any other WM_NEXTDLGCTL answers false and is carried out by
// DialogDefault.
bool KeepFocusMoveUntilActivated(screen* window, WINMSG& msg);
// A move of the focus in a window's client (WM_NEXTDLGCTL) that cannot be made now, because another thread holds what
// it needs (an MDI window's move meets another child's hold on the MDI lock), is kept rather than lost, behind the
// moves kept before it, until PostKeptFocusMoves posts each back to its client. Each comes back marked as one that the
// window posted, a move to the next or previous tab stop as well as one to a named control, so that it waits for the
// window's next activation if the window has lost the activation by then (KeepFocusMoveUntilActivated). A move that
// the window makes later (screen::RestoreFocus, screen::SelectField) drops those kept for its client, as it drops
// those still in its queue, and so does any control of the client that gains the focus meanwhile in place of the one
// that had it when the move was kept (DropFocusMovesOnFocusChange), also once the move has been posted back, until the
// client takes it (KeptFocusMoveTaking). The change that a kept move makes as it is carried out drops none of them.
void KeepFocusMoveForLater(const WINMSG& msg);
// A control has gained the focus, on its thread: the moves kept for a client that holds it, and that had the focus
// elsewhere when they were kept, are dropped, so that they do not take the focus from the control chosen after them;
// not when the gain is the work of a kept move of that client that the thread is carrying out. A look at a count when
// nothing is kept.
void DropFocusMovesOnFocusChange(HWND focused);
// From the thread that lets go what the kept moves needed, on any thread: posts them back to their clients, each as a
// number that KeptFocusMoveTaking turns back into the move.
void PostKeptFocusMoves();
// Made for each message of a client before anything else handles it, on the client's thread, and kept while the
// message is handled: a kept move posted back is given its wParam and lParam again, the mark of a posted move in
// lParam, and is no longer kept. While it is carried out the focus it gains drops no move kept after it for the client,
// and once it is done those that counted on the focus it had count on the focus it has left. Dropped() tells that the
// move was dropped meanwhile: the message is then answered and not carried out. Any other message is left alone.
// The program's code that the move runs (EVENT:Selecting) may unwind past it, which runs no destructor: it ends then
// as it does when the message is done, so that the thread carries the move no longer. It must be a local variable.
class KeptFocusMoveTaking : ExceptionFrame {
public:
    explicit KeptFocusMoveTaking(WINMSG& msg);
    ~KeptFocusMoveTaking() { Finish(); }
    KeptFocusMoveTaking(const KeptFocusMoveTaking&) = delete;
    KeptFocusMoveTaking& operator=(const KeptFocusMoveTaking&) = delete;

    bool Dropped() const { return dropped; }

private:
    void Finish();
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);

    HWND dialog = nullptr;
    HWND focusBefore = nullptr;
    HWND outerCarrying = nullptr;
    bool dropped = false;
};
// Whether a move of the focus waits in the client's queue that will be made; a kept move in it that was dropped after
// it was posted back is taken out, since it would only be answered.
bool FocusMoveWaits(HWND dialog);
// The client is destroyed: the moves kept for it, posted or not, go.
void ForgetKeptFocusMoves(HWND dialog);
// A message of a window's client that nothing answered, to the system's dialog procedure as the client's handlers
// left it, with the mark of a posted move of the focus taken off lParam; the one way such a message reaches it.
LRESULT DialogDefault(const WINMSG& msg);
// A field has gained the focus: runs EVENT:Selecting and posts EVENT:Selected if that is news to the program.
void SetFocusedField(screen* window, field* focused);
// The field that the program knows as the selected one.
field* SelectedField(const screen* window);
// FORWARDKEY: the key of the window's current event, the key character of the window's thread and the control that
// they go to, all read on the window's thread; none for a mouse button, or without the event or the control.
struct KeyToForward {
    KeyCode code;
    WPARAM character;
    HWND receiver;
};
std::optional<KeyToForward> KeyToForwardOf(const screen* window, int equate);
// Replays the key to the control from the calling thread, as it was read.
void ForwardKey(const KeyToForward& key);

// While any window is being destroyed, controls must not act; see screen::MayActNow.
void CloseGuardEnter(screen* window);
void CloseGuardLeave();
