#include "controls/value_formatters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/strings/conversions.h"
#include "controls/number_pattern.h"
#include "controls/utf8_text.h"

namespace VST::Controls {

// ---- rounding and writing ---------------------------------------------------------------------

// Adding 0.0 turns a -0.0 into 0.0, so no rounding ever prints "-0.0".
double round_half_up(double x) noexcept { return std::floor(x + 0.5) + 0.0; }

double round_to(double x, double per_unit) noexcept { return std::floor(x * per_unit + 0.5) / per_unit + 0.0; }

double round_magnitude(double x) noexcept { return std::floor(std::fabs(x) + 0.5); }

int32_t clamp_to_int(double x) noexcept {
    if (std::isnan(x)) return 0;
    return int32_t(std::clamp(x, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

void write_formatted(char* buffer, std::string_view text) noexcept {
    const std::string_view fitted = utf8_prefix(text, formatter_buffer_size - 1);
    std::memcpy(buffer, fitted.data(), fitted.size());
    buffer[fitted.size()] = '\0';
}

namespace {

double shown(double value, double scale, double offset) { return value * scale + offset; }

// "--" for NaN; true when written.
bool wrote_nan(char* buffer, double x) {
    if (!std::isnan(x)) return false;
    write_formatted(buffer, "--");
    return true;
}

std::string int_text(double rounded) {
    std::string text;
    strings::append_number(text, clamp_to_int(rounded));
    return text;
}

std::string fixed_text(double x, int decimals) {
    std::string text;
    strings::append_fixed(text, decimals, x);
    return text;
}

// "%d" of rounded x between the two texts.
void write_rounded(char* buffer, double x, std::string_view before, std::string_view after) {
    if (wrote_nan(buffer, x)) return;
    write_formatted(buffer, std::string(before) + int_text(round_half_up(x)) + std::string(after));
}

// "%.nf" of x rounded to 10^-decimals, then the suffix.
void write_decimals(char* buffer, double x, int decimals, std::string_view after) {
    if (wrote_nan(buffer, x)) return;
    write_formatted(buffer, fixed_text(round_to(x, std::pow(10.0, decimals)), decimals) + std::string(after));
}

// Magnitude rounded: plus (or "-") and the magnitude and the suffix, or the zero text.
void write_signed_magnitude(char* buffer, double x, std::string_view plus, std::string_view after,
                            std::string_view zero) {
    if (wrote_nan(buffer, x)) return;
    const double d = round_magnitude(x);
    if (d > 0)
        write_formatted(buffer, std::string(x >= 0 ? plus : "-") + int_text(d) + std::string(after));
    else
        write_formatted(buffer, zero);
}

// Magnitude rounded to 10^-decimals: a sign, the magnitude and the suffix, or the zero text.
void write_signed_decimals(char* buffer, double x, int decimals, std::string_view after, std::string_view zero) {
    if (wrote_nan(buffer, x)) return;
    const double a = round_to(std::fabs(x), std::pow(10.0, decimals));
    if (a > 0)
        write_formatted(buffer, std::string(x >= 0 ? "+" : "-").append(fixed_text(a, decimals)).append(after));
    else
        write_formatted(buffer, zero);
}

// Two decimals below 100, one below 1000, from there whole numbers truncated toward zero.
void write_by_size(char* buffer, double t, std::string_view after) {
    if (-100 < t && t < 100)
        write_formatted(buffer, fixed_text(t, 2) + std::string(after));
    else if (-1000 < t && t < 1000)
        write_formatted(buffer, fixed_text(t, 1) + std::string(after));
    else
        write_formatted(buffer, int_text(std::trunc(t)) + std::string(after));
}

// Whole milliseconds as seconds with three decimals, in integers, so that no binary fraction
// rounds the last digit the wrong way.
std::string seconds_text(double whole_ms) {
    const int64_t ms = int64_t(std::clamp(whole_ms, -9.0e18, 9.0e18));
    const uint64_t magnitude = ms < 0 ? uint64_t(-ms) : uint64_t(ms);
    std::string text = ms < 0 ? "-" : "";
    strings::append_number(text, int64_t(magnitude / 1000));
    const auto fraction = int(magnitude % 1000);
    text += '.';
    text += char('0' + fraction / 100);
    text += char('0' + fraction / 10 % 10);
    text += char('0' + fraction % 10);
    return text + " s";
}

void write_time(char* buffer, double t) {
    if (-100 < t && t < 100)
        write_formatted(buffer, fixed_text(t, 2) + " ms");
    else if (-1000 < t && t < 1000)
        write_formatted(buffer, fixed_text(t, 1) + " ms");
    else
        write_formatted(buffer, seconds_text(round_half_up(t)));
}

// Rounded to 0.1 as a count of tenths; the "off" formatters compare that count.
void write_tenths_or_off(char* buffer, double x, double off_tenths, std::string_view after) {
    if (wrote_nan(buffer, x)) return;
    const double n = std::floor(x * 10 + 0.5);
    if (n == off_tenths)
        write_formatted(buffer, "off");
    else
        write_formatted(buffer, fixed_text(n / 10 + 0.0, 1) + std::string(after));
}

} // namespace

// ---- the formatters ---------------------------------------------------------------------------

void format_integer(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "", "");
}

void format_one_decimal(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 1, "");
}

void format_hertz(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "", " Hz");
}

void format_percent(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "", " %");
}

void format_milliseconds(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double d = round_half_up(x);
    if (-999 <= d && d <= 999)
        write_formatted(buffer, int_text(d) + " ms");
    else
        write_formatted(buffer, seconds_text(d));
}

void format_pan(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double d = round_magnitude(x);
    if (d > 0)
        write_formatted(buffer, int_text(d) + (x >= 0 ? " R" : " L"));
    else
        write_formatted(buffer, "< C >");
}

void format_semitones_fine(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_decimals(buffer, shown(value, scale, offset), 2, " st", "0.00 st");
}

void format_decibel(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 1, " dB");
}

void format_semitones_signed(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_magnitude(buffer, shown(value, scale, offset), "+", " st", "0 st");
}

void format_signed_integer(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_magnitude(buffer, shown(value, scale, offset), "+", "", "0");
}

void format_percent_one_decimal(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 1, " %");
}

void format_hertz_two_decimals(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 2, " Hz");
}

void format_peak_decibel(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    // Silence lies below every level: minus infinity.
    if (std::isnan(value) || std::isnan(x) || value <= -120)
        write_formatted(buffer, "-inf");
    else
        write_decimals(buffer, x, 1, " dB");
}

void format_number_sign(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "# ", "");
}

void format_time(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    write_time(buffer, round_to(x, 100));
}

void format_factor(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 2, "x");
}

void format_semitones(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_magnitude(buffer, shown(value, scale, offset), "", " st", "0 st");
}

void format_time_or_inf(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double t = round_to(x, 100);
    if (t == 0)
        write_formatted(buffer, "inf");
    else
        write_time(buffer, t);
}

void format_count_or_no_limit(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double d = round_half_up(x);
    write_formatted(buffer, d <= 1024 ? int_text(d) : "no limit");
}

void format_number_or_off(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double d = round_half_up(x);
    write_formatted(buffer, d == -1 ? "off" : "# " + int_text(d));
}

void format_velocity_offset(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_magnitude(buffer, shown(value, scale, offset), "+", " vel", "0 vel");
}

void format_percent_signed(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_decimals(buffer, shown(value, scale, offset), 1, " %", "0.0 %");
}

// From 1000 up the thousands with three decimals: the sample page's zoom, 1000 frames a pixel
// and more.
void format_multiplier(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double t = round_to(x, 100);
    if (t == 0)
        write_formatted(buffer, "0.0");
    else if (-1000 < t && t < 1000)
        write_by_size(buffer, t, " x");
    else
        write_formatted(buffer, fixed_text(t / 1000.0, 3) + " x");
}

void format_ratio(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 2, " : 1");
}

void format_frames(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "", " fr");
}

void format_frequency(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    write_by_size(buffer, round_to(x, 100), " Hz");
}

void format_three_decimals_or_dashes(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    write_formatted(buffer, x >= 0 ? fixed_text(x, 3) : "--");
}

void format_bits(char* buffer, std::string_view, double value, double scale, double offset) {
    write_decimals(buffer, shown(value, scale, offset), 1, " bit");
}

void format_decibel_off_at_60(char* buffer, std::string_view, double value, double scale, double offset) {
    write_tenths_or_off(buffer, shown(value, scale, offset), -600, " dB");
}

void format_decibel_off_at_120(char* buffer, std::string_view, double value, double scale, double offset) {
    write_tenths_or_off(buffer, shown(value, scale, offset), -1200, " dB");
}

void format_percent_or_off(char* buffer, std::string_view, double value, double scale, double offset) {
    write_tenths_or_off(buffer, shown(value, scale, offset), 0, " %");
}

void format_velocity(char* buffer, std::string_view, double value, double scale, double offset) {
    write_signed_magnitude(buffer, shown(value, scale, offset), "", " vel", "0 vel");
}

void format_megabytes(char* buffer, std::string_view, double value, double scale, double offset) {
    write_rounded(buffer, shown(value, scale, offset), "", " MB");
}

void format_three_decimals_or_undefined(char* buffer, std::string_view, double value, double scale,
                                        double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    const double a = round_to(x, 1000);
    write_formatted(buffer, a >= 1 ? fixed_text(a, 3) : "undefined");
}

void format_three_decimals(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = shown(value, scale, offset);
    if (wrote_nan(buffer, x)) return;
    write_formatted(buffer, fixed_text(x, 3));
}

void format_by_pattern(char* buffer, std::string_view units, double value, double scale, double offset) {
    if (units.empty()) {
        format_percent_one_decimal(buffer, units, value, scale, offset);
        return;
    }
    const number_pattern pattern(units);
    const double step = std::pow(10.0, -pattern.decimals());
    std::string text;
    pattern.format(std::floor(shown(value, scale, offset) / step + 0.5) * step, text);
    write_formatted(buffer, text);
}

void convert_decibel(char* buffer, std::string_view units, double value, double scale, double offset) {
    format_decibel(buffer, units, value, scale, offset);
}

void convert_percent(char* buffer, std::string_view units, double value, double scale, double offset) {
    format_percent_one_decimal(buffer, units, value, scale, offset);
}

} // namespace VST::Controls
