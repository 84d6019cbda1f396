#include "modulation/note_names.h"

#include <cstddef>

namespace midi {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The decimal number at the start of text (with an optional "-"), saturated so a long run
// of digits cannot overflow; the caller range-checks the result.
int64_t leading_number(const std::string& text, std::size_t at) noexcept {
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
        if (value < 100000) value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

} // namespace

int32_t note_from_name(const std::string& text) noexcept {
    if (text.empty()) return -1;
    char first = text[0];
    if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
    static constexpr int pitch_classes[] = {9, 11, 0, 2, 4, 5, 7, 11}; // A..H
    int64_t value = 0;
    if (first >= 'A' && first <= 'H') {
        value = pitch_classes[first - 'A'];
        std::size_t at = 1;
        if (at < text.size() && text[at] == '#') {
            ++value;
            ++at;
        }
        const bool has_octave = at < text.size() && (is_digit(text[at]) || (text[at] == '-' && at + 1 < text.size() &&
                                                                            is_digit(text[at + 1])));
        if (has_octave) value += 12 * leading_number(text, at) + 24;
    } else if (is_digit(text[0])) {
        value = leading_number(text, 0);
    } else {
        return -1;
    }
    return value >= 0 && value <= 127 ? int32_t(value) : -1;
}

std::string note_to_name(int32_t note) {
    if (note < 0 || note > 127) return std::string();
    static constexpr const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[note % 12]) + std::to_string(note / 12 - 2);
}

} // namespace midi
