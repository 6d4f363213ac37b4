// Standard dates and standard times. None of these uses a stack or sets ERRORCODE.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

#include <cstdint>

// A standard date counts days.
inline constexpr long FirstStandardDate = 4;      // 1 January 1801
inline constexpr long LastStandardDate = 2994626; // 31 December 9999

// A standard time is hundredths of a second since midnight plus 1; 0 means no time.
inline constexpr long LastStandardTime = 8640000;

// How many years back a two-digit year may lie, unless a picture says otherwise.
inline constexpr int DefaultCenturyWindow = 80;

#pragma pack(push, 1)
// All zero stands for no date.
struct DateParts {
    uint32_t year; // below 100: a two-digit year
    uint8_t day;
    uint8_t month;
};
#pragma pack(pop)
static_assert(sizeof(DateParts) == 6);

struct TimeParts {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t hundredths;
};
static_assert(sizeof(TimeParts) == 4);

// The standard date, or -1. Months above 12 and days outside the month roll over.
MOR_API long Mor$DATE(long month, long day, long year);

// One part of a standard date; 0 when the date is not valid.
MOR_API long Mor$YEAR(long date);
MOR_API long Mor$MONTH(long date);
MOR_API long Mor$DAY(long date);

// Split a standard date or time and answer 0; an invalid one clears the parts and answers -1.
MOR_API int Mor$abs2date(long date, DateParts* parts);
MOR_API int Mor$abs2time(long time, TimeParts* parts);

// Join the parts; -1 when they are not valid. Midnight gives 0 unless SYSTEM{PROP:TimeZeroIsLongOne} is set.
MOR_API long Mor$date2abs(const DateParts* parts);
MOR_API long Mor$time2abs(const TimeParts* parts);

// Read and set the computer's local date and time of day. A refusal to set them is not reported.
MOR_API long Mor$TODAY();
MOR_API long Mor$CLOCK();
MOR_API void Mor$SETTODAY(long date);
MOR_API void Mor$SETCLOCK(long time);

// A DATE field is day + 256 * month + 65536 * year. An invalid date packs as 0 and an impossible one loads as 0;
// a year above 9999 loads as the last standard date.
MOR_API unsigned long Mor$storebtdate(long date);
MOR_API long Mor$loadbtdate(unsigned long packed);

// A TIME field holds hundredths, seconds, minutes and hours, from the lowest byte up.
MOR_API unsigned long Mor$storebttime(long time);
MOR_API long Mor$loadbttime(unsigned long packed);

// Answers 1 or 0. A two-digit year is expanded first.
MOR_API int IsLeapYear(unsigned year);

// Places a year below 100 in the hundred years that begin `window` years before the current one.
MOR_API unsigned ExpandCenturyYear(unsigned year, int window);

// Fills `out` with the text of AGE, such as "45 DAYS", "14 MOS" or "26 YRS". A base of -1 stands for today.
MOR_API void AgeText(HeapText* out, long birth, long base);

// The process-wide setting behind SYSTEM{PROP:TimeZeroIsLongOne}.
MOR_API long GetTimeZeroIsLongOne();
MOR_API void SetTimeZeroIsLongOne(long value);
