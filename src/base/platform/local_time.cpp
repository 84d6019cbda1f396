#include "base/platform/local_time.h"

#include <cmath>
#include <ctime>

namespace platform {

tools::date_time date_time_from_absolute_time(double seconds) {
    const double unix_seconds = std::floor(seconds + absolute_time_unix_offset);
    // Out of the range of time_t (or not a number): no calendar date to give.
    if (!(unix_seconds > -9.0e15 && unix_seconds < 9.0e15)) return tools::date_time();
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return tools::date_time();
    return tools::date_time(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                            local.tm_sec, 0);
}

tools::date_time get_current_date_time() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return date_time_from_absolute_time(double(now.tv_sec) - absolute_time_unix_offset);
}

} // namespace platform
