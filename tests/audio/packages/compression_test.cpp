#include "audio/packages/compression.h"

#include <gtest/gtest.h>

#include <string>

#include "base/err/exception.h"
#include "base/test_error_text.h"

namespace {

using quendel::filez::compress_data;
using quendel::filez::uncompress_data;

std::string uncompress_message(const std::string& stream, int32_t size) {
    std::string out;
    return testing_support::error_text([&] { uncompress_data(out, stream, size); });
}

TEST(Compression, RoundTripsAndPadsShortResultsWithZeros) {
    std::string stream;
    compress_data(stream, "abc");
    std::string out;
    uncompress_data(out, stream, 5);
    EXPECT_EQ(out, std::string("abc\0\0", 5));

    std::string big;
    for (int i = 0; i < 100000; ++i) big += static_cast<char>((i * 7919) % 251);
    compress_data(stream, big);
    uncompress_data(out, stream, static_cast<int32_t>(big.size()));
    EXPECT_EQ(out, big);
}

TEST(Compression, EmptyInputGivesAValidStream) {
    std::string stream;
    compress_data(stream, "");
    EXPECT_FALSE(stream.empty());
    std::string out = "junk";
    uncompress_data(out, stream, 0);
    EXPECT_EQ(out, "");
}

TEST(Compression, CorruptOrOversizedStreamsAreRefused) {
    std::string stream;
    compress_data(stream, "abcdefghij");
    std::string flipped = stream;
    flipped[flipped.size() / 2] ^= 0x5a;
    const std::string expected = "uncompress_data() problems with uncompressing the data!";
    struct row {
        const char* what;
        std::string input;
        int32_t size;
    } rows[] = {
        {"result does not fit", stream, 2},
        {"truncated stream", stream.substr(0, stream.size() - 3), 10},
        {"empty stream", "", 10},
        {"not zlib at all", "this is not a zlib stream", 10},
        {"negative size", stream, -1},
        {"flipped byte", flipped, 10},
    };
    for (const row& r : rows) EXPECT_EQ(uncompress_message(r.input, r.size), expected) << r.what;
}

} // namespace
