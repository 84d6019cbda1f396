#include "controls/value_steps.h"

#include <cmath>

namespace VST::quendel {

namespace {

double banded_step(double direction, double value, double scale, double offset, double low, double high) {
    // A control without a scale has no units to step in.
    if (scale == 0.0 || !std::isfinite(value) || !std::isfinite(scale) || !std::isfinite(offset)) return value;
    const double e = std::floor(value * scale + 0.5);
    const double x = std::trunc(offset + e);
    const double a = std::fabs(x);
    const double sign = direction < 0.0 ? -1.0 : 1.0;
    const bool towards_zero = x * sign < 0.0;
    double step = sign;
    if (a >= high) {
        // The first hundredth above a threshold drops onto the band below exactly.
        if (towards_zero && a < high + high / 100.0)
            step = std::copysign(high - 1.0, x) - offset - e;
        else
            step = 100.0 * sign;
    } else if (a >= low) {
        if (towards_zero && a < low + low / 100.0)
            step = std::copysign(low - 1.0, x) - offset - e;
        else
            step = 10.0 * sign;
    }
    return std::floor(e + 0.5 + step) / scale;
}

} // namespace

double large_value_step(double direction, double value, double scale, double offset) {
    return banded_step(direction, value, scale, offset, 10000.0, 100000.0);
}

double medium_value_step(double direction, double value, double scale, double offset) {
    return banded_step(direction, value, scale, offset, 1000.0, 10000.0);
}

double step_time_value(double direction, double value, double scale, double offset) {
    return banded_step(direction, value, scale, offset, 1000.0, 10000.0);
}

double step_value_by_magnitude(double direction, double value, double scale, double offset) {
    if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(value) || !std::isfinite(offset) ||
        !std::isfinite(direction))
        return value;
    const double s = direction < 0.0 ? -1.0 : 1.0;
    const double u = std::floor(value * scale + 0.5);
    const double x = std::trunc(offset + u);
    const double a = std::fabs(x);
    const auto snapped = [scale](double units) { return std::floor(units * 0.1 + 0.5) * 10.0 / scale; };
    if (a < 1000.0) return std::floor(u + s + 0.5) / scale;
    if (a >= 1010.0) return snapped(u + 10.0 * s);
    // The first ten units above 1000: away from zero the coarse grid starts, towards zero the
    // step lands on the last fine unit.
    const bool away_from_zero = x > 0.0 ? s > 0.0 : s < 0.0;
    if (away_from_zero) return snapped(u + 10.0 * s);
    return std::floor(u + std::copysign(999.0, x) - x + 0.5) / scale;
}

double power_of_two_step(double direction, double value, double scale, double offset) {
    (void)offset;
    if (!(value > 0.0) || !(scale > 0.0) || !std::isfinite(value) || !std::isfinite(direction)) return value;
    const double exponent = std::ceil(std::log2(value)) + direction;
    return std::floor(std::exp2(exponent) + 0.5) / scale;
}

} // namespace VST::quendel
