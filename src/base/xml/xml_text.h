#pragma once
// Text helpers shared by the XML readers and the writer: entity escaping and decoding, the
// switch words, and number conversion that ignores the process locale (a host may run us
// under a comma-decimal locale; files always use a point).
#include <optional>
#include <string>
#include <string_view>

namespace xml {

// Appends text with the five markup characters replaced by their entities.
void escape(std::string_view text, std::string& output);

// Attribute values: the five named entities, any ASCII case; character references stay as written.
std::string unescape(std::string_view value);
// Element text: the named entities and "&#x..;" references (one byte, the low 8 bits). A
// reference that would give a zero byte stays as written, so no text ever carries a NUL.
void unescape_append(std::string_view text, std::string& output);

// "true", "yes" or "on", any ASCII case.
bool text_to_bool(std::string_view text);

// The leading number of a text as the C conversions read it in the "C" locale (leading space
// and sign allowed, trailing bytes ignored, no digits gives 0), but an empty optional for a
// value outside the target's range or not finite instead of undefined results.
std::optional<float> parse_float(std::string_view text);
std::optional<int> parse_int(std::string_view text);

} // namespace xml
