#include "window/frame/plain_children.h"

#include "foundation/threads/cross_thread_wait.h"
#include "window/screens/destroy_turn.h"

#include <morvane/events.h>

namespace {

// The program's own procedure, kept on the window while the library's stands in front of it.
constexpr char programProcedure[] = "MorProgramProcedure";
// Set on a window that the program's procedure kept when it was asked to close.
constexpr char closeRefused[] = "MorCloseRefused";

LRESULT CALLBACK SelfDestroyingProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, programProcedure));
    if (id == QUERY_DESTROYSELF) {
        const DestroyTurn turn;
        DestroyWindow(window);
        return 0;
    }
    if (id == WM_CLOSE) {
        // The program's procedure may destroy the window in its answer, and nothing else would tell the frame.
        const LRESULT result = previous ? CallWindowProcA(previous, window, id, wParam, lParam)
                                        : DefMDIChildProcA(window, id, wParam, lParam);
        if (IsWindow(window))
            SetPropA(window, closeRefused, reinterpret_cast<HANDLE>(1));
        WindowsMayHaveGone().Notify();
        return result;
    }
    if (id == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(window, programProcedure);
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
    // A refusal of an earlier request says nothing of the program's answer to this one.
    RemovePropA(child, closeRefused);
    PostMessageA(child, WM_CLOSE, 0, 0);
}

bool RefusedToClose(HWND child)
{
    return GetPropA(child, closeRefused) != nullptr;
}
