#include "base/xml/xml_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/strings/conversions.h"

namespace xml {

namespace {

using strings::equal_no_case;

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_c_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct named_entity {
    std::string_view text;
    char value;
};
constexpr named_entity named_entities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'},
};

// Leading space and a '+' as the C conversions allow; from_chars takes only a '-'.
std::string_view number_start(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    if (i < text.size() && text[i] == '+' && !(i + 1 < text.size() && text[i + 1] == '-')) ++i;
    return text.substr(i);
}

} // namespace

void escape(std::string_view text, std::string& output) {
    for (char c : text) {
        switch (c) {
        case '"': output += "&quot;"; break;
        case '&': output += "&amp;"; break;
        case '\'': output += "&apos;"; break;
        case '<': output += "&lt;"; break;
        case '>': output += "&gt;"; break;
        default: output += c; break;
        }
    }
}

std::string unescape(std::string_view value) {
    std::string output;
    output.reserve(value.size());
    std::size_t i = 0;
    while (i < value.size()) {
        bool decoded = false;
        if (value[i] == '&') {
            for (const named_entity& entity : named_entities) {
                if (value.size() - i >= entity.text.size() &&
                    equal_no_case(value.substr(i, entity.text.size()), entity.text)) {
                    output += entity.value;
                    i += entity.text.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) output += value[i++];
    }
    return output;
}

void unescape_append(std::string_view text, std::string& output) {
    std::size_t copied = 0; // text before this is in output
    std::size_t i = text.find('&');
    while (i != std::string_view::npos) {
        const std::size_t semicolon = text.find(';', i + 1);
        if (semicolon == std::string_view::npos) break;
        const std::string_view entity = text.substr(i, semicolon - i + 1);
        int value = -1;
        if (entity.size() >= 4) {
            for (const named_entity& named : named_entities)
                if (equal_no_case(entity, named.text)) value = uint8_t(named.value);
            if (value < 0 && equal_no_case(entity.substr(0, 3), "&#x")) {
                unsigned code = 0;
                for (char c : entity.substr(3, entity.size() - 4)) {
                    const int digit = hex_digit(c);
                    code = (code << 4) + unsigned(digit < 0 ? 0 : digit);
                }
                code &= 0xFF;
                if (code != 0) value = int(code);
            }
        }
        if (value >= 0) {
            output.append(text.substr(copied, i - copied));
            output += char(value);
            copied = semicolon + 1;
        }
        i = text.find('&', semicolon + 1);
    }
    output.append(text.substr(copied));
}

bool text_to_bool(std::string_view text) {
    return equal_no_case(text, "true") || equal_no_case(text, "yes") || equal_no_case(text, "on");
}

std::optional<float> parse_float(std::string_view text) {
    const std::string_view number = number_start(text);
    const char* first = number.data();
    const char* last = first + number.size();
    bool negative = false;
    std::chars_format format = std::chars_format::general;
    const char* digits = first;
    if (digits != last && *digits == '-') {
        negative = true;
        ++digits;
    }
    // The C conversions also read hexadecimal floats.
    if (last - digits > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
        (hex_digit(digits[2]) >= 0 || (digits[2] == '.' && last - digits > 3 && hex_digit(digits[3]) >= 0))) {
        format = std::chars_format::hex;
        digits += 2;
    } else {
        digits = first; // from_chars reads the '-' itself
        negative = false;
    }
    double value = 0;
    const auto result = std::from_chars(digits, last, value, format);
    if (result.ec == std::errc::invalid_argument) return 0.0f;
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    if (negative) value = -value;
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) return std::nullopt;
    return float(value);
}

std::optional<int> parse_int(std::string_view text) {
    const std::string_view number = number_start(text);
    int value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::invalid_argument) return 0;
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

} // namespace xml
