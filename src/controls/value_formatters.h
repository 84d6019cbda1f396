#pragma once
// The value formatters: what a value display shows for its value. Each shows
// x = value * scale + offset in its own format (440 Hz, -6.0 dB, 12 L, +1.50 st, 2.500 s) and
// writes a NUL-terminated text of at most 255 bytes into the display's zero-filled 256-byte
// buffer. Only format_by_pattern reads the units string (its number pattern).
//
// Numbers are printed in the C conventions whatever the process locale (a host may run us
// under a decimal comma). A NaN shows "--" unless the formatter has a text of its own for it;
// values beyond the int range print as its ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VST::Controls {

inline constexpr size_t formatter_buffer_size = 256;

// (buffer of formatter_buffer_size bytes, units string, value, scale, offset).
using string_convert = void (*)(char* buffer, std::string_view units, double value, double scale, double offset);

// The rounding words of the formats, written once.
// Rounded: floor(x + 0.5), halves go up.
double round_half_up(double x) noexcept;
// Rounded to 0.1, 0.01 or 0.001: floor(x * per_unit + 0.5) / per_unit.
double round_to(double x, double per_unit) noexcept;
// Magnitude rounded: floor(|x| + 0.5), so halves go away from zero; the sign is x's.
double round_magnitude(double x) noexcept;
// To int, clamped to the int range (NaN gives 0).
int32_t clamp_to_int(double x) noexcept;

// Copies text into the buffer, cut to 255 bytes at a character boundary, NUL-terminated.
void write_formatted(char* buffer, std::string_view text) noexcept;

void format_integer(char* buffer, std::string_view units, double value, double scale, double offset);
void format_one_decimal(char* buffer, std::string_view units, double value, double scale, double offset);
void format_hertz(char* buffer, std::string_view units, double value, double scale, double offset);
void format_percent(char* buffer, std::string_view units, double value, double scale, double offset);
void format_milliseconds(char* buffer, std::string_view units, double value, double scale, double offset);
void format_pan(char* buffer, std::string_view units, double value, double scale, double offset);
void format_semitones_fine(char* buffer, std::string_view units, double value, double scale, double offset);
void format_decibel(char* buffer, std::string_view units, double value, double scale, double offset);
void format_semitones_signed(char* buffer, std::string_view units, double value, double scale, double offset);
void format_signed_integer(char* buffer, std::string_view units, double value, double scale, double offset);
void format_percent_one_decimal(char* buffer, std::string_view units, double value, double scale, double offset);
void format_hertz_two_decimals(char* buffer, std::string_view units, double value, double scale, double offset);
// "-inf" when the unscaled value is -120 or below, or NaN: the value is the level itself.
void format_peak_decibel(char* buffer, std::string_view units, double value, double scale, double offset);
void format_number_sign(char* buffer, std::string_view units, double value, double scale, double offset);
// Milliseconds; from 1000 on as seconds from the time taken to whole milliseconds.
void format_time(char* buffer, std::string_view units, double value, double scale, double offset);
void format_factor(char* buffer, std::string_view units, double value, double scale, double offset);
void format_semitones(char* buffer, std::string_view units, double value, double scale, double offset);
void format_time_or_inf(char* buffer, std::string_view units, double value, double scale, double offset);
void format_count_or_no_limit(char* buffer, std::string_view units, double value, double scale, double offset);
void format_number_or_off(char* buffer, std::string_view units, double value, double scale, double offset);
void format_velocity_offset(char* buffer, std::string_view units, double value, double scale, double offset);
void format_percent_signed(char* buffer, std::string_view units, double value, double scale, double offset);
// From +-1000 on: "%d x" of the value truncated toward zero.
void format_multiplier(char* buffer, std::string_view units, double value, double scale, double offset);
void format_ratio(char* buffer, std::string_view units, double value, double scale, double offset);
void format_frames(char* buffer, std::string_view units, double value, double scale, double offset);
void format_frequency(char* buffer, std::string_view units, double value, double scale, double offset);
void format_three_decimals_or_dashes(char* buffer, std::string_view units, double value, double scale, double offset);
void format_bits(char* buffer, std::string_view units, double value, double scale, double offset);
void format_decibel_off_at_60(char* buffer, std::string_view units, double value, double scale, double offset);
void format_decibel_off_at_120(char* buffer, std::string_view units, double value, double scale, double offset);
void format_percent_or_off(char* buffer, std::string_view units, double value, double scale, double offset);
void format_velocity(char* buffer, std::string_view units, double value, double scale, double offset);
void format_megabytes(char* buffer, std::string_view units, double value, double scale, double offset);
void format_three_decimals_or_undefined(char* buffer, std::string_view units, double value, double scale,
                                        double offset);
void format_three_decimals(char* buffer, std::string_view units, double value, double scale, double offset);
// The units string is a number pattern (number_pattern.h); empty: a percentage to 0.1.
void format_by_pattern(char* buffer, std::string_view units, double value, double scale, double offset);

// The envelope display's converters: "%2.1f dB" and "%2.1f %" of x to the nearest tenth.
void convert_decibel(char* buffer, std::string_view units, double value, double scale, double offset);
void convert_percent(char* buffer, std::string_view units, double value, double scale, double offset);

} // namespace VST::Controls
