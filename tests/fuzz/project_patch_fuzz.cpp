// A project chunk (the plug-in's state) on arbitrary bytes, handed over as a host does
// (effSetChunk, the input's length as the count): read into a new project or refused with the
// current one kept; what reads is saved again.
#include <cstddef>
#include <cstdint>

#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_plugin::plugin& plugin = fuzz_plugin::plugin::get();
    if (plugin.set_chunk(data, size)) plugin.get_chunk();
    plugin.reset();
    return 0;
}
