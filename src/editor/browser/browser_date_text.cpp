#include "editor/browser/browser_date_text.h"

#include <array>

namespace quendel {

namespace {

constexpr std::array<const char*, 12> browser_month_names{"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};

bool is_same_day(const tools::date& a, const tools::date& b) {
    return a.get_day() == b.get_day() && a.get_month() == b.get_month() && a.get_year() == b.get_year();
}

} // namespace

std::string format_date(const tools::date_time& date, const tools::date_time& reference) {
    const tools::date& day = date.get_date();
    tools::date yesterday = reference.get_date();
    // Across the first of a month and of a year.
    yesterday.add_days(-1);
    std::string text;
    if (is_same_day(day, reference.get_date())) {
        text = "today, ";
    } else if (is_same_day(day, yesterday)) {
        text = "yesterday, ";
    } else {
        const int32_t month = day.get_month();
        text = month >= 1 && month <= 12 ? browser_month_names[std::size_t(month - 1)] : "?";
        text += ' ';
        text += std::to_string(day.get_day());
        text += ". ";
        text += std::to_string(day.get_year());
        text += ", ";
    }
    const int32_t hour = date.get_time().get_hours();
    text += std::to_string(hour % 12) + ":" + std::to_string(date.get_time().get_minutes()) + (hour > 11 ? "pm" : "am");
    return text;
}

int64_t milliseconds_since_1970(const tools::date_time& date) {
    const tools::time& t = date.get_time();
    return int64_t(date.get_date().day_index(1970)) * 86400000 + int64_t(t.get_hours()) * 3600000 +
           int64_t(t.get_minutes()) * 60000 + int64_t(t.get_seconds()) * 1000 + t.get_milliseconds();
}

} // namespace quendel
