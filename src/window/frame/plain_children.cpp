#include "window/frame/plain_children.h"

#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/screens/destroy_turn.h"

#include <morvane/events.h>

#include <atomic>

namespace {

// The program's own procedure, kept on the window while the library's stands in front of it.
constexpr char programProcedure[] = "MorProgramProcedure";
// The number of the frame's latest request to close the window.
constexpr char closeAsked[] = "MorCloseAsked";
// The number of a request of the frame's that the program's procedure answered by keeping the window.
constexpr char closeRefused[] = "MorCloseRefused";
// Set once the window's thread has been asked to destroy it; the window stays until the thread takes that request.
constexpr char destroyAsked[] = "MorDestroyAsked";
// The frame numbers its requests from 1 up; 0 is never a request's number, so a WM_CLOSE whose lParam is 0 is never
// taken for the frame's.
std::atomic<ULONG_PTR> lastCloseAsked = 0;

// Whether the WM_CLOSE that the window takes is the frame's latest request: its lParam is the number that the frame
// gave the window as it asked. Any other WM_CLOSE, the user's, the program's own with whatever lParam it chose, or an
// earlier request of the frame's, is not.
bool IsFramesRequest(HWND window, LPARAM lParam)
{
    const auto asked = reinterpret_cast<LPARAM>(GetPropA(window, closeAsked));
    return lParam != 0 && lParam == asked;
}

LRESULT CALLBACK SelfDestroyingProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, programProcedure));
    if (id == QUERY_DESTROYSELF) {
        // The program's code that answers the window's WM_DESTROY may unwind this thread out of the destroying. The
        // window then stays and will not go by itself: it counts as kept at the frame's latest request, as if the
        // program's procedure had refused it, and the frame goes on without it.
        const Finally kept{[window] {
            if (!IsWindow(window))
                return;
            RemovePropA(window, destroyAsked);
            if (const HANDLE asked = GetPropA(window, closeAsked))
                SetPropA(window, closeRefused, asked);
            WindowsMayHaveGone().Notify();
        }};
        const DestroyTurn turn;
        DestroyWindow(window);
        return 0;
    }
    if (id == WM_CLOSE && IsFramesRequest(window, lParam)) {
        // The program's procedure is handed the frame's request as the user's close would send it, with lParam 0.
        // The request's number is not hidden from the rest of the program: the system gives no way to keep a posted
        // message's lParam from the thread's own loop (GetMessage, PeekMessage), from its hooks (WH_GETMESSAGE,
        // WH_CALLWNDPROC) or from a subclass that the program puts in front of this procedure; they all see it.
        // Once the procedure has answered, the window is gone, or its thread has been asked to destroy it (the
        // system's answer, through the closing client's WM_MDIDESTROY, has it destroyed so), or it is kept; nothing
        // else would tell the frame. A window whose destroying is asked for is not kept: it goes as this thread takes
        // its messages again, and the frame waits for it.
        const LRESULT result =
            previous ? CallWindowProcA(previous, window, id, wParam, 0) : DefMDIChildProcA(window, id, wParam, 0);
        if (IsWindow(window) && GetPropA(window, destroyAsked) == nullptr)
            SetPropA(window, closeRefused, reinterpret_cast<HANDLE>(lParam));
        WindowsMayHaveGone().Notify();
        return result;
    }
    if (id == WM_CLOSE) {
        // Another WM_CLOSE goes to the program's procedure as it was sent, and leaves the answer to the frame's
        // request as it was. The procedure may still destroy the window in its answer. That includes a request of the
        // frame's that a later one replaced before the window took it: the procedure sees it with its number as
        // lParam, not 0, and is asked to close twice in a row.
        const LRESULT result = previous ? CallWindowProcA(previous, window, id, wParam, lParam)
                                        : DefMDIChildProcA(window, id, wParam, lParam);
        WindowsMayHaveGone().Notify();
        return result;
    }
    if (id == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(window, programProcedure);
        RemovePropA(window, closeAsked);
        RemovePropA(window, closeRefused);
        RemovePropA(window, destroyAsked);
    }
    return previous ? CallWindowProcA(previous, window, id, wParam, lParam)
                    : DefMDIChildProcA(window, id, wParam, lParam);
}

void StandInFor(HWND child)
{
    const auto standIn = reinterpret_cast<LONG_PTR>(SelfDestroyingProcedure);
    if (GetWindowLongPtrA(child, GWLP_WNDPROC) != standIn) {
        // The procedure reads the program's from the window, so that comes first.
        SetPropA(child, programProcedure, reinterpret_cast<HANDLE>(GetWindowLongPtrA(child, GWLP_WNDPROC)));
        SetWindowLongPtrA(child, GWLP_WNDPROC, standIn);
    }
}

} // namespace

void DestroyOnItsOwnThread(HWND child)
{
    StandInFor(child);
    // Marked before the request is posted, so that its thread never takes the request before the mark; one that
    // cannot be posted (the thread's queue is full) leaves no mark, and the window counts as kept once its procedure
    // has answered.
    SetPropA(child, destroyAsked, reinterpret_cast<HANDLE>(1));
    if (!PostMessageA(child, QUERY_DESTROYSELF, 0, 0))
        RemovePropA(child, destroyAsked);
}

void AskToCloseOnItsOwnThread(HWND child)
{
    StandInFor(child);
    // A refusal of an earlier request says nothing of the program's answer to this one. The numbers start again past
    // the largest, never at 0, which marks a WM_CLOSE that the frame did not ask for.
    ULONG_PTR request = ++lastCloseAsked;
    if (request == 0)
        request = ++lastCloseAsked;
    SetPropA(child, closeAsked, reinterpret_cast<HANDLE>(request));
    PostMessageA(child, WM_CLOSE, 0, static_cast<LPARAM>(request));
}

bool RefusedToClose(HWND child)
{
    const HANDLE refused = GetPropA(child, closeRefused);
    return refused != nullptr && refused == GetPropA(child, closeAsked);
}
