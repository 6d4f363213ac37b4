#include "foundation/process/close_down.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/procedures/sdiscreen.h"
#include "window/screens/window_lifetime.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>

namespace {

using WindowHook = void(reportscreen* window);

// Runs an OPEN. Whichever way that fails, the object ends up closed and the description is let go.
class OpenGuard final : public CPPEH {
public:
    OpenGuard(reportscreen* window, reportscreen* owner) : CPPEH{catchLong}, window{window}, owner{owner} {}

    void MOR_CDECL Body() override
    {
        if (!owner && !window->IsReport() && menuSupport)
            menuSupport->InitializeRTLMenu();
        const Hook which = window->IsReport() ? Hook::OpenReport : Hook::OpenWindow;
        if (WindowHook* hook = owner ? nullptr : systemSettings.HookAs<WindowHook>(which))
            return hook(window);
        if (window->IsScreen() && window->hwnd)
            return RunTimeError(Error::WindowAlreadyOpen);

        bool abandoned = !window->hwnd;
        const Finally cleanUp{[&] {
            window->ReleaseStructure();
            if (abandoned && window->state)
                window->Close();
        }};
        window->Load(owner);
        abandoned = false;
    }

    bool MOR_CDECL CatchLong(int code) override
    {
        const auto error = static_cast<Error>(code);
        if (error != Error::CannotOpenApplication && error != Error::CannotOpenWindow &&
            error != Error::CannotOpenMdiWindow)
            return false;
        failure = error;
        return true;
    }

    Error failure = Error::None;

private:
    reportscreen* const window;
    reportscreen* const owner;
};

void Open(reportscreen* window, reportscreen* owner)
{
    OpenGuard guard{window, owner};
    _ProtectedRun(&guard);
    if (guard.failure == Error::None)
        return;
    const auto hook = systemSettings.HookAs<int(reportscreen*)>(Hook::LowResources);
    if (!hook || !hook(window))
        RunTimeError(guard.failure, "System resources exceeded");
}

void CloseWithThoseAbove(screen* window)
{
    WindowState* state = window->state;
    // Each close may take others with it, so the chain is followed from the top every time.
    for (int waiting = 0; state && state->HasWindow(window);) {
        screen* next = state->current;
        for (int skipped = 0; skipped < waiting && next != window; ++skipped)
            next = next->below;
        next->RequestClose();
        if (next == window)
            break;
        waiting += state->HasWindow(next);
    }
}

void PaintWhatWasUncovered()
{
    // A window that never validates itself would keep this going.
    constexpr int mostPaints = 1000;
    MSG message;
    for (int count = 0; count < mostPaints && PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++count) {
        if (message.message == WM_QUIT)
            return PostQuitMessage(static_cast<int>(message.wParam));
        DispatchMessageA(&message);
    }
}

// The CLOSE's own work, once the close hook has left it to the run-time.
void CloseNow(reportscreen* window)
{
    const WindowPin pin{window};
    const ThreadLockReleased letOthersIn;
    WindowLockStub();
    if (window->IsScreen()) {
        auto* closed = static_cast<screen*>(window);
        CloseWithThoseAbove(closed);
        if (!closed->IsToolbox())
            PaintWhatWasUncovered();
    } else {
        window->Close();
    }
    WindowLockStub2();
}

// No window of a thread closes while the thread changes a menu. The change's waits answer messages sent to the thread,
// and the program's code that runs in them may close the window whose menu the change is using; an MDI window's
// closing also waits for the frame's thread, which may be waiting for the change. The close is carried out
// once the outermost change is over, when the window takes the message posted to it then (QUERY_CLOSE), as a CLOSE or
// a free of the window; true when it is put off so.
bool PutOffClose(reportscreen* window)
{
    return window->IsScreen() && window->hwnd && window->state && window->state->IsCallingThread() &&
           PutOffUntilChangesEnd(window->hwnd, QUERY_CLOSE);
}

} // namespace

void DeclareStructure(reportscreen* object, reportscreen** reference, const char* name, const char* key,
                      std::va_list ids)
{
    object->SetStructureName(name, key, ids);
    *reference = object;
}

void WindowPin::Unpin::operator()() const
{
    if (--window->pins == 0 && window->freed && !IsClosing())
        delete window;
}

void Mor$pwopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(new sdiscreen, reference, name, key, ids);
    va_end(ids);
}

namespace {

// Without the frame code, or in a program that runs on one thread, the window is an ordinary one.
reportscreen* NewFrameObject(reportscreen* (*make)())
{
    reportscreen* made = make && !systemSettings.singleThreaded ? make() : nullptr;
    return made ? made : new sdiscreen;
}

} // namespace

void Mor$paopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(NewFrameObject(makeApplicationFrame), reference, name, key, ids);
    va_end(ids);
}

void Mor$pmopen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    DeclareStructure(NewFrameObject(makeMdiWindow), reference, name, key, ids);
    va_end(ids);
}

void Mor$ENDPAGE(reportscreen* report, int noFlush)
{
    if (!report || !report->IsReport())
        return RunTimeError(Error::EndPageRequiresReport);
    report->EndPage(noFlush != 0);
}

void Mor$PRINTreport(reportscreen* report, int band)
{
    if (!report || !report->IsReport())
        return RunTimeError(Error::PrintRequiresReport);
    report->Print(band);
}

void Mor$OPENwindow(reportscreen* window)
{
    if (window)
        Open(window, nullptr);
}

void Mor$OPENowned(reportscreen* window, reportscreen* owner)
{
    if (!window)
        return;
    if (owner && (owner->IsReport() || !owner->hwnd))
        return RunTimeError(Error::InternalError10, "WSL");
    Open(window, owner);
}

void Mor$CLOSEwindow(reportscreen* window)
{
    if (!window || !window->hwnd)
        return;
    const Hook which = window->IsReport() ? Hook::CloseReport : Hook::CloseWindow;
    if (WindowHook* hook = systemSettings.HookAs<WindowHook>(which))
        return hook(window);
    if (!PutOffClose(window))
        CloseNow(window);
}

void Mor$freewindow(reportscreen* window)
{
    if (!window)
        return;
    const WindowPin pin{window};
    window->freeOnClose = true;
    Mor$CLOSEwindow(window);
    // Whatever a close hook has done, the object cannot go while its window is open; one whose close is put off goes
    // when the close is carried out.
    if (window->state && PutOffClose(window))
        return;
    if (window->state)
        window->Close();
    window->freed = true;
}

void CarryOutPutOffClose(screen* window)
{
    if (PutOffClose(window))
        return;
    const WindowPin pin{window};
    CloseNow(window);
    if (!window->freeOnClose)
        return;
    if (window->state)
        window->Close();
    window->freed = true;
}
