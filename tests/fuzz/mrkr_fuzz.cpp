// The "mrkr" slice marker reader on arbitrary payloads; what reads is written back.
#include <cstddef>
#include <cstdint>

#include "base/chunks/chunk.h"
#include "base/err/exception.h"
#include "base/tools/marker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chunks::mutable_chunk stored(tools::marker::chunk_tag);
    if (size) stored.append_data(data, size);
    try {
        tools::marker::read_chunk(stored)->write_chunk();
    } catch (const err::exception&) {
    }
    return 0;
}
