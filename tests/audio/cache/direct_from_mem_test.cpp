#include "audio/cache/direct_from_mem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/cache/paged_memory.h"
#include "audio/files/wave.h"
#include "audio/files/wave_writer.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_mem;
using quendel::filez::paged_memory;

// Frame f of a channel holds f + 1000 x channel (as a 16-bit sample).
std::string stereo_wav(uint64_t frames) {
    std::string data;
    for (uint64_t f = 0; f < frames; ++f) data += sample_bytes(f, 2) + sample_bytes(f + 1000, 2);
    return riff(chunk("fmt ", fmt_payload(1, 2, 44100, 16)) + chunk("data", data) +
                chunk("smpl", smpl_payload({{1, 10, 99}})));
}

float stereo_sample(uint64_t frame, uint64_t channel) { return float(frame + 1000 * channel) / 32768; }

// A reader that says it holds length frames and delivers only the first `delivers`.
class short_reader : public audiofiles::audiofile {
public:
    short_reader(uint64_t length, uint32_t channels, uint64_t delivers, bool& deleted)
        : audiofile(nullptr), delivers_(delivers), deleted_(deleted) {
        format_.length = length;
        format_.channels = channels;
    }
    ~short_reader() override { deleted_ = true; }

    void read(float* const* buffers, uint64_t frames, uint64_t& frames_read) override {
        frames_read = std::min(frames, delivers_);
        for (uint32_t c = 0; c < format_.channels; ++c)
            for (uint64_t f = 0; f < frames_read; ++f) buffers[c][f] = float(f);
    }
    int32_t get_format_type() const override { return audiofiles::format_wav; }

private:
    uint64_t delivers_;
    bool& deleted_;
};

TEST(DirectFromMem, HoldsTheWholeSampleInOnePageFromThePagedMemory) {
    paged_memory memory(24576);
    {
        direct_from_mem source(new audiofiles::wave(memory_file_with(stereo_wav(1000))), memory, 0);
        // Two channel buffers of (1000 x 4 + 31) rounded down to 16 = 4016 bytes: 4 KiB blocks.
        EXPECT_EQ(source.get_page().block_bytes(), 4016u);
        EXPECT_EQ(memory.small_pool(0).get_bytes_in_use(), 2 * 4096);
        EXPECT_EQ(memory.get_bytes_in_use(), 2 * 4096);

        const auto first = source.get(0);
        const auto last = source.get(999);
        EXPECT_EQ(first.get_page(), last.get_page());
        EXPECT_EQ(first.get_first(), 0u);
        EXPECT_EQ(last.get_end(), 1000u);
        ASSERT_EQ(last.get_buffer_count(), 2u);
        for (uint64_t f : {0, 1, 500, 999})
            for (uint64_t c : {0, 1}) EXPECT_EQ(last.get_buffer(c)[f], stereo_sample(f, c)) << f << ", " << c;
        EXPECT_TRUE(first.get_page()->is_loaded());

        EXPECT_FALSE(source.is_empty());
        EXPECT_EQ(source.get_length(), 1000);
        EXPECT_EQ(source.get_channels(), 2u);
        EXPECT_EQ(source.get_sample_rate(), 44100u);
        EXPECT_EQ(source.get_bits_per_sample(), 16u);
        EXPECT_EQ(source.get_file_type(), audiofiles::format_wav);
        EXPECT_EQ(source.get_format().bytes_per_frame, 4u);
        EXPECT_EQ(source.get_loop().start, 10);
        EXPECT_EQ(source.get_loop().end, 100);
        EXPECT_EQ(source.get_loop().mode, 2);
        EXPECT_TRUE(source.get_markers().empty());
    }
    EXPECT_EQ(memory.get_bytes_in_use(), 0);
    memory.release_unused();
    EXPECT_EQ(memory.get_bytes_reserved(), 0);
}

TEST(DirectFromMem, PageReferencesCountThePageNotTheSource) {
    paged_memory memory(24576);
    direct_from_mem source(new audiofiles::wave(memory_file_with(stereo_wav(10))), memory, 0);
    {
        const auto a = source.get(3);
        auto b = a;
        EXPECT_EQ(source.get_page().get_reference_count(), 2);
        b.reset();
        EXPECT_EQ(source.get_page().get_reference_count(), 1);
        const audio::audio_sample_source& as_const = source;
        const auto c = as_const.get(9); // the second overload
        EXPECT_EQ(c.get_page(), a.get_page());
        EXPECT_EQ(source.get_page().get_reference_count(), 2);
    }
    EXPECT_EQ(source.get_page().get_reference_count(), 0);
    EXPECT_EQ(source.get_reference_count(), 0);
}

TEST(DirectFromMem, FramesOutsideTheSampleAreRefused) {
    paged_memory memory(24576);
    direct_from_mem source(new audiofiles::wave(memory_file_with(stereo_wav(10))), memory, 0);
    EXPECT_THROW(source.get(10), err::out_of_range);
    EXPECT_THROW(source.get(-1), err::out_of_range);
    EXPECT_EQ(source.get_page().get_reference_count(), 0);
}

TEST(DirectFromMem, ReadsFromFrameZeroWhereverTheReaderStood) {
    paged_memory memory(24576);
    auto* reader = new audiofiles::wave(memory_file_with(stereo_wav(100)));
    reader->seek(60);
    direct_from_mem source(reader, memory, 0);
    EXPECT_EQ(source.get(0).get_buffer(1)[0], stereo_sample(0, 1));
    EXPECT_EQ(source.get(0).get_buffer(0)[99], stereo_sample(99, 0));
}

TEST(DirectFromMem, SamplesNoPageCanHoldOrThatReadShortAreRefusedAndLeaveNothingBehind) {
    struct row {
        const char* name;
        uint64_t length;
        uint32_t channels;
        uint64_t delivers;
        std::string error;
    } rows[] = {
        {"short read", 100, 2, 60, "direct_from_mem::direct_from_mem() cannot read all audio data from file!"},
        {"no frames", 0, 2, 0, "direct_from_mem::direct_from_mem() the sample has no frames!"},
        {"no channels", 100, 0, 100, "direct_from_mem::direct_from_mem() the sample has 0 channels, a page holds 1 to 9!"},
        {"ten channels", 100, 10, 100, "direct_from_mem::direct_from_mem() the sample has 10 channels, a page holds 1 to 9!"},
    };
    paged_memory memory(24576);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bool deleted = false;
        EXPECT_EQ(error_text([&] { direct_from_mem(new short_reader(r.length, r.channels, r.delivers, deleted), memory, 0); }),
                  r.error);
        EXPECT_TRUE(deleted) << "the reader must go with the source";
        EXPECT_EQ(memory.get_bytes_in_use(), 0);
    }
    memory.release_unused();
}

// The page says whether its samples are all of 16-bit origin, whatever the file's format says:
// voices then need not look at them as they play.
TEST(DirectFromMem, ThePageNotesWhetherItsSamplesAreOf16BitOrigin) {
    const auto wav = [](uint32_t tag, uint32_t bits, const std::string& data) {
        return riff(chunk("fmt ", fmt_payload(tag, 1, 44100, bits)) + chunk("data", data));
    };
    std::string sixteen, twenty_four_on_grid, twenty_four, floats_on_grid, floats;
    for (uint64_t f = 0; f < 300; ++f) {
        sixteen += sample_bytes(f * 211, 2);
        twenty_four_on_grid += sample_bytes((f * 211 % 65536) << 8, 3);
        twenty_four += sample_bytes((f * 211 % 65536) << 8 | (f == 299 ? 1 : 0), 3);
        floats_on_grid += float_bytes(float(int32_t(f) - 150) / 32768.0f);
        floats += float_bytes(f == 7 ? 0.1f : float(int32_t(f) - 150) / 32768.0f);
    }
    const struct {
        const char* what;
        std::string file;
        bool noted;
    } rows[] = {
        {"16-bit", wav(1, 16, sixteen), true},
        {"24-bit holding 16-bit values", wav(1, 24, twenty_four_on_grid), true},
        {"24-bit, the last sample off the grid", wav(1, 24, twenty_four), false},
        {"float holding 16-bit values", wav(3, 32, floats_on_grid), true},
        {"float, one sample off the grid", wav(3, 32, floats), false},
    };
    for (const auto& r : rows) {
        paged_memory memory(24576);
        direct_from_mem source(new audiofiles::wave(memory_file_with(r.file)), memory, 0);
        EXPECT_EQ(source.get(0).is_16_bit_origin(), r.noted) << r.what;
    }
}

TEST(DirectFromMem, StartsWithTheGivenReferenceCount) {
    paged_memory memory(24576);
    auto* source = new direct_from_mem(new audiofiles::wave(memory_file_with(stereo_wav(4))), memory, 2);
    EXPECT_EQ(source->get_reference_count(), 2);
    EXPECT_EQ(source->get_user_count(), 0);
    source->remove_reference();
    EXPECT_EQ(source->remove_reference(), 0);
    delete source;
}

TEST(AudioSampleSource, OnlyTheBareBaseIsEmpty) {
    struct bare : audio::audio_sample_source {
        int64_t get_length() const override { return 0; }
        uint32_t get_channels() const override { return 0; }
        uint32_t get_sample_rate() const override { return 0; }
        uint32_t get_bits_per_sample() const override { return 0; }
        const audiofiles::audiofile_loop& get_loop() const override { return loop; }
        const tools::mark_pos_list& get_markers() const override { return markers; }
        void clear() override {}
        audio::float_buffers_data_page_reference get(int64_t) override { return {}; }
        audiofiles::audiofile_loop loop;
        tools::mark_pos_list markers;
    } base;
    EXPECT_TRUE(base.is_empty());
    audio::page_reference_list pages;
    base.pre_read(pages, 0, 100, true); // nothing to read ahead
    EXPECT_TRUE(pages.empty());
}

} // namespace
