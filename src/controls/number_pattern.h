#pragma once
// Numbers after a small picture pattern: "#" a digit, "," the decimal separator (written as a
// point), "+" and "-" sign positions, anything else a literal. "#,##" gives two decimals,
// "#'###" groups thousands. The custom panels take patterns from their description files, so
// every pattern is untrusted text: it is cut to 512 bytes and any value formats in bounded
// space. Text is written in the C conventions whatever the process locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VST::Controls {

class number_pattern {
public:
    static constexpr size_t max_pattern = 512;
    static constexpr int32_t max_decimals = 9;

    explicit number_pattern(std::string_view pattern);

    // Appends the value formatted after the pattern; nothing for an empty pattern, "--" for a
    // value that is not finite (its digits would never end).
    void format(double value, std::string& output) const;

    const std::string& pattern() const { return pattern_; }
    // The "#" from the first "#" up to the first "," (1 for an empty pattern, 0 when the
    // pattern has neither character or starts its placeholders with ",").
    int32_t integer_digits() const { return integer_digits_; }
    // The "#" after the first ",", at most 9.
    int32_t decimals() const { return decimals_; }

private:
    std::string pattern_;
    int32_t integer_digits_ = 1;
    int32_t decimals_ = 0;
};

struct pattern_digits {
    int32_t integer_digits;
    int32_t decimals;
};

// The two counts of a pattern, as number_pattern reads them.
pattern_digits parse_number_pattern(std::string_view pattern);

} // namespace VST::Controls
