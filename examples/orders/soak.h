// The soak: eight threads do the program's work over and over for a given time in MDI windows of the frame, each
// entering and saving an order, browsing the customers and turning every invoice page, while the soak's own thread
// watches the process's heap, handles, windows and GDI objects; at the end the frame closes with a window of each
// thread still open. It fails when one of them has grown beyond a small allowance between the end of the warm-up and
// the end of the run, when the frame's menu bar or caption is wrong once the windows are at rest between two rounds
// (a menu of its own missing, or a maximized window's icon and buttons where none is maximized, or twice), when the
// work has stopped moving for a minute, or when the threads have not ended a minute after the frame closed. It names
// the kind of each handle that the end holds and the warm-up did not, and, for one that the library made, the calls
// that made it.
#pragma once

#include <atomic>
#include <thread>

// The soak is asked for on the command line:  orders_example --soak SECONDS. Answers 0 without it.
int SoakSeconds(int argc, char** argv);

class Soak {
public:
    explicit Soak(int seconds);
    Soak(const Soak&) = delete;
    ~Soak();

    // Called once the frame has closed: says the figures, and answers the exit code, 0 when nothing grew.
    int Finish();

private:
    void Run();
    void Watch();

    int seconds;
    int verdict = 1;
    std::atomic<bool> finished = false;
    std::thread runner;
    std::thread watchdog;
};
