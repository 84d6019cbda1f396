#include "gui/text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/draw_context.h"

namespace platform::gui {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the valid sequence at text[i], or 0. Overlong forms, surrogates and code
// points past U+10FFFF are invalid.
size_t sequence_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length;
    uint32_t min_code;
    uint32_t code;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min_code = 0x80, code = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min_code = 0x800, code = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min_code = 0x10000, code = b0 & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min_code || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = sequence_length(text, i);
        if (length == 0) {
            out += replacement;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string cut_to_width(CDrawContext& context, std::string_view text, CCoord width) {
    std::string valid = valid_utf8(text);
    if (context.getStringWidth(valid) <= width) return valid;
    static constexpr std::string_view ellipsis = "...";
    if (context.getStringWidth(ellipsis) > width) return {};
    // Character boundaries; the longest prefix that fits with the ellipsis, by bisection so
    // that a very long label costs a few measurements only.
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < valid.size(); ++i)
        if ((static_cast<uint8_t>(valid[i]) & 0xC0) != 0x80) bounds.push_back(i);
    size_t low = 0, high = bounds.size() - 1; // bounds[low] fits; the whole text does not
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (context.getStringWidth(valid.substr(0, bounds[mid]) + std::string(ellipsis)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return valid.substr(0, bounds[low]) + std::string(ellipsis);
}

// Words onto lines of at most the width; a word wider than the line is cut when drawn.
// Line breaks in the message are kept.
std::vector<std::string> wrap_to_width(CDrawContext& measure, const std::string& text, CCoord line_width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            std::size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            const std::string word = paragraph.substr(at, next - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && measure.getStringWidth(longer) > line_width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = next + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace platform::gui
