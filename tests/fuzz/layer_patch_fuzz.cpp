// A layer file on arbitrary bytes: read into a new layer or refused with an error, never a
// byte past the input; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/layer_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    layer_patch_reader reader(std::string_view(reinterpret_cast<const char*>(data), size), {},
                              layer_patch_reader::layer_chunk, false, nullptr);
    if (auto layer = reader.release_layer()) {
        std::string out;
        patch_files::create_layer_chunk(out, *layer);
    }
    return 0;
}
