// Slice payloads as the slice pads take them from drops: any bytes, read as the payload's name
// or refused.
#include <cstdint>
#include <string_view>

#include "editor/sample/saro_slice_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto name = VST::quendel::saro_slice::read_payload(
        std::string_view(reinterpret_cast<const char*>(data), size));
    (void)name;
    return 0;
}
