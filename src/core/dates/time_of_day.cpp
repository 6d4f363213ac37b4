// Standard times.
#include <morvane/dates.h>

#include <windows.h>

#include <atomic>
#include <bit>

namespace {

// A time counts hundredths of a second since midnight, plus one: 1 is midnight itself and 0 lies
// below the valid range.
constexpr long Second = 100;
constexpr long Minute = 60 * Second;
constexpr long Hour = 60 * Minute;
constexpr int MillisecondsPerHundredth = 10;
constexpr long InvalidTime = -1;

constinit std::atomic<long> timeZeroIsLongOne;

} // namespace

MOR_API long GetTimeZeroIsLongOne()
{
    return timeZeroIsLongOne;
}

MOR_API void SetTimeZeroIsLongOne(long value)
{
    timeZeroIsLongOne = value;
}

// The parts are cleared first, so a time outside 1 to LastStandardTime leaves them all zero. For
// 372305, elapsed is 372304, which splits into 1 hour, 2 minutes, 3 seconds and 4 hundredths.
MOR_API int Mor$abs2time(long time, TimeParts* parts)
{
    *parts = {};
    if (time < 1 || time > LastStandardTime)
        return InvalidTime;
    const long elapsed = time - 1;
    parts->hours = elapsed / Hour;
    parts->minutes = elapsed % Hour / Minute;
    parts->seconds = elapsed % Minute / Second;
    parts->hundredths = elapsed % Second;
    return 0;
}

MOR_API long Mor$time2abs(const TimeParts* parts)
{
    const long elapsed = parts->hours * Hour + parts->minutes * Minute + parts->seconds * Second + parts->hundredths;
    // The small parts are checked one by one, as the sum would hide an excess: 0:60 adds up to the
    // same as 1:00. Hours are bounded through the sum.
    if (elapsed >= LastStandardTime || parts->minutes >= Hour / Minute || parts->seconds >= Minute / Second ||
        parts->hundredths >= Second)
        return InvalidTime;
    // Midnight answers 0 unless the setting is on, when it answers 1.
    return elapsed == 0 && !timeZeroIsLongOne ? 0 : elapsed + 1;
}

// A TIME field holds the parts in the opposite order.
MOR_API unsigned long Mor$storebttime(long time)
{
    TimeParts parts;
    Mor$abs2time(time, &parts);
    // 1:02:03.04 becomes 0x01020304, with the hours in the highest byte.
    return __builtin_bswap32(std::bit_cast<uint32_t>(parts));
}

MOR_API long Mor$loadbttime(unsigned long packed)
{
    const auto parts = std::bit_cast<TimeParts>(__builtin_bswap32(packed));
    return Mor$time2abs(&parts);
}

MOR_API long Mor$CLOCK()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const TimeParts parts{LOBYTE(now.wHour), LOBYTE(now.wMinute), LOBYTE(now.wSecond),
                          LOBYTE(now.wMilliseconds / MillisecondsPerHundredth)};
    return Mor$time2abs(&parts);
}

MOR_API void Mor$SETCLOCK(long time)
{
    TimeParts parts;
    Mor$abs2time(time, &parts);
    SYSTEMTIME now;
    // Read first for the date, which SetLocalTime sets along with the time.
    GetLocalTime(&now);
    now.wHour = parts.hours;
    now.wMinute = parts.minutes;
    now.wSecond = parts.seconds;
    now.wMilliseconds = parts.hundredths * MillisecondsPerHundredth;
    SetLocalTime(&now);
}
