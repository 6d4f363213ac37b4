// Declaring windows and reports, and opening them.
#include "window/screens/window_opens.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/frame_screen.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/procedures/sdiscreen.h"
#include "window/screens/window_closes.h"
#include "window/screens/report_statements.h"
#include "window/screens/window_lifetime.h"

#include <morvane/diagnostics.h>
#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>

#include <algorithm>
#include <mutex>
#include <optional>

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

} // namespace

// Another thread that frees the window while its thread is inside the OPEN, before the window has its handle, marks
// the free and posts nothing (see HandToOwnThread): the open that succeeds posts it to the new window, where it is
// taken in order with what comes after the open. Read under the lock where the other thread reads the handle, so that
// one of the two posts it; should both, the second finds the window closed, or asks again for a close under way.
// The wait for the lock answers sent messages, whose code may close the window, or close it and open it again: the
// handle is read before it, and the free is posted only to the window still opened so. A window closed meanwhile has
// its close carry the mark out, and one opened again has its own open hand the free over. The program's code run in
// that wait may also unwind out of it, before the mark is read: the window is then asked to hand the free over again
// from its loop (CloseRequest::FreeIfAsked), where no unwinding is under way, since reading the mark without the lock
// could miss a free that the other thread is marking, and waiting for the lock again while unwinding would run the
// program's code once more. A free handed over twice is carried out once; the second finds the window closed.
void HandOverFreeAskedInOpen(reportscreen* window)
{
    const HWND opened = window->IsScreen() ? window->hwnd : nullptr;
    if (!opened)
        return;
    bool read = false;
    {
        const Finally unwound{[opened, &read] {
            if (!read)
                PostMessageA(opened, QUERY_CLOSE, static_cast<WPARAM>(CloseRequest::FreeIfAsked), 0);
        }};
        const std::scoped_lock held{WindowListMutex()};
        read = true;
        if (window->hwnd != opened || window->letGo.load() != reportscreen::LetGo::FreeAsked)
            return;
    }
    // Not posted, the mark still frees the object as the window closes.
    if (!PostMessageA(opened, QUERY_CLOSE, static_cast<WPARAM>(CloseRequest::Free), 0))
        WslDebug$Diagnostic("Error: the free of a window asked for by another thread could not be handed to it\r\n");
}

namespace {

// The pin that an OPEN takes on the object of a closed window, taken under WindowListMutex and noted there as an
// open's (reportscreen::openingPins) until the window is the thread's or the open ends, whichever comes first.
class OpeningPin {
public:
    explicit OpeningPin(reportscreen* window) : leave{Noted(window)} {}

private:
    // As the open ends, by unwinding too, the note goes in the same hold as the pin that it stands for, should the
    // window never have become the thread's (a failed open, a program's hook that opened nothing, an unwinding): a
    // take-over of an ended thread's pins in between would count the pin as gone while it is still held, and the
    // object could go under it. A window that is the thread's now had every such note of the thread dropped as it
    // became so (LoadStructure), and an OPEN on the thread notes its pin only while the window is closed, so the list
    // is not looked at then.
    struct Leave {
        void operator()() const
        {
            const WindowState* const state = window->state;
            if (state && state->IsCallingThread())
                return EndPinnedUse(window, --window->pins);
            DropNoteAndPin(window);
        }
        reportscreen* window;
    };

    // The wait for the window list answers sent messages, and the program's code that answers one there may unwind
    // out of it before the note and the pin go. They go all the same as that unwinding passes, by the same wait made
    // once again there: left, the note would stand for an open that has ended, a free from another thread would be
    // handed to it and lost, and the pin would keep the object for good. Nothing is left to post to: the window is
    // open on no thread. Program code that unwinds that wait once more leaves the note and the pin as before.
    static void DropNoteAndPin(reportscreen* window)
    {
        bool dropped = false;
        const Finally unwound{[window, &dropped] {
            if (!dropped)
                DropNow(window, dropped);
        }};
        DropNow(window, dropped);
    }

    // `dropped` is set as the note and the pin go, before the last unpin's use of the object ends.
    static void DropNow(reportscreen* window, bool& dropped)
    {
        int left = 0;
        {
            const std::scoped_lock held{WindowListMutex()};
            if (const auto found = std::ranges::find(window->openingPins, GetCurrentThreadId());
                found != window->openingPins.end())
                window->openingPins.erase(found);
            left = --window->pins;
            dropped = true;
        }
        EndPinnedUse(window, left);
    }

    static Leave Noted(reportscreen* window)
    {
        window->openingPins.push_back(GetCurrentThreadId());
        ++window->pins;
        return Leave{window};
    }

    Finally<Leave> leave;
};

void Open(reportscreen* window, reportscreen* owner)
{
    if (window->IsScreen())
        CarryOutPutOffCloses(static_cast<screen*>(window));
    // A failed open closes the object again, and the program's hook below is handed it: one that another thread freed
    // meanwhile goes once the hook is done with it. A window open already is left alone, its pins its thread's.
    std::optional<OpeningPin> pin;
    if (!window->state) {
        // Pins left by a thread that let the window go and has ended since are taken over first, as a free takes
        // them, or the new window's close would count them and its last unpin would never come. The pin is taken in
        // the same hold and noted as an open's, so that a take-over once that thread has ended, by a free made
        // before the window is this thread's, lets none but that thread's pins go (see TakeOverPinsOfEndedThread).
        const std::scoped_lock held{WindowListMutex()};
        TakeOverPinsOfEndedThread(*window);
        pin.emplace(window);
    }
    OpenGuard guard{window, owner};
    _ProtectedRun(&guard);
    if (guard.failure == Error::None) {
        // The pin keeps the object across the hand-over's wait, whose answers may close and free it. A window open
        // already, which took none, had a free asked meanwhile posted to it, and has nothing to hand over.
        if (pin)
            HandOverFreeAskedInOpen(window);
        return;
    }
    const auto hook = systemSettings.HookAs<int(reportscreen*)>(Hook::LowResources);
    if (!hook || !hook(window))
        RunTimeError(guard.failure, "System resources exceeded");
}

} // namespace

void DeclareStructure(reportscreen* object, reportscreen** reference, const char* name, const char* key,
                      std::va_list ids)
{
    object->SetStructureName(name, key, ids);
    *reference = object;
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
    if (HandReportToItsThread(report, HandedReport::Statement,
                              [noFlush](reportscreen* own) { Mor$ENDPAGE(own, noFlush); }) ||
        RefusedInsideOwnStatement(report, "ENDPAGE"))
        return;
    RunOwnReportStatement(report, [report, noFlush] { report->EndPage(noFlush != 0); });
}

void Mor$PRINTreport(reportscreen* report, int band)
{
    if (!report || !report->IsReport())
        return RunTimeError(Error::PrintRequiresReport);
    if (HandReportToItsThread(report, HandedReport::Statement,
                              [band](reportscreen* own) { Mor$PRINTreport(own, band); }) ||
        RefusedInsideOwnStatement(report, "PRINT"))
        return;
    RunOwnReportStatement(report, [report, band] { report->Print(band); });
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
