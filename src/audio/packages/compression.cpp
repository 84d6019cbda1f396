#include "audio/packages/compression.h"

#include <zlib.h>

#include "base/err/exception.h"

namespace quendel::filez {

void compress_data(std::string& output, const std::string& input) {
    // Room for zlib's worst case on incompressible input.
    uLongf length = static_cast<uLongf>(static_cast<double>(input.size()) * 1.002 + 12.0);
    if (length < compressBound(static_cast<uLong>(input.size()))) length = compressBound(static_cast<uLong>(input.size()));
    output.assign(length, '\0');
    const int result = compress(reinterpret_cast<Bytef*>(output.data()), &length,
                                reinterpret_cast<const Bytef*>(input.data()), static_cast<uLong>(input.size()));
    if (result != Z_OK) throw err::runtime_error("compress_data() problems with compressing data!");
    output.resize(length);
}

void uncompress_data(std::string& output, const std::string& input, int32_t size) {
    if (size < 0) throw err::runtime_error("uncompress_data() problems with uncompressing the data!");
    output.assign(static_cast<std::size_t>(size), '\0');
    uLongf length = static_cast<uLongf>(size);
    // zlib reads only what the stream needs and never writes past length.
    const int result = uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                                  reinterpret_cast<const Bytef*>(input.data()), static_cast<uLong>(input.size()));
    if (result != Z_OK) throw err::runtime_error("uncompress_data() problems with uncompressing the data!");
}

} // namespace quendel::filez
