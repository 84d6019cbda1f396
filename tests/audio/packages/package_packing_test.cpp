#include "audio/packages/package_packing.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/packages/package_key.h"

namespace {

using namespace quendel::filez;

uint32_t fnv1a(const std::string& bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

std::string counting(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += char(i * 37 + 11);
    return out;
}

uint8_t next_filler() {
    static uint8_t value = 0;
    return value = uint8_t(value * 13 + 7);
}

TEST(PackagePacking, TheFormatConstantsStayAsDocumented) {
    // Every package ever written depends on these; docs/formats.md gives the rule.
    const std::string& key1 = package_key::key_text_1();
    const std::string& key2 = package_key::key_text_2();
    ASSERT_EQ(key1.size(), 512u);
    ASSERT_EQ(key2.size(), 213u);
    EXPECT_EQ(key1.substr(0, 4), "\x18\x2b\x92\x9c");
    EXPECT_EQ(key2.substr(0, 4), std::string("\x01\xed\x59\x19", 4));
    EXPECT_EQ(fnv1a(key1), 0xbc0bcde6u);
    EXPECT_EQ(fnv1a(key2), 0x4e925e70u);
    EXPECT_EQ(key1.find('\0'), std::string::npos);
    EXPECT_EQ(key2.find('\0'), std::string::npos);

    // "ABCD" with zero filler: the carried bytes at places 5, 2, 7, 0 under the pattern; a
    // left-over byte as two nibbles at bits 1-4 and 3-6 under the fixed byte.
    const std::string stored = spread_bytes("ABCDE", [] { return uint8_t(0); });
    const std::string expected = {char('D' ^ 0xa4), 0, char('B' ^ 0xd2), 0,   0,
                                  char('A' ^ 0x6b), 0, char('C' ^ 0x1f), char((0x4 << 1) ^ 0x3c), char((0x5 << 3) ^ 0x3c)};
    EXPECT_EQ(stored, expected);
}

TEST(PackagePacking, SpreadBytesOfEveryLengthUnpackAgain) {
    for (std::size_t n = 0; n <= 17; ++n) {
        const std::string plain = counting(n);
        const std::string stored = spread_bytes(plain, next_filler);
        ASSERT_EQ(stored.size(), 2 * n);
        EXPECT_EQ(unpack_spread_bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), true), plain)
            << n;
    }
}

TEST(PackagePacking, WithoutPairsTheBytesAfterTheWholeGroupsStayZero) {
    const std::string plain = counting(6); // one whole group, two bytes left over
    const std::string stored = spread_bytes(plain, next_filler);
    const std::string unpacked =
        unpack_spread_bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), false);
    EXPECT_EQ(unpacked, plain.substr(0, 4) + std::string(2, '\0'));
    // A block of 13 bytes carries 6: one group, then zeros.
    EXPECT_EQ(unpack_spread_bytes(reinterpret_cast<const uint8_t*>(stored.data()), 13, false).size(), 6u);
}

TEST(PackagePacking, ScramblingTwiceRestoresAndFollowsTheOffset) {
    const std::string& key = package_key::key_text_2();
    std::string bytes = counting(300);
    scramble_with_key(bytes.data(), bytes.size(), 139, key);
    EXPECT_EQ(char(bytes[0] ^ counting(1)[0]), key[139]);
    EXPECT_EQ(char(bytes[100] ^ counting(101)[100]), key[(100 + 139) % 213]);
    scramble_with_key(bytes.data(), bytes.size(), 139, key);
    EXPECT_EQ(bytes, counting(300));
}

} // namespace
