// How events reach the queue of a window, from its own thread or another, and what becomes of them when their window
// or field goes away.
#pragma once

#include <morvane/event_record.h>

enum class QueueEnd { Back, Front };

// After Wsl$CloseDown only EVENT:CloseWindow and EVENT:CloseDown are posted.

// These may be called from any thread. To keep the window of another thread from going away, hold WindowListMutex.

// Posts a new event, unless its field has no number that the program knows.
void PostEventIfEnabled(screen* window, EventCode code, field* subject = nullptr);
void PostEventToWindow(screen* window, EventPtr event, QueueEnd end = QueueEnd::Back);
// POST: the event takes the keys and the mouse position of the caller's current event.
void PostEventForEquate(screen* window, EventCode code, int equate, QueueEnd end = QueueEnd::Back);
// Makes the window's loop look at its events and its resume point. At most one wake-up waits.
void WakeAcceptLoop(screen* window);

// These run on the window's own thread.

// Delivers an event at once if a loop or a handler is there to see it, and answers the Delivery result; else 0.
int RunEventIfWanted(screen* window, EventCode code);
// PROP:EventsWaiting.
bool HasPendingEvents(const screen* window);
// Discards the events of a field that is being destroyed, and unlinks it from the others.
void DropFieldEvents(screen* window, const field* gone);

// Take events that came as QUERY_EVENT messages into their queues: one, all of the window's, all of the thread's.
void AddEventIfOwnWindow(WPARAM wParam, LPARAM lParam);
void ReceiveWindowEvents(screen* window);
void ReceiveThreadEvents(screen* window);

// Empties the queue of a closing window: EVENT:Notify passes to the next live window below, the rest is discarded. The
// same happens to events that are received for such a window.
void MoveNotifyEvents(screen* window);
