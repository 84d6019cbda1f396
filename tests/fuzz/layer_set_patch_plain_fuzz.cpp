// The layer-set file target on plain layer chunks of its layers, scrambled here as the writer scrambles them
// (see plain_layer_chunks.h): the mutations reach the reader's fields instead of noise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plain_layer_chunks.h"
#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz_plain::scrambled(data, size);
    fuzz_plugin::plugin& plugin = fuzz_plugin::plugin::get();
    if (plugin.load_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) plugin.get_chunk();
    plugin.reset();
    return 0;
}
