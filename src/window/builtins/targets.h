// Which window a built-in works on, and how a change to the application frame reaches the MDI windows.
#pragma once

#include "core/stack/str_stack.h"
#include "window/activation/window_state.h"

#include <morvane/errors.h>
#include <morvane/reportscreen.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The window that a property access or STATUS names, with null the thread's target window (else the application
// frame), and its status. Another thread's window is found and its status decided under the window list, where it has
// not closed (its close forgets it as every thread's target under the same lock) and cannot be freed; an open screen
// of another thread, or a report of another thread by its hidden window, is then named by its handle alone, which its
// thread looks up again as the access reaches it, so that one that closes meanwhile is left alone and a read of it
// answers as one of no window does. The calling thread's own current window, which only it closes, is looked at with
// no lock, as is a given window of its own.
struct NamedWindowFound {
    WindowCondition status = WindowCondition::BadReference;
    // The window found, for a compare only once the list is let go, unless it is `own`.
    const reportscreen* window = nullptr;
    // Open, and the caller's to work on: its own window.
    reportscreen* own = nullptr;
    // Another thread's open screen or report.
    HWND otherThreads = nullptr;
};
NamedWindowFound FindNamedWindow(reportscreen* window);

enum class Prefer { Frame, MdiChild };

// The query window, found under the window list, where no window of another thread is freed. The calling thread uses
// the object only when the window is its own; another thread's window (the frame's active child, asked for on the
// frame's thread or on a thread with no window of its own) is named by its handle, and what a built-in wants of it
// is asked of its thread. Both are null when there is no window.
struct QueryWindowFound {
    screen* own = nullptr;
    HWND otherThreads = nullptr;
};
QueryWindowFound FindQueryWindow(Prefer prefer);

// The one value that a read answers, held on no thread's stack: taken from the top of the window's thread's value
// stack, owning its text, and pushed onto the caller's once the read is back.
class AnsweredValue {
public:
    AnsweredValue() = default;
    AnsweredValue(const AnsweredValue&) = delete;
    AnsweredValue& operator=(const AnsweredValue&) = delete;
    ~AnsweredValue();

    bool Held() const { return held; }
    // Takes the stack's top, as StrStack::MoveTo moves one entry.
    void TakeFrom(StrStack& stack);
    // Pushes the value onto the stack, which then owns it.
    void MoveTo(StrStack& stack);

private:
    StrStackEntry entry{};
    bool held = false;
};

// What an access carries to the window's thread and back in a block of its own, counted, which the caller and the
// window's thread share and whichever lets it go last frees: the error state in which the access is made, and in
// which it leaves the caller (the window's thread makes it in the caller's state and hands back the state that it ends
// in, keeping its own as it was), and the value that a read answers. The window's thread so writes nothing on the
// caller's stack, which may be gone by the time that the access ends: its caller killed, or ended in its wait.
struct AccessOutcome {
    ErrorState error{};
    AnsweredValue value;
};

// A read or a change of a window that the window's own thread makes. A thread that is not the window's hands it over
// (`RunOnWindowsThread`), and waits until it is made or can no longer begin, also when it is unwound out of its wait;
// what it writes goes to the access's outcome. An access handed by reference may live on the waiting thread's stack,
// which the window's thread then reads while it makes it; one handed in a counted block of its own, as every access of
// the library's is (built-ins, property accesses, a control's reads and writes), has the window's thread read nothing
// of the caller's. A thread that may not wait for the window's thread posts a copy of a change instead (`Copy`).
class WindowAccess {
public:
    virtual ~WindowAccess() = default;

    virtual void RunOn(reportscreen* window) = 0;
    // A copy of a change that stands on its own, for the window's thread to make later; null for one that cannot be
    // posted, and for a read.
    virtual std::unique_ptr<WindowAccess> Copy() const { return nullptr; }
    // A read takes no lock that its caller may hold, and so may be sent whatever the caller holds.
    virtual bool IsRead() const { return false; }
    // Whether it changes what the window's fields hold, so that its window's thread makes it only once no other thread
    // is copying a field that the window lent it (WaitForLentFields): every change but the awaited built-ins, which
    // change no field that is there (CREATE, CLONE and the changes of event handlers) or wait so themselves (DESTROY).
    // The copy that the lending thread hands back to the target's thread is such a CLONE, and two threads that copy
    // each other's fields at once so never wait for each other.
    virtual bool ChangesWindow() const { return !IsRead(); }
    // Whether it is the rest of a statement of the window's thread's own, handed back to it by the thread that the
    // statement waits for (HandBackToWindowsThread), and so made ahead of the copies posted to the window.
    virtual bool HandedBackToItsThread() const { return false; }
    // A change that its window's thread makes under the MDI lock, waiting for it (a window's maximize, restore or
    // minimize): a read sent by the lock's holder may not have it made first.
    virtual bool WaitsForTheMdiLock() const { return false; }

    // Whether it answers the value that it leaves on the window's thread's value stack, which comes back in its
    // outcome (a property's or a control's read).
    virtual bool AnswersValue() const { return false; }

    // What the access comes back with, apart from the caller's stack; the caller's to read once it has ended.
    std::shared_ptr<AccessOutcome> outcome;
};

// Whether an open window is another thread's. This is the one compare that a property of the caller's own window costs.
inline bool IsOtherThreadsWindow(const reportscreen* window)
{
    return window->state && !window->state->IsCallingThread();
}

// Has the window's thread make the access, through the one wait (QUERY_PROPERTY), and waits for it; the caller then
// has the error state that the access left. The window is looked up under the window list first; a window that has
// gone, or that is closing once its thread comes to the access, is left alone.
//
// A caller that holds the MDI lock does not wait for a change: the window's thread may be waiting for that lock, so it
// is posted a copy of the change, which it makes in its own time. The caller's error state is then left as it was,
// and the copy is freed unmade if the window goes first.
//
// By reference the access is read on the caller's stack while it is made, which a caller ended in its wait leaves to
// the window's thread: the library hands each of its own accesses in a block (below), and this form is for one whose
// caller the program cannot end meanwhile.
void RunOnWindowsThread(screen* window, WindowAccess& access);
// The same for a window found open under the window list and named by its handle, which its thread looks up again: a
// caller that found the window there and let the list go uses the object no more.
void RunOnWindowsThread(HWND window, WindowAccess& access);
// The same for an access in a counted block of its own, which the caller holds no count of while the access is listed,
// and takes back as it stops waiting: the window's thread then reads nothing on the caller's stack, and a caller that
// ends while the access runs leaves the block to the window's thread. A caller whose end no handle tells keeps a count
// of its own meanwhile, since its entry may be taken off before it is back (see PostedChanges::Sent). Answers the
// outcome that the access came back with, in which a read's value is; null when it was posted, or not made.
std::shared_ptr<AccessOutcome> RunOnWindowsThread(HWND window, std::shared_ptr<WindowAccess> access);
std::shared_ptr<AccessOutcome> RunOnWindowsThread(screen* window, std::shared_ptr<WindowAccess> access);
// Pushes the value that a read came back with in its outcome onto the calling thread's value stack; false when the
// window's thread read none.
bool DeliverAnsweredValue(AccessOutcome* outcome);
// The handle of the open window of another thread that holds the control with this handle, nearest first, looked up by
// handle under the window list, for RunOnWindowsThread: a screen's, or the hidden window of a report whose control it
// is. Null for a control of the calling thread, or of no window or report of the library.
HWND OtherThreadsWindowOfControl(HWND control);
// How an access reaches the window's thread (QUERY_PROPERTY's wParam; its lParam is the access's number, never its
// address): sent by a caller that holds the MDI lock, a copy posted, or sent by a caller that holds no MDI lock, which
// the window's thread makes after the copies posted to the window before it. One sent under the lock is made after the
// copies posted to the window up to the last that its caller posted there, as far as none of them waits for the lock.
// Handed back (HandBackToWindowsThread), one is made at once, ahead of the copies posted to the window.
enum HandedAccess : WPARAM { HandedUnderTheLock = 0, HandedPosted = 1, HandedAfterPosted = 2, HandedBack = 3 };
// The window's thread's side of it: for a posted change it takes the copy back from those posted. A report's hidden
// window answers it too, for its report.
void RunHandedAccess(reportscreen* window, WPARAM how, LPARAM access);
// Frees what was posted to a window that is being destroyed, unmade; what is posted to it afterwards is freed at once.
void DropPostedChanges(HWND window);
// Lets changes be posted to a window made with a handle that a destroyed one had.
void AcceptPostedChanges(HWND window);
// How many accesses sent to other threads' windows are listed, made or not, and not yet taken off.
std::size_t ListedSentAccesses();

// What a built-in does with the thread's target window: a read answers the caller, which waits for it; a change stands
// on its own, and so may be posted to the window's thread. An awaited change must have been made when the built-in
// returns, since the caller may act on it at once: like a read it is sent and waited for, whatever the caller holds,
// and the send check leaves it alone. Those that take a lock on the window's thread say so to the caller's checked
// build themselves before they are handed: CREATE and CLONE that number the field, and DESTROY, take the numbering of
// fields there, and DESTROY on the frame waits for every MDI window's thread under it (`NoteFieldNumbering`). Both
// changes of a window's event handlers are awaited and take no lock: a removal, since the caller may free the handler's
// object next, and a registration, since a copy posted under the MDI lock may wait behind one that waits for the lock,
// past a removal sent after it, and so land once the removal has been made.
enum class TargetUse { Read, Change, AwaitedChange };

// What a built-in handed to another thread's window answers. The built-in takes its inputs by value and returns its
// answer, which is kept in a counted block of its own: the window's thread writes it there, and the caller reads it
// once it is back, so that neither the built-in nor its answer is on the caller's stack while the window's thread makes
// it. Without a window to make it the answer is the one given at first.
template <typename Answer>
class HandedAnswer {
public:
    explicit HandedAnswer(Answer none = {}) : kept{std::make_shared<Answer>(std::move(none))} {}

    // The built-in for the statements below, which writes what `builtIn` returns into the block.
    template <typename BuiltIn>
    std::function<void(reportscreen*, int)> Writer(BuiltIn builtIn) const
    {
        return [kept = kept, builtIn = std::move(builtIn)](reportscreen* window, int control) mutable {
            *kept = builtIn(window, control);
        };
    }

    // The block itself, for a built-in that writes its answer as it goes rather than as it returns.
    std::shared_ptr<Answer> Block() const { return kept; }

    // Once the statement that ran the built-in has returned.
    Answer Take() { return std::move(*kept); }

private:
    std::shared_ptr<Answer> kept;
};

// Runs a built-in on the thread's target window, with the SETTARGET control's number (0 for none). A SETTARGET window
// of another thread is that thread's, with its fields and its drawing, which it changes, plays and frees meanwhile: it
// is found under the window list, where it has not closed (its close forgets it as every thread's target, under the
// same lock), and the built-in is handed to its thread by the window's handle (`RunOnWindowsThread`), which finds the
// window open again and runs it there; one that has gone or begun to close by then is left alone. So is one that has
// no handle, since it is opening or closing, and one that is open on no thread: the statement then has no target, a
// change does nothing and a read answers as for none, and neither the thread's own window nor the frame stands in for
// it. A change made under the MDI lock is posted as a copy. Every built-in keeps what it needs by value, and one that
// answers does so through `HandedAnswer`. With `frameWhenNone`, a thread without a target window works on the
// application frame, which is handed to the frame's thread in the same way when that is not the caller. A report of
// another thread is handed to its thread in the same way, by its hidden window.
void WithTargetWindow(TargetUse use, bool frameWhenNone, std::function<void(reportscreen*, int)> builtIn);
// Hands a built-in to the thread of another thread's open screen, named by its handle, as WithTargetWindow hands one
// to a target's thread, and waits for it; the built-in is given the window found open there, and no control.
void HandToWindowsThread(HWND window, TargetUse use, std::function<void(reportscreen*, int)> builtIn);
// Posts a change to the thread of another thread's open screen or report, named by its handle, and goes on: the
// window's thread makes it in its own time, in order with the other changes posted to it, on the window found open
// there; one destroyed first drops it unmade.
void PostToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn);
// The same for an awaited change that is the rest of a statement of that window's thread, which waits for the caller
// meanwhile (a CLONE's making of its copy from a field that the caller lends it). It is made at once, ahead of the
// copies posted to the window: those came while the statement waited, so their order against it is no one's, and one
// that changes the window waits for what that window may itself be lending, whose copy may in turn be the rest of the
// caller's statement, waiting to be made behind the copies posted to the caller's window.
void HandBackToWindowsThread(HWND window, std::function<void(reportscreen*, int)> builtIn);
// Runs a built-in on the window given to it, or with null on the target window (with `frameWhenNone`). Whose window
// it is is decided under the window list. A given window that is another thread's open screen is handed to its thread
// as the target is; one that is open on no thread is the caller's to prepare for its open (a SETLAYOUT remembered,
// say), and the built-in runs on the calling thread under the list, where an open gives the window its state: there
// it may take no lock ranked below the list and send nothing. A target open on no thread is left alone as above, or,
// with TargetOnNoThread::Prepared, prepared in the same way as a given one: for a statement that works on the window's
// own lists, which must reach the same window whether it is given or set as the target.
enum class TargetOnNoThread { LeftAlone, Prepared };
void WithWindowOrTarget(reportscreen* window, TargetUse use, std::function<void(reportscreen*, int)> builtIn,
                        TargetOnNoThread onNoThread = TargetOnNoThread::LeftAlone);

// INCOMPLETE on the window's own thread: selects the lowest required field left empty and answers its number, or 0.
int SelectIncomplete(screen* window);
// CHOICE of a field of the window, on the window's own thread; 0 without the field.
int ChoiceOfField(const screen* window, int equate);

// The owner for a dialog box; a TOOLBOX never is one.
HWND TargetWindowHandle();

// Null for a report, and for null.
screen* AsScreen(reportscreen* window);

// Whether the object is on a bar that the window shares with the application frame.
bool IsMergedFrameItem(reportscreen* window, property* object);
// Whether the object is a field that an MDI window holds of its own, not its copy of one of the frame's.
bool IsOwnField(const property& object);

// Orders a range as the statements take it; a first of 0 stands for all. False when the range is to be ignored.
bool NormaliseRange(int& first, int& last);

// The fields that a statement names in a window; nothing without a window.
std::optional<EquateRange> FieldsNamed(const reportscreen* window, int first, int last);

// The lowest number after this one that the window holds or redirects.
std::optional<int> NextEquate(const reportscreen* window, int equate);

// The visitor may add and destroy fields.
void ForEachEquate(const reportscreen* window, const EquateRange& range, auto visit)
{
    for (std::optional equate = range.low; equate && *equate <= range.high; equate = NextEquate(window, *equate)) {
        if (*equate != 0)
            visit(*equate);
    }
}

// A request whose copies are made by its copy constructor.
template <typename Request>
class CopiedRequest : public WindowRequest {
public:
    std::unique_ptr<WindowRequest> Clone() const final
    {
        auto copy = std::make_unique<Request>(static_cast<const Request&>(*this));
        copy->isCopy = true;
        return copy;
    }

    // A copy leaves alone what the frame itself has already changed, and a field of the window's own that answers to
    // the number of one of the frame's: numbers that CREATE hands out are counted in each window apart.
    bool Concerns(reportscreen* window, property* object) const
    {
        return object && !(isCopy && (IsMergedFrameItem(window, object) || IsOwnField(*object)));
    }

    bool isCopy = false;
};

// Applies a request for some fields. The frame passes it on to every thread; an MDI child first takes its own copy of
// a bar that holds one of them.
void SendRequest(reportscreen* window, const EquateRange& fields, WindowRequest&& request);
