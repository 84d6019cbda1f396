// The "mrkc" slice marker list reader on arbitrary payloads; what reads is written back and
// looked up.
#include <cstddef>
#include <cstdint>

#include "base/chunks/chunk.h"
#include "base/err/exception.h"
#include "base/tools/marker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chunks::mutable_chunk stored(tools::marker_list::chunk_tag);
    if (size) stored.append_data(data, size);
    try {
        const tools::marker_list_ptr list = tools::marker_list::read_chunk(stored);
        list->write_chunk();
        const tools::marker_lookup_ptr lookup = tools::marker_lookup::create(*list);
        list->update_ends();
    } catch (const err::exception&) {
    }
    return 0;
}
