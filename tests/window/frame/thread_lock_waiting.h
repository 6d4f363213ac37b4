// An MDI window's thread held in the program's hook for its thread lock, for the tests of the frame and its bars.
#pragma once

#include "window/frame/frame_support.h"
#include "support/program_thread_lock.h"

#include <atomic>
#include <memory>

// The program's thread lock, which this thread takes, and an MDI window's thread that waits for it in the program's
// hook, where it answers nothing, and lets it go as soon as it has it; for a TimedThreadLock that is installed.
class WaitingForTheThreadLock {
public:
    explicit WaitingForTheThreadLock(MdiThread& window)
    {
        Mor$LOCKTHREAD();
        window.RunOnThread([hadIt = hadIt] {
            Mor$LOCKTHREAD();
            Mor$UNLOCKTHREAD();
            *hadIt = true;
        });
        began = Eventually([] { return TimedThreadLock::waiting.load() > 0; });
    }
    WaitingForTheThreadLock(const WaitingForTheThreadLock&) = delete;

    // The window's thread came to wait in the hook.
    bool Began() const { return began; }
    // The window's thread has had the lock.
    bool HadIt() const { return hadIt->load(); }
    // Lets the lock go, and waits until the window's thread has had it.
    bool LetGo()
    {
        Mor$UNLOCKTHREAD();
        return PumpUntil([&] { return hadIt->load(); });
    }

private:
    std::shared_ptr<std::atomic<bool>> hadIt = std::make_shared<std::atomic<bool>>(false);
    bool began = false;
};
