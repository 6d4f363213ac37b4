// An event that several threads wait on, closed by whichever of them lets it go last.
#pragma once

#include "foundation/support/owned.h"

#include <atomic>

// An event with a count of its uses: one for the place that others find it in, and one for each thread that waits on
// it or sets it from outside (a halter holds one of the halted thread's wake over its looks, UseHaltWakeOf). The
// place's holder may let its use go while another still holds one (it puts another event there, or goes); the event
// is closed by whichever use goes last, so no holder finds its event closed, or its handle given to another object,
// under it.
//
// A use may be taken only by one that holds a use already, or that reads the event from its place under the lock over
// that place, which the place's holder takes as it takes the event off, before it lets the place's use go. Each event
// lives in a place private to one source file, and every pointer to it that leaves that file carries a use of its
// own, so no other code can come to one without a use to take another.
class CountedEvent {
public:
    // Whether a wait that the event ends resets it, or it stays set until it is reset.
    enum class Reset { Auto, Manual };

    // Not set, with the one use of its maker; null when the system cannot make the event.
    static CountedEvent* Make(Reset reset);
    CountedEvent(const CountedEvent&) = delete;
    CountedEvent& operator=(const CountedEvent&) = delete;

    HANDLE Event() const { return event_.get(); }
    // One more use, for a taker as above.
    void TakeUse();
    // Ends one use; the last closes the event and deletes this.
    void LetGo();
    // A word that the users of the event hand each other beside it, read and written atomically, 0 as the event is
    // made; what it holds is for the event's place to say.
    std::atomic<int>& Note() { return note_; }

private:
    explicit CountedEvent(HANDLE event) : event_{event} {}
    ~CountedEvent() = default;

    Owned<HANDLE> event_;
    std::atomic<long> uses_{1};
    std::atomic<int> note_{0};
};
