// A layer-set file on arbitrary bytes: read into a new set or refused; what reads is written
// back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/layer_set_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    layer_set_patch_reader reader(std::string_view(reinterpret_cast<const char*>(data), size), {}, false, nullptr);
    if (auto set = reader.release_multi()) {
        std::string out;
        patch_files::create_layer_set_chunk(out, *set);
    }
    return 0;
}
