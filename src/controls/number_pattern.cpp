#include "controls/number_pattern.h"

#include <algorithm>
#include <cmath>

#include "controls/utf8_text.h"

namespace VST::Controls {

number_pattern::number_pattern(std::string_view pattern) : pattern_(utf8_prefix(pattern, max_pattern)) {
    if (pattern_.empty()) return;
    const pattern_digits counts = parse_number_pattern(pattern_);
    integer_digits_ = counts.integer_digits;
    decimals_ = counts.decimals;
}

pattern_digits parse_number_pattern(std::string_view text) {
    const std::string_view pattern = utf8_prefix(text, number_pattern::max_pattern);
    pattern_digits counts{0, 0};
    const size_t first = pattern.find_first_of("#,");
    if (first == std::string_view::npos) return counts;
    size_t comma = pattern.find(',', first);
    if (pattern[first] == '#') {
        const std::string_view integer = pattern.substr(first, comma == std::string_view::npos ? pattern.npos : comma - first);
        counts.integer_digits = int32_t(std::count(integer.begin(), integer.end(), '#'));
    }
    if (comma != std::string_view::npos) {
        const std::string_view fraction = pattern.substr(comma + 1);
        counts.decimals = std::min<int32_t>(int32_t(std::count(fraction.begin(), fraction.end(), '#')),
                                            number_pattern::max_decimals);
    }
    return counts;
}

namespace {

// Built from the right end towards the left, then appended in reading order.
class backwards_text {
public:
    void put(char c) {
        if (used_ < sizeof buffer_) buffer_[sizeof buffer_ - 1 - used_++] = c;
    }
    void put_digit(double d) { put(char('0' + int(std::clamp(d, 0.0, 9.0)))); }
    std::string_view text() const { return {buffer_ + sizeof buffer_ - used_, used_}; }

private:
    // 512 pattern bytes plus the 309 integer digits of the largest double.
    char buffer_[1024];
    size_t used_ = 0;
};

} // namespace

void number_pattern::format(double value, std::string& output) const {
    if (pattern_.empty()) return;
    if (!std::isfinite(value)) {
        output += "--";
        return;
    }
    const double a = std::fabs(value);
    double integer = std::floor(a);
    double fraction = std::fmod(a, 1.0) * std::pow(10.0, decimals_) + 0.5;
    bool in_fraction = decimals_ > 0;
    int32_t fraction_placed = 0;
    int32_t integer_placed = 0;

    backwards_text out;
    for (size_t i = pattern_.size(); i-- > 0;) {
        const char c = pattern_[i];
        if (c == '#') {
            if (in_fraction) {
                if (fraction_placed++ >= decimals_) continue;
                if (fraction > 0) {
                    out.put_digit(std::trunc(std::fmod(fraction, 10.0)));
                    fraction /= 10.0;
                } else {
                    out.put('0');
                }
                continue;
            }
            // The units digit always; each further placeholder only while digits remain.
            if (integer_placed++ == 0 || integer >= 1.0) {
                out.put_digit(std::trunc(std::fmod(integer, 10.0)));
                integer = std::floor(integer / 10.0);
            }
            // The last placeholder takes every digit left, so the number is never cut.
            if (integer_placed == integer_digits_)
                while (integer >= 1.0) {
                    out.put_digit(std::trunc(std::fmod(integer, 10.0)));
                    integer = std::floor(integer / 10.0);
                }
        } else if (c == ',') {
            if (decimals_ > 0) out.put('.');
            in_fraction = false;
        } else if (c == '+') {
            if (value > 0) out.put('+');
            else if (value < 0) out.put('-');
        } else if (c == '-') {
            if (value < 0) out.put('-');
        } else if (in_fraction || integer_placed == 0 || integer >= 1.0 || integer_placed >= integer_digits_) {
            out.put(c);
        }
    }
    output += out.text();
}

} // namespace VST::Controls
