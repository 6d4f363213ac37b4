#include "window/attachments/docking.h"

#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/activation/window_state.h"
#include "window/events/event_posting.h"

#include <morvane/screen.h>

namespace {

void RunDockCommand(DockRequest& request, screen* owner, DockOperation operation)
{
    DockableFrame& frame = *request.frame;
    switch (operation) {
    case DockOperation::GetSite:
        if (!owner->dockSite) {
            owner->dockSite = dockingBuilder->MakeDockSite(*owner);
            owner->dockSite->SetLazyDisplay(systemSettings.lazyDisplay);
        }
        request.site = owner->dockSite.get();
        break;
    case DockOperation::Attach:
        if (request.site)
            frame.AttachToDockSite(*request.site);
        break;
    case DockOperation::SetSides:
        if (request.onlyProperty != Prop::Docked)
            frame.SetAllowedSides(request.dock);
        if (request.onlyProperty != Prop::Dock)
            frame.SetDockedSide(request.docked);
        break;
    case DockOperation::SetPosition: frame.SetPosition(request.place); break;
    case DockOperation::GetPosition: request.place = frame.GetPosition(); break;
    case DockOperation::Show: frame.Show(true); break;
    case DockOperation::Hide: frame.Show(false); break;
    }
}

// Told each time an owner's thread has served a request.
WakeSignal dockRequestsServed;
// How often a caller looks whether the owner's window is still there.
constexpr DWORD ownerLookInterval = 100;

// The owner's thread runs it from its message loop; the caller waits until it has or the owner is gone.
void PostDockCommand(DockRequest& request, screen* owner, DockOperation operation)
{
    const HWND receiver = owner->hwnd;
    request.pending = true;
    if (!receiver ||
        !PostMessageA(receiver, QUERY_DOCKQUERY, static_cast<WPARAM>(operation), reinterpret_cast<LPARAM>(&request)))
        return;
    // A request posted to a window that goes meanwhile is never served, and the system tells no other thread that a
    // window has gone: no event can end that wait, so the caller looks again every so often.
    while (request.pending && IsWindow(receiver)) {
        WaitAnsweringSentMessages(dockRequestsServed, [&] { return !request.pending; },
                                  {.limit = ownerLookInterval, .reportLimit = false, .letThreadLockGo = true});
    }
}

} // namespace

void DockCommand(DockRequest& request, screen* owner, DockOperation operation)
{
    if (owner->state && owner->state->IsCallingThread())
        return RunDockCommand(request, owner, operation);
    PostDockCommand(request, owner, operation);
}

void ForwardDockCommand(screen* owner, WPARAM operation, LPARAM request)
{
    auto& served = *reinterpret_cast<DockRequest*>(request);
    // Nothing docks to an MDI child, but whoever asks must not be left waiting.
    if (!owner->IsMDIChild())
        RunDockCommand(served, owner, static_cast<DockOperation>(operation));
    served.pending = false;
    dockRequestsServed.Notify();
}
