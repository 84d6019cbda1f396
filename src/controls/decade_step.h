#pragma once
// Stepping a value by decades, as the waveform views' zoom displays and zoom drags do: one
// step is 1 below 100, 10 from 100 and 100 from 1000, rounded to hundredths. A step down out
// of the first unit of a decade lands just below it (99.99, 999.99), so the finer steps of
// the lower decade follow.
#include <cmath>

namespace VST::Controls {

inline double step_one_decade(double value, bool up) {
    double next;
    if (up) {
        next = value + (value < 100.0 ? 1.0 : value < 1000.0 ? 10.0 : 100.0);
    } else if (value >= 1000.0 && value < 1010.0) {
        next = 999.99;
    } else if (value >= 100.0 && value < 101.0) {
        next = 99.99;
    } else {
        next = value - (value < 100.0 ? 1.0 : value < 1000.0 ? 10.0 : 100.0);
    }
    return std::round(next * 100.0) / 100.0;
}

// steps / scale whole steps (truncated toward zero), up for positive; offset is unused. A
// value that is no number stays as it is.
inline double step_value_by_decade(double steps, double value, double scale, double) {
    if (!(value == value) || !(scale > 0.0)) return value;
    const double n = std::trunc(steps / scale);
    const bool up = n > 0.0;
    // Beyond any zoom a view shows: the count is bounded, so a wild drag costs nothing.
    const int count = int(std::fmin(std::fabs(n), 10000.0));
    for (int i = 0; i < count; ++i) value = step_one_decade(value, up);
    return value;
}

} // namespace VST::Controls
