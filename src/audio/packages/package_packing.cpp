#include "audio/packages/package_packing.h"

#include <cstdint>

#include "audio/packages/package_key.h"
#include "base/files/crypted_file.h"

namespace quendel::filez {

namespace pk = package_key;

namespace {

constexpr uint8_t first_mask = uint8_t(0x0F << pk::pair_first_shift);
constexpr uint8_t second_mask = uint8_t(0x0F << pk::pair_second_shift);

} // namespace

std::string unpack_spread_bytes(const uint8_t* stored, uint64_t count, bool with_pairs) {
    std::string out(count / 2, '\0');
    const uint64_t groups = count / 8;
    for (uint64_t g = 0; g < groups; ++g)
        for (int j = 0; j < 4; ++j)
            out[4 * g + j] = char(stored[8 * g + pk::group_positions[j]] ^ pk::group_pattern[j]);
    if (!with_pairs) return out;
    const uint8_t* pair = stored + 8 * groups;
    for (uint64_t i = 4 * groups; i < out.size(); ++i, pair += 2) {
        const uint8_t high = uint8_t(pair[0] ^ pk::pair_byte) >> pk::pair_first_shift & 0x0F;
        const uint8_t low = uint8_t(pair[1] ^ pk::pair_byte) >> pk::pair_second_shift & 0x0F;
        out[i] = char(high << 4 | low);
    }
    return out;
}

std::string spread_bytes(const std::string& bytes, const filler_source& filler) {
    std::string out(bytes.size() * 2, '\0');
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    auto* stored = reinterpret_cast<uint8_t*>(out.data());
    const uint64_t groups = bytes.size() / 4;
    for (uint64_t g = 0; g < groups; ++g) {
        uint8_t* group = stored + 8 * g;
        for (int k = 0; k < 8; ++k) group[k] = filler();
        for (int j = 0; j < 4; ++j) group[pk::group_positions[j]] = uint8_t(in[4 * g + j] ^ pk::group_pattern[j]);
    }
    uint8_t* pair = stored + 8 * groups;
    for (uint64_t i = 4 * groups; i < bytes.size(); ++i, pair += 2) {
        const uint8_t high = in[i] >> 4, low = in[i] & 0x0F;
        pair[0] = uint8_t((filler() & ~first_mask) | high << pk::pair_first_shift) ^ pk::pair_byte;
        pair[1] = uint8_t((filler() & ~second_mask) | low << pk::pair_second_shift) ^ pk::pair_byte;
    }
    return out;
}

void scramble_with_key(void* bytes, uint64_t count, int64_t offset, const std::string& key) noexcept {
    // The scrambled view's rule: key byte by position, here counted from offset.
    cryption::easy_crypt::apply(bytes, count, offset, 0, INT64_MAX, key);
}

uint64_t max_inflated_size(uint64_t stream_length) noexcept {
    constexpr uint64_t best_ratio = 1032;
    if (stream_length > UINT64_MAX / best_ratio - 1) return UINT64_MAX;
    return stream_length * best_ratio + 64;
}

} // namespace quendel::filez
