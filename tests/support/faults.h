// Catching memory faults that would otherwise pass unnoticed.
#pragma once

#include <cstdint>
#include <span>

// Makes every processor fault end the program with a report, even one that the system would swallow, and gives an
// abort (a failed check of the standard library) its call chain.
void EndProgramOnFaults();

// While one of these lives, faults take their normal course, on every thread.
class ExpectedFaults {
public:
    ExpectedFaults();
    ExpectedFaults(const ExpectedFaults&) = delete;
    ~ExpectedFaults();
};

// A copy of some bytes that ends right before a no-access page, so that reading or writing past it faults.
class GuardedBytes {
public:
    GuardedBytes(const void* source, std::size_t size);
    GuardedBytes(const GuardedBytes&) = delete;
    ~GuardedBytes();

    std::uint8_t* data() const { return bytes.data(); }
    std::size_t size() const { return bytes.size(); }

private:
    void* pages;
    std::span<std::uint8_t> bytes;
};
