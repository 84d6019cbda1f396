#pragma once
// A small writer of "qwsi" sample packages, with every field open to damage. Only tests make
// these packages; the program itself only reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/packages/compression.h"
#include "audio/packages/package_packing.h"
#include "audio/packages/package_test_support.h"

namespace testing_support {

struct qwsi_entry {
    std::string path;
    std::string bytes;
};

// Entry count, then each path with its terminator, offset and size; items one after another.
inline std::string qwsi_directory(const std::vector<qwsi_entry>& entries) {
    std::string out = be32(uint32_t(entries.size()));
    uint32_t offset = 0;
    for (const qwsi_entry& e : entries) {
        out += e.path + std::string(1, '\0') + be32(offset) + be32(uint32_t(e.bytes.size()));
        offset += uint32_t(e.bytes.size());
    }
    return out;
}

inline std::string qwsi_items(const std::vector<qwsi_entry>& entries) {
    std::string out;
    for (const qwsi_entry& e : entries) out += e.bytes;
    return out;
}

// The stored block: expanded size and stream length in front of the zlib stream, padded to
// whole 4-byte groups, spread with filler. Sizes can be given other than the true ones.
inline std::string qwsi_block(const std::string& directory, int64_t claimed_size = -1, int64_t claimed_length = -1,
                              const std::string& stream_override = std::string()) {
    std::string stream;
    quendel::filez::compress_data(stream, directory);
    if (!stream_override.empty()) stream = stream_override;
    std::string plain = be32(uint32_t(claimed_size < 0 ? directory.size() : uint64_t(claimed_size))) +
                        be32(uint32_t(claimed_length < 0 ? stream.size() : uint64_t(claimed_length))) + stream;
    plain.append((4 - plain.size() % 4) % 4, '\0');
    return quendel::filez::spread_bytes(plain, [] { return uint8_t(0xEE); });
}

// Magic, version, header length H, the block (filled up to H with filler), the items.
inline std::string qwsi_file(const std::string& block, const std::string& items, uint64_t header_length = 0,
                             uint32_t version = 1000, const std::string& magic = "qwsi") {
    if (header_length == 0) header_length = 12 + block.size();
    std::string out = magic + be32(version) + be32(uint32_t(header_length)) + block;
    if (out.size() < header_length) out.append(header_length - out.size(), char(0x5A));
    return out + items;
}

inline std::string qwsi_file(const std::vector<qwsi_entry>& entries, uint64_t header_length = 0) {
    return qwsi_file(qwsi_block(qwsi_directory(entries)), qwsi_items(entries), header_length);
}

} // namespace testing_support
