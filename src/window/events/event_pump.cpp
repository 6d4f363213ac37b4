#include "window/events/event_pump.h"

#include "foundation/errors/error_state.h"
#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_services.h"
#include "window/events/accept_frame.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"

#include <morvane/accept.h>
#include <morvane/field.h>
#include <morvane/keyboard.h>
#include <morvane/open_close.h>

// An EventPump on the thread's stack.
struct RunningLevel {
    screen* window;
    unsigned id;
    LoopFrame* frame; // null for a level of Wsl$DoEvent
    RunningLevel* outer;
};

namespace {

std::atomic<MessageHook> ApplicationMessageHook = nullptr;

// How long the loop waits for a keystroke that the program has pressed before it goes on with the next.
constexpr DWORD keystrokePatience = 10;

// Lets the body see the error state of the code that called Wsl$DoEvent, and gives it back to that code afterwards.
class EventRecordWithErrorState final : public EventRecord {
public:
    EventRecordWithErrorState(screen* window, EventCode code, const ErrorState& errors)
        : EventRecord{window, code}, errors{errors}
    {
    }
    ~EventRecordWithErrorState() override { ReleaseAll(); }

    EventKind Kind() const override { return EventKind::WithErrorState; }

    void Begin() override
    {
        ErrorBlock::restore(&errors);
        EventRecord::Begin();
    }

    void End() override
    {
        if (activationCount != 0)
            ErrorBlock::restore(&errors);
        EventRecord::End();
    }

private:
    ErrorState errors;
};

class Pump {
public:
    Pump(screen* window, InjectedEvent injected) : window{window}, injected{injected}
    {
        if (window->IsFrame())
            frame = static_cast<FrameScreen*>(window);
        if (injected.keepErrorState)
            ErrorBlock::save(&callersErrors);
    }

    int Run()
    {
        int result = Delivery::NotTaken;
        while (IsWindow(window->hwnd)) {
            if (std::exchange(refreshDue, false))
                RefreshUseVariables(window, false);
            const bool busy = frame && frame->IsBusy();
            if (!busy && KeyInjector::IsIdle())
                result = DispatchPendingEvents(window);
            if (!window->accept->IsRunning() || !window->state)
                break;
            DoIdleWork(busy);
            if (MSG message; NextMessage(message))
                Process(message);
        }
        return result;
    }

private:
    void DoIdleWork(bool busy)
    {
        // Only docking has work for idle times, and only a dock site gets requests that should jump the queue.
        if (window->dockSite) {
            MSG message;
            if (!PeekMessageA(&message, window->hwnd, 0, 0, PM_NOREMOVE))
                window->Idle();
            while (TakeMessage(message, window->hwnd, QUERY_DOCKQUERY))
                DispatchMessageA(&message);
        }
        ReleasePendingThreads(CurrentThreadRecord());
        if (busy || KeyInjector::Step())
            WakeAcceptLoop(window);
        else if (frame)
            frame->IdleRefresh();
    }

    // False when there is nothing to dispatch. WM_QUIT is a message like any other.
    bool NextMessage(MSG& message)
    {
        window->wakeWaiting = false;
        if (KeyInjector::IsIdle()) {
            GetMessageA(&message, nullptr, 0, 0);
        } else if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, keystrokePatience, QS_ALLINPUT);
            return false;
        }

        // The mark counts even without its message, which another message loop may have taken.
        const bool isSetUse = message.message == QUERY_SETUSE;
        const bool posted = window->setUsePosted.exchange(false);
        if (MSG further; posted && !isSetUse)
            TakeMessage(further, window->hwnd, QUERY_SETUSE);
        refreshDue = posted || isSetUse;
        return !isSetUse;
    }

    void Process(MSG& message)
    {
        if (message.message == QUERY_BRINGTOTOP)
            RaiseCurrentWindow();
        else if (message.message == WM_TIMER)
            OnTimer(message);

        Keyboard$TranslateMessage(&KeyState::Current(), &message);
        if (PreTranslate(message))
            return;
        if (message.message == QUERY_EVENT)
            return AddEventIfOwnWindow(message.wParam, message.lParam);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    static void RaiseCurrentWindow()
    {
        if (const screen* current = ThreadActiveWindow())
            BringWindowToTop(current->IsMDIChild() ? systemSettings.frameWindow : current->hwnd);
    }

    void OnTimer(const MSG& message)
    {
        if (!message.hwnd) {
            bool ran = false;
            {
                const InProgramCode away{window->state};
                ran = RunIdleProcedure(CurrentThreadRecord());
            }
            if (ran)
                PostSetUseToActiveWindows();
        } else if (injected.code != 0 && message.hwnd == window->hwnd && message.wParam == InjectedEvent::timerId) {
            if (injected.keepErrorState)
                PostEventToWindow(window,
                                  std::make_unique<EventRecordWithErrorState>(window, injected.code, callersErrors));
            else
                window->PostEvent(injected.code);
        }
    }

    bool PreTranslate(MSG& message)
    {
        if (window->checkcontrolalrt(message) || (window->embeddedSite && window->embeddedSite->PreTranslate(message)))
            return true;
        if (const MessageHook hook = ApplicationMessageHook) {
            const InProgramCode away{window->state};
            if (hook(&message))
                return true;
        }
        return window->AlertKeys(message);
    }

    screen* const window;
    FrameScreen* frame = nullptr;
    const InjectedEvent injected;
    ErrorState callersErrors{};
    bool refreshDue = false;
};

// Ends the level unless that has been done. After the window's last one comes the CLOSE that waited for it.
void EndLevel(const RunningLevel& level, bool mayClose)
{
    screen* window = level.window;
    if (window->accept->entered == level.id && !window->accept->Leave() && mayClose && window->deferredClose)
        Mor$CLOSEwindow(window);
}

bool LiesOverMdiWindow(const screen* window)
{
    for (const screen* lower = window->below; lower; lower = lower->below) {
        if (lower->IsMDIChild() || lower->IsFrame())
            return true;
    }
    return false;
}

void ShowForFirstTime(screen* window)
{
    window->shownOnce = true;
    FrameScreen* frame = application.frame;
    if (window->IsMDIChild() && frame)
        frame->Show();
    window->Show();
    if (!window->IsMDIChild()) {
        window->MenuAttach();
        window->modalToFrame = frame && frame != window && (window->modalToFrame || LiesOverMdiWindow(window));
        if (window->modalToFrame)
            ModalDisable(frame, false);
    }
    if (window->below)
        ModalDisable(window->below, false);
}

} // namespace

int EventPump(screen* window, const void* body, LoopFrame* frame, InjectedEvent injected)
{
    const WindowPin pin{window};
    WindowState& state = *window->state;
    window->accept->Enter(body, frame);
    RunningLevel level{window, window->accept->entered, frame, state.innermostLevel};
    state.innermostLevel = &level;
    const Finally levelEnds{[&] {
        EndLevel(level, false);
        state.innermostLevel = level.outer;
    }};

    if (window->accept->outer && window->accept->outer->frame)
        PostEventToWindow(window, std::make_unique<EventRecord>(window, Event::NestedLoop), QueueEnd::Front);
    Pump pump{window, injected};
    RefreshUseVariables(window, true);
    PrepareWindowForLoop(window);
    int result = Delivery::NotTaken;
    {
        // Out of its loop the thread is back in the program's code, or on its way there.
        const Finally left{[&] { WinActivationSync::Instance().NoteBetweenEvents(&state, false); }};
        result = pump.Run();
    }
    EndLevel(level, true);
    return result;
}

int CountLevels(const void* procedureFrame)
{
    const WindowState* state = WindowStateOf();
    int count = 0;
    for (const RunningLevel* level = state ? state->innermostLevel : nullptr; level; level = level->outer) {
        if (level->frame && level->frame->procedureFrame > procedureFrame)
            break;
        count += level->frame != nullptr;
    }
    return count;
}

LoopFrame* LeaveLoops(int count)
{
    LoopFrame* last = nullptr;
    for (const RunningLevel* level = WindowStateOf()->innermostLevel; level && count > 0; level = level->outer) {
        EndLevel(*level, true);
        if (level->frame) {
            last = level->frame;
            --count;
        }
    }
    return last;
}

void RefreshUseVariables(screen* window, bool all)
{
    all |= window->HasExtendedFlag(WindowAttr::Auto);
    window->fieldTable.ForEach([window, all](property& object) {
        // The controls of the frame's toolbar that an MDI window shares are the frame's thread's to refresh.
        if (!object.IsField() || (object.window != window && static_cast<field&>(object).HasMode(Mode::InToolBar)))
            return;
        if (all || object.type == ObjectType::VariableString)
            static_cast<field&>(object).checkusechanged();
        else
            static_cast<field&>(object).checkqueuechanged();
    });
}

void PostSetUseToActiveWindows()
{
    ForEachRunningThread([](WindowState& state) {
        screen* window = state.current;
        if (window && window->hwnd && !window->setUsePosted.exchange(true) &&
            !PostMessageA(window->hwnd, QUERY_SETUSE, 0, 0))
            window->setUsePosted = false;
    });
}

void PrepareWindowForLoop(screen* window)
{
    if (!window->hwnd)
        return;
    if (!window->shownOnce && IsLiveThreadWindow(window->hwnd)) {
        ShowForFirstTime(window);
        window->Activated();
    } else {
        window->screen::Activated();
    }
    if (!SystemLazyDisplay(window->lazyDisplay))
        window->Update();
}

void SetASLMessageHook(MessageHook hook)
{
    ApplicationMessageHook = hook;
}
