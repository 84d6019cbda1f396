// Chunk streams in memory: the parser over a whole buffer, and the stream walking each
// chunk's sub-chunks and fixed fields, in both header forms.
#include <cstdint>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "fuzz_input.h"

namespace {

template <class Stream>
void walk(const chunks::chunk& parent, int depth) {
    Stream stream(parent);
    try {
        while (!stream.at_end()) {
            const chunks::chunk sub = stream.next_chunk();
            if (depth < 4) walk<Stream>(sub, depth + 1);
        }
    } catch (const err::exception&) {
    }
    Stream fields(parent);
    try {
        fields.read_uint32();
        fields.read_uint64();
        fields.skip(fields.bytes_left() / 2);
        uint8_t rest[16];
        fields.read_bytes(rest, fields.bytes_left() < sizeof rest ? fields.bytes_left() : sizeof rest);
    } catch (const err::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const memory::data_ptr buffer = fuzz_input::exact_buffer(data, size);
    chunks::chunk_parser parser(buffer);
    int steps = 0;
    for (auto it = parser.begin(); !it.at_end() && steps < 100000; ++it, ++steps) walk<chunks::chunk_input_stream>(*it, 0);
    const chunks::chunk whole(chunks::make_tag("fuzz"), buffer);
    walk<chunks::chunk_input_stream>(whole, 0);
    walk<chunks::chunk_input_stream_64>(whole, 0);
    return 0;
}
