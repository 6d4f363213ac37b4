// The frame's close of the MDI client's children, which go before the client: each is asked once to close and waited
// for, and the children still opening are admitted only until the frame begins to close.
#include "window/activation/window_state.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_calls.h"
#include "window/frame/application_frame.h"
#include "window/frame/client_children.h"
#include "window/frame/mdi_screen.h"
#include "window/frame/plain_children.h"
#include "window/screens/destroy_turn.h"
#include "window/support/window_objects.h"

#include <morvane/diagnostics.h>

#include <algorithm>
#include <vector>

namespace {

// Windows that other threads, still running, have among the children.
int OtherThreadsChildren(const std::vector<HWND>& children)
{
    return static_cast<int>(std::ranges::count_if(children, IsOtherLiveThreadsChild));
}

// Whether the window, a plain child of the client on another thread that still runs, stayed when the program's
// procedure answered the latest request to close: it will not go by itself. A library window always goes once its
// thread takes the request; however long that thread takes, it is waited for.
bool KeptByItsProcedure(HWND client, HWND child)
{
    return IsWindow(child) && GetParent(child) == client && IsOtherLiveThreadsChild(child) &&
           !IsMdiWindowOfAnyCopy(child) && RefusedToClose(child);
}

// A library window closes through its own loop; a plain MDI child of another thread that the program made itself, as
// a user's close would close it.
void AskToClose(HWND child)
{
    if (MdiObject(child))
        SendNotifyMessageA(child, QUERY_QUIT, 0, 0);
    else
        AskToCloseOnItsOwnThread(child);
}

// Asks the library's windows and the plain children of other threads among the children to close, each once.
void AskThoseNotAsked(const std::vector<HWND>& children, std::vector<HWND>& asked)
{
    for (const HWND child : children) {
        const bool ours = MdiObject(child) || (!IsMdiWindowOfAnyCopy(child) && IsOtherLiveThreadsChild(child));
        if (ours && std::ranges::find(asked, child) == asked.end()) {
            asked.push_back(child);
            AskToClose(child);
        }
    }
}

} // namespace

// The system frees the MDI client's data when the client is destroyed, before its children hear of it: a child on
// another thread that is still inside the system's MDI handling then reads and writes freed memory. So the children
// go first. Once the frame is closing it no longer maximizes, restores or activates them, and they no longer activate
// one another as they go.
void ApplicationFrame::CloseChildren()
{
    if (!clientHwnd || !IsWindow(clientHwnd))
        return;
    BOOL maximized = FALSE;
    const HWND active =
        reinterpret_cast<HWND>(SendMessageA(clientHwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    // Run as the calls that other threads hand over are, so that none of theirs runs between its steps.
    if (active && maximized) {
        RunAsFrameCall(
            [this, active] { return SendMessageA(clientHwnd, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0); });
    }
    {
        const std::scoped_lock held{WindowListMutex()};
        closing = true;
    }
    // A child's thread may wait for a dock request that it handed the frame, which takes no posted message meanwhile.
    RefuseDockRequests(this);
    childrenMaximized = false;
    // A child that was opening as the frame began to close is asked when it appears.
    std::vector<HWND> asked;
    int left = 0;
    const auto mayGoOn = [&] {
        // The children are listed only while no other thread destroys a window; the wait looks again once the
        // destroying is over.
        const auto children = ClientChildren(clientHwnd);
        if (!children)
            return false;
        AskThoseNotAsked(*children, asked);
        int opening = 0;
        {
            const std::scoped_lock held{WindowListMutex()};
            opening = openingChildren;
        }
        left = OtherThreadsChildren(*children) + opening;
        return opening == 0 && std::ranges::all_of(*children, [this](HWND child) {
                   return !IsOtherLiveThreadsChild(child) || KeptByItsProcedure(clientHwnd, child);
               });
    };
    // The client stays until the children have gone. A child's thread may take long to let its window go: its code
    // may be asking the user whether to save, or be busy with a long report on a busy machine, and the window must
    // stand until that code is done. No time tells such a thread from one that will never answer, so the frame waits
    // for every child, and a wait that lasts as long as only a hang would is reported, once, and goes on. Only a plain
    // child that its program's procedure kept when it was asked to close will not go by itself: once every child left
    // is such a one, the frame goes on closing without them, and the system's destroying of the client takes each of
    // them, on its own thread.
    const DWORD bound = childrenCloseReportBound;
    WaitForWindowsToGo(
        mayGoOn,
        [&] {
            WslDebug$Diagnostic("Error: %d MDI windows did not close with the APPLICATION in %lu ms\r\n", left, bound);
        },
        bound);
}

bool ApplicationFrame::AdmitOpeningChild()
{
    const std::scoped_lock held{WindowListMutex()};
    if (closing || closeState != CloseState::None)
        return false;
    ++openingChildren;
    return true;
}

void ApplicationFrame::ChildOpened()
{
    {
        const std::scoped_lock held{WindowListMutex()};
        --openingChildren;
    }
    WindowsMayHaveGone().Notify();
}
