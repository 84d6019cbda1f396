#include "audio/tools/static_buffer_sample_source.h"

#include <gtest/gtest.h>

#include "audio/tools/sample_readers.h"

namespace {

TEST(StaticBufferSampleSource, EveryFrameLiesInOneWindowOverTheCallersBuffers) {
    float left[5] = {1, 2, 3, 4, 5}, right[5] = {6, 7, 8, 9, 10};
    float* buffers[] = {left, right};
    audio::static_buffer_sample_source source(buffers, 5, 2, 1, 44100.7f);
    EXPECT_EQ(source.get_reference_count(), 1);
    EXPECT_EQ(source.get_length(), 5);
    EXPECT_EQ(source.get_channels(), 2u);
    EXPECT_EQ(source.get_sample_rate(), 44100u);
    EXPECT_EQ(source.get_bits_per_sample(), 32u);
    EXPECT_FALSE(source.is_empty());
    EXPECT_EQ(source.get_loop().start, 0);
    EXPECT_EQ(source.get_loop().end, 5);
    EXPECT_EQ(source.get_loop().mode, 0);
    EXPECT_TRUE(source.get_markers().empty());

    for (int64_t frame : {0, 3, 99}) {
        const auto page = source.get(frame);
        EXPECT_EQ(page.get_first(), 0u);
        EXPECT_EQ(page.get_end(), 5u);
        EXPECT_EQ(page.get_buffer_count(), 2u);
        EXPECT_EQ(page.get_buffer(1), right);
        EXPECT_EQ(page.get_page(), nullptr);
    }
    float out[3];
    float* into[] = {out, out};
    EXPECT_EQ(Audio::tools::read(into, 0, source, 2, 2, 10), 3);
    source.remove_reference();
}

// Only an owner that asks has its buffers looked at; the windows then carry what was found, in
// copies too.
TEST(StaticBufferSampleSource, WindowsCarryWhatTheOwnerHadFoundOfTheSamplesOrigin) {
    float left[9] = {0.5f, -0.25f, 1.0f / 32768, 0, 0, 0, 0, 0, -1}, right[9] = {};
    float* buffers[] = {left, right};
    audio::static_buffer_sample_source source(buffers, 9, 2, 0, 44100.0f);
    EXPECT_FALSE(source.get(0).is_16_bit_origin()) << "not looked at";
    EXPECT_TRUE(source.note_16_bit_origin());
    const auto page = source.get(4);
    const audio::float_buffers_data_page_reference copy(page);
    EXPECT_TRUE(page.is_16_bit_origin());
    EXPECT_TRUE(copy.is_16_bit_origin());
    right[8] = 0.1f;
    EXPECT_FALSE(source.note_16_bit_origin()) << "any channel";
    EXPECT_FALSE(source.get(0).is_16_bit_origin());
}

TEST(StaticBufferSampleSource, AnEmptyBufferHasALoopOfOneFrame) {
    float* none[] = {nullptr};
    audio::static_buffer_sample_source source(none, 0, 1, 0, 48000.0f);
    EXPECT_EQ(source.get_loop().end, 1);
    EXPECT_TRUE(source.get(0).empty());
}

} // namespace
