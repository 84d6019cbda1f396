// The value formatters: one table of every formatter with its edge cases, run in the C locale
// and again under a decimal-comma LC_NUMERIC, and the buffer bound for extreme values.
#include "controls/value_formatters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace VST::Controls;

const double nan_value = std::nan("");

struct row {
    const char* name;
    string_convert convert;
    double x;
    const char* text;
    double scale = 1.0;
    double offset = 0.0;
    const char* units = "";
};

#define F(f) #f, f

const row rows[] = {
    {F(format_integer), 2.5, "3"},
    {F(format_integer), -2.5, "-2"},
    {F(format_integer), 3e10, "2147483647"},
    {F(format_integer), -3e10, "-2147483648"},
    {F(format_integer), nan_value, "--"},
    {F(format_one_decimal), 0.25, "0.3"},
    {F(format_one_decimal), -0.04, "0.0"},
    {F(format_hertz), 440.4, "440 Hz"},
    {F(format_hertz), 0.5, "1450 Hz", 290, 1450 - 145},  // scale and offset: 0.5 * 290 + 1305
    {F(format_percent), 49.5, "50 %"},
    {F(format_milliseconds), 999.4, "999 ms"},
    {F(format_milliseconds), 999.5, "1.000 s"},
    {F(format_milliseconds), -1000, "-1.000 s"},
    {F(format_milliseconds), -999.5, "-999 ms"},
    {F(format_milliseconds), 99000, "99.000 s"},
    {F(format_pan), 0.4, "< C >"},
    {F(format_pan), -0.4, "< C >"},
    {F(format_pan), -0.5, "1 L"},
    {F(format_pan), 0.5, "1 R"},
    {F(format_pan), 37.2, "37 R"},
    {F(format_semitones_fine), -0.004, "0.00 st"},
    {F(format_semitones_fine), -0.006, "-0.01 st"},
    {F(format_semitones_fine), 1.5, "+1.50 st"},
    {F(format_decibel), -6, "-6.0 dB"},
    {F(format_semitones_signed), 2, "+2 st"},
    {F(format_semitones_signed), -2, "-2 st"},
    {F(format_semitones_signed), 0.4, "0 st"},
    {F(format_signed_integer), 5, "+5"},
    {F(format_signed_integer), -0.5, "-1"},
    {F(format_signed_integer), 0.49, "0"},
    {F(format_signed_integer), 1e12, "+2147483647"},
    {F(format_percent_one_decimal), 12.34, "12.3 %"},
    {F(format_hertz_two_decimals), 440.125, "440.13 Hz"},
    {F(format_peak_decibel), -120, "-inf"},
    {F(format_peak_decibel), -119.96, "-120.0 dB"},
    {F(format_peak_decibel), nan_value, "-inf"},
    {F(format_peak_decibel), 0, "0.0 dB"},
    {F(format_number_sign), 3, "# 3"},
    {F(format_time), 99.994, "99.99 ms"},
    {F(format_time), 99.995, "100.0 ms"},
    {F(format_time), 1234.5, "1.235 s"},
    {F(format_time), -1234.5, "-1.234 s"},
    {F(format_time), 1000, "1.000 s"},
    {F(format_time), -0.001, "0.00 ms"},
    {F(format_time), nan_value, "--"},
    {F(format_factor), 1.5, "1.50x"},
    {F(format_semitones), 2, "2 st"},
    {F(format_semitones), -2, "-2 st"},
    {F(format_semitones), 0.2, "0 st"},
    {F(format_time_or_inf), 0.004, "inf"},
    {F(format_time_or_inf), 50, "50.00 ms"},
    {F(format_time_or_inf), 1234.5, "1.235 s"},
    {F(format_count_or_no_limit), 1024.4, "1024"},
    {F(format_count_or_no_limit), 1024.5, "no limit"},
    {F(format_number_or_off), -1, "off"},
    {F(format_number_or_off), -1.4, "off"},
    {F(format_number_or_off), 5, "# 5"},
    {F(format_velocity_offset), 3, "+3 vel"},
    {F(format_velocity_offset), -3, "-3 vel"},
    {F(format_velocity_offset), 0, "0 vel"},
    {F(format_percent_signed), 0.04, "0.0 %"},
    {F(format_percent_signed), -0.06, "-0.1 %"},
    {F(format_percent_signed), 5, "+5.0 %"},
    {F(format_multiplier), 0.004, "0.0"},
    {F(format_multiplier), 1.5, "1.50 x"},
    {F(format_multiplier), 100, "100.0 x"},
    {F(format_multiplier), 999.94, "999.9 x"},
    {F(format_multiplier), 1000, "1.000 x"},
    {F(format_multiplier), 1757.4, "1.757 x"},
    {F(format_multiplier), -1234.56, "-1.235 x"},
    {F(format_multiplier), 4096, "4.096 x"},
    {F(format_ratio), 4, "4.00 : 1"},
    {F(format_frames), 4096, "4096 fr"},
    {F(format_frequency), 12345.678, "12345 Hz"},
    {F(format_frequency), 99.994, "99.99 Hz"},
    {F(format_frequency), 100, "100.0 Hz"},
    {F(format_frequency), -1000, "-1000 Hz"},
    {F(format_three_decimals_or_dashes), 1.2345, "1.234"},  // printed as it is, not rounded first
    {F(format_three_decimals_or_dashes), -1, "--"},
    {F(format_three_decimals_or_dashes), nan_value, "--"},
    {F(format_bits), 12, "12.0 bit"},
    {F(format_decibel_off_at_60), -59.96, "off"},
    {F(format_decibel_off_at_60), -59.94, "-59.9 dB"},
    {F(format_decibel_off_at_120), -120, "off"},
    {F(format_decibel_off_at_120), -119.9, "-119.9 dB"},
    {F(format_percent_or_off), 0.04, "off"},
    {F(format_percent_or_off), 12.5, "12.5 %"},
    {F(format_velocity), 3, "3 vel"},
    {F(format_velocity), -3, "-3 vel"},
    {F(format_megabytes), 512, "512 MB"},
    {F(format_three_decimals_or_undefined), 0.9995, "1.000"},
    {F(format_three_decimals_or_undefined), 0.9994, "undefined"},
    {F(format_three_decimals), 2.5, "2.500"},
    {F(format_by_pattern), 12.34, "12.3 %"},
    {F(format_by_pattern), 2.999, "3.00", 1, 0, "#,##"},
    {F(format_by_pattern), 0.5, "+50.0 dB", 100, 0, "+#,# dB"},
    {F(format_by_pattern), nan_value, "--", 1, 0, "#,#"},
    // The envelope display's scales.
    {F(convert_decibel), 1, "12.0 dB", 132, -120},
    {F(convert_decibel), 0, "-120.0 dB", 132, -120},
    {F(convert_decibel), 0.5, "-54.0 dB", 132, -120},
    {F(convert_percent), 0.5, "50.0 %", 100, 0},
    {F(convert_percent), 0.0004, "0.0 %", 100, 0},
};

#undef F

void check_table() {
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.x));
        char buffer[formatter_buffer_size] = {};
        // The table's x is the shown number: a scale of 1 passes it through.
        const double value = r.scale == 1.0 ? r.x - r.offset : r.x;
        r.convert(buffer, r.units, value, r.scale, r.offset);
        EXPECT_STREQ(buffer, r.text);
    }
}

TEST(ValueFormatters, Table) { check_table(); }

TEST(ValueFormatters, TableUnderDecimalCommaLocale) {
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* found = nullptr;
    for (const char* name : names)
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    if (!found) {
        GTEST_SKIP() << "no decimal-comma locale installed (tried de_DE and fr_FR)";
    }
    check_table();
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(ValueFormatters, EveryFormatterStaysInItsBuffer) {
    const string_convert all[] = {
        format_integer, format_one_decimal, format_hertz, format_percent, format_milliseconds, format_pan,
        format_semitones_fine, format_decibel, format_semitones_signed, format_signed_integer,
        format_percent_one_decimal, format_hertz_two_decimals, format_peak_decibel, format_number_sign, format_time,
        format_factor, format_semitones, format_time_or_inf, format_count_or_no_limit, format_number_or_off,
        format_velocity_offset, format_percent_signed, format_multiplier, format_ratio, format_frames,
        format_frequency, format_three_decimals_or_dashes, format_bits, format_decibel_off_at_60,
        format_decibel_off_at_120, format_percent_or_off, format_velocity, format_megabytes,
        format_three_decimals_or_undefined, format_three_decimals, format_by_pattern, convert_decibel,
        convert_percent};
    ASSERT_EQ(std::size(all), 38u);
    // A pattern of 512 bytes: a placeholder, then two-byte characters, so the 255-byte cut
    // falls inside one.
    std::string pattern = "#";
    while (pattern.size() < 512) pattern += "\xC3\xA4";
    const char* units[] = {"", "#,##", pattern.c_str()};
    const double values[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), nan_value, 1e-300};
    for (const string_convert f : all) {
        for (const char* u : units) {
            for (double v : values) {
                char buffer[formatter_buffer_size + 64];
                std::memset(buffer, 'Z', sizeof buffer);
                std::memset(buffer, 0, formatter_buffer_size);
                f(buffer, u, v, 1, 0);
                const size_t length = std::strlen(buffer);
                ASSERT_LE(length, formatter_buffer_size - 1);
                for (size_t i = formatter_buffer_size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z');
                // Never ends inside a UTF-8 character.
                if (length > 0 && (uint8_t(buffer[length - 1]) & 0x80) != 0) {
                    EXPECT_NE(uint8_t(buffer[length - 1]), 0xC3) << "cut inside a character";
                }
            }
        }
    }
    char buffer[formatter_buffer_size] = {};
    format_by_pattern(buffer, pattern, 7, 1, 0);
    EXPECT_EQ(std::strlen(buffer), 255u);  // "7" and 127 whole characters
}

} // namespace
