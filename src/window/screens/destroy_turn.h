// The turn to destroy windows. One thread at a time destroys its windows: meanwhile another thread's choice of the
// window to activate stays valid, and no other thread has the system list the siblings of a window that is half
// destroyed. A window that its thread destroys is first taken out of its parent's list of children and freed only
// after its last messages; a list of siblings that starts at it in between never ends on some window servers, which
// then serve no thread of the process any more.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"

#include <windows.h>

#include <functional>

// The program's code runs under the turn: a plain MDI child's own procedure, or one that a window was given, answering
// its window's WM_DESTROY, and what the holder's waits for the frame's thread answer. That code may leave by unwinding
// (a run-time error reported there, an exit jump, a fault handled further out), which runs no destructors: the turn is
// let go then too, as the unwinding passes it, once. It must be a local variable.
class DestroyTurn : ExceptionFrame {
public:
    enum class Wait { Yes, No };

    // Waits for the turn, serving the messages sent to the thread, unless the process is closing; with Wait::No, takes
    // it only when no other thread holds it. A thread may hold it more than once.
    explicit DestroyTurn(Wait wait = Wait::Yes);
    ~DestroyTurn() { LetGo(); }
    DestroyTurn(const DestroyTurn&) = delete;

    bool Held() const { return held; }
    // Whether the calling thread holds the turn, through any of its DestroyTurns.
    static bool HeldHere();

private:
    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*);
    void LetGo();

    bool held = false;
};

// Wait::Yes unless this thread is answering a message that another thread sent, or runs a request that another thread
// posted and waits for (AnsweringPostedRequest): the sender may be the holder, or wait for it, and would then wait for
// this thread for ever. Nor inside the system's walk of a menu (SystemMenuWalk) on the
// frame's thread, which holds back there the work that the holder may have sent it and may wait for before it lets the
// turn go. Any other thread waits inside a walk of its own: nothing is held back on it. Nor can what it answers in the
// wait change the menu walked. An MDI window is a child window, with no menu bar of its own: on its thread the system
// walks only the menus that the thread tracks itself (a POPUP, a control's context menu, the window's system menu),
// which that thread made and whose entries no other thread's message inserts or removes. The copies of the frame's
// fields that another thread's request changes (the frame's DESTROY, sent as QUERY_MERGE) are entries of the window's
// bar and its menus, which the frame shows and only the frame's thread walks.
DestroyTurn::Wait WaitUnlessAnswering();

// Held while this thread runs a request that another thread posted to it and waits for (a dock request): the caller may
// hold the turn and wait for the request to end, as a sender may for its answer, so WaitUnlessAnswering answers
// Wait::No meanwhile too, and what cannot list windows now is done once no thread destroys a window. A local variable.
class AnsweringPostedRequest {
public:
    AnsweringPostedRequest();
    AnsweringPostedRequest(const AnsweringPostedRequest&) = delete;

private:
    Raised<int> raised;
};

// Posts the message once no thread holds the turn: at once when none holds it now. One that waits already is posted
// once, after those asked for since.
void PostWhenNoneDestroys(HWND window, UINT id, WPARAM wParam, LPARAM lParam);

// Told whenever a window of another thread may have gone, or what a thread waits for before it may see that: a
// thread let the turn go after it waited for it (as every destroying does) or after another thread found it taken, an
// MDI window's opening ended, a window left its owner's dependents, a plain child answered the request to close, a
// thread let a window go (reportscreen::lettings), or a thread applied the copies of a change of the frame's fields
// handed to it, or has no MDI window left to apply them to, or ended a copy of a field that another thread lent it.
WakeSignal& WindowsMayHaveGone();

// Waits, answering sent messages and letting the program's thread lock go, until `gone` answers true; `gone` is asked
// at once and again at each telling of WindowsMayHaveGone. Windows of other threads go only when their threads let
// them, so no time ends the wait: once it has lasted `bound`, `report` writes an error to the diagnostic log, once, and
// the wait goes on. A window can also go without anyone hearing of it (its thread destroys a plain child outside its
// answer to the request to close, or ends or is suspended meanwhile), so the wait looks again at each further `bound`.
void WaitForWindowsToGo(const std::function<bool()>& gone, const std::function<void()>& report,
                        DWORD bound = otherThreadHangBound);
