#pragma once
// Keyboard steps that grow with the value, for value displays of wide ranges (a control's
// step_callback). The value counts in units of 1 / scale, shifted by the offset: 1 unit per
// step below the first threshold, 10 below the second, 100 above. A value that moves towards
// zero out of the first units of a band lands on the last unit of the band below (10050 down
// gives 9999), so that the coarse grid never skips the fine one.
namespace VST::quendel {

// Thresholds 10000 and 100000 units.
double large_value_step(double direction, double value, double scale, double offset);
// Thresholds 1000 and 10000 units.
double medium_value_step(double direction, double value, double scale, double offset);
// Times in tenths of a millisecond (the offset in the same units): 0.1 ms steps within
// +-100 ms, 1 ms steps to +-1000 ms, 10 ms beyond.
double step_time_value(double direction, double value, double scale, double offset);

// The frequency controls' step: one unit below magnitude 1000 (the value in units plus the
// offset), ten units from there, snapped to tens counted from the range start; a step down
// out of 1000 .. 1009 lands on 999 (and a step towards zero from -1000 .. -1009 on -999).
// A scale of 0 or less, or a value or offset that is no number, leaves the value as it is.
double step_value_by_magnitude(double direction, double value, double scale, double offset);

// The power-of-two step of the time-signature denominators: from v to the power of two d steps
// above the one at or over v, divided by the scale (floor(2^(ceil(log2 v) + d) + 0.5) / scale),
// so that a step never lands between two powers. A value that is not above 0, or a scale that
// is not, leaves the value as it is.
double power_of_two_step(double direction, double value, double scale, double offset);

} // namespace VST::quendel
