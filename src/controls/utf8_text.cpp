#include "controls/utf8_text.h"

namespace VST::Controls {

std::string_view utf8_prefix(std::string_view text, size_t max_bytes) noexcept {
    if (text.size() <= max_bytes) return text;
    size_t end = max_bytes;
    // The byte after the cut continues a character: cut before that character instead.
    while (end > 0 && is_utf8_continuation(text[end])) --end;
    return text.substr(0, end);
}

size_t utf8_next(std::string_view text, size_t position) noexcept {
    if (position >= text.size()) return text.size();
    ++position;
    while (position < text.size() && is_utf8_continuation(text[position])) ++position;
    return position;
}

size_t utf8_previous(std::string_view text, size_t position) noexcept {
    if (position > text.size()) position = text.size();
    if (position == 0) return 0;
    --position;
    while (position > 0 && is_utf8_continuation(text[position])) --position;
    return position;
}

} // namespace VST::Controls
