// The windows of one thread.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ChildList;
class control;
class reportscreen;
class screen;
class ThreadToolTips;
class WindowMenuBar;
struct EndedThreadCloser;
struct KeyState;
struct LoopPass;
struct RunningLevel;

// A change to the frame's menus or toolbar that the MDI windows of every thread must repeat on their copies.
class WindowRequest {
public:
    virtual ~WindowRequest() = default;

    // The copy that goes to another thread.
    virtual std::unique_ptr<WindowRequest> Clone() const = 0;
    virtual void Apply(reportscreen* window) = 0;
};

// A copy of a request that the thread which handed it waits for, listed with the thread that is to apply it.
struct HandedRequest;

class WindowState final : public ThreadWindows {
public:
    static constexpr auto recordField = &THREAD::windowState;

    explicit WindowState(THREAD& record);
    ~WindowState() override;

    void CloseWindows() override;
    bool CanSuspend() override;
    RankedLock* StopLock() override;
    void BeforeStopTry() override;
    bool MayStayStopped() override;
    void Suspended() override;
    void Resumed() override;
    bool HasTargetWindow() override { return target.load(std::memory_order_relaxed) || current; }
    HWND FirstWindowHandle() override;

    // The window becomes the current one, above those that are open.
    void RegisterWindow(screen* window);
    void UnregisterWindow(screen* window);
    // SETTARGET. The window and control become the target; without a window, the current window of the thread, none
    // for null. A window that is open on no thread becomes the target too, and the statements leave it alone (see
    // WithTargetWindow). What it reads of another thread and what it stores are one step under WindowListMutex, so
    // that a close of that window either finds the target set and forgets it, or is over and leaves the window unfound
    // or refused; the free of the object forgets it under the same lock.
    void SetTarget(reportscreen* window, int control, const THREAD* currentOf);
    // As the window closes, and as the object is freed: it is the target of no thread any more, a suspended one's
    // neither, under WindowListMutex.
    static void ForgetTargetEverywhere(const reportscreen* window);

    void AddTip(control* tool);
    void RemoveTip(control* tool);

    bool IsCallingThread() const { return thread == ThreadSlot::Get(); }
    bool HasWindow(const screen* window) const;

    THREAD* const thread;
    // The window that ACCEPT works on. The earlier ones follow through screen::below; another thread may walk that
    // chain only under WindowListMutex.
    screen* current = nullptr;
    // SETTARGET. Changed under WindowListMutex, by the thread itself or by the close of the window they name on another
    // thread; the thread itself reads them without the lock.
    std::atomic<reportscreen*> target = nullptr;
    std::atomic<int> targetControl = 0;
    // A target put aside while a window is the target for a while, kept here and not in the frame that put it aside:
    // an unwinding that passes that frame's giving back leaves only this plain record, which a close still clears.
    struct PutAsideTarget {
        reportscreen* window = nullptr;
        int control = 0;
    };
    // The targets put aside, the earliest first, under WindowListMutex.
    std::vector<PutAsideTarget> targetsPutAside;
    bool givenActivation = false; // and has not had to give it up since
    // Under WindowListMutex, noted by a SUSPEND before each try to stop the thread, with the thread running: the
    // window with the focus of the SUSPEND's input, and whether it is one of this thread's.
    HWND focusBeforeStop = nullptr;
    bool focusBeforeStopIsOwn = false;
    // In the library's message loop and outside the program's code: a due EVENT:LoseFocus runs there before any more
    // of the program's code, so a window of another thread that waits for it may hold its events back. Only the thread
    // itself changes it, under WindowListMutex (WinActivationSync::NoteBetweenEvents); others read it under the lock.
    bool betweenEvents = false;
    WindowMenuBar* menuBar = nullptr; // the bar built last, with which new menus register
    std::unique_ptr<ThreadToolTips> toolTips;
    KeyState* keys = nullptr;           // the thread's last key, once it has opened a window
    std::atomic<int> eventMessages = 0; // QUERY_EVENTs on their way, which spares looking for them in vain
    RunningLevel* innermostLevel = nullptr;
    LoopPass* innermostPass = nullptr;
    // A bitmap in the display's format that the thread's controls draw into before copying to the screen, and the
    // memory DC that holds it, kept between paints since making either or selecting the one into the other costs
    // requests to the system; and whether a paint holds them now. The DC goes first, so the bitmap is free to go.
    // They are made at the first paint that needs them and go when the thread's last window closes, so that a thread
    // without windows holds no drawing objects, whether or not its fields happened to paint.
    Owned<HBITMAP> paintBuffer;
    Owned<HDC> paintDC;
    SIZE paintBufferSize{};
    bool paintBufferInUse = false;
    // Under WindowListMutex: the copies of requests handed to the thread that it has not begun to apply, or whose
    // applying unwound before it came to each of its windows, in the order in which they were handed.
    std::vector<std::shared_ptr<HandedRequest>> handedRequests;
    // The thread's copies of the frame's fields under way (CopyingFrameFields); only the thread itself counts them.
    int frameFieldCopies = 0;
    // Once the thread has ended with windows open: the thread that CLOSEs or frees one of them now, which closes it,
    // and those above it, for the thread that has gone. Claimed under WindowListMutex, given up without it as that
    // CLOSE or free returns or unwinds, whatever the close did; another caller meanwhile waits for it to be given up
    // in a close-down, or leaves the close to it outside one or where that wait would close a ring of waits, and the
    // claimer carries it out before it gives the claim up (see HandToOwnThread).
    // A claim whose holder has ended too, killed inside its close, is free.
    std::atomic<const EndedThreadCloser*> endedThreadCloser = nullptr;

private:
    void ReleasePaintBuffer();
};

// Guards the chains of all threads, the activation, the lists of dependent windows and the setting of screen::closing.
// Never hold it while sending a message or running the program's code. A thread that waits for it answers the messages
// that other threads send meanwhile, so a holder that sends to a waiting thread is answered.
RankedLock& WindowListMutex();

// While it lives, the window is the thread's target, with no control; then the target before comes back, unless its
// window has closed meanwhile, which forgets it as it does the target. Nothing without a state. It ends on unwinding
// too; a local variable. The target put aside stays with the state, and this keeps only its place there, so that when
// an unwinding passes its giving back (which waits for WindowListMutex and so answers sent messages, whose handling may
// raise) nothing is left that names this frame: the thread's target stays the window until the giving back of one put
// aside earlier brings that one's target back and drops the later records with it, or the window closes, or the
// program sets another.
class TargetForAWhile {
public:
    TargetForAWhile(WindowState* state, reportscreen* window);
    TargetForAWhile(const TargetForAWhile&) = delete;
    TargetForAWhile& operator=(const TargetForAWhile&) = delete;

private:
    struct GiveBack {
        TargetForAWhile* putAside;

        void operator()() const;
    };

    WindowState* const state;
    std::size_t place = 0; // of the target put aside in the state's list
    Finally<GiveBack> givenBack{GiveBack{this}};
};

// The state of a thread, or with null of the calling one. Null when it has never needed one.
WindowState* WindowStateOf(THREAD* thread = nullptr);
// The same by Windows' thread id; null too when that is no thread of the language. It never makes a state: it is asked
// about the partner thread of an activation, and only a thread itself fills its record, which may be ending meanwhile.
WindowState* WindowContextOfThread(DWORD threadId);
// Whether the window belongs to a thread of the language that is neither ending nor suspended.
bool IsLiveThreadWindow(HWND window);
// Whether the window belongs to a thread of the language that is ending or suspended, which may answer nothing more
// that is sent to it. A window of no thread of the language is not: its thread is the program's own.
bool IsEndingOrSuspendedThreadWindow(HWND window);
// Whether the window belongs to a thread of the language that a SUSPEND has stopped, or has marked and not yet stopped
// or given up. A window of no thread of the language is not.
bool IsSuspendedThreadWindow(HWND window);
// A window of the thread, by Windows' thread id, that takes what is posted to it in its own procedure: the topmost of
// the thread's open windows that has a handle, suspended or not. Null when the thread has none, or is no thread of the
// language. Taken under WindowListMutex; the window may go the moment after.
HWND PostableWindowOfThread(DWORD threadId);

// The window that ACCEPT works on.
screen* ThreadActiveWindow(THREAD* thread = nullptr);
bool IsThreadActiveWindow(const screen* window);
// The SETTARGET window, else the one that ACCEPT works on.
reportscreen* TargetWindowOfThread(THREAD* thread = nullptr);

// Visits the state of each thread that is neither ending nor suspended, under WindowListMutex.
void ForEachRunningThread(const std::function<void(WindowState&)>& visit);

// Hands a copy of the request to every running thread that has an MDI window, to apply to each of them. A thread
// applies what it is handed in the order in which it was handed, whichever of the two below handed it.
void MergeIntoAllThreads(const WindowRequest& request);
// The same, and waits until each of those threads has applied its copy, and so every copy handed to it before, or has
// no MDI window left to apply it to. The wait answers sent messages and lets the program's thread lock go, since a
// thread busy in its own code may need it before it takes its messages again. Nothing but the threads ends the wait:
// after otherThreadHangBound it writes an error to the diagnostic log, once, and waits on.
void MergeIntoAllThreadsAndWait(const WindowRequest& request);
// QUERY_MERGE, which wakes the thread to apply the copies handed to it.
void ReceiveMergeRequest(WindowState* state);
// As an MDI window goes: the copies handed to its thread are applied to its others, which hold the frame's fields too.
void DrainMergeRequests(screen* window);

// Held by a thread other than the frame's while it reads the frame's fields (its toolbar, its menus and the controls
// in them) to copy them into an MDI window of its own: the lists that hold them, which it reads as a copy, and the
// fields it finds there or through a window's field table. The frame's thread deletes a field that it has taken out
// of its lists only once every copy begun before has ended (WaitForFrameFieldCopies). The frame's changes handed to
// the thread meanwhile are applied once its outermost copy has ended, so that a DESTROY that reaches it in a wait
// inside a copy also destroys the copy just made of that field; the frame, which waits for that DESTROY, wakes the
// thread again as the copy ends, in whatever wait the thread is then. On the frame's thread it does nothing. It ends
// on unwinding too; a local variable.
class CopyingFrameFields {
public:
    CopyingFrameFields();
    // Only when the list is one of the frame's: a list of another window is its own thread's, which reads it as it
    // stands, and the frame has no reason to wait for that.
    explicit CopyingFrameFields(const ChildList& source);
    CopyingFrameFields(const CopyingFrameFields&) = delete;
    CopyingFrameFields& operator=(const CopyingFrameFields&) = delete;

private:
    struct End {
        WindowState* state;
        std::uint64_t number;

        void operator()() const;
    };

    static End Begin(bool framesOwn = true);

    Finally<End> ended;
};

// Begun on a window's own thread, for another thread that is to read one of the window's fields as it makes a copy of
// it in a window of its own (CLONE): the window's thread looks the field up, begins this, hands the making to the
// other thread and waits for it. The copying thread ends it as its copy ends (End, by the number), and the window's
// thread as this goes, should the copy never have begun. Until then a change handed to the window in its thread's
// wait, and a DESTROY, wait for it (WaitForLentFields), and a close of the window is put off until this ends
// (NoteChangeHeld); the program's own code in that wait, and what a read of the MDI lock's holder makes first, are
// not held (docs/threads.md says why). It ends on unwinding too; a local variable. A thread killed
// while it lends never ends it: the lending goes with its thread, forgotten once that thread is seen to have ended, so
// that no window opened later at the same address waits for it; but not while the copy runs (BeginCopy), which ends
// it itself. Its window, open on a thread that has ended, is then closed by whoever closes or frees it, which waits for
// that end first (WaitForLentFields).
class LendingFields {
public:
    explicit LendingFields(const reportscreen& window);
    ~LendingFields();
    LendingFields(const LendingFields&) = delete;
    LendingFields& operator=(const LendingFields&) = delete;

    std::uint64_t Number() const { return number; }
    // On the copying thread, before it reads the field: false when the lender has ended (killed), or the lending cannot
    // be kept for the copy (no handle of the copying thread could be made), and the copy must not be made, since
    // nothing then keeps the field; true when the copy may go on, which keeps the lending until End, whatever becomes
    // of the lender meanwhile.
    static bool BeginCopy(std::uint64_t number);
    // On any thread; once the copy has ended. Ending it again does nothing.
    static void End(std::uint64_t number);

private:
    const std::uint64_t number;
};

// On the window's own thread, before it changes the window's fields, and on the thread that closes or frees the
// window of an ended thread before it does: waits until every copy of them that another thread makes from a field it
// lent (LendingFields) has ended. The wait answers sent messages and lets the program's
// thread lock go; it writes an error to the diagnostic log once it has lasted otherThreadHangBound, and waits on.
void WaitForLentFields(const reportscreen* window);

// On the frame's thread, once it has taken fields out of its lists: waits until every copy of the frame's fields that
// began before has ended. The wait answers sent messages and lets the program's thread lock go; it writes an error to
// the diagnostic log once it has lasted otherThreadHangBound, and waits on.
void WaitForFrameFieldCopies();
