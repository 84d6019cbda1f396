#include "base/tools/date_time.h"

#include <climits>

namespace tools {

namespace {

// 0 stands for day; anything outside 1..6 for millisecond.
int32_t effective_precision(int32_t precision) noexcept {
    if (precision == 0) return precision_day;
    if (precision < precision_year || precision > precision_second) return precision_millisecond;
    return precision;
}

// The difference a - b as an int, without overflow for extreme field values.
int difference(int32_t a, int32_t b) noexcept {
    const int64_t d = int64_t(a) - int64_t(b);
    if (d > INT_MAX) return INT_MAX;
    if (d < INT_MIN) return INT_MIN;
    return int(d);
}

} // namespace

int time::compare(const time& other, int32_t precision) const noexcept {
    const int32_t p = effective_precision(precision);
    if (p >= precision_hour && hours_ != other.hours_) return difference(hours_, other.hours_);
    if (p >= precision_minute && minutes_ != other.minutes_) return difference(minutes_, other.minutes_);
    if (p >= precision_second && seconds_ != other.seconds_) return difference(seconds_, other.seconds_);
    if (p >= precision_millisecond && milliseconds_ != other.milliseconds_)
        return difference(milliseconds_, other.milliseconds_);
    return 0;
}

bool date::is_leap_year(int32_t year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t date::days_in_year(int32_t year) noexcept { return is_leap_year(year) ? 366 : 365; }

int32_t date::days_in_month(int32_t month, int32_t year) noexcept {
    static constexpr int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1) {
        year = year + month / 12 - 1;
        month = month % 12 + 12;
    } else if (month > 12) {
        year = year + (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
    if (month == 2 && is_leap_year(year)) return 29;
    return days[month - 1];
}

int32_t date::day_index(int32_t first_year) const noexcept {
    int32_t index = 0;
    for (int32_t y = first_year; y < year_; ++y) index += days_in_year(y);
    for (int32_t y = year_; y < first_year; ++y) index -= days_in_year(y);
    for (int32_t m = 1; m < month_; ++m) index += days_in_month(m, year_);
    return index + day_ - 1;
}

void date::set_from_day_index(int32_t index, int32_t year) noexcept {
    // Negative indexes walk back whole years first, so every index names a real date.
    while (index < 0) {
        --year;
        index += days_in_year(year);
    }
    while (index >= days_in_year(year)) {
        index -= days_in_year(year);
        ++year;
    }
    int32_t month = 1;
    while (index >= days_in_month(month, year)) {
        index -= days_in_month(month, year);
        ++month;
    }
    year_ = year;
    month_ = month;
    day_ = index + 1;
}

void date::add_days(int32_t days) noexcept {
    const int32_t base_year = year_ - 1;
    set_from_day_index(day_index(base_year) + days, base_year);
}

int date::compare(const date& other, int32_t precision) const noexcept {
    const int32_t p = effective_precision(precision);
    if (year_ != other.year_) return difference(year_, other.year_);
    if (p >= precision_month && month_ != other.month_) return difference(month_, other.month_);
    if (p >= precision_day && day_ != other.day_) return difference(day_, other.day_);
    return 0;
}

int date_time::compare(const date_time& other, int32_t precision) const noexcept {
    if (const int d = date_.compare(other.date_, precision)) return d;
    return time_.compare(other.time_, precision);
}

} // namespace tools
