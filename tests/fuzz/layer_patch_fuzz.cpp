// A layer file on arbitrary bytes, opened as a user opens one (the load request; the file's
// length is the input's): a new layer or an error, never a byte past the input; what loads is
// saved again with the project.
#include <cstddef>
#include <cstdint>

#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_plugin::plugin& plugin = fuzz_plugin::plugin::get();
    if (plugin.load_file(data, size)) plugin.get_chunk();
    plugin.reset();
    return 0;
}
