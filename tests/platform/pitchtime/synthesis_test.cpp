#include "pitchtime/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "allocation_probe.h"
#include "kit_fixture.h"

namespace {

using namespace pitchtime_fixture;
using platform::pitchtime::pitch_marks;
using platform::pitchtime::synthesis;

constexpr int64_t tone_frames = 12000;
constexpr double tone_fundamental = 220.0;

struct tone_with_marks {
    audio tone;
    pitch_marks marks;
    explicit tone_with_marks(int channels = 1) : tone(harmonic_tone(tone_fundamental, tone_frames, channels)) {
        analyse(tone, marks);
    }
};

TEST(PitchtimeSynthesis, PitchAndTimeFactorsMoveFundamentalAndLengthIndependently) {
    struct factor_case {
        float pitch;
        float time;
        double fundamental;
        double length;
    };
    const factor_case cases[] = {
        {2.0f, 1.0f, 440.0, tone_frames},      {0.5f, 1.0f, 110.0, tone_frames},
        {1.0f, 2.0f, 220.0, 2 * tone_frames},  {1.0f, 0.5f, 220.0, tone_frames / 2},
        {1.5f, 1.25f, 330.0, 1.25 * tone_frames},
    };
    const tone_with_marks source;
    const double level = rms(source.tone[0], 4096, 4096);
    for (const auto& c : cases) {
        synthesis syn(&source.marks, 32, 1);
        syn.set_pitch_factor(c.pitch);
        syn.set_time_factor(c.time);
        syn.set_input_position(0);
        const auto r = render(syn, source.tone, 32);
        ASSERT_EQ(r.last_status, PITCHTIME_OK);
        const auto& out = r.out[0];
        const auto length = static_cast<double>(out.size());
        EXPECT_NEAR(length, c.length, 0.01 * c.length + 256) << c.pitch << " " << c.time;
        const auto middle = static_cast<int64_t>(c.length / 2);
        EXPECT_NEAR(fundamental(out, middle - 1024, 2048), c.fundamental, 0.01 * c.fundamental)
            << c.pitch << " " << c.time;
        const double gain = rms(out, middle - 1024, 2048) / level;
        EXPECT_GT(gain, 0.7) << c.pitch << " " << c.time;
        EXPECT_LT(gain, 1.42) << c.pitch << " " << c.time;
        EXPECT_TRUE(syn.has_finished());
    }
}

TEST(PitchtimeSynthesis, EqualFactorsReproduceTheInput) {
    struct copy_case {
        int channels;
        int64_t start;
        int64_t chunk;
        int block;
    };
    const copy_case cases[] = {{1, 0, 32, 32}, {2, 5000, 37, 32}, {2, 0, 256, 32}, {1, 8765, 1, 128}, {3, 777, 500, 128}};
    for (const auto& c : cases) {
        const tone_with_marks source(c.channels);
        synthesis syn(&source.marks, c.block, c.channels);
        syn.set_input_position(c.start);
        audio from_start(static_cast<size_t>(c.channels));
        for (int ch = 0; ch < c.channels; ++ch)
            from_start[static_cast<size_t>(ch)].assign(source.tone[static_cast<size_t>(ch)].begin() + c.start,
                                                       source.tone[static_cast<size_t>(ch)].end());
        const auto r = render(syn, from_start, c.chunk);
        // Everything but the fading last period comes back.
        const int64_t compared = tone_frames - c.start - 400;
        for (int ch = 0; ch < c.channels; ++ch) {
            ASSERT_GE(static_cast<int64_t>(r.out[static_cast<size_t>(ch)].size()), compared);
            double worst = 0.0;
            for (int64_t i = 0; i < compared; ++i)
                worst = std::max(worst, static_cast<double>(std::fabs(r.out[static_cast<size_t>(ch)][static_cast<size_t>(i)] -
                                                                      from_start[static_cast<size_t>(ch)][static_cast<size_t>(i)])));
            EXPECT_LT(worst, 1e-5) << "channels " << c.channels << " start " << c.start << " chunk " << c.chunk;
        }
    }
}

TEST(PitchtimeSynthesis, RequestsAndFinishingFollowTheInputToItsEnd) {
    const tone_with_marks source;
    float out_frames[32];
    float* out[] = {out_frames};

    synthesis empty(nullptr, 32, 1);
    EXPECT_TRUE(empty.has_finished());
    EXPECT_LT(empty.input_frames_needed(32), 0);
    EXPECT_EQ(empty.process(nullptr, 0, out), PITCHTIME_ERROR_NO_REQUEST);

    synthesis syn(&source.marks, 32, 1);
    EXPECT_FALSE(syn.has_finished());
    EXPECT_EQ(syn.process(nullptr, 0, out), PITCHTIME_ERROR_NO_REQUEST);
    const int64_t n = syn.input_frames_needed(32);
    ASSERT_GT(n, 0);
    const float* too_few[] = {source.tone[0].data()};
    EXPECT_EQ(syn.process(too_few, n - 1, out), PITCHTIME_ERROR_SHORT_INPUT); // zeros stood in
    EXPECT_EQ(syn.process(too_few, n, out), PITCHTIME_ERROR_NO_REQUEST);      // one request, one process

    // To the end: input is asked for past the last frame (zeros) until the marks are used up;
    // the first negative answer comes together with the finished state and stays.
    syn.reset();
    syn.set_input_position(0);
    const auto r = render(syn, source.tone, 32);
    EXPECT_GT(r.input_fed, tone_frames);
    EXPECT_TRUE(syn.has_finished());
    EXPECT_LT(syn.input_frames_needed(32), 0);
    EXPECT_LT(syn.input_frames_needed(32), 0);

    // A loop answers the negative request by going back: playing goes on from there.
    syn.set_input_position(1000);
    EXPECT_FALSE(syn.has_finished());
    EXPECT_GE(syn.input_frames_needed(32), 0);

    // New marks reset the synthesis.
    syn.set_marks(nullptr);
    EXPECT_TRUE(syn.has_finished());
    syn.set_marks(&source.marks);
    EXPECT_FALSE(syn.has_finished());
}

TEST(PitchtimeSynthesis, LoopedInputPlaysOnWithoutGaps) {
    const tone_with_marks source(2);
    synthesis syn(&source.marks, 32, 2);
    syn.set_pitch_factor(1.5f);
    syn.set_input_position(2000);
    const auto out = render_loop(syn, source.tone, 3001, 6007, 32, 44100);
    ASSERT_GE(out[0].size(), 44100u);
    const double level = rms(source.tone[0], 3001, 3006);
    for (int64_t at = 1024; at + 512 <= 44100; at += 512)
        ASSERT_GT(rms(out[0], at, 512), 0.5 * level) << at;
    EXPECT_NEAR(fundamental(out[0], 40000, 2048), 330.0, 3.3);
    EXPECT_FALSE(syn.has_finished());
}

TEST(PitchtimeSynthesis, NoiseDecorrelationBreaksTheBuzzOfRepeatedGrains) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 0.2f);
    audio noise(1, std::vector<float>(8820));
    for (auto& v : noise[0]) v = normal(random);
    pitch_marks marks;
    analyse(noise, marks);

    // Unvoiced grains come every 221 frames (5 ms); stretched four times, each is heard four
    // times in a row, one grain step apart.
    double buzz[2];
    for (int on = 0; on < 2; ++on) {
        synthesis syn(&marks, 32, 1);
        syn.set_time_factor(4.0f);
        syn.set_noise_decorrelation(on != 0);
        const auto r = render(syn, noise, 32);
        const auto& out = r.out[0];
        double dot = 0.0, energy = 0.0;
        for (size_t i = 2000; i < 30000; ++i) {
            dot += static_cast<double>(out[i]) * out[i + 221];
            energy += static_cast<double>(out[i]) * out[i];
        }
        buzz[on] = dot / energy;
    }
    EXPECT_GT(buzz[0], 0.4);
    EXPECT_LT(buzz[1], 0.5 * buzz[0]);
}

TEST(PitchtimeSynthesis, FactorsStayInRangeAndResetRestoresThem) {
    const tone_with_marks source;
    struct range_case {
        float pitch;
        float time;
        bool reset_after;
        float same_as_pitch; // the factors that must give the very same output
        float same_as_time;
    };
    const range_case cases[] = {
        {100.0f, 1.0f, false, 8.0f, 1.0f},   {0.01f, 1.0f, false, 0.125f, 1.0f}, {1.0f, 1000.0f, false, 1.0f, 64.0f},
        {1.0f, 0.001f, false, 1.0f, 1.0f / 64}, {NAN, INFINITY, false, 1.0f, 1.0f}, {-2.0f, 0.0f, false, 1.0f, 1.0f},
        {2.0f, 3.0f, true, 1.0f, 1.0f},
    };
    const auto play = [&](float pitch, float time, bool reset_after) {
        synthesis syn(&source.marks, 32, 1);
        syn.set_pitch_factor(pitch);
        syn.set_time_factor(time);
        if (reset_after) syn.reset();
        return render(syn, source.tone, 64, 200000).out[0];
    };
    for (const auto& c : cases)
        EXPECT_EQ(play(c.pitch, c.time, c.reset_after), play(c.same_as_pitch, c.same_as_time, false))
            << c.pitch << " " << c.time;
}

TEST(PitchtimeSynthesis, NothingIsAllocatedOnceCreated) {
    const tone_with_marks source(2);
    synthesis syn(&source.marks, 32, 2);
    std::vector<float> in_frames(2 * 8192), out_frames(2 * 32);
    const float* in[] = {in_frames.data(), in_frames.data() + 8192};
    float* out[] = {out_frames.data(), out_frames.data() + 32};

    allocation_probe probe;
    syn.set_marks(&source.marks);
    syn.reset();
    syn.set_noise_decorrelation(true);
    syn.set_input_position(100);
    int64_t read = 100;
    for (int block = 0; block < 2000; ++block) {
        syn.set_pitch_factor(block % 2 ? 1.3f : 0.8f);
        syn.set_time_factor(block % 3 ? 0.7f : 2.5f);
        int64_t n = syn.input_frames_needed(block % 7 ? 32 : 5);
        if (n < 0) {
            syn.set_input_position(100);
            read = 100;
            n = syn.input_frames_needed(32);
        }
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 8192);
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < n; ++i)
                in_frames[static_cast<size_t>(c * 8192 + i)] =
                    read + i < tone_frames ? source.tone[static_cast<size_t>(c)][static_cast<size_t>(read + i)] : 0.0f;
        read += n;
        ASSERT_EQ(syn.process(in, n, out), PITCHTIME_OK);
        (void)syn.has_finished();
    }
    EXPECT_EQ(probe.count(), 0u);
}

TEST(PitchtimeSynthesis, CreationRefusesBadArguments) {
    EXPECT_EQ(pitchtime_synthesis_create(nullptr, 0, 1), nullptr);
    EXPECT_EQ(pitchtime_synthesis_create(nullptr, 32, 0), nullptr);
    EXPECT_THROW((void)synthesis(nullptr, 32, -1), std::bad_alloc);
    // Calls on no synthesis at all do nothing.
    EXPECT_EQ(pitchtime_synthesis_has_finished(nullptr), 1);
    EXPECT_LT(pitchtime_synthesis_input_frames_needed(nullptr, 32), 0);
    EXPECT_EQ(pitchtime_synthesis_process(nullptr, nullptr, 0, nullptr), PITCHTIME_ERROR_ARGUMENT);
}

} // namespace
