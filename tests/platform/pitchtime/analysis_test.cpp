#include "pitchtime/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kit_fixture.h"

namespace {

using namespace pitchtime_fixture;
using platform::pitchtime::mark;
using platform::pitchtime::pitch_marks;

// Mean spacing of the voiced marks between two frames; 0 when none is voiced there.
double voiced_spacing(std::span<const mark> marks, int64_t from, int64_t to) {
    double sum = 0.0;
    int count = 0;
    for (const auto& m : marks)
        if (m.position >= from && m.position < to && m.voicing > 0.0f) {
            sum += m.period;
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

TEST(PitchtimeAnalysis, MarksOfAToneAreOnePeriodApartAndCoverTheSource) {
    const double fundamentals[] = {45.0, 110.0, 220.0, 700.0, 1000.0, 2500.0, 3500.0};
    for (double f0 : fundamentals) {
        const int64_t frames = 8192;
        const auto tone = harmonic_tone(f0, frames);
        pitch_marks marks;
        analyse(tone, marks);
        const auto m = marks.get();
        EXPECT_TRUE(pitch_marks::check(m, frames)) << f0;
        const double spacing = voiced_spacing(m, 2048, 6144);
        EXPECT_NEAR(spacing, rate / f0, 0.005 * rate / f0) << f0;
    }
}

TEST(PitchtimeAnalysis, SilenceAndNoiseGetUnvoicedMarksAtTheFixedStep) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    audio noise(1, std::vector<float>(8820));
    for (auto& v : noise[0]) v = uniform(random);
    const audio silence(1, std::vector<float>(8820, 0.0f));
    for (const audio* s : {&silence, static_cast<const audio*>(&noise)}) {
        pitch_marks marks;
        analyse(*s, marks);
        const auto m = marks.get();
        ASSERT_TRUE(pitch_marks::check(m, 8820));
        int voiced = 0;
        for (const auto& k : m) voiced += k.voicing > 0.0f;
        EXPECT_LE(voiced, 2);
        EXPECT_EQ(m.size(), 40u); // every 5 ms, rounded
        EXPECT_EQ(m[1].position, 221);
    }
}

TEST(PitchtimeAnalysis, BlockSizeAndChannelCountDoNotChangeTheMarks) {
    // A tone gliding from 150 to 300 Hz after a short silence.
    const int64_t frames = 12000;
    audio glide(1, std::vector<float>(frames, 0.0f));
    double phase = 0.0;
    for (size_t i = 3000; i < glide[0].size(); ++i) {
        phase += 2.0 * M_PI * (150.0 + 150.0 * (i - 3000.0) / 9000.0) / rate;
        glide[0][i] = static_cast<float>(0.5 * std::sin(phase) + 0.2 * std::sin(2 * phase + 1.0));
    }
    pitch_marks reference;
    analyse(glide, reference, 1024);
    ASSERT_TRUE(pitch_marks::check(reference.get(), frames));

    const int64_t blocks[] = {1, 37, frames};
    for (int64_t block : blocks) {
        pitch_marks marks;
        analyse(glide, marks, block);
        ASSERT_EQ(marks.get().size(), reference.get().size()) << block;
        for (size_t i = 0; i < reference.get().size(); ++i)
            ASSERT_EQ(marks.get()[i].position, reference.get()[i].position) << block << " mark " << i;
    }
    // Channels share one set of marks, found in their mix: a left/right pair of the same
    // sound marks like the sound alone.
    const audio stereo{glide[0], glide[0]};
    pitch_marks shared;
    analyse(stereo, shared);
    ASSERT_EQ(shared.get().size(), reference.get().size());
    for (size_t i = 0; i < reference.get().size(); ++i)
        EXPECT_EQ(shared.get()[i].position, reference.get()[i].position);
}

TEST(PitchtimeAnalysis, RefusesBadArgumentsAndWorkAfterFinishing) {
    pitch_marks marks;
    EXPECT_EQ(pitchtime_analysis_create(nullptr, 1, rate), nullptr);
    EXPECT_EQ(pitchtime_analysis_create(marks.handle(), 0, rate), nullptr);
    EXPECT_EQ(pitchtime_analysis_create(marks.handle(), 1, 0.0f), nullptr);
    EXPECT_EQ(pitchtime_analysis_create(marks.handle(), 1, NAN), nullptr);
    EXPECT_THROW((void)platform::pitchtime::analysis(marks, 0, rate), std::bad_alloc);

    platform::pitchtime::analysis a(marks, 2, rate);
    const float left[4] = {}, *pair[2] = {left, nullptr};
    EXPECT_EQ(a.process(pair, 4), PITCHTIME_ERROR_ARGUMENT);
    EXPECT_EQ(a.process(nullptr, 4), PITCHTIME_ERROR_ARGUMENT);
    EXPECT_EQ(a.process(nullptr, 0), PITCHTIME_OK);
    EXPECT_EQ(a.finish(), PITCHTIME_OK);
    EXPECT_TRUE(marks.get().empty()); // an empty audio has no marks
    pair[1] = left;
    EXPECT_EQ(a.process(pair, 4), PITCHTIME_ERROR_FINISHED);
    EXPECT_EQ(a.finish(), PITCHTIME_ERROR_FINISHED);
}

TEST(PitchtimeAnalysis, EmptiesTheContainerItFills) {
    pitch_marks marks;
    analyse(harmonic_tone(220.0, 4000), marks);
    const size_t first = marks.get().size();
    analyse(harmonic_tone(220.0, 4000), marks);
    EXPECT_EQ(marks.get().size(), first);
    EXPECT_TRUE(pitch_marks::check(marks.get(), 4000));
}

} // namespace
