#pragma once
// Byte positions in UTF-8 text that never split a character: texts of the editor count bytes,
// but names carry umlauts, so every cut, caret move and deletion lands between characters.
#include <cstddef>
#include <string_view>

namespace VST::Controls {

constexpr bool is_utf8_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of text of at most max_bytes bytes that does not end inside a character.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) noexcept;

// The start of the character after the one at position (the text's length at its end).
size_t utf8_next(std::string_view text, size_t position) noexcept;
// The start of the character before position (0 at the start).
size_t utf8_previous(std::string_view text, size_t position) noexcept;

} // namespace VST::Controls
