// A thread of the language with two MDI windows, one opened above the other, for tests of what one window's close
// does to the other's focus events.
#pragma once

#include "window/frame/frame_support.h"

#include <atomic>
#include <functional>

#include <windows.h>

class screen;

// The thread opens "Lower" and, from its loop as it opens, "Upper" above it. Each event of the upper window goes to
// `upperEvent` first, on the thread, which answers its delivery (Delivery::NotTaken passes it on). The upper window's
// loop ends at an EVENT:CloseWindow passed on, and the thread frees it; the lower one's next EVENT:CloseWindow ends
// the thread (End posts them). Both windows' focus events are counted.
class TwoWindowsOnAThread {
public:
    enum Which { LowerWindow, UpperWindow };

    explicit TwoWindowsOnAThread(std::function<int(screen* upper)> upperEvent = {});
    TwoWindowsOnAThread(const TwoWindowsOnAThread&) = delete;

    // Both windows shown, the upper one has taken the activation that a new window takes, and neither is due a focus
    // event.
    bool Settled() const;
    screen* Lower() const { return lower.load(); }
    screen* Upper() const { return upper.load(); }
    int Number() const { return thread.number; }
    DWORD ThreadId() const { return id.load(); }
    bool UpperFreed() const { return upperFreed.load(); }
    int Gained(Which which) const { return gained[which].load(); }
    int Lost(Which which) const { return lost[which].load(); }
    // Closes what is still open, and waits for the thread's end.
    bool End();

private:
    void Count(Which which);

    std::function<int(screen*)> upperEvent;
    std::atomic<screen*> lower = nullptr;
    std::atomic<screen*> upper = nullptr;
    std::atomic<bool> upperFreed = false;
    std::atomic<DWORD> id = 0;
    std::atomic<int> gained[2] = {0, 0};
    std::atomic<int> lost[2] = {0, 0};
    LanguageThread thread;
};
