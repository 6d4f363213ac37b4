// An MDI window's maximize, restore, minimize and iconize, its maximize without the system's while it waits for its
// activation, and the normal rectangles of the MDI client's children that a restore puts them back to.
#include "foundation/errors/unwinding.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/events/event_posting.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"

#include <morvane/events.h>
#include <morvane/window_utilities.h>

#include <map>
#include <mutex>
#include <optional>

namespace {

// The normal rectangles of the MDI client's children that are no windows of the library, from the module's start to
// its end. Its lock is held over the table alone.
RankedLock placementLock{LockRank::PlacementTable, "the placement table"};
std::optional<std::map<HWND, RECT>> MdiPlacementTable;

} // namespace

void MakePlacementTable()
{
    const std::scoped_lock held{placementLock};
    MdiPlacementTable.emplace();
}

void ReleasePlacementTable()
{
    const std::scoped_lock held{placementLock};
    MdiPlacementTable.reset();
}

RECT RectInMdiClient(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, systemSettings.mdiClientWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::optional<RECT> NormalRect(const mdiscreen* window, HWND child)
{
    if (!window) {
        const std::scoped_lock held{WindowListMutex()};
        if (const screen* object = OwnClassObject(child); object && object->IsMDIChild())
            return static_cast<const mdiscreen*>(object)->normalRect;
    } else {
        return window->normalRect;
    }
    // Read before the lock, which is held over the table alone.
    const bool normal = !IsZoomed(child) && !IsIconic(child);
    const RECT now = normal ? RectInMdiClient(child) : RECT{};
    NoteLockKeptApart(LockRank::Mdi, placementLock);
    const std::scoped_lock held{placementLock};
    if (!MdiPlacementTable)
        return normal ? std::optional{now} : std::nullopt;
    if (const auto kept = MdiPlacementTable->find(child); kept != MdiPlacementTable->end())
        return kept->second;
    if (!normal)
        return std::nullopt;
    MdiPlacementTable->emplace(child, now);
    return now;
}

void RestoreToNormal(HWND child, const RECT& normal)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(child, &placement);
    placement.rcNormalPosition = normal;
    placement.showCmd = IsWindowVisible(child) ? SW_RESTORE : SW_HIDE;
    placement.flags &= ~WPF_RESTORETOMAXIMIZED;
    SetWindowPlacement(child, &placement);
}

void ForgetPlacement(HWND child)
{
    NoteLockKeptApart(LockRank::Mdi, placementLock);
    const std::scoped_lock held{placementLock};
    if (MdiPlacementTable)
        MdiPlacementTable->erase(child);
}

bool HasKeptPlacement(HWND child)
{
    NoteLockKeptApart(LockRank::Mdi, placementLock);
    const std::scoped_lock held{placementLock};
    return MdiPlacementTable && MdiPlacementTable->contains(child);
}

void mdiscreen::MaximizeRequest(bool now)
{
    const bool show = now || IsWindowVisible(hwnd);
    if (!IsZoomed(hwnd)) {
        MaximizeChild(show);
        if (!IsZoomed(hwnd) && show && !MaximizesOnlyWhenActivated())
            ShowWindow(hwnd, SW_MAXIMIZE);
    }
    if (show)
        ShowClientWindow(this, true);
}

void mdiscreen::RestoreRequest(bool now)
{
    if (now || IsWindowVisible(hwnd))
        ShowClientWindow(this, true);
    if (IsZoomed(hwnd) || FillsTheClientAlone())
        RestoreChild();
}

void mdiscreen::KeepMaximizeBox()
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    if (closing || !frame || !HasExtendedFlag(WindowAttr::Max) || !(IsZoomed(hwnd) || frame->ChildrenMaximized()))
        return;
    if (const DWORD style = StyleOf(hwnd); !(style & WS_MAXIMIZEBOX))
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style | WS_MAXIMIZEBOX));
}

bool mdiscreen::MaximizesOnlyWhenActivated() const
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    return frame && !IsWindowEnabled(hwnd) && frame->ActiveChildHwnd() != hwnd;
}

// Sized to fill the client without the system's maximize while the other children are not maximized: the maximize of
// a window that waits for its activation, which a restore takes back.
bool mdiscreen::FillsTheClientAlone() const
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    return frame && maxState == MaxState::SafeMaximized && !IsZoomed(hwnd) && !frame->ChildrenMaximized();
}

void mdiscreen::SaveNormalRect()
{
    normalRect = RectInMdiClient(hwnd);
}

SIZE mdiscreen::MaximumSize() const
{
    MINMAXINFO limits{};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return {limits.ptMaxSize.x, limits.ptMaxSize.y};
}

LRESULT mdiscreen::MaximizeChild(bool show)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return 0;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Maximize) == Delivery::Taken)
        return 0;
    const MaxState before = maxState;
    if (minimizePending) {
        minimizePending = false;
    } else if (maxState == MaxState::Normal) {
        SaveNormalRect();
        maxState = MaxState::Saving;
    }
    if (maximizeBoxAdded)
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) | WS_MAXIMIZEBOX));
    const bool waits = MaximizesOnlyWhenActivated();
    LRESULT result = 0;
    {
        const Raised moving{internalMove};
        if (!frame->ChildrenMaximized() && frame->ActiveChildHwnd() == hwnd && IsWindowVisible(hwnd)) {
            MdiActivation::AskClientNow(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd));
        } else if (waits) {
            // Disabled and not the active child: it fills the client as the children that are not active do while one
            // is maximized, and its activation, once it is enabled, maximizes it (Activate).
            SafeMaximize();
        } else {
            // The freeze ends with the command, before the thread lock is taken back: that wait may last as long as
            // another thread's code, and every other child's move would be dropped meanwhile.
            ThreadLockLetGo letOthersIn;
            LetGoForTheFramesAnswer(this, letOthersIn);
            const Raised frozen{frame->moveFreeze};
            result = DefaultChild(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
    }
    if (show && shownOnce && !waits)
        ShowWindow(hwnd, SW_MAXIMIZE);
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    Relayout();
    // The system's own maximize, taken by a window that is not the active one or is hidden, bypasses the frame's
    // protocol: the frame learns of it here.
    if (IsZoomed(hwnd)) {
        maxState = MaxState::Maximized;
        frame->NoteChildrenMaximized();
    } else if (maxState != MaxState::SafeMaximized) {
        maxState = before;
    }
    return result;
}

bool mdiscreen::RestoreChild()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return false;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Restore) == Delivery::Taken)
        return false;
    minimizePending = false;
    if (maximizeBoxAdded)
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) & ~WS_MAXIMIZEBOX));
    {
        const Raised moving{internalMove};
        if (FillsTheClientAlone()) {
            SafeRestore();
        } else if (frame->ChildrenMaximized() && !IsIconic(hwnd) && IsZoomed(hwnd) &&
                   ((IsWindowVisible(hwnd) && frame->ActiveChildHwnd() != hwnd) || !(StyleOf(hwnd) & WS_VISIBLE))) {
            // Maximized without being the active child, as in the place of another that went while the MDI lock was
            // held, or maximized while hidden itself (not only inside a hidden frame, whose active child the system
            // restores as ever), which leaves it out of sight and not active: the frame hands the
            // restore of a child that is not the active one back to it, which would ask again for ever, so it
            // restores itself, without taking the activation, which would maximize it again. The frame then ends the
            // maximized group, as its own restore does, if no child is maximized any more.
            QuietRestore();
            const HWND window = hwnd;
            SendToFrameThread(frame->hwnd, window, [window] {
                if (ApplicationFrame* current = ApplicationFrame::Current())
                    current->RestoredQuietly(window);
            });
        } else if (frame->ChildrenMaximized() && !IsIconic(hwnd) && IsWindowVisible(hwnd)) {
            MdiActivation::AskClientNow(WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd));
        } else {
            const Raised frozen{frame->moveFreeze};
            DefaultChild(WM_SYSCOMMAND, SC_RESTORE, 0);
        }
    }
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    Relayout();
    maxState = IsZoomed(hwnd) ? MaxState::Maximized : MaxState::Normal;
    return true;
}

// Looked at again under the lock: the wait for it answers sent messages, and what they do (another minimize of the
// window, by its own thread inside the wait or by another thread) may leave it an icon already. The program is then not
// asked to allow what has happened, and the icon's place is not kept as the window's normal one.
void mdiscreen::Minimize()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame || IsIconic(hwnd))
        return;
    const MdiLock lock;
    if (IsIconic(hwnd))
        return;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Iconize) == Delivery::Taken)
        return;
    MinimizeHoldingTheLock();
}

void mdiscreen::MinimizeHoldingTheLock()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    minimizePending = true;
    if (!(StyleOf(hwnd) & WS_MAXIMIZE) && !IsZoomed(hwnd) && maxState == MaxState::Normal)
        SaveNormalRect();
    {
        ThreadLockLetGo letOthersIn;
        LetGoForTheFramesAnswer(this, letOthersIn);
        DefaultChild(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    if (!IsIconic(hwnd)) {
        minimizePending = false;
    } else if (frame->ActiveChildHwnd() == hwnd) {
        MdiActivation::Report(ActivationReport::Activated, nullptr);
        PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    }
}

// The active child, iconized where it is, would keep the frame's bars and the keyboard as an icon: it is minimized as
// the user's minimize does, which hands the activation on. The program asked for the change itself, so it is not asked
// to allow it (EVENT:Iconize). Any other child is iconized where it is, without a word to the activation: the
// system's minimize would activate the child after it, taking the activation from the active one.
void mdiscreen::Iconize()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return winscreen::Iconize();
    ShowClientWindow(this, true);
    if (IsIconic(hwnd))
        return;
    // Whether it is the active child, as the client last told this thread: asking the client would send to the frame's
    // thread, letting the program's thread lock go and taking it back before the iconize. Read under the lock, since
    // the wait for it answers sent messages, among them the deactivation that another child's activation brings, and
    // an iconize of its own that leaves the window an icon already. The show stays under the lock too: once the lock
    // is let go, another child's minimize could activate this one, and the icon would then be the active child.
    const MdiLock lock;
    if (IsIconic(hwnd))
        return;
    if (activeChild)
        return MinimizeHoldingTheLock();
    winscreen::Iconize();
}

void mdiscreen::RestoreIconized()
{
    if (!ApplicationFrame::Current() || !IsIconic(hwnd))
        return;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Restore) == Delivery::Taken)
        return;
    minimizePending = false;
    ShowClientWindow(this, true);
    // The system hands the focus back and the window's return sends to the frame's thread, which may be waiting for
    // the program's thread lock meanwhile.
    ThreadLockLetGo letOthersIn;
    LetGoForTheFramesAnswer(this, letOthersIn);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

void mdiscreen::SafeMaximize()
{
    const Raised safely{safeSize};
    const MINMAXINFO limits = [this] {
        MINMAXINFO info{};
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }();
    const bool visible = IsWindowVisible(hwnd);
    {
        if (visible)
            LockRedraw();
        const Finally unlock{[this, visible] {
            if (visible)
                UnlockRedraw();
        }};
        SetWindowPos(hwnd, nullptr, limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxSize.x,
                     limits.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE | (visible ? 0 : SWP_HIDEWINDOW));
    }
    Relayout();
    if (maxState != MaxState::Maximized)
        maxState = MaxState::SafeMaximized;
}

void mdiscreen::SafeRestore()
{
    const Raised moving{internalMove};
    const Raised safely{safeSize};
    RestoreToNormal(hwnd, *NormalRect(this, hwnd));
    Relayout();
    maxState = MaxState::Normal;
}

void mdiscreen::QuietRestore()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    {
        const Raised frozen{frame->activationFreeze};
        LockRedraw();
        const Finally unlock{[this] { UnlockRedraw(); }};
        const Raised frozenMoves{frame->moveFreeze};
        DefaultChild(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    minimizePending = false;
}
