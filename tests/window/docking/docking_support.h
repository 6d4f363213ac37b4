// A TOOLBOX on a thread of its own beside the APPLICATION, and what the docking tests look at.
#pragma once

#include "window/frame/frame_support.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// An action handed to another thread that its caller keeps, and lets go before what the action refers to: let go
// before the action has begun, it takes it back, so that it never runs; once begun, it waits for its end. A caller
// that leaves early (a failed assertion) so leaves nothing of its frame to the other thread.
class [[nodiscard]] KeptAction {
public:
    struct Block;
    // Hands `queue` what runs the action while it is kept; `ended` tells that the thread that runs it has ended.
    KeptAction(const std::atomic<bool>& ended, std::function<void()> action,
               const std::function<void(std::function<void()>)>& queue);
    // Moved, the action is kept by the new holder.
    KeptAction(KeptAction&& other) noexcept : ended{other.ended}, block{std::move(other.block)} {}
    KeptAction(const KeptAction&) = delete;
    KeptAction& operator=(const KeptAction&) = delete;
    ~KeptAction();

    // Whether the action has ended, or never will, its thread ended.
    bool Over() const;
    // Whether the action ran to its end.
    bool Ran() const;

private:
    const std::atomic<bool>& ended;
    std::shared_ptr<Block> block;
};

// A window opened with Mor$pwopen as the first window of a new thread, which makes the frame its owner unless another
// owner is given. It stays in its loop until Finish, or until it is closed, and keeps the events that its loop saw.
class ToolThread {
public:
    explicit ToolThread(const decl::Node& structure, screen* owner = nullptr);
    ~ToolThread();

    void Finish() { finish = true; }
    bool Opened() const { return opened.load(); }
    bool Ended() const { return thread.ended.load(); }
    HWND Hwnd() const { return hwnd.load(); }
    // The content window, which docks.
    HWND Client() const { return client.load(); }
    screen* Window() const { return window.load(); }
    Events Seen() const;
    // An action handed to the window's thread, kept by its caller.
    using Kept = KeptAction;

    // Runs on the window's thread, between its events, once the thread has handled what other threads posted or sent
    // to it before the action was handed over, and waits for it. A wait that passes its limit says so and takes the
    // action back, unless it has begun, when it waits for its end: the action never runs once the caller has gone on.
    // A thread that ends before it has run the action fails the wait too.
    void RunOnThread(std::function<void()> action, DWORD limit = hangBound);
    // The same without waiting, kept as above.
    Kept Keep(std::function<void()> action);
    // The same, neither waited for nor taken back: for an action that holds what it uses.
    void Queue(std::function<void()> action);

private:
    Description description;
    std::atomic<bool> finish = false;
    std::atomic<bool> opened = false;
    std::atomic<HWND> hwnd = nullptr;
    std::atomic<HWND> client = nullptr;
    std::atomic<screen*> window = nullptr;
    mutable std::mutex lock;
    Events seen;
    HandedActions handed;
    LanguageThread thread;
};

// Windows of the process, and the GDI objects and DCs that the library holds, for the leak checks. Wine counts no
// GDI objects for GetGuiResources, so the library's imports of the functions that make and free them are diverted to
// count them; those made before the first count are not seen.
struct Resources {
    int windows;
    std::size_t gdiObjects;
    bool operator==(const Resources&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Resources& resources);
Resources CountResources();

POINT CentreOf(const RECT& rect);
// The window that holds the mouse capture on the thread of the given window.
HWND CaptureOnThreadOf(HWND window);
// The frame's dock bar with that control id.
HWND DockBarOf(HWND frame, UINT id);
// The size of the object of a docked window's bar, which its thread allocates.
std::size_t DockedBarSize();
// The size of the object of the frame's dock site, which goes with the frame's window.
std::size_t DockSiteSize();
// The size of the object of a floating frame with its dock bar, which goes with the last of their windows.
std::size_t FloatingFrameSize();
// The message in which a bar of another thread asks the frame's thread to take it out of the frame's lists.
UINT LeaveFrameMessage();
// The message in which a drag's end asks the frame's thread to drop the bar.
UINT DropBarMessage();
// The message in which the frame's thread asks the thread of a docked window's bar to move it, show it or hide it.
UINT BarPlaceMessage();
// The message in which another thread asks a floating frame's thread to change the frame's window.
UINT FrameChangeMessage();
