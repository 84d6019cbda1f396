#pragma once
// Texts come from files and scripts: before they reach the font engine, every byte that does
// not start a complete, valid UTF-8 sequence becomes U+FFFD.
#include <string>
#include <string_view>

namespace platform::gui {

std::string valid_utf8(std::string_view text);

} // namespace platform::gui
