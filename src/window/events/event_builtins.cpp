#include "foundation/threads/thread_record.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/builtins/targets.h"
#include "window/events/event_posting.h"
#include "window/events/handler_list.h"
#include "window/screens/window_module.h"

#include <morvane/event_builtins.h>
#include <morvane/field.h>

namespace {

int FieldOfEvent(EventCode wanted)
{
    const EventRecord* event = CurrentEvent();
    if (!event || (wanted != Event::Every && event->code != wanted))
        return 0;
    return event->subject && event->subject->numbered ? event->subject->feq : 0;
}

// Runs `post` with the current window of a thread, which cannot close meanwhile.
void WithWindowOfThread(int number, auto post)
{
    if (number == 0 || number == Mor$THREAD()) {
        if (screen* window = ThreadActiveWindow())
            post(window);
        return;
    }
    ForEachRunningThread([&](WindowState& state) {
        if (state.thread->Number() == number && state.current)
            post(state.current);
    });
}

void RegisterEvent(reportscreen* window, std::int32_t event, EventHandlerProc handler, void* object, unsigned flags,
                   int equate)
{
    const bool anyInRemoval = event == 0 && (!handler || (flags & HandlerFlag::Remove));
    const EventCode code = event == -1 ? Event::Every : anyInRemoval ? 0 : (event + Event::Base) & 0xFFFF;
    const auto enter = [=](reportscreen* registering, int) {
        registering->handlers->Register(code, handler, object, flags, equate);
    };
    // A window's list of handlers is changed on the window's own thread, which calls them and frees them, and is
    // changed before the call returns, also under the MDI lock: the caller may free a removed handler's object next,
    // and a registration posted behind a change that waits for the lock would land after a removal sent later. A window
    // open on no thread has its list changed here, be it given or the target, so that a removal reaches the list that
    // the registration went to either way.
    WithWindowOrTarget(window, TargetUse::AwaitedChange, enter, TargetOnNoThread::Prepared);
}

} // namespace

std::int32_t Mor$EVENT()
{
    const EventRecord* event = CurrentEvent();
    return event ? event->code - Event::Base : 0;
}

std::int32_t Mor$FIELD()
{
    return FieldOfEvent(Event::Every);
}

std::int32_t Mor$ACCEPTED()
{
    return FieldOfEvent(Event::Accepted);
}

std::int32_t Mor$SELECTED()
{
    return FieldOfEvent(Event::Selected);
}

std::int32_t Mor$MOUSEX()
{
    const EventRecord* event = CurrentEvent();
    return event ? UnscaleX(event->window, event->mouseX) : 0;
}

std::int32_t Mor$MOUSEY()
{
    const EventRecord* event = CurrentEvent();
    return event ? UnscaleY(event->window, event->mouseY) : 0;
}

std::int32_t Mor$REJECTCODE()
{
    const EventRecord* event = CurrentEvent();
    return event && event->Kind() == EventKind::WithValue ? static_cast<const EventRecordWithValue*>(event)->value : 0;
}

void Mor$POST(std::int32_t event, std::int32_t equate, std::int32_t thread)
{
    WithWindowOfThread(thread, [&](screen* window) { PostEventForEquate(window, event + Event::Base, equate); });
}

void Mor$NOTIFY(std::int32_t code, std::int32_t thread, std::int32_t parameter)
{
    WithWindowOfThread(thread, [&](screen* window) {
        while (window && window->closing)
            window = window->below;
        if (window)
            PostEventToWindow(window, std::make_unique<NotifyEventRecord>(window, code, parameter), QueueEnd::Front);
    });
}

std::int32_t Mor$NOTIFICATION(std::uint32_t* code, std::int32_t* thread, std::int32_t* parameter)
{
    const EventRecord* event = CurrentEvent();
    if (!event || event->code != Event::Notify)
        return 0;
    // One that came by POST carries nothing.
    const auto* notice = event->Kind() == EventKind::Notify ? static_cast<const NotifyEventRecord*>(event) : nullptr;
    if (code)
        *code = notice ? notice->notifyCode : 0;
    if (thread)
        *thread = notice ? notice->sender : 0;
    if (parameter)
        *parameter = notice ? notice->parameter : 0;
    return 1;
}

void Mor$REGISTEREVENT(std::int32_t event, EventHandlerProc handler, void* object, reportscreen* window,
                       std::uint8_t equateOmitted, std::int32_t equate)
{
    RegisterEvent(window, event, handler, object, equateOmitted ? HandlerFlag::EveryField : 0u, equate);
}

void Mor$UNREGISTEREVENT(std::int32_t event, EventHandlerProc handler, void* object, std::uint8_t objectOmitted,
                         std::uint8_t equateOmitted, std::int32_t equate, reportscreen* window)
{
    const unsigned flags = HandlerFlag::Remove | (equateOmitted ? HandlerFlag::EveryField : 0u) |
                           (objectOmitted ? HandlerFlag::EveryObject : 0u);
    RegisterEvent(window, event, handler, object, flags, equate);
}

reportscreen* Wsl$GetTargetWindow()
{
    reportscreen* target = TargetWindowOfThread();
    return target ? target : application.frame.load();
}
