// Standard dates.
#include <morvane/dates.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

namespace {

namespace chrono = std::chrono;

constexpr unsigned FirstYear = 1801;
constexpr unsigned LastYear = 9999;
constexpr int Century = 100;
constexpr int MonthsInYear = 12;
constexpr long InvalidDate = -1;

constexpr chrono::sys_days DayZero =
    chrono::sys_days{chrono::year{FirstYear} / chrono::January / 1} - chrono::days{FirstStandardDate};

bool IsStandardDate(int64_t date)
{
    return date >= FirstStandardDate && date <= LastStandardDate;
}

DateParts PartsOf(long date)
{
    if (!IsStandardDate(date))
        return {};
    const chrono::year_month_day civil{DayZero + chrono::days{date}};
    return {.year = static_cast<uint32_t>(int{civil.year()}),
            .day = static_cast<uint8_t>(unsigned{civil.day()}),
            .month = static_cast<uint8_t>(unsigned{civil.month()})};
}

// Read once, so that a two-digit year means the same for the life of the process.
int CurrentYear()
{
    static constinit std::atomic<int> year;
    if (year == 0)
        year = Mor$YEAR(Mor$TODAY());
    return year;
}

std::string Age(long birthDate, long baseDate)
{
    constexpr int MostDays = 60;
    constexpr int MostMonths = 24;
    constexpr size_t AsteriskCount = 255;

    const DateParts base = PartsOf(baseDate);
    DateParts birth = PartsOf(birthDate);
    if (birthDate > baseDate) { // most likely a two-digit year that was put into the wrong century
        birth.year -= Century;
        birthDate = Mor$date2abs(&birth);
        if (birthDate == InvalidDate || birthDate > baseDate)
            return std::string(AsteriskCount, '*');
    }
    if (const int64_t days = int64_t{baseDate} - birthDate; days <= MostDays)
        return std::to_string(days) + " DAYS";
    if (base.year == 0)
        return std::string(AsteriskCount, '*');
    const int years = base.year - birth.year;
    const int months = years * MonthsInYear + base.month - birth.month - (base.day < birth.day);
    if (years <= MostMonths / MonthsInYear && months <= MostMonths)
        return std::to_string(months) + " MOS";
    const bool beforeBirthday = base.month < birth.month || (base.month == birth.month && base.day < birth.day);
    return std::to_string(years - beforeBirthday) + " YRS";
}

} // namespace

MOR_API unsigned ExpandCenturyYear(unsigned year, int window)
{
    if (year >= Century)
        return year;
    const int now = CurrentYear();
    const int yearsBack = now % Century - static_cast<int>(year);
    if (yearsBack <= window - Century)
        return now - yearsBack - Century;
    return now - yearsBack + (yearsBack > window ? Century : 0);
}

MOR_API int IsLeapYear(unsigned year)
{
    year = ExpandCenturyYear(year, DefaultCenturyWindow);
    return year % 4 == 0 && (year % Century != 0 || year % (4 * Century) == 0);
}

MOR_API int Mor$abs2date(long date, DateParts* parts)
{
    *parts = PartsOf(date);
    return IsStandardDate(date) ? 0 : InvalidDate;
}

MOR_API long Mor$date2abs(const DateParts* parts)
{
    const unsigned year = ExpandCenturyYear(parts->year, DefaultCenturyWindow);
    if (year < FirstYear || year > LastYear)
        return InvalidDate;
    const chrono::year_month_day civil{chrono::year(year), chrono::month{parts->month}, chrono::day{parts->day}};
    return civil.ok() ? (chrono::sys_days{civil} - DayZero).count() : InvalidDate;
}

MOR_API long Mor$DATE(long month, long day, long year)
{
    if (month < 1 || year < 0)
        return InvalidDate;
    const DateParts firstOfMonth{.year = ExpandCenturyYear(year, DefaultCenturyWindow) +
                                         static_cast<uint32_t>((month - 1) / MonthsInYear),
                                 .day = 1,
                                 .month = static_cast<uint8_t>((month - 1) % MonthsInYear + 1)};
    const long start = Mor$date2abs(&firstOfMonth);
    const int64_t date = int64_t{start} + day - 1;
    return start != InvalidDate && IsStandardDate(date) ? static_cast<long>(date) : InvalidDate;
}

MOR_API long Mor$YEAR(long date)
{
    return PartsOf(date).year;
}

MOR_API long Mor$MONTH(long date)
{
    return PartsOf(date).month;
}

MOR_API long Mor$DAY(long date)
{
    return PartsOf(date).day;
}

MOR_API long Mor$TODAY()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Mor$DATE(now.wMonth, now.wDay, now.wYear);
}

MOR_API void Mor$SETTODAY(long date)
{
    if (!IsStandardDate(date))
        return;
    const DateParts parts = PartsOf(date);
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wYear = static_cast<WORD>(parts.year);
    now.wMonth = parts.month;
    now.wDay = parts.day;
    SetLocalTime(&now);
}

MOR_API unsigned long Mor$storebtdate(long date)
{
    const DateParts parts = PartsOf(date);
    return MAKELONG(MAKEWORD(parts.day, parts.month), parts.year);
}

MOR_API long Mor$loadbtdate(unsigned long packed)
{
    if (HIWORD(packed) > LastYear)
        return LastStandardDate;
    return std::max(Mor$DATE(HIBYTE(packed), LOBYTE(packed), HIWORD(packed)), 0L);
}

MOR_API void AgeText(HeapText* out, long birth, long base)
{
    const std::string text = Age(birth, base == -1 ? Mor$TODAY() : base);
    Mor$loadstr(out, text.data(), text.size());
}
