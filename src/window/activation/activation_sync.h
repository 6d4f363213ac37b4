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
    void WindowDeactivated(screen* window);
    void ActivationRequest(screen* window, WindowState* partner, bool activating);

    // Moves the activation to the thread that asked for it.
    void Step();
    // Runs the focus events that are due on the window's thread. True when the window should hold its other events
    // back, because another thread has yet to see its EVENT:LoseFocus.
    bool DeliverFocus(screen* window);
    bool IsFocusWindow(const screen* window) const;

    struct Successor {
        screen* window = nullptr;
        bool activate = false; // false when the program is not in the foreground
    };
    // The window to activate in place of one that closes.
    Successor ChooseNext(screen* window);
    void WindowGone(screen* window);
    void Forget(WindowState* state);
    void ForgetThread(WindowState* state);

    // SUSPEND: passes the activation on, and tells whether the thread can stop without locking the program up.
    bool CanSuspend(WindowState* state);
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
    void PassActivationOn(WindowState* state);

    std::vector<WindowState*> recent; // most recently activated first
    WindowState* active = nullptr;
    WindowState* requested = nullptr;
    WindowState* frameHeld = nullptr;  // to return to when the frame is activated again
    WindowState* focusState = nullptr; // the last to have gained the focus
    screen* pending = nullptr;         // is due EVENT:LoseFocus
    screen* waiting = nullptr;         // is due EVENT:GainFocus
    DWORD waitingSince = 0;
    bool handedOver = false; // the waiting window takes the focus from another thread
    bool inFocusEvent = false;
    bool closingDown = false;
    bool deferred = false; // the activation went to another program
};
