#pragma once
// Fixed byte orders of stored numbers: chunk files and host chunks are big-endian, RIFF is
// little-endian, whatever the machine's own order is.
#include <cstdint>

namespace chunks {

inline uint32_t read_be32(const uint8_t* p) noexcept {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t read_be64(const uint8_t* p) noexcept {
    return uint64_t(read_be32(p)) << 32 | read_be32(p + 4);
}
inline uint32_t read_le32(const uint8_t* p) noexcept {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

inline void write_be32(uint8_t* p, uint32_t v) noexcept {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void write_be64(uint8_t* p, uint64_t v) noexcept {
    write_be32(p, uint32_t(v >> 32));
    write_be32(p + 4, uint32_t(v));
}

} // namespace chunks
