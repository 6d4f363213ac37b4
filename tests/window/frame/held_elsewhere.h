// Locks held by a thread of its own, which waits for nothing but to be told to let go, so that another thread that
// wants one meanwhile has to wait for it. Only for the programs that hold the library itself.
#pragma once

#include "support/test_thread.h"

#include "foundation/support/owned.h"
#include "window/screens/destroy_turn.h"

// Takes the lock as this is made, and lets it go with LetGo or as this goes. The holder lets go by itself only well
// past the bound of any wait of the test's, against a hang, so that its own bound never decides what the test sees.
template <typename Held>
class HeldElsewhere {
public:
    HeldElsewhere()
        : holder{[this] {
              const Held held;
              SetEvent(taken.get());
              WaitForSingleObject(letGo.get(), 3 * hangBound);
          }}
    {
        WaitForSingleObject(taken.get(), hangBound);
    }
    ~HeldElsewhere() { LetGo(); }
    HeldElsewhere(const HeldElsewhere&) = delete;

    // Whether the holder has the lock; false when it had not taken it in time.
    [[nodiscard]] bool Taken() const { return WaitForSingleObject(taken.get(), 0) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(letGo.get()); }

private:
    const Owned<HANDLE> taken{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread holder;
};

// The turn to destroy windows, as a closing window's thread holds it while it waits for the frame to take the window
// out of the client.
using TurnHeldElsewhere = HeldElsewhere<DestroyTurn>;
