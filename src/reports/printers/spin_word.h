// A word that a few threads take in turn for short work, such as making an object once.
#pragma once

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

private:
    bool TryTake() { return value_.exchange(-1) >= 0; }

    std::atomic<int> value_ = 0;
};
