// The frame's side of the maximize protocol between the MDI client's children: what the children are told before and
// after one is maximized or restored, and as the client's size changes while they are maximized, and what the frame
// does itself for the plain children, which do not answer the protocol.
#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/frame/application_frame.h"
#include "window/frame/client_children.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/placement.h"

#include <morvane/winmsg.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool IsEligible(HWND child)
{
    return IsLiveThreadWindow(child) && (StyleOf(child) & WS_MAXIMIZEBOX);
}

// Puts the windows in the client's Z order, the one in front first: what a child does with the frame's message may
// depend on which is in front, the active one, and which comes next. The system's list is read only while no other
// thread destroys a window (see ClientChildren), and not waited for: the frame gets here inside the system's placing of
// the client, where a thread that destroys a window and sends to the frame meanwhile was seen to wait for ever. When
// it cannot be read, the active child, which is the one in front, still comes first.
void PutFrontFirst(HWND client, std::vector<HWND>& windows)
{
    if (const auto order = ClientChildren(client, DestroyTurn::Wait::No)) {
        const auto place = [&](HWND window) { return std::ranges::find(*order, window) - order->begin(); };
        std::ranges::stable_sort(windows, {}, place);
        return;
    }
    const auto active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
    std::ranges::stable_partition(windows, [active](HWND window) { return window == active; });
}

// The library's MDI windows in the client that are open, front first. They are found in the library's own record of
// every thread's windows rather than in the system's list of the client's children, which another thread's destroying
// of a child can make endless (see DestroyTurn). Only the library's windows answer the frame's maximize messages. A
// window that is closing is left out: its thread may be inside the system's destroying of it, answering nothing until
// it is gone.
std::vector<HWND> OpenMdiChildren(HWND client)
{
    std::vector<HWND> children;
    {
        const std::scoped_lock held{WindowListMutex()};
        ForEachRunningThread([&](const WindowState& state) {
            for (const screen* window = state.current; window; window = window->below) {
                if (window->IsMDIChild() && !window->closing && window->hwnd)
                    children.push_back(window->hwnd);
            }
        });
    }
    std::erase_if(children, [client](HWND child) { return GetParent(child) != client; });
    PutFrontFirst(client, children);
    return children;
}

// Sends the message to each eligible child but one that passes the test, and waits for each. The children are other
// threads' windows, whose threads may be waiting for the program's thread lock that the frame's thread holds: the
// sends let it go by the one rule, through the holder of the whole step of the protocol, which takes it back once.
template <typename Test>
void Broadcast(HWND client, HWND excluded, UINT message, Test test, ThreadLockLetGo& letOthersIn)
{
    for (const HWND child : OpenMdiChildren(client)) {
        if (child != excluded && IsEligible(child) && test(child))
            SendAnsweringSentMessages(child, message, 0, 0, &letOthersIn);
    }
}

bool NeitherMinimizedNorMaximized(HWND child)
{
    return !IsIconic(child) && !IsZoomed(child);
}

// The eligible plain children in the client. They are listed from the system's list, and so only while no other thread
// destroys a window (see ClientChildren); the frame gets here as it answers a child that holds the MDI lock, or inside
// the system's placing of the client, where it may not wait for that. A group operation that finds the turn taken
// leaves them as they are for now, and the frame's client is posted QUERY_PLAINCHILDREN for once no thread destroys a
// window, which brings them to where the library's windows are by then.
std::vector<HWND> PlainChildren(HWND client, HWND excluded)
{
    std::optional<std::vector<HWND>> listed = ClientChildren(client, DestroyTurn::Wait::No);
    if (!listed) {
        PostWhenNoneDestroys(client, QUERY_PLAINCHILDREN, 0, 0);
        return {};
    }
    std::vector<HWND> children = std::move(*listed);
    std::erase_if(children,
                  [excluded](HWND child) { return child == excluded || !IsPlainChild(child) || !IsEligible(child); });
    return children;
}

// QUERY_SAFEMAXIMIZE: fills the client as the system would maximize it, without the system's maximize, whose caption
// buttons go with the active child alone.
void SafeMaximizePlain(HWND child, ThreadLockLetGo& letOthersIn)
{
    if (!NormalRect(nullptr, child))
        return;
    MINMAXINFO limits{};
    SendAnsweringSentMessages(child, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), &letOthersIn);
    SetWindowPos(child, nullptr, limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxSize.x, limits.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// QUERY_SAFERESTORE and QUERY_MDIRESTORE: back to the normal rectangle kept for it, which is then forgotten, so that
// the next maximize keeps the rectangle of then. One that the system maximized before any was kept has the system's.
void RestorePlain(HWND child)
{
    const std::optional<RECT> normal = NormalRect(nullptr, child);
    if (!normal) {
        if (IsZoomed(child) || IsIconic(child))
            ShowWindow(child, SW_RESTORE);
        return;
    }
    RestoreToNormal(child, *normal);
    ForgetPlacement(child);
}

struct ResizeChange {
    int width;
    int height;
    HWND active;
};

} // namespace

void ApplicationFrame::OnClientPositionChanged(WINMSG& msg)
{
    const auto& position = *reinterpret_cast<const WINDOWPOS*>(msg.lParam);
    if (position.flags & SWP_NOSIZE)
        return;
    RECT client{};
    if (childrenMaximized) {
        {
            const Raised resizing{resizeNesting};
            msg.Answer(CallClient(msg));
        }
        ::GetClientRect(clientHwnd, &client);
        const SIZE now{Width(client), Height(client)};
        if (now.cx != 0 && (now.cx != clientSize.cx || now.cy != clientSize.cy)) {
            BOOL maximized = FALSE;
            const HWND active = ActiveChildHwnd(&maximized);
            ResizeChange change{now.cx - clientSize.cx, now.cy - clientSize.cy, active};
            // Kept before the children are told: a child may resize the frame in its answer, and the change of the
            // client handled inside that answer is reckoned from this size and stores its own.
            clientSize = now;
            // The change stays on this stack until every child has answered.
            ThreadLockLetGo letOthersIn;
            const auto tell = [&](HWND child) {
                SendAnsweringSentMessages(child, QUERY_MDIRESIZEMAX, 0, reinterpret_cast<LPARAM>(&change),
                                          &letOthersIn);
            };
            for (const HWND child : OpenMdiChildren(clientHwnd)) {
                if (child != active && IsEligible(child))
                    tell(child);
            }
            if (active && active != hwnd && !IsIconic(active) && (StyleOf(active) & WS_MAXIMIZEBOX))
                tell(active);
            // The system sizes a maximized plain child itself; the others grow as the library's windows do.
            for (const HWND child : PlainChildren(clientHwnd, active)) {
                if (NeitherMinimizedNorMaximized(child)) {
                    const RECT rect = RectInMdiClient(child);
                    SetWindowPos(child, nullptr, 0, 0, Width(rect) + change.width, Height(rect) + change.height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
        }
    } else if (!IsIconic(hwnd)) {
        ::GetClientRect(clientHwnd, &client);
        clientSize = {Width(client), Height(client)};
    }
}

void ApplicationFrame::BroadcastPreMax(ThreadLockLetGo& letOthersIn) const
{
    Broadcast(clientHwnd, nullptr, QUERY_MDIPREMAX, NeitherMinimizedNorMaximized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, nullptr)) {
        if (NeitherMinimizedNorMaximized(child))
            NormalRect(nullptr, child);
    }
}

void ApplicationFrame::BroadcastSafeMaximize(HWND excluded, ThreadLockLetGo& letOthersIn) const
{
    Broadcast(clientHwnd, excluded, QUERY_SAFEMAXIMIZE, NeitherMinimizedNorMaximized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, excluded)) {
        if (NeitherMinimizedNorMaximized(child))
            SafeMaximizePlain(child, letOthersIn);
    }
}

void ApplicationFrame::BroadcastSafeRestore(HWND excluded, ThreadLockLetGo& letOthersIn) const
{
    const auto notMinimized = [](HWND other) { return !IsIconic(other); };
    Broadcast(clientHwnd, excluded, QUERY_SAFERESTORE, notMinimized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, excluded)) {
        if (!IsIconic(child))
            RestorePlain(child);
    }
}

// What was put off is not done as it was asked, since the children may have been maximized or restored again since:
// while they are maximized, each plain child that is neither minimized nor maximized fills the client; once they are
// not, each that has a rectangle kept goes back to it. One that another thread destroys meanwhile waits for the next.
void ApplicationFrame::CatchUpPlainChildren()
{
    if (closing)
        return;
    ThreadLockLetGo letOthersIn;
    for (const HWND child : PlainChildren(clientHwnd, nullptr)) {
        if (childrenMaximized && NeitherMinimizedNorMaximized(child))
            SafeMaximizePlain(child, letOthersIn);
        else if (!childrenMaximized && !IsIconic(child) && HasKeptPlacement(child))
            RestorePlain(child);
    }
}

void ApplicationFrame::OnMaximizeChild(WINMSG& msg)
{
    const HWND child = reinterpret_cast<HWND>(msg.wParam);
    if (closing)
        return msg.Answer();
    // A plain child does not answer QUERY_MDIMAXIMIZE: the system maximizes it, from the rectangle kept for it.
    if (childrenMaximized && IsPlainChild(child)) {
        NormalRect(nullptr, child);
        return msg.Answer(CallClient(msg));
    }
    // The child runs these in its own loop: delivered as sent messages, they could reach it while it answers another
    // child that holds the MDI lock, and it would wait for that lock for ever.
    if (childrenMaximized) {
        PostMessageA(child, QUERY_MDIMAXIMIZE, 0, 0);
        return msg.Answer();
    }
    // Let go, when the frame's thread holds the program's thread lock, from the first send to another thread's window
    // to the end of the step, the system's maximize between them included, which waits for the children's threads too.
    ThreadLockLetGo letOthersIn;
    BroadcastPreMax(letOthersIn);
    childrenMaximized = true;
    msg.Answer(CallClient(msg));
    if (!IsZoomed(child)) {
        childrenMaximized = false;
        return;
    }
    BroadcastSafeMaximize(child, letOthersIn);
    childrenMaximized = true;
    if (screen* window = child == ActiveChildHwnd() ? OpenMdiWindow(child) : nullptr)
        SetBars(window);
}

void ApplicationFrame::OnRestoreChild(WINMSG& msg)
{
    const HWND child = reinterpret_cast<HWND>(msg.wParam);
    msg.Answer();
    if (closing || (!IsZoomed(child) && !IsIconic(child)))
        return;
    const bool plain = IsPlainChild(child);
    if (child != ActiveChildHwnd()) {
        if (plain)
            RestorePlain(child);
        else
            PostMessageA(child, QUERY_MDIRESTORE, 0, 0);
        return;
    }
    ThreadLockLetGo letOthersIn;
    BroadcastSafeRestore(child, letOthersIn);
    if (plain)
        RestorePlain(child);
    else
        SendAnsweringSentMessages(child, QUERY_SAFERESTORE, 0, 0, &letOthersIn);
    if (!IsZoomed(child))
        EndChildrenMaximized(child);
}

void ApplicationFrame::EndChildrenMaximized(HWND shown)
{
    childrenMaximized = false;
    if (screen* window = OpenMdiWindow(shown))
        SetBars(window);
}

void ApplicationFrame::RestoredQuietly(HWND child)
{
    if (closing || !childrenMaximized || IsZoomed(child))
        return;
    const HWND active = ActiveChildHwnd();
    if ((active && IsZoomed(active)) || std::ranges::any_of(OpenMdiChildren(clientHwnd), IsZoomed))
        return;
    ThreadLockLetGo letOthersIn;
    BroadcastSafeRestore(child, letOthersIn);
    EndChildrenMaximized(active);
}
