#pragma once
// The constants of our two sample-package formats, shared by every reader and writer of them:
// how a directory block is spread over twice its length, and the two key texts that scramble
// the image package's header words, folder table and item table. They only keep the
// directories from being read at a glance: the keys ship with the program and protect nothing.
// The rules are documented in docs/formats.md; changing any value makes every package unreadable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quendel::filez::package_key {

// An 8-byte group carries 4 bytes: byte j sits at group_positions[j], combined by exclusive-or
// with group_pattern[j]; the other four places hold filler.
inline constexpr uint8_t group_pattern[4] = {0x6b, 0xd2, 0x1f, 0xa4};
inline constexpr uint8_t group_positions[4] = {5, 2, 7, 0};

// A byte left over after the whole groups becomes a pair of bytes: its high four bits in bits
// 1 to 4 of the first byte, its low four bits in bits 3 to 6 of the second, both bytes then
// combined by exclusive-or with pair_byte; the other bits are filler.
inline constexpr uint8_t pair_byte = 0x3c;
inline constexpr unsigned pair_first_shift = 1;
inline constexpr unsigned pair_second_shift = 3;

// Key text n, byte i: the i-th step of xorshift32 (x ^= x << 13; x ^= x >> 17; x ^= x << 5)
// from the seed, mapped to 1 + (x >> 24) mod 255, so no key byte is zero.
template <std::size_t Length>
constexpr std::array<uint8_t, Length> make_key_text(uint32_t seed) noexcept {
    std::array<uint8_t, Length> text{};
    uint32_t x = seed;
    for (std::size_t i = 0; i < Length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        text[i] = uint8_t(1 + (x >> 24) % 255);
    }
    return text;
}

// Key text 1 scrambles the header words (from offset key_offset_1) and the folder table (from 0).
inline constexpr std::size_t key_text_1_length = 512;
inline constexpr uint32_t key_text_1_seed = 0x71776966;
inline constexpr int64_t key_offset_1 = 77;
// Key text 2 scrambles the item table (from offset key_offset_2).
inline constexpr std::size_t key_text_2_length = 213;
inline constexpr uint32_t key_text_2_seed = 0x2f6d9c51;
inline constexpr int64_t key_offset_2 = 139;

inline const std::string& key_text_1() {
    static const std::string text = [] {
        constexpr auto bytes = make_key_text<key_text_1_length>(key_text_1_seed);
        return std::string(bytes.begin(), bytes.end());
    }();
    return text;
}

inline const std::string& key_text_2() {
    static const std::string text = [] {
        constexpr auto bytes = make_key_text<key_text_2_length>(key_text_2_seed);
        return std::string(bytes.begin(), bytes.end());
    }();
    return text;
}

} // namespace quendel::filez::package_key
