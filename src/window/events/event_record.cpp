#include "foundation/threads/thread_record.h"
#include "window/activation/window_state.h"
#include "window/events/accept_state.h"

#include <morvane/event_record.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

EventRecord::EventRecord(screen* window, EventCode code, field* subject, const EventRecord* source)
    : code{code}, window{window}, subject{subject}, focusedField{window->focusedField}
{
    if (source) {
        mouseX = source->mouseX;
        mouseY = source->mouseY;
        keyCode = source->keyCode;
        keyChar = source->keyChar;
        scanCode = source->scanCode;
        return;
    }
    const POINT mouse = window->MousePosition();
    mouseX = mouse.x;
    mouseY = mouse.y;
    if (const KeyState* keys = window->state ? window->state->keys : nullptr) {
        keyCode = keys->code;
        keyChar = keys->character;
        scanCode = keys->scanCode;
    }
}

EventPtr EventRecord::Clone(screen* target, EventCode newCode, field* newSubject) const
{
    return std::make_unique<EventRecord>(target, newCode, newSubject, this);
}

void EventRecord::End()
{
    if (activationCount != 0)
        --activationCount;
}

void EventRecord::ReleaseAll()
{
    while (activationCount != 0)
        End();
}

EventRecordWithValue::EventRecordWithValue(screen* window, EventCode code, field* subject, const EventRecord* source,
                                           int value)
    : EventRecord{window, code, subject, source}, value{value}
{
}

EventPtr EventRecordWithValue::Clone(screen* target, EventCode newCode, field* newSubject) const
{
    if (newCode != Event::Rejected)
        return EventRecord::Clone(target, newCode, newSubject);
    return std::make_unique<EventRecordWithValue>(target, newCode, newSubject, this, value);
}

NotifyEventRecord::NotifyEventRecord(screen* window, int notifyCode, int parameter)
    : EventRecord{window, Event::Notify}, sender{Mor$THREAD()}, notifyCode{notifyCode}, parameter{parameter}
{
}

EventRecord* CurrentEvent()
{
    const screen* window = ThreadActiveWindow();
    return window ? window->accept->currentEvent.get() : nullptr;
}

POINT screen::MousePosition() const
{
    POINT cursor{};
    GetCursorPos(&cursor);
    MapWindowPoints(nullptr, clientHwnd, &cursor, 1);
    return {cursor.x + scroller->ScrollOriginX(), cursor.y + scroller->ScrollOriginY()};
}
