#pragma once
// The steps that turn a package directory into the bytes stored in the file and back:
// spreading over twice the length with filler, and scrambling with a key text. The constants
// are in package_key.h.
#include <cstdint>
#include <functional>
#include <string>

namespace quendel::filez {

// Gives one filler byte per call.
using filler_source = std::function<uint8_t()>;

// The count / 2 bytes carried by count stored bytes. Every whole 8-byte group gives 4 bytes;
// with pairs, each output byte after them comes from the next pair of stored bytes, otherwise
// those output bytes stay 0.
std::string unpack_spread_bytes(const uint8_t* stored, uint64_t count, bool with_pairs);

// The stored form of bytes, twice as long: whole 4-byte groups as 8-byte groups, each byte
// left over as a pair. Filler comes from the source.
std::string spread_bytes(const std::string& bytes, const filler_source& filler);

// Combines byte i by exclusive-or with key[(i + offset) mod key length]; doing it twice
// restores the bytes.
void scramble_with_key(void* bytes, uint64_t count, int64_t offset, const std::string& key) noexcept;

// The largest result a zlib stream of that length can give (its best ratio is below
// 1032 : 1); a directory that claims more is not a zlib stream of ours.
uint64_t max_inflated_size(uint64_t stream_length) noexcept;

} // namespace quendel::filez
