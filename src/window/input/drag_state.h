// The mouse capture, and the point at which a press becomes a drag.
#pragma once

#include "window/input/input_owner.h"

#include <vector>

class InputState;

// The side of a drag that knows about drag ids and drop targets. It is called with the input lock held, but for Follow.
class DragFollower {
public:
    // The cursor has left the neighbourhood of the press.
    virtual void DragBegan() = 0;

    // For each move during the capture: answers the window under the cursor and, while `dragging`, negotiates with it.
    // Called with the lock free, since it lists windows and sends to them; it takes the lock over its own data.
    // `capture` is the count of captures (DragState::Captures) as the lock was let go: once it differs, the capture
    // that the follower follows is over.
    virtual HWND Follow(const InputOwner& source, POINT point, bool dragging, unsigned capture) = 0;

    // The last button was released during a drag. It may let the lock go around the drop's event and cursor; `source`
    // is the drag's own copy, which a capture begun meanwhile leaves as it is.
    virtual void Drop(const InputOwner& source) = 0;

    // Forgets the drop data: in any case, or when the drop target lies within `gone`.
    virtual void ResetDrop() = 0;
    virtual void ForgetDrop(const InputOwner& gone) = 0;

protected:
    ~DragFollower() = default;
};

// Only BeginCapture and ReleaseCapture take the input lock itself; the others are called with it held, and let it go
// around what may send or run the program's code (the press's StartDragging, the follower's Follow and Drop, the
// release of the capture), looking again after whether the capture is still the one they began with, or keeping a
// copy of the captor for what they still owe it. Points are in screen coordinates.
class DragState {
public:
    explicit DragState(InputState& input) : input{input} {}

    // Until a follower is installed, no press becomes a drag. Answers the previous one.
    DragFollower* SetFollower(DragFollower* installed) { return std::exchange(follower, installed); }

    // False while another window has the capture.
    bool BeginCapture(screen* window, InputTarget* target);
    bool Capture(screen* window, InputTarget* target);

    // In these a null target means any in the window. The capture is forgotten when WM_CAPTURECHANGED arrives.
    bool IsCapturedBy(screen* window, InputTarget* target) const { return captor.IsWithin({window, target}); }
    void ReleaseCapture(screen* window, InputTarget* target);
    void EndCaptureIfOwner(screen* window, InputTarget* target);
    void ForgetDrop(screen* window, InputTarget* target);

    const InputOwner& Captor() const { return captor; }
    unsigned Captures() const { return captures; }
    HWND WindowUnderCursor() const { return underCursor; }

    // The capture lasts while one of the recorded buttons is down. KeepButtons answers whether it ended.
    void SetButtons(unsigned pressed);
    void ReleaseButtons(unsigned released);
    bool KeepButtons(unsigned keyState);

    void BeginDrag(POINT point);

    // Answers whether the move is part of a drag.
    bool Move(POINT point);
    bool EndCapture();

private:
    enum class Phase { Idle, Captured, Pressed, DragPending, Dragging, Dropped };

    // A drag's source whose drop is under way, with the lock let go; `gone` once the tracker forgot it meanwhile.
    struct Dropping {
        InputOwner source;
        bool gone = false;
    };

    void NotifyInput(const InputOwner& to, InputCode code, POINT point);

    InputState& input;
    DragFollower* follower = nullptr;
    InputOwner captor;
    unsigned buttons = 0;
    Phase phase = Phase::Idle;
    POINT start{};
    HWND underCursor = nullptr;
    unsigned captures = 0; // counts each capture begun or ended, to tell whether one lasted while the lock was free
    std::vector<Dropping*> droppings; // one for each drop under way, on whichever thread
};
