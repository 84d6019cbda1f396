#include "audio/files/frame_decoders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"

namespace {

using audiofiles::frame_decoder;
using audiofiles::sample_coding;
using audiofiles::sample_layout;

struct decoder_case {
    const char* name;
    frame_decoder decode;
    uint32_t width;
};

const decoder_case k_decoders[] = {
    {"int8", audiofiles::decode_int8, 1},         {"uint8", audiofiles::decode_uint8, 1},
    {"int16 be", audiofiles::decode_int16_be, 2}, {"int16 le", audiofiles::decode_int16_le, 2},
    {"int24 be", audiofiles::decode_int24_be, 3}, {"int24 le", audiofiles::decode_int24_le, 3},
    {"int32 be", audiofiles::decode_int32_be, 4}, {"int32 le", audiofiles::decode_int32_le, 4},
    {"float32 be", audiofiles::decode_float32_be, 4}, {"float32 le", audiofiles::decode_float32_le, 4},
};

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Floats compared bit for bit, so that a NaN equals the same NaN.
std::vector<uint32_t> bits_of(const std::vector<float>& v) {
    std::vector<uint32_t> out;
    for (float f : v) out.push_back(bits_of(f));
    return out;
}

std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

TEST(FrameDecoders, DecodeEachStoredFormat) {
    const float nan = std::nanf("");
    struct row {
        frame_decoder decode;
        std::string bytes;
        std::vector<float> expected;
    } rows[] = {
        {audiofiles::decode_int16_be, std::string("\x80\x00\x7F\xFF\x00\x01", 6), {-1.0f, 0.999969482421875f, 0x1p-15f}},
        {audiofiles::decode_int16_le, std::string("\x00\x80\xFF\x7F\x01\x00", 6), {-1.0f, 0.999969482421875f, 0x1p-15f}},
        {audiofiles::decode_int24_be, std::string("\x40\x00\x00\xFF\xFF\xFF\x80\x00\x00\x7F\xFF\xFF", 12),
         {0.5f, -0x1p-23f, -1.0f, 8388607.0f / 8388608.0f}},
        {audiofiles::decode_int24_le, std::string("\x00\x00\x40\xFF\xFF\xFF\x00\x00\x80\xFF\xFF\x7F", 12),
         {0.5f, -0x1p-23f, -1.0f, 8388607.0f / 8388608.0f}},
        {audiofiles::decode_int8, std::string("\x80\x7F\x00\x01", 4), {-1.0f, 0.9921875f, 0.0f, 0.0078125f}},
        {audiofiles::decode_uint8, std::string("\x00\xFF\x80\x81", 4), {-1.0f, 0.9921875f, 0.0f, 0.0078125f}},
        {audiofiles::decode_int32_be, std::string("\x7F\xFF\xFF\xFF\x80\x00\x00\x00\x00\x00\x00\x01", 12),
         {1.0f, -1.0f, 0x1p-31f}},
        {audiofiles::decode_int32_le, std::string("\xFF\xFF\xFF\x7F\x00\x00\x00\x80\x01\x00\x00\x00", 12),
         {1.0f, -1.0f, 0x1p-31f}},
        {audiofiles::decode_float32_be, std::string("\x3F\x80\x00\x00\x40\x20\x00\x00\x7F\xC0\x00\x00", 12),
         {1.0f, 2.5f, nan}},
        {audiofiles::decode_float32_le, std::string("\x00\x00\x80\x3F\x00\x00\x20\x40\x01\x00\x80\x7F", 12),
         {1.0f, 2.5f, std::bit_cast<float>(0x7F800001u)}},
    };
    for (const row& r : rows) {
        std::vector<float> out(r.expected.size(), -99.0f);
        float* destinations[] = {out.data()};
        r.decode(reinterpret_cast<const uint8_t*>(r.bytes.data()), destinations, 1, out.size());
        EXPECT_EQ(bits_of(out), bits_of(r.expected)) << "bytes of row " << (&r - rows);
    }
    // A signalling NaN keeps its pattern: nothing is computed on floats.
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(0x7F800001u)));
}

TEST(FrameDecoders, NullDestinationSkipsItsChannelAndNothingIsWrittenForNoFrames) {
    for (const decoder_case& d : k_decoders) {
        SCOPED_TRACE(d.name);
        const std::vector<uint8_t> bytes = random_bytes(3 * 2 * d.width, 7);
        std::vector<float> left(3, -99.0f), untouched(3, -99.0f);
        float* both[] = {left.data(), nullptr};
        d.decode(bytes.data(), both, 2, 3);
        // Channel 0 of frame k lies two samples after channel 0 of frame k - 1.
        std::vector<uint8_t> mono;
        for (int k = 0; k < 3; ++k) mono.insert(mono.end(), bytes.begin() + 2 * k * d.width, bytes.begin() + (2 * k + 1) * d.width);
        std::vector<float> expected(3);
        float* one[] = {expected.data()};
        d.decode(mono.data(), one, 1, 3);
        EXPECT_EQ(bits_of(left), bits_of(expected));

        float* table[] = {untouched.data(), untouched.data()};
        d.decode(bytes.data(), table, 2, 0);
        d.decode(bytes.data(), table, 0, 3);
        EXPECT_EQ(untouched, std::vector<float>(3, -99.0f));
        EXPECT_EQ(table[0], untouched.data()) << "the table is left as it was";
    }
}

TEST(FrameDecoders, OneFrameAloneDecodesAsInsideALongRun) {
    for (const decoder_case& d : k_decoders) {
        SCOPED_TRACE(d.name);
        for (uint64_t m : {1u, 2u, 3u, 6u}) {
            const uint64_t n = 37;
            const std::vector<uint8_t> bytes = random_bytes(n * m * d.width, uint32_t(m));
            std::vector<std::vector<float>> run(m, std::vector<float>(n)), alone(m, std::vector<float>(n));
            std::vector<float*> run_table, alone_table;
            for (uint64_t c = 0; c < m; ++c) run_table.push_back(run[c].data());
            d.decode(bytes.data(), run_table.data(), m, n);
            // As a reader gathers a frame split across two pages: a copy of the frame, decoded alone.
            for (uint64_t k = 0; k < n; ++k) {
                std::vector<uint8_t> frame(bytes.begin() + k * m * d.width, bytes.begin() + (k + 1) * m * d.width);
                alone_table.clear();
                for (uint64_t c = 0; c < m; ++c) alone_table.push_back(alone[c].data() + k);
                d.decode(frame.data(), alone_table.data(), m, 1);
            }
            for (uint64_t c = 0; c < m; ++c) EXPECT_EQ(bits_of(alone[c]), bits_of(run[c])) << m << " channels";
        }
    }
}

// The source is a heap block of exactly the run's bytes: AddressSanitizer reports any byte read
// after the last sample of the last frame.
TEST(FrameDecoders, ReadNothingPastTheLastSample) {
    for (const decoder_case& d : k_decoders) {
        SCOPED_TRACE(d.name);
        for (uint64_t m : {1u, 2u, 5u}) {
            const uint64_t n = 11;
            const std::size_t size = std::size_t(n * m * d.width);
            const std::vector<uint8_t> pattern = random_bytes(size, 3);
            const std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
            std::memcpy(exact.get(), pattern.data(), size);
            std::vector<std::vector<float>> out(m, std::vector<float>(n));
            std::vector<float*> table;
            for (auto& c : out) table.push_back(c.data());
            d.decode(exact.get(), table.data(), m, n);
            // The last channel's last sample ends the block: it was read, and it decodes alone too.
            std::vector<float> last(1);
            float* last_table[] = {last.data()};
            d.decode(exact.get() + size - d.width, last_table, 1, 1);
            EXPECT_EQ(bits_of(out[m - 1][n - 1]), bits_of(last[0]));
        }
    }
}

// ---- the readers' choice ---------------------------------------------------------------------

// One mono frame each, written out byte by byte, as a reader decodes it.
TEST(FrameDecoding, DecodesEachWidthInBothByteOrders) {
    struct row {
        const char* name;
        sample_layout layout; // mono
        std::string bytes;
        std::vector<float> expected;
    } rows[] = {
        {"WAV 8-bit unsigned", {1, 1, 1, 8, false, sample_coding::unsigned_integer}, std::string("\x00\x80\xFF", 3),
         {-1.0f, 0.0f, 0.9921875f}},
        {"AIFF 8-bit signed", {1, 1, 1, 8, true, sample_coding::signed_integer}, std::string("\x80\x00\x7F", 3),
         {-1.0f, 0.0f, 0.9921875f}},
        {"WAV 16-bit", {1, 2, 2, 16, false, sample_coding::signed_integer}, std::string("\x00\x80\xFF\x7F", 4),
         {-1.0f, 32767.0f / 32768}},
        {"AIFF 16-bit", {1, 2, 2, 16, true, sample_coding::signed_integer}, std::string("\x80\x00\x7F\xFF", 4),
         {-1.0f, 32767.0f / 32768}},
        {"WAV 24-bit", {1, 3, 3, 24, false, sample_coding::signed_integer}, std::string("\x00\x00\x80\x01\x00\x00", 6),
         {-1.0f, 1.0f / 8388608}},
        {"AIFF 24-bit", {1, 3, 3, 24, true, sample_coding::signed_integer}, std::string("\x80\x00\x00\x00\x00\x01", 6),
         {-1.0f, 1.0f / 8388608}},
        {"20 valid bits mask the low nibble", {1, 3, 3, 20, false, sample_coding::signed_integer},
         std::string("\x1F\x00\x00", 3), {1.0f / 524288}},
        {"24 valid bits of 32 mask the low byte", {1, 4, 4, 24, false, sample_coding::signed_integer},
         std::string("\xFF\x01\x00\x00", 4), {1.0f / 8388608}},
        {"WAV 32-bit integer", {1, 4, 4, 32, false, sample_coding::signed_integer},
         std::string("\x00\x00\x00\x80\xFF\xFF\xFF\x7F", 8), {-1.0f, 1.0f}},
        {"AIFF 32-bit integer", {1, 4, 4, 32, true, sample_coding::signed_integer},
         std::string("\x80\x00\x00\x00\x00\x00\x00\x01", 8), {-1.0f, 0x1p-31f}},
        {"WAV float", {1, 4, 4, 32, false, sample_coding::ieee_float}, std::string("\x00\x00\xC0\x3F", 4), {1.5f}},
        {"AIFF fl32", {1, 4, 4, 32, true, sample_coding::ieee_float}, std::string("\x3F\xC0\x00\x00", 4), {1.5f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<float> out(r.expected.size(), -99.0f);
        float* channels[] = {out.data()};
        audiofiles::frame_decoding(r.layout)(reinterpret_cast<const uint8_t*>(r.bytes.data()), channels, out.size());
        EXPECT_EQ(out, r.expected);
    }
}

TEST(FrameDecoding, RefusesLayoutsNoDecoderReads) {
    struct row {
        const char* name;
        sample_layout layout;
    } rows[] = {
        {"no channels", {0, 2, 2, 16, false, sample_coding::signed_integer}},
        {"5-byte containers", {1, 5, 5, 32, false, sample_coding::signed_integer}},
        {"frames smaller than their samples", {2, 3, 2, 16, false, sample_coding::signed_integer}},
        {"more valid bits than the container", {1, 2, 2, 24, false, sample_coding::signed_integer}},
        {"no valid bits", {1, 2, 2, 0, false, sample_coding::signed_integer}},
        {"3-byte floats", {1, 3, 3, 24, false, sample_coding::ieee_float}},
        {"unsigned 16-bit", {1, 2, 2, 16, false, sample_coding::unsigned_integer}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(audiofiles::is_decodable(r.layout));
        EXPECT_THROW(audiofiles::frame_decoding{r.layout}, audiofiles::error::audio_file_error);
    }
}

// A sample as its definition gives it: the container's bytes in their order as a two's
// complement number (unsigned bytes less half their range), the bits below the valid ones
// dropped, over 2^(valid bits - 1); a float is its bits.
float defined_sample(const uint8_t* p, const sample_layout& l) {
    uint64_t raw = 0;
    for (uint32_t k = 0; k < l.container_bytes; ++k) raw = raw << 8 | (l.big_endian ? p[k] : p[l.container_bytes - 1 - k]);
    if (l.coding == sample_coding::ieee_float) return std::bit_cast<float>(uint32_t(raw));
    const uint32_t bits = 8 * l.container_bytes;
    const int64_t half = int64_t(1) << (bits - 1);
    int64_t v = l.coding == sample_coding::unsigned_integer ? int64_t(raw) - half
                                                           : (int64_t(raw) >= half ? int64_t(raw) - 2 * half : int64_t(raw));
    v >>= bits - l.valid_bits; // rounds down, as clearing the low bits of a two's complement does
    return float(double(v) / double(int64_t(1) << (l.valid_bits - 1)));
}

// Every kind of layout a WAV or AIFF header gives, against the definition, with one channel
// left without a destination; packed full-width ones go through the family's members.
TEST(FrameDecoding, DecodesEveryReadersLayoutAsDefined) {
    constexpr auto u = sample_coding::unsigned_integer, i = sample_coding::signed_integer, f = sample_coding::ieee_float;
    struct row {
        const char* name;
        uint32_t container, valid;
        bool big_endian;
        sample_coding coding;
        uint32_t padding;     // bytes after a frame's samples
        frame_decoder member; // null: masked
    } rows[] = {
        {"WAV 8-bit", 1, 8, false, u, 0, audiofiles::decode_uint8},
        {"WAV 5 of 8 bits", 1, 5, false, u, 0, nullptr},
        {"WAV 16-bit", 2, 16, false, i, 0, audiofiles::decode_int16_le},
        {"WAV 12 of 16 bits", 2, 12, false, i, 0, nullptr},
        {"WAV 16-bit, odd block align", 2, 16, false, i, 1, nullptr},
        {"WAV 24-bit", 3, 24, false, i, 0, audiofiles::decode_int24_le},
        {"WAV 20 of 24 bits", 3, 20, false, i, 0, nullptr},
        {"WAV 32-bit integer", 4, 32, false, i, 0, audiofiles::decode_int32_le},
        {"WAV 24 of 32 bits", 4, 24, false, i, 0, nullptr},
        {"WAV 28 of 32 bits", 4, 28, false, i, 0, nullptr},
        {"WAV 8 of 16 bits", 2, 8, false, i, 0, nullptr},
        {"WAV float", 4, 32, false, f, 0, audiofiles::decode_float32_le},
        {"WAV float, padded frames", 4, 32, false, f, 4, nullptr},
        {"AIFF 8-bit", 1, 8, true, i, 0, audiofiles::decode_int8},
        {"AIFF 16-bit", 2, 16, true, i, 0, audiofiles::decode_int16_be},
        {"AIFF 20-bit", 3, 20, true, i, 0, nullptr},
        {"AIFF 24-bit", 3, 24, true, i, 0, audiofiles::decode_int24_be},
        {"AIFF 32-bit", 4, 32, true, i, 0, audiofiles::decode_int32_be},
        {"AIFC fl32", 4, 32, true, f, 0, audiofiles::decode_float32_be},
    };
    for (const row& r : rows) {
        for (uint32_t m : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(m) + " channels");
            const sample_layout layout{m, m * r.container + r.padding, r.container, r.valid, r.big_endian, r.coding};
            const audiofiles::frame_decoding decoding(layout);
            EXPECT_EQ(decoding.get_member(), r.member);
            const uint64_t n = 257;
            const std::vector<uint8_t> bytes = random_bytes(n * layout.bytes_per_frame, 5 * m + r.container + r.valid);
            std::vector<std::vector<float>> decoded(m, std::vector<float>(n, -99.0f)), defined = decoded;
            std::vector<float*> table;
            for (uint32_t c = 0; c < m; ++c) {
                table.push_back(c == 1 ? nullptr : decoded[c].data());
                if (c == 1) continue;
                for (uint64_t k = 0; k < n; ++k)
                    defined[c][k] = defined_sample(bytes.data() + k * layout.bytes_per_frame + c * r.container, layout);
            }
            decoding(bytes.data(), table.data(), n);
            for (uint32_t c = 0; c < m; ++c) EXPECT_EQ(bits_of(decoded[c]), bits_of(defined[c])) << "channel " << c;
        }
    }
}

} // namespace
