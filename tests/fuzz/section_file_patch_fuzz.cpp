// A section file on arbitrary bytes: read into a new layer or refused, then imported into
// another layer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/layer_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    layer_patch_reader reader(std::string_view(reinterpret_cast<const char*>(data), size), {},
                              layer_patch_reader::section_file_chunk, false, nullptr);
    if (auto sections = reader.release_layer()) {
        dsp::sampler::layer_audio target("target", 0);
        patch_files::import_sections(target, *sections, {});
        std::string out;
        patch_files::create_layer_chunk(out, target);
    }
    return 0;
}
