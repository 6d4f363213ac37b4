// What all the windows of the process share.
#pragma once

#include "foundation/sync/locked.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/system/system_settings.h"

#include <atomic>
#include <cstdint>
#include <string>

class FrameScreen;
class screen;

// Kept by the application frame, like systemSettings.frameWindow and mdiClientWindow; all null while there is none.
struct FrameGlobals {
    std::atomic<FrameScreen*> frame;
    // Whose bars the frame shows: the active MDI child, or the frame itself. Only the frame's thread points it at an
    // MDI window, one that it finds open; a window's thread only moves it off its own window, to the frame. The window
    // named lives for the frame's thread until that thread next answers sent messages, and for a thread that reads it
    // under WindowListMutex until it lets the lock go; another thread only compares it with a window of its own
    // (docs/threads.md, "The frame's active window").
    std::atomic<screen*> activeWindow;
};
inline FrameGlobals application;

// Held while CREATE chooses a new field's number and while DESTROY walks a range of fields, so that a walk never meets
// a number that another thread is still taking. A thread that waits for it answers what other threads send it, so
// DESTROY may hold it while it waits for the MDI windows' threads to drop their copies of a frame's field. Those waits,
// and a change or deletion of a menu entry under it, let the program's thread lock go and take it back before DESTROY
// lets this go, so a thread that waits for it lets the thread lock go too, and takes it back once it holds this.
RankedLock& FieldNumbersLock();

// Made at the window module's start: the handle of a Windows mutex that guards the standard-action target; null once
// the module has ended.
HANDLE StdActionLockHandle();
// At the window module's end. Whoever takes the lock later goes on at once, without it.
void StdActionLockClose();

// Holds the standard-action target's lock for as long as it lives, and with it the target: the window, among those of
// the library, that last received the focus and to which the standard actions (STD) of menus and buttons apply.
// The lock is held over the target alone: its holder takes no other lock, sends nothing and waits for no one, so it
// is one held over plain data (LockRank::PlainData), whose holders the checked build watches, and a thread waits for
// it through the one wait keeping the program's thread lock, answering what other threads send meanwhile
// (docs/threads.md, "Locks and their ranks").
class HeldActionTarget {
public:
    HeldActionTarget() : held{lock} {}
    HeldActionTarget(const HeldActionTarget&) = delete;

    HWND get() const;
    void set(HWND window);
    // When the target is the window (not null), it becomes the replacement.
    void Replace(HWND window, HWND replacement);

private:
    struct Lock {
        void lock();
        void unlock();

        bool taken = false;
    };

    Lock lock;
    Locked<Lock> held;
};

inline HWND StdActionTarget()
{
    return HeldActionTarget{}.get();
}

// screen::DoStdAction for a window of another thread, named by its handle, whose object the caller does not read: its
// help and its close are posted to its thread, which runs them in order with the window's other messages, and the
// caller waits for nothing; the other actions run on the calling thread, and a cut, copy, paste, clear or undo for a
// control of another thread is posted to that control alike. False when the number is no standard action.
bool DoStdActionByHandle(HWND window, int action);

// HeldActionTarget::Replace, with the lock taken only when the window is the target. A window that goes away is
// seldom the target, and the lock is a mutex of the system's, which costs a request to it for each window.
void ReplaceActionTarget(HWND window, HWND replacement);

// The control whose list is dropped down, if any.
inline std::atomic<HWND> activeDrop;
// The input locale that the user chose last; a window that is activated restores it.
inline std::atomic<HKL> keyboardLayout;
// SETCURSOR: shown over every client area in place of its own; null when there is none.
inline std::atomic<HCURSOR> programCursor;
// Whether the user is in a menu.
inline std::atomic<bool> inMenuLoop;
// The WM_SYSCOMMAND messages that the frame and its children are handling; the focus is away only for their duration.
// Raised and lowered (Raised) by the frame's thread and every MDI window's thread, each around its own handling.
inline std::atomic<int> systemCommandCount;

void CloseActiveDrop();

// For the two below: the messages that were posted to the thread itself.
inline const HWND threadMessages = reinterpret_cast<HWND>(-1);

// Whether a message of this number waits for the window, and the same but removing it. A null window has none.
bool MessageWaits(HWND window, UINT id);
bool TakeMessage(MSG& taken, HWND window, UINT id);

// The file name of the program, without folder and extension.
const std::string& ApplicationName();

// The bits of Wsl$SetInternalFlags.
namespace InternalFlag {
enum : std::uint32_t {
    AutoEverywhere = 0x2,        // every window behaves as if it had AUTO
    ProductTitle = 0x8,          // the product's name, not the program's, heads the end-session box
    ScreenTextInReports = 0x10,  // a report's FONT without a colour takes the window text colour, not black
    NoUseCopiesInReports = 0x20, // PROP:Use in a report does not copy the variable's value
};
} // namespace InternalFlag

std::uint32_t InternalFlags();

inline bool IsKeyMessage(UINT id)
{
    return id >= WM_KEYDOWN && id <= WM_SYSDEADCHAR + 1;
}

inline bool IsMouseMessage(UINT id)
{
    return id >= WM_MOUSEMOVE && id <= WM_MOUSEHWHEEL;
}
