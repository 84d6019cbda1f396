#pragma once
// The date text of browser rows, relative to the date a browser information was made:
// "today, 3:7am", "yesterday, 0:5pm", or "mar 14. 2023, 11:30pm". The list display writes it
// and the kinds' searches match words against it, so both read this one function.
#include <cstdint>
#include <string>

#include "base/tools/date_time.h"

namespace quendel {

std::string format_date(const tools::date_time& date, const tools::date_time& reference);

// Milliseconds from 1 January 1970 to the date (negative before), without overflow for any
// date a file system holds.
int64_t milliseconds_since_1970(const tools::date_time& date);

} // namespace quendel
