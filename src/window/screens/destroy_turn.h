// The turn to destroy windows. One thread at a time destroys its windows: meanwhile another thread's choice of the
// window to activate stays valid, and no other thread has the system list the siblings of a window that is half
// destroyed. A window that its thread destroys is first taken out of its parent's list of children and freed only
// after its last messages; a list of siblings that starts at it in between never ends on some window servers, which
// then serve no thread of the process any more.
#pragma once

#include "foundation/support/scopes.h"

#include <windows.h>

class DestroyTurn : Pinned {
public:
    enum class Wait { Yes, No };

    // Waits for the turn, serving the messages sent to the thread, unless the process is closing; with Wait::No, takes
    // it only when no other thread holds it. A thread may hold it more than once.
    explicit DestroyTurn(Wait wait = Wait::Yes);
    ~DestroyTurn();

    bool Held() const { return held; }

private:
    bool held = false;
};

// Wait::Yes unless this thread is answering a message that another thread sent: the sender may be the holder, or wait
// for it, and would then wait for this thread for ever.
DestroyTurn::Wait WaitUnlessAnswering();

// Posts the message once no thread holds the turn: at once when none holds it now. One that waits already is posted
// once, after those asked for since.
void PostWhenNoneDestroys(HWND window, UINT id, WPARAM wParam, LPARAM lParam);
