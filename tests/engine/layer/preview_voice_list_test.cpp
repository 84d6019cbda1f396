#include "engine/layer/preview_voice_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "layer_fixtures.h"
#include "voice/voice.h"

namespace {

using dsp::sampler::preview_voice_list;

// A generated sample at a chosen rate, looped over its middle.
class rated_source : public testing_support::paged_test_source {
public:
    explicit rated_source(uint32_t rate, uint64_t length = 20000) : paged_test_source(length, 2, 4096), rate_(rate) {
        loop.start = 1000;
        loop.end = 3000;
    }
    uint32_t get_sample_rate() const override { return rate_; }
    using paged_test_source::pre_read;
    void pre_read(audio::page_reference_list& pages, int64_t first, int64_t frames, bool forward) override {
        calls.push_back({first, frames, forward});
        pages.push_back(get(first));
    }

private:
    uint32_t rate_;
};

struct output {
    explicit output(uint32_t n) : left(n + 4), right(n + 4), frames(n), scratch(n) {}
    bool render(preview_voice_list& list, float gain = 1.0f) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        float* outs[2] = {left.data(), right.data()};
        return list.render(outs, frames, dsp::sampler::audio_channel_info(1), scratch, gain, 0.0f);
    }
    float peak() const {
        float p = 0.0f;
        for (uint32_t i = 0; i < frames; ++i) p = std::max({p, std::abs(left[i]), std::abs(right[i])});
        return p;
    }
    std::vector<float> left, right;
    uint32_t frames;
    dsp::sampler::render_buffers scratch;
};

TEST(PreviewVoiceList, PitchRatioAndLoopModeFollowRateAndFileKind) {
    struct row {
        float output_rate;
        uint32_t file_rate;
        int32_t kind;
        float ratio;
        int32_t loop_mode;
    };
    const row rows[] = {{44100.0f, 48000, 1, 1.0884354f, 0},
                        {48000.0f, 48000, 2, 1.0f, 1},
                        {48000.0f, 48000, 6, 1.0f, 2}};
    for (const row& r : rows) {
        rated_source source(r.file_rate);
        preview_voice_list list(r.output_rate);
        list.play_file(source, "/samples/a.wav", r.kind, nullptr, 1.0f);
        ASSERT_TRUE(list.has_voices());
        const dsp::sampler::voice* v = list.newest();
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(v->get_pitch_ratio(), r.ratio, 1e-5f) << r.kind;
        EXPECT_EQ(const_cast<dsp::sampler::voice*>(v)->get_reader().loop.get_mode(), r.loop_mode) << r.kind;
        ASSERT_FALSE(source.calls.empty());
        EXPECT_EQ(source.calls[0].frames, int64_t(0.3 * double(r.output_rate))) << "the start is read ahead";
        EXPECT_EQ(list.get_item().to_string(), "/samples/a.wav");
    }
}

TEST(PreviewVoiceList, ANewPreviewReleasesTheOldOneWhichFadesOut) {
    rated_source first(44100);
    rated_source second(44100);
    preview_voice_list list;
    output out(256);
    list.play_file(first, "/a.wav", 2, nullptr, 1.0f);
    EXPECT_TRUE(out.render(list));
    EXPECT_GT(out.peak(), 0.0f);
    list.play_file(second, "/b.wav", 2, nullptr, 1.0f);
    EXPECT_EQ(list.get_voice_count(), 2u);
    // 2048 frames of release: the first voice is gone within nine blocks, the second sounds on.
    for (int i = 0; i < 9; ++i) out.render(list);
    EXPECT_EQ(list.get_voice_count(), 1u);
    EXPECT_GT(out.peak(), 0.0f);
}

TEST(PreviewVoiceList, StopEmptiesTheItemAndTheListEndsByItself) {
    preview_voice_list list;
    list.stop(); // nothing to stop
    EXPECT_TRUE(list.get_item().empty());
    EXPECT_FALSE(list.has_voices());

    rated_source source(44100);
    const std::atomic<float> silent{0.0f}; // the project's preview volume at -120 dB
    list.play_file(source, "/a.wav", 1, &silent, 1.0f);
    // The voice holds the file's source for as long as it plays: no purge of the pools takes it.
    EXPECT_GT(source.get_reference_count(), 0);
    output out(512);
    EXPECT_TRUE(out.render(list));
    EXPECT_EQ(out.peak(), 0.0f) << "silent, still running";
    list.stop();
    EXPECT_TRUE(list.get_item().empty());
    EXPECT_TRUE(list.has_voices()) << "fading";
    for (int i = 0; i < 6 && list.has_voices(); ++i) out.render(list);
    EXPECT_FALSE(list.has_voices()) << "the faded voice is gone without a further stop";
    EXPECT_EQ(source.get_reference_count(), 0) << "and its hold on the source with it";
    EXPECT_FALSE(out.render(list));
}

TEST(PreviewVoiceList, AZonePlaysAndAZoneWithoutSampleStartsNothing) {
    rated_source source(44100);
    preview_voice_list list;
    dsp::sampler::zone z = test_support::audio_zone(&source, 0, 60, 60);
    list.play_zone(z, 2, nullptr, 1.0f);
    ASSERT_TRUE(list.has_voices());
    dsp::sampler::zone midi = test_support::midi_zone(60, 60);
    list.play_zone(midi, 2, nullptr, 1.0f);
    EXPECT_EQ(list.get_voice_count(), 1u) << "the previous preview plays on";
    list.play_zone_range(z, 100, 200, 1, nullptr, 1.0f);
    EXPECT_EQ(list.get_voice_count(), 2u);
    list.clear();
    EXPECT_FALSE(list.has_voices());
}

} // namespace
