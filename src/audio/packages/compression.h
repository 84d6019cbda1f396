#pragma once
// zlib streams of in-memory blocks, for the compressed directories of sample packages.
// Nothing is written ahead of the stream: callers store the uncompressed size themselves.
#include <cstdint>
#include <string>

namespace quendel::filez {

// Replaces output with the zlib stream of input (default level).
void compress_data(std::string& output, const std::string& input);

// Sets output to exactly size bytes, zeroed, and decompresses input into it. A shorter result
// leaves the tail zero; a stream that is corrupt or does not fit throws.
void uncompress_data(std::string& output, const std::string& input, int32_t size);

} // namespace quendel::filez
