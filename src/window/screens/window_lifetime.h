// For the built-ins that declare windows and reports, and for code under which the program may free a window.
#pragma once

#include "foundation/errors/unwinding.h"

#include <morvane/reportscreen.h>

struct THREAD;

// The body of every declaring built-in: names the new object and stores it in the program's reference.
void DeclareStructure(reportscreen* object, reportscreen** reference, const char* name, const char* key,
                      std::va_list ids);

class screen;

// QUERY_CLOSE: the CLOSE, or the free, of the window that its thread put off while it changed the menu of that window,
// or of one that the CLOSE closes with it, or while it answered a message sent as the frame's thread ran a call,
// carried out now for the windows that it would have closed then, or put off again should the thread be inside another
// change that uses one of their menus, or answer such a message again. The close hook has run already. An OPEN on the
// thread before the message comes carries it out too, where it may run there.
void CarryOutPutOffClose(screen* window);

// QUERY_DESTROYSELF to a window that no object leads to any more: one that a close unwound in an answer to another
// thread's message left to go under the turn to destroy windows. It goes now, under the turn, with its descendants, or
// is put off again while this thread answers another thread's message. Windows of this thread only.
void DestroyLeftWindow(HWND window);

// What a QUERY_CLOSE asks for (its wParam): a close put off as above, or a CLOSE or a free that another thread asked
// for, which the window's own thread carries out as though its own code had asked for it there, close hook and all;
// or, posted by an OPEN whose hand-over of a free asked meanwhile was unwound, the hand-over made again. Its lParam is
// 0, or the ticket of a request sent to a thread that waits for the process's end, told as the request is over.
enum class CloseRequest : WPARAM { PutOff, Close, Free, FreeIfAsked };
void CarryOutCloseRequest(screen* window, WPARAM request, LPARAM ticket);

// As the object goes: a free that another thread marked on it while its thread still pinned it, and that waits for
// that thread's end should the thread never let its last pin go, has nothing left to free.
void ForgetWatchedFrees(const reportscreen* window);
// The same for a CLOSE or free of the window left to the claimer of its ended thread's windows.
void ForgetLeftCloses(const reportscreen* window);

// Asked under WindowListMutex of a window let go (reportscreen::letGo not None), by one that has not pinned it: when
// the thread that let it go while it pinned the object has ended since (reportscreen::lettingGoThread), it never lets
// those pins go, so the caller takes them over: the object is then pinned by none but the opens under way on other
// threads (reportscreen::openingPins), that thread is forgotten, and the window leaves its owner's dependents, should
// the thread have ended before that step of the close. How far the object is let go is left as it was. True when the
// pins were taken over.
bool TakeOverPinsOfEndedThread(reportscreen& window);

// True once the thread has ended: killed, or gone with the process's end. Such a thread takes no request again, nor
// comes back to a loop that it was in.
bool HasEnded(const THREAD& thread);

// Keeps the object of a window alive across a call into the program, which may close and free it meanwhile.
class WindowPin {
public:
    explicit WindowPin(reportscreen* window) : unpin{Unpin{window}} { ++window->pins; }

private:
    struct Unpin {
        void operator()() const;
        reportscreen* window;
    };

    Finally<Unpin> unpin;
};
