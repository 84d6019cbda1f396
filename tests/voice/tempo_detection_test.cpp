#include "voice/tempo_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/sync/async_task.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::zone;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_sample;

// A low rate keeps the ~1500 passes over the sample short; one frame of lag is still well
// inside 0.5 beats per minute at every tempo of the range.
constexpr double rate = 4000.0;
constexpr uint32_t wait_ms = 60000;

// A click per beat, the first of each 4/4 bar louder, each a decaying pulse of alternating
// sign (its magnitude decays smoothly), for the given number of bars.
std::vector<float> click_track(double bpm, int bars, double sample_rate = rate) {
    const double beat = 60.0 / bpm * sample_rate;
    std::vector<float> x(std::size_t(std::ceil(beat * 4 * bars)), 0.0f);
    for (int b = 0; b < 4 * bars; ++b) {
        const std::size_t at = std::size_t(std::llround(b * beat));
        const float level = b % 4 == 0 ? 1.0f : 0.4f;
        for (std::size_t k = 0; k < 200 && at + k < x.size(); ++k)
            x[at + k] = level * float(std::exp(-double(k) / 40.0)) * (k % 2 ? -1.0f : 1.0f);
    }
    return x;
}

TEST(TempoDetection, ClickTracksWithinHalfABeatPerMinute) {
    for (double bpm : {90.0, 120.0, 175.0}) {
        std::vector<float> left = click_track(bpm, 6), right = left;
        for (float& v : right) v *= 0.5f;
        const float* stereo[2] = {left.data(), right.data()};
        const std::optional<double> tempo = dsp::sampler::estimate_tempo(stereo, int64_t(left.size()), 2, rate);
        ASSERT_TRUE(tempo) << bpm;
        EXPECT_NEAR(*tempo, bpm, 0.5) << bpm;
    }
}

TEST(TempoDetection, PhasefitSumsTheMismatchOfTheShift) {
    const float e[] = {0.0f, 1.0f, 0.0f, 3.0f, 0.5f};
    EXPECT_DOUBLE_EQ(dsp::sampler::bpm_phasefit(e, 1, 5), 1.0 + 1.0 + 3.0 + 2.5);
    EXPECT_DOUBLE_EQ(dsp::sampler::bpm_phasefit(e, 2, 5), 0.0 + 2.0 + 0.5);
    EXPECT_DOUBLE_EQ(dsp::sampler::bpm_phasefit(e, 5, 5), 0.0);
    EXPECT_DOUBLE_EQ(dsp::sampler::bpm_phasefit(e, 9, 5), 0.0);
}

TEST(TempoDetection, SilenceNanAndNoRateGiveNoTempo) {
    std::vector<float> silence(40000, 0.0f);
    std::vector<float> nan(40000, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> infinite(40000, std::numeric_limits<float>::infinity());
    for (const std::vector<float>* x : {&silence, &nan, &infinite}) {
        const float* mono[1] = {x->data()};
        EXPECT_FALSE(dsp::sampler::estimate_tempo(mono, int64_t(x->size()), 1, rate));
    }
    const std::vector<float> clicks = click_track(120.0, 4);
    const float* mono[1] = {clicks.data()};
    EXPECT_FALSE(dsp::sampler::estimate_tempo(mono, int64_t(clicks.size()), 1, 0.0));
    EXPECT_FALSE(dsp::sampler::estimate_tempo(mono, int64_t(clicks.size()), 1, std::nan("")));
    EXPECT_FALSE(dsp::sampler::estimate_tempo(mono, 0, 1, rate));
    EXPECT_FALSE(dsp::sampler::estimate_tempo(mono, int64_t(clicks.size()), 0, rate));

    // Not-a-number samples inside music count as silence there; the tempo is still found.
    std::vector<float> holed = click_track(120.0, 6);
    for (std::size_t k = 1000; k < 1100; ++k) holed[k] = std::numeric_limits<float>::quiet_NaN();
    const float* h[1] = {holed.data()};
    const std::optional<double> tempo = dsp::sampler::estimate_tempo(h, int64_t(holed.size()), 1, rate);
    ASSERT_TRUE(tempo);
    EXPECT_NEAR(*tempo, 120.0, 0.5);
}

TEST(TempoDetection, ShorterThanOneBarKeepsTheFirstLag) {
    std::vector<float> x(3000, 0.0f);
    x[10] = 1.0f;
    const float* mono[1] = {x.data()};
    const std::optional<double> tempo = dsp::sampler::estimate_tempo(mono, int64_t(x.size()), 1, rate);
    ASSERT_TRUE(tempo);
    EXPECT_DOUBLE_EQ(*tempo, rate * 240.0 / double(int64_t(240.0 * rate / 220.0)));
}

zone_ptr zone_over(audio::audio_sample_source* source) {
    const zone_sample part(source, nullptr, "clicks");
    zone_ptr z(new zone(dsp::sampler::zone_settings{}, part));
    z->set_flag(zone::flag_selected, true);
    return z;
}

TEST(TempoDetection, SelectedZonesAreMeasuredOnTheWorker) {
    std::vector<float> clicks = click_track(120.0, 6);
    float* buffers[1] = {clicks.data()};
    audio::static_buffer_sample_source source(buffers, int64_t(clicks.size()), 1, 0, float(rate));
    std::vector<float> quiet(20000, 0.0f);
    float* quiet_buffers[1] = {quiet.data()};
    audio::static_buffer_sample_source silent(quiet_buffers, int64_t(quiet.size()), 1, 0, float(rate));

    dsp::sampler::zone_vector zones{zone_over(&source), zone_over(&source), zone_over(&silent), zone_over(nullptr)};
    zones[1]->set_flag(zone::flag_selected, false);
    for (const zone_ptr& z : zones) z->sample().tempo().set(77.0f);

    memory::intrusive_ptr<synchronization::async_task_ex> worker(new synchronization::async_task_ex);
    worker->run();
    const auto jobs = dsp::sampler::detect_tempo_of_selected_zones(zones, *worker);
    ASSERT_EQ(jobs.size(), 3u);
    for (const auto& job : jobs) ASSERT_TRUE(job->wait(wait_ms));
    worker->stop_and_wait();

    ASSERT_TRUE(jobs[0]->get_result());
    EXPECT_NEAR(zones[0]->sample().tempo().get(), 120.0f, 0.5f);
    EXPECT_FLOAT_EQ(zones[1]->sample().tempo().get(), 77.0f); // not selected
    EXPECT_FALSE(jobs[1]->get_result());                      // silence keeps its tempo
    EXPECT_FLOAT_EQ(zones[2]->sample().tempo().get(), 77.0f);
    EXPECT_FALSE(jobs[2]->get_result()); // no sample
    EXPECT_FLOAT_EQ(zones[3]->sample().tempo().get(), 77.0f);
}

} // namespace
