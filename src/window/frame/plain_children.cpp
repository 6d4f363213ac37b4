#include "window/frame/plain_children.h"

#include "foundation/threads/cross_thread_wait.h"
#include "window/screens/destroy_turn.h"

#include <morvane/events.h>

#include <atomic>

namespace {

// The program's own procedure, kept on the window while the library's stands in front of it.
constexpr char programProcedure[] = "MorProgramProcedure";
// The number of the latest request to close that the frame made of the window, and the number of a request of the
// frame's that the program's procedure answered keeping the window. Each request is numbered, so that the answer to
// another WM_CLOSE, one that the user or the program asked for and that is answered after the frame has asked, is never
// taken for the answer to the frame's.
constexpr char closeAsked[] = "MorCloseAsked";
constexpr char closeRefused[] = "MorCloseRefused";
std::atomic<ULONG_PTR> lastCloseAsked = 0;

LRESULT CALLBACK SelfDestroyingProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, programProcedure));
    if (id == QUERY_DESTROYSELF) {
        const DestroyTurn turn;
        DestroyWindow(window);
        return 0;
    }
    if (id == WM_CLOSE) {
        // The frame's request carries its number, which the program's procedure is not shown: it sees the message as
        // the user's close would send it. The procedure may destroy the window in its answer, and nothing else would
        // tell the frame.
        const ULONG_PTR request = static_cast<ULONG_PTR>(lParam);
        const LRESULT result =
            previous ? CallWindowProcA(previous, window, id, wParam, 0) : DefMDIChildProcA(window, id, wParam, 0);
        if (request != 0 && IsWindow(window))
            SetPropA(window, closeRefused, reinterpret_cast<HANDLE>(request));
        WindowsMayHaveGone().Notify();
        return result;
    }
    if (id == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(window, programProcedure);
        RemovePropA(window, closeAsked);
        RemovePropA(window, closeRefused);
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
    PostMessageA(child, QUERY_DESTROYSELF, 0, 0);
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
