// The turn to destroy windows, held by a thread of its own, as a closing window's thread holds it while it waits for
// the frame to take the window out of the client. Only for the programs that hold the library itself.
#pragma once

#include "support/test_thread.h"

#include "foundation/support/owned.h"
#include "window/screens/destroy_turn.h"

// Takes the turn as it is made, and lets it go with LetGo or as it goes.
class TurnHeldElsewhere {
public:
    TurnHeldElsewhere()
        : holder{[this] {
              const DestroyTurn turn;
              SetEvent(taken.get());
              WaitForSingleObject(letGo.get(), 3 * hangBound);
          }}
    {
    }
    ~TurnHeldElsewhere() { LetGo(); }
    TurnHeldElsewhere(const TurnHeldElsewhere&) = delete;

    // Whether the holder has the turn; false when it had not taken it in time.
    [[nodiscard]] bool Taken() const { return WaitForSingleObject(taken.get(), hangBound) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(letGo.get()); }

private:
    const Owned<HANDLE> taken{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread holder;
};
