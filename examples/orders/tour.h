// The tour: a thread that plays the part of the user with real keys and mouse clicks while the program runs as it
// would for anyone, saves a screenshot at each stop, and at the end checks what the program stored and printed.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The tour is asked for on the command line:  orders_example --tour FOLDER  saves its screenshots in FOLDER.
std::string TourFolder(int argc, char** argv);

class Tour {
public:
    explicit Tour(std::string folder);
    Tour(const Tour&) = delete;
    ~Tour();

    // Called once the frame has closed: waits for the tour, checks the data and the report, says where the screenshots
    // are and answers the exit code, 0 when all went as expected.
    int Finish();

private:
    void Play();
    void Watch();
    void Fail(std::string what);
    void Expect(const std::string& what, const std::string& seen, const std::string& expected);
    void CheckStoredOrder();
    void CheckInvoiceTotals();

    std::string folder;
    std::vector<std::string> failures;
    std::vector<std::string> screenshots;
    std::atomic<bool> finished = false;
    std::thread player;
    std::thread watchdog;
};
