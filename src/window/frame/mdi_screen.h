// An MDI WINDOW: a child of the application frame's MDI client, on a thread of its own. Activation, maximizing,
// restoring and minimizing run under one lock across all those threads (mdi_lock.h).
#pragma once

#include "window/frame/mdi_activation.h"
#include "window/procedures/winscreen.h"

#include <atomic>
#include <optional>

class ApplicationFrame;

class mdiscreen final : public winscreen {
public:
    // Runs while a click on the system-menu icon may become a double click.
    static constexpr UINT_PTR doubleClickTimerId = 0x9347;

    bool GetProperty(int prop) const override;
    void settext(const char* text) override;
    bool IsMDIChild() const override { return true; }
    void UpdateMenu() override;
    void Load(reportscreen* newOwner) override;
    void Create(const Dwindow* record) override;
    void Close() override;
    void RefreshBarFields(int first, int last) override;
    ReadingOrder LayoutFromRecord(const Dwindow& record) const override;

    void RefreshBars(unsigned) override {}
    void BringToFront() override { MdiActivate(); }
    void Show() override;
    void Activated() override;
    void Maximize(bool now) override { MaximizeRequest(now); }
    void Restore(bool now) override { RestoreRequest(now); }
    // As the user's minimize, under the MDI lock: the active child hands the activation on to the next one.
    void Iconize() override;
    bool IsImm() const override { return resizeDepth == 0 && screen::IsImm(); }
    void DefaultMessage(WINMSG& msg) override;
    void HandleMessage(WINMSG& msg) override;
    void ClientMessage(WINMSG& msg) override;

    // Asks for the window's activation from any thread: the frame's, another, or the window's own, which gives up
    // when another MDI window holds the lock.
    void MdiActivate();
    // The window's maximize and restore operations (see screen). With `now`, or while the window is visible, they show
    // its client window too.
    void MaximizeRequest(bool now);
    void RestoreRequest(bool now);
    // A window with MAX that has lost its maximize box while it or the other children are maximized gets it back.
    // The frame asks for this as it shows the window's bars; only the window's own thread changes its style.
    void KeepMaximizeBox();
    // On the window's thread: a window without a menu bar shares the frame's, if the frame has one, and holds its
    // entries. True when it took it. `opened`: the window has its handle, and the frame may be handing it a bar that it
    // has just made, which the window then copies as a copy of the frame's fields.
    bool ShareFrameMenuBar(bool opened);

    // The program's or the user's requests. A restore answers false when an event handler refused the change. A
    // maximize answers what the system's maximize of the window answered, the answer of its WM_SYSCOMMAND, and 0 where
    // the client maximizes it, where it fills the client without the system's maximize, or when a handler refused.
    LRESULT MaximizeChild(bool show);
    bool RestoreChild();
    void Minimize();
    // The user's restore of the window from iconized, by its system menu or a double click on its icon: the window
    // comes back as when the program sets its iconized state off: to its size before the minimize, or in the place of
    // a maximized sibling as the maximized group's active child.
    void RestoreIconized();

    enum class MaxState { Normal, Saving, SafeMaximized, Maximized };

    MaxState maxState = MaxState::Normal;
    RECT normalRect{};
    bool frameHidden = false; // the MDI client has seen the window go

private:
    // The minimize itself, under the MDI lock: the client's active child hands the activation on to the next one.
    void MinimizeHoldingTheLock();
    // Not to be shown, nor activated, by any change of its place: the frame or the program has hidden it, or it has
    // not been shown yet, or it is a TOOLBOX.
    bool KeptOutOfSight() const;
    void OnWindowPosChanging(WINDOWPOS& position);
    void OnWindowPosChanged(WINMSG& msg);
    bool CheckSize(WINMSG& msg);
    // WM_MDIACTIVATE and WM_CHILDACTIVATE: false ends the message with 0; true lets the window's own handling follow
    // the answer given.
    bool OnMdiActivate(WINMSG& msg);
    void Deactivate(HWND next);
    void Activate();
    bool OnChildActivate(WINMSG& msg);
    // QUERY_REPORTACTIVATION: the frame put the activation off while it carried out another's.
    void ReportActivationAgain(ActivationReport report);
    void SafeMaximize();
    void SafeRestore();
    // A window that is disabled and not the client's active child cannot take the activation, which the system's
    // maximize gives the maximized child: maximized by the system, it would stand zoomed behind an active child that
    // the client reports as not maximized, and the frame's bar and caption would name neither rightly. Whatever keeps
    // it disabled (a window of its thread shown modally above it, say), its activation maximizes it once it is
    // enabled, as that of a window in maximize state 2 does; an active child that is disabled is maximized at once.
    bool MaximizesOnlyWhenActivated() const;
    bool FillsTheClientAlone() const;
    void NoteMaximizedByActivation();
    void QuietRestore();
    void OnSysCommand(WINMSG& msg);
    void OnMouseActivate(WINMSG& msg);
    void ReleaseDoubleClick();
    // Takes the window's pending press out of the queue and posts a double click in its place, dispatching the
    // presses of its children met on the way.
    void ReplacePressByDoubleClick();
    static LRESULT CALLBACK MdiMouseHookProc(int code, WPARAM message, LPARAM lParam);
    void SaveNormalRect();
    SIZE MaximumSize() const;
    LRESULT DefaultChild(UINT id, WPARAM wParam, LPARAM lParam);

    POINT click{NotGiven, NotGiven};
    UINT_PTR doubleClickTimer = 0;
    HHOOK hook = nullptr;
    int internalMove = 0;
    int safeSize = 0;
    int resizeDepth = 0;
    bool minimizePending = false;
    bool restoring = false;
    bool guard = false;
};

// The system's default handling of an MDI window's message. What changes the frame's menu bar runs on the frame's
// thread, which alone draws that bar: the window's thread does the window's own part and sends the frame's part there
// without waiting for it (SendToFrameThread), in order with its other reports to the frame.
LRESULT CALLBACK MdiChildDefault(HWND window, UINT id, WPARAM wParam, LPARAM lParam);

// The system writes the frame's caption from the client's active child as a child becomes the maximized one, and not
// as the maximized child becomes the active one. As a maximized child goes, the system maximizes the next one in its
// place first and activates it after, and that activation may be carried out only later, once another child lets the
// MDI lock go: the caption then names the child that went. So a child that becomes the client's active child while it
// is maximized has the frame's part of its title run again, with the title it has, on the frame's thread: as work sent
// there, in order after the frame's part of its maximize, and under the titles lock, so that its thread sets no newer
// title between the read and the write. A child that the program made itself takes no lock as its thread renames it, so
// its title is never written: the system's frame code is given the frame's own title again and composes the caption
// with the child's text as it stands. Nothing is written once the window is no longer the active child, or maximized,
// or while a SUSPEND has its thread (see AwaitTitleWrites). The frame's own thread sends itself the work too, for a
// child that the program made itself (ApplicationFrame::ClientMessage): the write lays the frame out again with its
// menu bar, as the system's write of a title does, and so runs inside a walk of its own, as the other pieces do: at
// once, the message being a plain call on that thread, unless a running call or walk is on, whose end it waits for.
void WriteFramesCaptionAgain(HWND window);
// For a RESUME of the thread with the id: what a suspended thread's child had written of its titles in the frame's
// caption was left unwritten, so the frame's part of the title of the client's active child, if that thread owns it
// and it is maximized, runs again as WriteFramesCaptionAgain has it run. Sent to the frame's thread without waiting.
void WriteFramesCaptionOfResumedThread(DWORD threadId);

// For a SUSPEND, once it has marked the thread and before it stops it: waits until no write of the frame's caption is
// under way, as the frame's thread holds the titles lock over the write and its decision to make it. The system's write
// asks the client's active child for its text, and a stop of that child's thread in between would keep the frame's
// thread waiting for it until a RESUME; a write decided after the mark finds the thread suspended and is not made.
void AwaitTitleWrites();

// The library's MDI window with the handle, for as long as the handle leads to its object (see OwnClassObject); null
// for any other window.
mdiscreen* MdiObject(HWND window);
// The rectangle of a child of the MDI client, in the MDI client.
RECT RectInMdiClient(HWND child);
// The normal rectangle of a child of the MDI client, in the MDI client: the one that an MDI window of the library
// saved, the given one's or the child's. A child that is none keeps its own in a table of the process: the first look
// at such a child while it is neither maximized nor minimized keeps its rectangle of then, and later looks answer that
// one until it is forgotten. A child that has none kept answers nothing. Not for a thread that holds the MDI lock,
// which the table's lock is never held with: the checked build stops such a thread.
std::optional<RECT> NormalRect(const mdiscreen* window, HWND child);
// Puts a child of the MDI client back at its normal rectangle, as it is neither maximized nor minimized any more and is
// not to be maximized again by a restore; a hidden one stays hidden.
void RestoreToNormal(HWND child, const RECT& normal);
// Forgets what the table keeps for a child that is no window of the library: it has been restored, or it goes.
void ForgetPlacement(HWND child);
// Whether the table keeps a rectangle for the child, without keeping one.
bool HasKeptPlacement(HWND child);
// The start and end of the placement table, with those of the MDI windows' procedures.
void MakePlacementTable();
void ReleasePlacementTable();
