#pragma once
// Local calendar time. Absolute times count seconds from 1 January 2001 (UTC), the epoch
// that file dates are handed over in.
#include "base/tools/date_time.h"

namespace platform {

// Seconds from 1 January 1970 to 1 January 2001, both UTC.
inline constexpr double absolute_time_unix_offset = 978307200.0;

// Splits an absolute time into year, month, day, hour, minute and second of the local time
// zone; milliseconds are 0.
tools::date_time date_time_from_absolute_time(double seconds);

// The current local date and time.
tools::date_time get_current_date_time();

} // namespace platform
