#include "script/patch_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace {

std::string old_block(const std::string& name, const std::string& text1, bool fill_text1) {
    std::string out(8 + 1860, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, "pinf", 4);
    chunks::write_be32(p + 4, 1860);
    chunks::write_be32(p + 8, 1000);
    std::memcpy(p + 12, name.data(), name.size());
    if (fill_text1) std::memset(p + 8 + 1028, 'x', 512);
    else std::memcpy(p + 8 + 1028, text1.data(), text1.size());
    return out;
}

TEST(PatchInfo, WrittenChunkHasTheSpecifiedSizeAndReadsBack) {
    patch_info info("Pad");
    info.set(7, "product");
    std::string out;
    EXPECT_EQ(info.save(out), 32u + 11u * 16u + 3u + 7u);
    EXPECT_EQ(out.size(), 32u + 11u * 16u + 3u + 7u);
    patch_info back;
    back.read_raw(reinterpret_cast<const uint8_t*>(out.data()), out.size());
    EXPECT_EQ(back, info);
}

TEST(PatchInfo, VersionsOfTheChunk) {
    std::string v1500;
    patch_info("x").save(v1500);
    chunks::write_be32(reinterpret_cast<uint8_t*>(v1500.data()) + 8, 1500);
    struct row {
        std::string bytes;
        std::string name;
        std::string text1;
    };
    const row rows[] = {
        {old_block("Old name", "notes", false), "Old name", "notes"},
        {old_block("Full", "", true), "Full", std::string(512, 'x')},
        {v1500, "", ""},
        {old_block("Cut", "short", false).substr(0, 8 + 1030), "Cut", "sh"}, // as far as the chunk holds
    };
    for (const row& r : rows) {
        patch_info info("stays?");
        info.read_raw(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size());
        EXPECT_EQ(info.get_name(), r.name);
        EXPECT_EQ(info.get(1), r.text1);
    }
}

TEST(PatchInfo, OtherTagsAreRefused) {
    patch_info info;
    const std::string bytes = "strn\0\0\0\x04\0\0\x07\xD0";
    EXPECT_THROW(info.read_raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), err::runtime_error);
    try {
        info.read_raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "patch_info::patch_info() not valid raw patch_info data!");
    }
}

TEST(PatchInfo, TextsWhoseLengthRunsPastTheirChunkAreSkipped) {
    patch_info info("Name");
    info.set(2, "two");
    std::string out;
    info.save(out);
    // The length word of text 2 (third "strn" behind the 32-byte head) says one byte more.
    const std::size_t text2 = 32 + 16 + 4 + 16;
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    ASSERT_EQ(std::memcmp(p + text2, "strn", 4), 0);
    chunks::write_be32(p + text2 + 12, 4);
    patch_info back;
    back.read_raw(p, out.size());
    EXPECT_EQ(back.get_name(), "Name");
    EXPECT_EQ(back.get(2), "");
}

TEST(PatchInfo, APayloadShorterThanItsHeadHoldsNoTexts) {
    // A current-version chunk whose size ends inside the head, the input ending there too.
    const uint8_t bytes[] = {'p', 'i', 'n', 'f', 0, 0, 0, 0xda, 0, 0, 0x07, 0xd0, 0, 0, 0, 0x70,
                             'i', 0, 0, 'n', 0, 0, 0, 'f'};
    const std::vector<uint8_t> exact(std::begin(bytes), std::end(bytes));
    patch_info back("kept?");
    back.read_raw(exact.data(), exact.size());
    EXPECT_EQ(back.get_name(), "");
}

} // namespace
