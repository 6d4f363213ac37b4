// The activation of the frame's MDI windows: how any thread asks for it, what each window's thread reports to the frame
// when it takes the activation or its bars change, and what the frame's thread does with those reports. The child's own
// answers to the system's activation messages are mdiscreen's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class ApplicationFrame;
class screen;
struct WINMSG;

// What a report of an MDI window (QUERY_CHILDACTIVATE, in wParam; the window's handle in lParam) asks of the frame.
enum class ActivationReport : WPARAM {
    // The window took the activation: the frame makes it the client's active child, comes to the front itself and
    // shows the window's bars.
    Activated = 0,
    // The ask to activate the first child that can take the activation, which Report makes of Activated without a
    // window; lParam holds the number that it was given as a request when it was asked.
    FirstChild = 1,
    // The window's bars changed: the frame shows them while the window is the client's active child.
    BarsChanged = 2,
    // The ask to activate the first child that the frame kept while it ran a call or walked a menu, asked again once
    // that is over; the number is the frame's own record of it, and lParam is unused.
    KeptFirstChild = 3,
};

// Owned by the frame. Apart from the requests and the reports, everything here runs on the frame's thread.
class MdiActivation {
public:
    explicit MdiActivation(ApplicationFrame& frame) : frame{frame} {}
    MdiActivation(const MdiActivation&) = delete;

    // The requests for an MDI window's activation, from any thread. The client carries each out on the frame's thread:
    // it places the child, whose own thread then answers the system's activation messages (mdiscreen). Code below the
    // frame's reaches them through mdiActivationRequests (window/attachments/frame_screen.h).
    //
    // The library numbers each request as it is asked, and each activation that the user or the program chooses
    // without one, asked of the client by a message of its own or taken by a child, as it is carried out; a request is
    // dropped when an activation numbered after it has been carried out, or, if it was posted, asked, so that an older
    // one never undoes a newer one from whatever thread, whichever the frame comes to first. A child that the system's
    // MDI code activates as a step of a call that the frame's thread runs (a maximize, a destroy) gets no number: a
    // request asked while that call ran is carried out after it.
    //
    // Activates the child now: on the frame's thread before the call returns, from another thread as a sent message
    // that the caller waits for, answering what is sent to it meanwhile.
    static void ActivateNow(HWND child);
    // Makes the client's active child active again, as the frame does when it comes to the front or its active child
    // has gone: carried out as ActivateNow, but no request. It counts as an activation only where the client's active
    // child is another one by the time it is carried out.
    static void ActivateAgain(HWND child);
    // Sends the MDI client a request of the system's MDI code (WM_MDIACTIVATE, WM_MDIMAXIMIZE or WM_MDIRESTORE for
    // the child in wParam; WM_MDITILE, WM_MDICASCADE or WM_MDIICONARRANGE with their own wParam) as a call handed to
    // the frame's thread, or run as one there, so that it never runs between the steps of another window's: the
    // caller waits for it, answering what is sent to it meanwhile.
    static void AskClientNow(UINT id, WPARAM wParam);
    // Asks for the activation without waiting for it: on the frame's thread it is carried out before the call returns;
    // from another thread the caller goes on at once, and the request is posted, so that the frame carries it out in
    // its loop, never in the middle of a handed call or of the system's MDI code. The language's rule sends it without
    // waiting instead, which the frame would answer inside those too. It is dropped when another request, or another
    // activation, has come since: a later request of the caller's own, sent and carried out first, is not undone by it.
    static void AskToActivate(HWND child);
    // From a child's thread whose WM_CHILDACTIVATE met another thread's hold on the MDI lock: asks for the activation
    // once the holder lets the lock go. Only the latest such request is kept, and it is posted to the frame once, at
    // the release, so that nothing is asked again while the lock stays held. The frame drops it when another activation
    // has come since, so that the later one wins. Nothing is asked for by the child that an activation carried out
    // meanwhile restores from maximized in its own place: that WM_CHILDACTIVATE is a step of the activation (see
    // CarryOutInClient).
    static void ActivateLater(HWND child);
    // From the thread that lets the MDI lock go, as it is free again: posts the request that ActivateLater kept.
    static void OnMdiLockReleased();
    // WM_MDIACTIVATE at the client, on the frame's thread, carried out by `system`, the system's handling: an
    // activation after the requests so far unless it is a request of the library's, numbered already, or the frame's
    // making its active child active again. The client's maximized child as it begins is restored in the new child's
    // place, and its WM_CHILDACTIVATE meanwhile is a step of this activation, which asks for none of its own; any other
    // child's is a request.
    static LRESULT CarryOutInClient(const WINMSG& msg, const std::function<LRESULT()>& system);
    // The same for a child's WM_CHILDACTIVATE that takes the activation itself, on its thread under the MDI lock: an
    // activation only for a child that is not the client's active child yet, that the client is not activating, and
    // that does not answer a message sent from another thread (the frame's, placing it). Where the answer can matter
    // (another child is maximized, or a request may still be carried out) it asks the client, on the frame's thread,
    // which child is active, and waits for the answer letting the program's thread lock go.
    static void TakenByChild(HWND child, const std::function<void()>& system);
    // QUERY_MDIACTIVATE, on the frame's thread: a request that ActivateLater or AskToActivate posted, with its number.
    static void OnLaterRequest(HWND child, std::uint32_t number);
    // On the frame's thread once its MDI client has been destroyed: the requests posted to it and not read yet went
    // with it. A request that can no longer be carried out, lost so or because it could not be posted,
    // waits no more: a child that takes the activation itself then has none to drop, and does not ask the frame's
    // thread which child is active for it.
    static void OnClientGone();

    // The window took the activation (ActivationReport::Activated). From the window's own thread, which waits while
    // the frame carries the activation out, and then does the window's own part of it (screen::Activated) when the
    // frame reached the window.
    static void ChildActivated(screen& window);
    // From any thread, without waiting. A null window asks the frame to activate its first child: a request numbered
    // as it is asked, so that it is dropped, as a posted request is, when an activation asked or chosen after it has
    // been carried out first, and so that the first child's activation drops no request asked after the ask.
    static void Report(ActivationReport report, HWND window);
    // The same ask for the first child, numbered now and posted, never sent: on the frame's thread, from inside what
    // it answers (a child's notice that it goes), where the activation must not run; the frame carries it out in its
    // loop, in order with the requests posted after it, which win over it.
    static void AskForFirstChildInTurn();

    // QUERY_CHILDACTIVATE, with its wParam and lParam. True when the window's taking of the activation was carried out
    // for the window, open: its own thread then does the window's own part.
    bool OnReport(ActivationReport report, LPARAM subject);
    // True while the frame carries out an activation; reports that come in meanwhile are put off.
    bool Busy() const { return carryingOut; }
    // On the frame's thread once its window has been destroyed, after OnClientGone: the asks to activate the first
    // child that reached the frame and were not read went with its window, and the one kept for after a running call
    // can no longer be carried out. They are settled, so that no ask of this frame counts as waiting for the next one.
    void OnFrameGone();
    void Reset();

    // An ask to activate the first child that the frame has taken: its number, and the frame's turn in which it is
    // counted until it is settled.
    struct FirstChildAsk {
        std::uint32_t number = 0;
        std::uint32_t turn = 0;
    };

private:
    struct PutOff {
        ActivationReport report;
        HWND window;
    };

    void ActivateFirstChild(const FirstChildAsk& ask);
    void ActivateInClient(HWND child);
    bool CarryOut(ActivationReport report, HWND child);
    // After the program's code unwound out of the carrying-out of the child's report: the frame names the client's
    // active child, or itself when none is open, where it still names this child and the client has kept another one.
    void NameClientsActiveChild(HWND child);
    // Points the frame's active window at the child if it is open (and passes `also`), and answers it, or null.
    screen* NameIfOpen(HWND child, const std::function<bool(const screen&)>& also = {});

    ApplicationFrame& frame;
    bool carryingOut = false;
    // Reports that came in while another was carried out; their own threads report them again afterwards.
    std::vector<PutOff> putOff;
    // The latest ask to activate the first child that came in while the frame ran a call or walked a menu, numbered 0
    // when there is none: it is asked again as ActivationReport::KeptFirstChild once the outermost call is over.
    FirstChildAsk keptFirstChild;
};
