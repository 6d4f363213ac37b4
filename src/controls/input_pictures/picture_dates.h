// What date and time pictures share between their grammar, their cells and the reading of typed text.
#pragma once

#include "controls/input_pictures/picture_layout.h"

#include <array>

class PictureReader;

inline constexpr int MonthsInYear = 12;
inline constexpr int HoursInHalfDay = 12;
inline constexpr int AmNumber = 1;
inline constexpr int PmNumber = 2;
inline constexpr long InvalidDateOrTime = -1;

// The numbers of a date or time, by the kind of the cells that show them.
class DateTimeFields {
public:
    static constexpr int Missing = -1;

    int& operator[](CellKind kind) { return numbers_[static_cast<size_t>(kind)]; }

private:
    std::array<int, static_cast<size_t>(CellKind::HourDigit) + 1> numbers_{1, 0, Missing}; // day, month, year
};

// These read what follows the picture's letter, and answer whether it is valid.
bool ParseInputDate(PictureLayout& layout, PictureReader& reader);
bool ParseInputTime(PictureLayout& layout, PictureReader& reader);

int DaysInMonth(int month, bool leapYear);

// Unlike DATE(), these let nothing roll over: they answer InvalidDateOrTime instead.
long DateFromMDY(int month, int day, int year);
long TimeFromHMS(int hours, int minutes, int seconds);
