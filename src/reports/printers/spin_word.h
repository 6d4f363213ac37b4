// A word that a few threads take in turn for short work, such as making an object once.
#pragma once

#include "foundation/sync/pumping_wait.h"

#include <windows.h>

#include <atomic>

class SpinWord {
public:
    class Held {
    public:
        explicit Held(SpinWord& word) : word_{word}
        {
            while (!word_.TryTake())
                Sleep(1);
        }
        ~Held() { word_.value_.store(0); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        SpinWord& word_;
    };

    // For a holder that runs the program's code or calls the system while it holds the word: that code may send to a
    // window of a waiting thread, or wait for a thread that does, so a waiter answers the messages sent to its thread.
    class HeldAnswering {
    public:
        explicit HeldAnswering(SpinWord& word) : word_{word}
        {
            constexpr DWORD betweenTries = 1;
            while (!word_.TryTake()) {
                if (MsgWaitForMultipleObjects(0, nullptr, FALSE, betweenTries, QS_SENDMESSAGE) == WAIT_OBJECT_0)
                    AnswerSentMessages();
            }
        }
        ~HeldAnswering() { word_.value_.store(0); }
        HeldAnswering(const HeldAnswering&) = delete;
        HeldAnswering& operator=(const HeldAnswering&) = delete;

    private:
        SpinWord& word_;
    };

private:
    bool TryTake() { return value_.exchange(-1) >= 0; }

    std::atomic<int> value_ = 0;
};
