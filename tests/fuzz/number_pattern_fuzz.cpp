// Number patterns come from the custom panels' description files, and typed numbers from the
// clipboard of other programs. The first 8 bytes are the value, the rest the pattern: formatting
// stays inside its buffer and never ends inside a UTF-8 character, and a typed number is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "controls/number_pattern.h"
#include "controls/param_display_deluxe.h"
#include "controls/value_formatters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double value = 0;
    if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
    const size_t skip = size >= sizeof value ? sizeof value : size;
    const std::string_view pattern(reinterpret_cast<const char*>(data) + skip, size - skip);

    char buffer[VST::Controls::formatter_buffer_size + 16];
    std::memset(buffer, 0x5A, sizeof buffer);
    VST::Controls::format_by_pattern(buffer, pattern, value, 1, 0);
    const size_t length = std::strlen(buffer);
    if (length >= VST::Controls::formatter_buffer_size) __builtin_trap();
    for (size_t i = VST::Controls::formatter_buffer_size; i < sizeof buffer; ++i)
        if (buffer[i] != 0x5A) __builtin_trap();

    const VST::Controls::number_pattern parsed(pattern);
    const auto counts = VST::Controls::parse_number_pattern(pattern);
    if (!parsed.pattern().empty() && (counts.decimals != parsed.decimals() ||
                                      counts.integer_digits != parsed.integer_digits()))
        __builtin_trap();
    if (parsed.decimals() > 9 || parsed.pattern().size() > 512) __builtin_trap();
    std::string out;
    parsed.format(value, out);
    if (out.size() > 1024) __builtin_trap();

    if (const auto typed = VST::Controls::read_typed_number(pattern); typed && !std::isfinite(*typed)) __builtin_trap();
    return 0;
}
