/*
 * Opens a window on a thread of its own, runs actions there for the tests, and measures what a
 * window leaves behind. The thread's body publishes the window's handles through atomics, then
 * stays in its event loop, where handed actions run and each event is noted under a lock. An
 * action goes through a shared block, so that the caller and the queued run can let go of it in
 * either order. The remaining functions read window state across threads or pass on sizes and
 * message numbers from the docking headers.
 */
#include "window/docking/docking_support.h"

#include "support/held_handles.h"
#include "support/protected_call.h"
#include "window/docking/dock_site.h"
#include "window/docking/docked_window_bar.h"
#include "window/docking/mini_frame.h"

#include <morvane/open_close.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

// The thread member is declared last in the class, so the flags, handles and queue that this body
// uses are built before it starts and destroyed after it.
ToolThread::ToolThread(const decl::Node& structure, screen* owner)
    : description{structure}, thread{[this, owner] {
          reportscreen* object = description.Declare(Mor$pwopen);
          const int error =
              ReportedRuntimeError([&] { owner ? Mor$OPENowned(object, owner) : Mor$OPENwindow(object); }).number;
          EXPECT_EQ(error, 0);
          if (error == 0 && object->hwnd) {
              window = static_cast<screen*>(object);
              hwnd = object->hwnd;
              client = window.load()->clientHwnd;
              // Set after the handles, so that a caller who sees Opened() finds them filled in.
              opened = true;
              while (!finish.load() && IsWindow(hwnd.load()))
                  Play({UntilTold([this] {
                           if (!handed.RunDue(hwnd.load()))
                               return false;
                           return finish.load() || !IsWindow(hwnd.load());
                       })},
                       [this] {
                           const std::scoped_lock held{lock};
                           seen.push_back({CurrentEventCode(), Mor$FIELD()});
                           return Delivery::NotTaken;
                       });
          } else {
              // A failed opening counts as opened too, which ends the waits for it; Window() then
              // stays null.
              opened = true;
          }
          // Cleared before the object is freed, so that Window() gives null from then on; Hwnd()
          // and Client() keep their old values.
          window = nullptr;
          Mor$freewindow(object);
      }}
{
}

ToolThread::~ToolThread()
{
    Finish();
}

Events ToolThread::Seen() const
{
    const std::scoped_lock held{lock};
    return seen;
}

struct KeptAction::Block {
    std::mutex lock;
    std::function<void()> action;
    // Guarded by the lock, while `done` is atomic because Over() reads it without the lock.
    bool begun = false;
    std::atomic<bool> done = false;
};

KeptAction::KeptAction(const std::atomic<bool>& ended, std::function<void()> action,
                       const std::function<void(std::function<void()>)>& queue)
    : ended{ended}, block{std::make_shared<Block>()}
{
    // What is queued holds the action and its marks itself, and takes the action under the lock, so that it runs
    // only while the caller keeps it.
    block->action = std::move(action);
    queue([block = block] {
        // Moved out under the lock but run outside it, so that the destructor can take the lock
        // while the action runs.
        std::function<void()> taken;
        {
            const std::scoped_lock held{block->lock};
            taken = std::move(block->action);
            block->begun = static_cast<bool>(taken);
        }
        if (taken)
            taken();
        // Set for an action taken back as well, which is why Ran() asks for `begun` too.
        block->done = true;
    });
}

KeptAction::~KeptAction()
{
    // A holder that was moved from has no block and nothing to take back.
    if (!block)
        return;
    bool begun = false;
    {
        const std::scoped_lock held{block->lock};
        begun = block->begun;
        // Under the same lock as the take: either the run already has the action and `begun` is
        // true, or it will find none.
        block->action = nullptr;
    }
    // The action uses the caller's frame meanwhile, and may wait for what this thread answers.
    while (begun && !Over())
        PumpUntil([this] { return Over(); });
}

bool KeptAction::Over() const
{
    return block->done.load() || ended.load();
}

bool KeptAction::Ran() const
{
    const std::scoped_lock held{block->lock};
    return block->begun && block->done.load();
}

ToolThread::Kept ToolThread::Keep(std::function<void()> action)
{
    return Kept{thread.ended, std::move(action), [this](std::function<void()> run) { Queue(std::move(run)); }};
}

void ToolThread::RunOnThread(std::function<void()> action, DWORD limit)
{
    const Kept kept = Keep(std::move(action));
    if (!PumpUntil([&] { return kept.Over(); }, limit))
        ADD_FAILURE() << "the window's thread did not run the action in time";
    else if (!kept.Ran())
        ADD_FAILURE() << "the window's thread ended before it ran the action";
}

void ToolThread::Queue(std::function<void()> action)
{
    handed.Hand(std::move(action));
}

namespace {

void DivertGdi()
{
    const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll"));
    EXPECT_EQ(missed, nullptr) << missed;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Other processes' windows are left out, so that programs running alongside do not change the
    // count.
    if (process == GetCurrentProcessId()) {
        ++*reinterpret_cast<int*>(count);
        EnumChildWindows(window, CountWindow, count);
    }
    return TRUE;
}

} // namespace

Resources CountResources()
{
    // The first call diverts the imports, once for the process; later calls just count.
    static const bool diverted = (DivertGdi(), true);
    int windows = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
    return {windows, diverted ? held_handles::Count() : 0};
}

std::ostream& operator<<(std::ostream& out, const Resources& resources)
{
    return out << resources.windows << " windows, " << resources.gdiObjects << " GDI objects and DCs";
}

POINT CentreOf(const RECT& rect)
{
    // Halves are cut off: left 10, right 70, top 20, bottom 51 give (40, 35).
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

HWND CaptureOnThreadOf(HWND window)
{
    // GetCapture answers for the calling thread alone, hence this query. If it fails, the zeroed
    // structure gives null.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndCapture;
}

HWND DockBarOf(HWND frame, UINT id)
{
    const HWND bar = GetDlgItem(frame, static_cast<int>(id));
    char name[32]{};
    GetClassNameA(bar, name, sizeof name);
    // Another control could bear the same id, so the class decides; with no such control the name
    // does not match and the answer is null.
    return std::string_view{name} == "WCMorDockBar" ? bar : nullptr;
}

std::size_t DockedBarSize()
{
    return sizeof(DockedWindowBar);
}

std::size_t DockSiteSize()
{
    return sizeof(AppDockSite);
}

std::size_t FloatingFrameSize()
{
    return sizeof(FloatingDockFrame);
}

UINT LeaveFrameMessage()
{
    return LeaveFrameMsg;
}

UINT DropBarMessage()
{
    return DropBarMsg;
}

UINT BarPlaceMessage()
{
    return BarPlaceMsg;
}

UINT FrameChangeMessage()
{
    return FrameChangeMsg;
}
