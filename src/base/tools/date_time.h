#pragma once
// Calendar dates and clock times as plain values: log file names, file dates and the
// age tests of old logs use them. Months run 1 to 12, the calendar is Gregorian.
#include <cstdint>

namespace tools {

// Precisions of compare(): the last field that takes part. 0 means day, any value outside
// 0 to 6 means millisecond.
enum compare_precision : int32_t {
    precision_year = 1,
    precision_month = 2,
    precision_day = 3,
    precision_hour = 4,
    precision_minute = 5,
    precision_second = 6,
    precision_millisecond = 7,
};

class time {
public:
    time() noexcept = default;
    time(int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) noexcept
        : seconds_(seconds), minutes_(minutes), hours_(hours), milliseconds_(milliseconds) {}

    int32_t get_hours() const noexcept { return hours_; }
    int32_t get_minutes() const noexcept { return minutes_; }
    int32_t get_seconds() const noexcept { return seconds_; }
    int32_t get_milliseconds() const noexcept { return milliseconds_; }

    // Negative, zero or positive: the difference of the first field that decides, hours
    // first, down to the precision; precisions that ask for no time field give 0.
    int compare(const time& other, int32_t precision) const noexcept;

private:
    int32_t seconds_ = 0;
    int32_t minutes_ = 0;
    int32_t hours_ = 0;
    int32_t milliseconds_ = 0;
};

class date {
public:
    date() noexcept = default;
    date(int32_t day, int32_t month, int32_t year) noexcept : day_(day), month_(month), year_(year) {}

    int32_t get_day() const noexcept { return day_; }
    int32_t get_month() const noexcept { return month_; }
    int32_t get_year() const noexcept { return year_; }

    static bool is_leap_year(int32_t year) noexcept;
    static int32_t days_in_year(int32_t year) noexcept;
    // Months outside 1 to 12 roll into the neighbouring years: month 0 is December of
    // the year before, month 13 January of the year after.
    static int32_t days_in_month(int32_t month, int32_t year) noexcept;

    // Days from 1 January of first_year to this date (0 for that very day). A first year
    // after this date's year gives the negative distance.
    int32_t day_index(int32_t first_year) const noexcept;
    // The date that lies index days after 1 January of year (before it when negative).
    void set_from_day_index(int32_t index, int32_t year) noexcept;
    // Moves the date by days, forwards or backwards.
    void add_days(int32_t days) noexcept;

    // Negative, zero or positive: year, then month, then day, as far as the precision asks.
    int compare(const date& other, int32_t precision) const noexcept;

private:
    int32_t day_ = 1;
    int32_t month_ = 1;
    int32_t year_ = 1970;
};

class date_time {
public:
    date_time() noexcept = default;
    date_time(const tools::date& d, const tools::time& t) noexcept : date_(d), time_(t) {}
    date_time(int32_t day, int32_t month, int32_t year, int32_t hours, int32_t minutes, int32_t seconds,
              int32_t milliseconds) noexcept
        : date_(day, month, year), time_(hours, minutes, seconds, milliseconds) {}

    const tools::date& get_date() const noexcept { return date_; }
    const tools::time& get_time() const noexcept { return time_; }
    tools::date& get_date() noexcept { return date_; }
    tools::time& get_time() noexcept { return time_; }

    // The date decides first; the time takes part only when the precision asks for it and
    // the dates are equal.
    int compare(const date_time& other, int32_t precision) const noexcept;

private:
    tools::date date_;
    tools::time time_;
};

} // namespace tools
