#include "audio/files/sample_converters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/files/buffers_offset.h"

namespace {

using audiofiles::sample_coding;
using audiofiles::sample_layout;

// Both byte orders and every container: one mono frame each, written out byte by byte.
TEST(SampleConverters, ConvertEachWidthInBothByteOrders) {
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
        audiofiles::choose_converter(r.layout)(reinterpret_cast<const uint8_t*>(r.bytes.data()), out.size(), r.layout,
                                               channels);
        EXPECT_EQ(out, r.expected);
    }
}

TEST(SampleConverters, RefuseLayoutsNoConverterReads) {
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
        EXPECT_FALSE(audiofiles::is_convertible(r.layout));
        EXPECT_THROW(audiofiles::choose_converter(r.layout), audiofiles::error::audio_file_error);
    }
}

TEST(BuffersOffset, MovesEveryChannelOnAndKeepsNullChannelsNull) {
    for (uint64_t count : {uint64_t(3), uint64_t(12)}) { // inline, and on the heap beyond ten
        SCOPED_TRACE(count);
        std::vector<float> storage(count * 8);
        std::vector<float*> pointers;
        for (uint64_t k = 0; k < count; ++k) pointers.push_back(k == 1 ? nullptr : storage.data() + k * 8);
        memory::buffers_offset offset(pointers.data(), count, 2);
        offset.advance(3);
        EXPECT_EQ(offset.size(), count);
        EXPECT_EQ(offset.get()[0], storage.data() + 5);
        EXPECT_EQ(offset.get()[1], nullptr);
        EXPECT_EQ(offset.get()[count - 1], storage.data() + (count - 1) * 8 + 5);
    }
}

} // namespace
