// The section file target on plain layer chunks, scrambled here as the writer scrambles them
// (see plain_layer_chunks.h): the mutations reach the reader's fields instead of noise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/file_error.h"
#include "plain_layer_chunks.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string scrambled = fuzz_plain::scrambled(data, size);
    std::string bytes;
    try {
        bytes = patch_files::read_patch_file(files::filepath(fuzz_plugin::input_file(
            reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size())));
    } catch (const files::error::file&) {
        return 0; // longer than its header says: refused unread, as the loader refuses it
    }
    layer_patch_reader reader(bytes, {}, layer_patch_reader::section_file_chunk, false, nullptr);
    if (auto sections = reader.release_layer()) {
        dsp::sampler::layer_audio target("target", 0);
        patch_files::import_sections(target, *sections, {});
        std::string out;
        patch_files::create_layer_chunk(out, target);
    }
    return 0;
}
