#include "pitchtime/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "kit_fixture.h"

namespace {

using namespace pitchtime_fixture;
using platform::pitchtime::mark;
using platform::pitchtime::pitch_marks;
using platform::pitchtime::synthesis;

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

namespace {

// A sawtooth of every harmonic below 10 kHz.
audio sawtooth(double fundamental, int64_t frames) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (int k = 1; k * fundamental < 10000.0; ++k) sum += std::sin(2.0 * M_PI * fundamental * k * i / rate) / k;
        v[static_cast<size_t>(i)] = static_cast<float>(0.3 * sum);
    }
    return {v};
}

// Normalised correlation of x[from, from + frames) with itself `lag` frames on.
double correlation(const std::vector<float>& x, int64_t from, int64_t frames, int lag) {
    double dot = 0.0, e0 = 0.0, e1 = 0.0;
    for (int64_t i = from; i < from + frames; ++i) {
        const double a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(i + lag)];
        dot += a * b;
        e0 += a * a;
        e1 += b * b;
    }
    return e0 > 0 && e1 > 0 ? dot / std::sqrt(e0 * e1) : 0.0;
}

// The period of x[from, from + frames) to a small fraction of a frame: the correlation peak
// near the whole number of periods closest to 4096 frames, refined between frames and divided.
double precise_period(const std::vector<float>& x, int64_t from, int64_t frames, double period) {
    const int count = std::max(1, static_cast<int>(4096.0 / period));
    const int centre = static_cast<int>(std::lround(count * period));
    int best = centre;
    std::vector<double> r;
    const int reach = std::max(3, static_cast<int>(0.02 * centre));
    for (int lag = centre - reach; lag <= centre + reach; ++lag) r.push_back(correlation(x, from, frames - centre - reach, lag));
    for (int k = 1; k + 1 < static_cast<int>(r.size()); ++k)
        if (r[static_cast<size_t>(k)] > r[static_cast<size_t>(best - centre + reach)]) best = centre - reach + k;
    const size_t b = static_cast<size_t>(best - centre + reach);
    const double curve = r[b - 1] - 2 * r[b] + r[b + 1];
    const double offset = curve < 0 ? 0.5 * (r[b - 1] - r[b + 1]) / curve : 0.0;
    return (best + offset) / count;
}

// The formants of a low vowel must not pass for its period: transformed, the whole output
// keeps the fundamental (to a cent) and stays periodic and at its level, window by window.
TEST(PitchtimeAnalysis, VowelsAndSawtoothsKeepTheirFundamentalThroughATransform) {
    struct source {
        const char* name;
        audio (*make)(double, int64_t);
    };
    const source sources[] = {{"vowel /a/", vowel}, {"sawtooth", sawtooth}};
    const double fundamentals[] = {80.0, 100.0, 120.0, 140.0, 160.0, 180.0, 220.0, 260.0, 300.0};
    const float pitch_factors[] = {0.5f, 1.5f};
    constexpr int64_t frames = 22050;
    for (const source& src : sources)
        for (double f0 : fundamentals) {
            const audio input = src.make(f0, frames);
            pitch_marks marks;
            analyse(input, marks);
            for (float factor : pitch_factors) {
                synthesis syn(&marks, 256, 1);
                syn.set_pitch_factor(factor);
                syn.set_input_position(0);
                const auto r = render(syn, input, 256);
                ASSERT_EQ(r.last_status, PITCHTIME_OK);
                const std::vector<float>& out = r.out[0];
                ASSERT_GE(static_cast<int64_t>(out.size()), frames - 1024);
                const double expected = f0 * factor, period = rate / expected;
                const std::string label = std::string(src.name) + " at " + std::to_string(f0) + " Hz, pitch factor " +
                                          std::to_string(factor);

                // Fundamental over the whole signal but its first and last 50 ms: the signal
                // starts abruptly, and the analysis needs a full window to call it voiced.
                const int64_t edge = 2205;
                const int64_t body = static_cast<int64_t>(out.size()) - 2 * edge;
                const double measured = rate / precise_period(out, edge, body, period);
                EXPECT_NEAR(1200.0 * std::log2(measured / expected), 0.0, 1.0) << label;

                // Periodicity and level in windows of three periods (at least 20 ms) all along.
                const int window = std::max(static_cast<int>(3 * period), 882);
                const double level = rms(out, edge, body - static_cast<int64_t>(period) - window);
                for (int64_t at = edge; at + window + static_cast<int64_t>(period) + 2 < edge + body; at += window / 2) {
                    double best = 0.0;
                    for (int lag = static_cast<int>(0.98 * period); lag <= static_cast<int>(1.02 * period) + 1; ++lag)
                        best = std::max(best, correlation(out, at, window, lag));
                    EXPECT_GT(best, 0.9) << label << ": not periodic at frame " << at;
                    EXPECT_GT(rms(out, at, window), 0.6 * level) << label << ": a dropout at frame " << at;
                }
            }
        }
}

} // namespace
