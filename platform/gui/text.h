#pragma once
// Texts come from files and scripts: before they reach the font engine, every byte that does
// not start a complete, valid UTF-8 sequence becomes U+FFFD.
#include <string>
#include <string_view>
#include <vector>

#include "gui/geometry.h"

namespace platform::gui {

std::string valid_utf8(std::string_view text);

class CDrawContext;
// The valid text as it fits the width in the context's font: whole, or cut at a character
// boundary with "..." after it ("..." alone, or nothing, when even that does not fit).
std::string cut_to_width(CDrawContext& context, std::string_view text, CCoord width);
// Words onto lines of at most the width in the context's font; a word wider than a line is
// cut when drawn. Line breaks in the text are kept.
std::vector<std::string> wrap_to_width(CDrawContext& measure, const std::string& text, CCoord line_width);

} // namespace platform::gui
