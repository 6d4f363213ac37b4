#include <morvane/standard_library.h>

#include <ctime>

namespace {

// The additive lagged-Fibonacci generator x[n] = x[n - 24] + x[n - 55]. Threads share it without a lock: a race may
// repeat a number, but cannot leave the table.
class RandomGenerator {
public:
    constexpr explicit RandomGenerator(std::uint32_t seed)
    {
        // The low bits of this congruential sequence are poor, so each word takes the high halves of two steps.
        const auto nextHalf = [&seed] { return (seed = seed * 1664525 + 1013904223) >> 16; };
        for (std::uint32_t& word : words) {
            word = nextHalf() << 16;
            word |= nextHalf();
        }
        words[0] |= 1; // the full period needs an odd word
    }

    int Next()
    {
        const std::size_t oldest = position;
        position = (oldest + 1) % longLag;
        words[oldest] += words[(oldest + longLag - shortLag) % longLag];
        return static_cast<int>(words[oldest] >> (32 - resultBits));
    }

private:
    static constexpr std::size_t longLag = 55;
    static constexpr std::size_t shortLag = 24;
    static constexpr int resultBits = 15;

    std::array<std::uint32_t, longLag> words{};
    std::size_t position = 0;
};

constinit RandomGenerator generator{1};

} // namespace

int StdRand()
{
    return generator.Next();
}

void StdSrand(unsigned seed)
{
    generator = RandomGenerator{seed};
}

void _randomize()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    StdSrand(now.dwLowDateTime ^ now.dwHighDateTime);
}
