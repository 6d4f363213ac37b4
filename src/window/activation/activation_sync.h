// Which thread's windows hold the activation, and the EVENT:LoseFocus and EVENT:GainFocus that its moves cause.
#pragma once

#include <windows.h>

#include <vector>

class screen;
class WindowState;

// Every operation takes WindowListMutex itself; the two events run outside it.
class WinActivationSync {
public:
    static WinActivationSync& Instance();

    // From the window procedures, on the window's own thread. `partner` is the state of the thread that the activation
    // comes from or goes to, if that is one of the language.
    void WindowActivated(screen* window);
    // Of an MDI window: the frame's own deactivation leaves the frame its active window.
    void WindowDeactivated(screen* window);
    void ActivationRequest(screen* window, WindowState* partner, bool activating);

    // Moves the activation to the thread that asked for it.
    void Step();
    // Runs the focus events that are due on the window's thread. True when the window should hold its other events
    // back, because another thread has yet to see its EVENT:LoseFocus and is between its events; that thread wakes
    // the window's loop when it has seen it or goes away into the program's code.
    bool DeliverFocus(screen* window);
    // From the thread's own message loop, for WindowState::betweenEvents.
    void NoteBetweenEvents(WindowState* state, bool between);
    bool IsFocusWindow(const screen* window) const;
    // For tests of the order of the focus events: how many times a window due EVENT:GainFocus has looked for it and
    // held it back for another thread's EVENT:LoseFocus.
    unsigned GainsHeldBack() const;

    struct Successor {
        screen* window = nullptr;
        bool activate = false; // false when the program is not in the foreground
    };
    // The window to activate in place of one that closes.
    Successor ChooseNext(screen* window);
    void WindowGone(screen* window);
    // Under the window list's lock, as a window whose close was unwound is no longer closing.
    void CloseUnwoundLocked(const screen* window);
    void Forget(WindowState* state);
    void ForgetThread(WindowState* state);

    // SUSPEND, before it marks the thread, holding its record by a use and not the thread table: passes the activation
    // on, and tells whether the thread can stop without locking the program up.
    bool CanSuspend(WindowState* state);
    // With WindowListMutex held and the state's thread running, before each try to stop it: notes the window with the
    // focus of the input that the state's thread shares (not the caller's, which may be another), and whether it is one
    // of the state's thread.
    void BeforeStopTry(WindowState* state) const;
    // With the state's thread stopped and WindowListMutex held, after BeforeStopTry: whether the thread holds nothing
    // of the activation or the focus again since CanSuspend had it give them up. Reads only, and looks up nothing in
    // the system that the stopped thread may hold a lock of: a focus that has moved since BeforeStopTry is taken to be
    // the thread's.
    bool MayStayStopped(const WindowState* state) const;
    // SUSPEND, once it has marked the thread suspended and before it stops it, outside the thread table: a thread
    // marked suspended holds no window's events back, wherever it stops, so a window that waits for its EVENT:LoseFocus
    // is woken. The thread may still run, and may not be stopped after all (a RESUME took the mark back, or it began to
    // end).
    void ThreadSuspended(WindowState* state);
    // While the frame closes down, the activation stays where it is.
    void SetClosingDown(bool closing);
    WindowState* ActiveState() const;

    // The most recently active window that could be activated.
    screen* FindWindow(const screen* exclude, bool allowDisabled, bool allowHidden) const;
    static bool CanActivate(const screen* window, bool needVisible);

private:
    bool StepLocked();
    void RecomputePendingWindow();
    screen* TakeFrameActivation();
    bool NoteDeactivation(screen* window, WindowState* partner);
    void DeliverLoseFocus(screen* window);
    bool DeliverGainFocus(screen* window);
    const WindowState* Loser() const;
    void WakeWaiting() const;
    void PassActivationOn(WindowState* state);

    std::vector<WindowState*> recent; // most recently activated first
    WindowState* active = nullptr;
    WindowState* requested = nullptr;
    WindowState* frameHeld = nullptr;  // to return to when the frame is activated again
    WindowState* focusState = nullptr; // the last to have gained the focus
    screen* pending = nullptr;         // is due EVENT:LoseFocus
    screen* waiting = nullptr;         // is due EVENT:GainFocus
    WindowState* losing = nullptr;     // runs EVENT:LoseFocus now
    // Asked for the activation last and refused it because every window of the thread was closing: taken again
    // should one of those closes be unwound.
    WindowState* refusedClosing = nullptr;
    bool handedOver = false; // the waiting window takes the focus from another thread
    unsigned gainsHeldBack = 0;
    bool closingDown = false;
    bool deferred = false; // the activation went to another program
};

// While the program's code runs on a thread (a handler, a body, the IDLE procedure), the thread is not between its
// events; it is again afterwards if it was before. A body that leaves its loop for good never comes back here, and the
// thread stays away until a loop of its own takes events again.
class InProgramCode {
public:
    explicit InProgramCode(WindowState* state);
    ~InProgramCode();
    InProgramCode(const InProgramCode&) = delete;
    InProgramCode& operator=(const InProgramCode&) = delete;

private:
    WindowState* const state;
    const bool wasBetween;
};
