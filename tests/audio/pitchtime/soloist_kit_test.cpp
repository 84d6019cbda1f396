// The renderer over our own kit, end to end: a generated tone analysed, stored marks loaded,
// and pitch and length changed independently.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/pitchtime/soloist.h"
#include "audio/tools/paged_test_source.h"
#include "platform/pitchtime/kit_fixture.h"

namespace {

using pitchtime_fixture::fundamental;
using pitchtime_fixture::harmonic_tone;

constexpr int64_t tone_frames = 12000;
constexpr double tone_fundamental = 220.0;

struct analysed_tone {
    pitchtime_fixture::audio tone;
    testing_support::paged_test_source source;
    memory::counted_ptr<elastique::pitch_mark_instance> marks;

    explicit analysed_tone(uint32_t channels)
        : tone(harmonic_tone(tone_fundamental, tone_frames, int(channels))),
          source(tone_frames, channels, 4096,
                 [this](int64_t f, uint32_t c) { return tone[c][size_t(f)]; }) {
        // Stored and read back, as a loaded sample's marks are.
        const elastique::soloist_pitch_marks_data analysed(source, 1024, true);
        const elastique::soloist_pitch_marks_data stored(analysed.to_chunk());
        EXPECT_TRUE(stored.fits(tone_frames));
        marks = memory::counted_ptr<elastique::pitch_mark_instance>(new elastique::pitch_mark_instance(stored, channels));
    }
};

// Renders in 32-frame calls until render() says there is no more; channel 0.
std::vector<float> render_all(elastique::soloist& s, uint32_t channels, int64_t bound) {
    std::vector<float> result;
    std::vector<std::vector<float>> block(channels, std::vector<float>(32));
    std::vector<float*> out;
    for (auto& row : block) out.push_back(row.data());
    while (int64_t(result.size()) < bound && s.render(out.data(), 32))
        result.insert(result.end(), block[0].begin(), block[0].end());
    return result;
}

TEST(SoloistWithOurKit, PitchAndTimeFactorsChangeFundamentalAndLengthIndependently) {
    const struct {
        float pitch, time;
        uint32_t channels;
        double fundamental, length;
    } cases[] = {
        {2.0f, 1.0f, 1, 440.0, tone_frames},
        {1.0f, 2.0f, 2, 220.0, 2 * tone_frames},
        {0.5f, 0.5f, 1, 110.0, tone_frames / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.time);
        analysed_tone input(c.channels);
        elastique::soloist s(input.source, tone_frames, input.marks, 32, audio::loop_region(),
                             memory::heap_memory::instance());
        ASSERT_TRUE(s.has_synthesis());
        s.set_pitch_factor(c.pitch);
        s.set_time_factor(c.time);
        s.set_position(0);
        const auto out = render_all(s, c.channels, 8 * tone_frames);
        EXPECT_NEAR(double(out.size()), c.length, 0.01 * c.length + 256);
        const auto middle = int64_t(c.length / 2);
        EXPECT_NEAR(fundamental(out, middle - 1024, 2048), c.fundamental, 0.01 * c.fundamental);
        EXPECT_FALSE(s.is_playing());
        EXPECT_TRUE(s.has_finished());
        float row[32];
        float* rows[] = {row, row};
        EXPECT_FALSE(s.render(rows, 32)) << "stays at its end";
    }
}

TEST(SoloistWithOurKit, EqualFactorsGiveTheInputBack) {
    analysed_tone input(2);
    elastique::soloist s(input.source, tone_frames, input.marks, 32, audio::loop_region(),
                         memory::heap_memory::instance());
    s.set_position(0);
    const auto out = render_all(s, 2, 4 * tone_frames);
    // Everything but the fading last period comes back.
    const int64_t compared = tone_frames - 400;
    ASSERT_GE(int64_t(out.size()), compared);
    double worst = 0.0;
    for (int64_t i = 0; i < compared; ++i)
        worst = std::max(worst, double(std::fabs(out[size_t(i)] - input.tone[0][size_t(i)])));
    EXPECT_LT(worst, 1e-5);
}

TEST(SoloistWithOurKit, ALoopKeepsTheToneGoingAtItsPitch) {
    analysed_tone input(1);
    elastique::soloist s(input.source, tone_frames, input.marks, 32, audio::loop_region(1, 2000, 6000, 0, 0),
                         memory::heap_memory::instance());
    s.set_pitch_factor(1.5f);
    s.set_position(0);
    const auto out = render_all(s, 1, 5 * tone_frames);
    ASSERT_EQ(int64_t(out.size()), 5 * tone_frames) << "a looped renderer never ends";
    EXPECT_TRUE(s.is_playing());
    for (int64_t at : {int64_t(20000), int64_t(40000)})
        EXPECT_NEAR(fundamental(out, at, 2048), 330.0, 3.3) << at;
}

} // namespace
