#include "fx/convolution/pleatra_prepare_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "fx/convolution/pleatra_test_support.h"

namespace {

using dsp::sampler::pleatra_build_impulse;
using dsp::sampler::pleatra_handover;
using dsp::sampler::pleatra_impulse;
using dsp::sampler::pleatra_prepare_state;
using dsp::sampler::pleatra_prepare_values;
using pleatra_test::generated_impulse;

pleatra_prepare_values values_for(const generated_impulse& impulse, float rate = 44100.0f) {
    pleatra_prepare_values v;
    v.impulse = impulse.hold();
    v.sample_rate = rate;
    return v;
}

// Steps 1 to 5 against arithmetic written out here: length, kept frames, the fade and reverse.
TEST(pleatra_build_impulse, size_tail_and_reverse_against_direct_computation) {
    const generated_impulse ramp(1, 1024, 44100.0f, [](uint64_t f, uint32_t) { return 0.25f + float(f) * 0.0005f; });
    struct case_row {
        const char* what;
        float size, tail, curve;
        bool reverse;
        uint64_t length;
    };
    const case_row rows[] = {
        {"size 100 ignores tail and curve", 100, 30, 50, false, 1024},
        {"size 50, tail 0 cuts at half (multiple of 4)", 50, 0, 0, false, 512},
        {"size 33, tail 0: 338 taken down to 336", 33, 0, 0, false, 336},
        {"size 0, tail 0 leaves nothing", 0, 0, 0, false, 0},
        {"size 50, tail 100 fades the rest", 50, 100, 0, false, 1024},
        {"reverse", 100, 0, 0, true, 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pleatra_prepare_values v = values_for(ramp);
        v.size = row.size;
        v.tail = row.tail;
        v.tail_curve = row.curve;
        v.reverse = row.reverse;
        pleatra_impulse out;
        float tempo = 0;
        ASSERT_TRUE(pleatra_build_impulse(v, 1.0, out, tempo));
        ASSERT_EQ(out.length, row.length);
        EXPECT_FALSE(out.pitch_time_applied);
        for (uint64_t i = 0; i < out.length && i < 512; ++i) {
            const uint64_t source = row.reverse ? 1023 - i : i;
            ASSERT_EQ(out.channels[0][i], ramp.channels[0][source]) << i;
        }
    }
}

// The fade of frames kept .. kept + fade: the exact curve every 32 frames, straight between.
TEST(pleatra_build_impulse, fade_curves_follow_the_envelope_segment) {
    const generated_impulse ones(1, 1024, 44100.0f, [](uint64_t, uint32_t) { return 1.0f; });
    const uint64_t kept = 512, fade = 512;
    for (const float curve : {60.0f, -60.0f, 0.0f}) {
        SCOPED_TRACE(curve);
        const double power = 1.0 + 9.0 * std::fabs(curve / 100.0);
        const auto exact = [&](uint64_t i) {
            const double x = double(i) / double(fade);
            if (curve > 0) return std::pow(1.0 - x, power);
            if (curve < 0) return 1.0 - std::pow(x, power);
            return 1.0 - x;
        };
        pleatra_prepare_values v = values_for(ones);
        v.size = 50;
        v.tail = 100;
        v.tail_curve = curve;
        pleatra_impulse out;
        float tempo = 0;
        ASSERT_TRUE(pleatra_build_impulse(v, 1.0, out, tempo));
        ASSERT_EQ(out.length, kept + fade);
        for (uint64_t i = 0; i < kept; ++i) ASSERT_EQ(out.channels[0][i], 1.0f);
        for (uint64_t i = 0; i < fade; ++i) {
            const uint64_t a = i / 32 * 32, b = a + 32;
            const double expected = exact(a) + (exact(b) - exact(a)) * double(i - a) / 32.0;
            ASSERT_NEAR(out.channels[0][kept + i], expected, 1e-5) << i;
        }
    }
}

// Catmull-Rom read at k * ratio + 1, as the kernel defines it.
double cubic_at(const std::vector<float>& x, double t) {
    const auto i = uint64_t(t);
    const double f = t - double(i);
    const auto at = [&](uint64_t j) { return j < x.size() ? double(x[j]) : 0.0; };
    const double y0 = at(i), y1 = at(i + 1), y2 = at(i + 2), y3 = at(i + 3);
    return y1 + 0.5 * f * (y2 - y0 + f * (2 * y0 - 5 * y1 + 4 * y2 - y3 + f * (3 * (y1 - y2) + y3 - y0)));
}

TEST(pleatra_build_impulse, an_impulse_at_another_rate_is_resampled_to_the_module_rate) {
    const generated_impulse impulse = pleatra_test::decaying(2, 4410, 44100.0f);
    pleatra_prepare_values v = values_for(impulse, 48000.0f);
    dsp::sampler::real_fft fft;
    pleatra_prepare_state state(v, fft);
    const double ratio = double(44100.0f / 48000.0f);
    EXPECT_EQ(state.get_rate_ratio(), ratio);
    pleatra_impulse out;
    float tempo = 0;
    ASSERT_TRUE(pleatra_build_impulse(v, ratio, out, tempo));
    EXPECT_EQ(out.length, uint64_t(int64_t(4410.0 / ratio + 0.5)));
    for (uint64_t k = 0; k < out.length; k += 97)
        ASSERT_NEAR(out.channels[1][k], cubic_at(impulse.channels[1], double(k) * ratio), 1e-5) << k;
}

TEST(pleatra_build_impulse, skip_and_empty_inputs) {
    const generated_impulse ramp(1, 1000, 44100.0f, [](uint64_t f, uint32_t) { return float(f) / 1000.0f; });
    pleatra_impulse out;
    float tempo = 0;
    pleatra_prepare_values v = values_for(ramp);
    v.skip = 250;
    ASSERT_TRUE(pleatra_build_impulse(v, 1.0, out, tempo));
    EXPECT_EQ(out.length, 750u);
    EXPECT_EQ(out.channels[0][0], 0.25f);
    // Nothing to prepare: skip past the end, no rate, no source.
    v.skip = 1000;
    EXPECT_FALSE(pleatra_build_impulse(v, 1.0, out, tempo));
    v.skip = 0;
    v.sample_rate = 0;
    EXPECT_FALSE(pleatra_build_impulse(v, 1.0, out, tempo));
    EXPECT_FALSE(pleatra_build_impulse(pleatra_prepare_values(), 1.0, out, tempo));
}

TEST(pleatra_build_impulse, samples_that_are_not_numbers_become_zero) {
    const generated_impulse bad(1, 64, 44100.0f, [](uint64_t f, uint32_t) {
        return f == 3 ? NAN : f == 4 ? INFINITY : 0.5f;
    });
    pleatra_impulse out;
    float tempo = 0;
    ASSERT_TRUE(pleatra_build_impulse(values_for(bad), 1.0, out, tempo));
    EXPECT_EQ(out.channels[0][3], 0.0f);
    EXPECT_EQ(out.channels[0][4], 0.0f);
    EXPECT_EQ(out.channels[0][5], 0.5f);
}

// Finite values above full scale: the impulse is scaled down whole to a peak of full scale, its
// shape and the balance of its channels kept; one within full scale is copied as it is.
TEST(pleatra_build_impulse, an_impulse_above_full_scale_is_scaled_down_whole) {
    const struct {
        const char* what;
        float peak;
        float expected_peak;
    } rows[] = {{"within full scale", 0.75f, 0.75f}, {"full scale", 1.0f, 1.0f}, {"100", 100.0f, 1.0f},
                {"1e30", 1e30f, 1.0f}, {"the largest float", 3.4e38f, 1.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const float peak = r.peak;
        // The click on the first channel; the second a quarter of it, negative.
        const generated_impulse clicks(2, 64, 44100.0f, [peak](uint64_t f, uint32_t c) {
            return f == 10 ? (c == 0 ? peak : -0.25f * peak) : 0.0f;
        });
        pleatra_impulse out;
        float tempo = 0;
        ASSERT_TRUE(pleatra_build_impulse(values_for(clicks), 1.0, out, tempo));
        EXPECT_FLOAT_EQ(out.channels[0][10], r.expected_peak);
        EXPECT_FLOAT_EQ(out.channels[1][10], -0.25f * r.expected_peak);
        EXPECT_EQ(out.channels[0][9], 0.0f);
    }
}

TEST(pleatra_build_impulse, a_length_that_does_not_fit_fails_instead_of_allocating) {
    const generated_impulse impulse(1, 1000, 44100.0f, [](uint64_t, uint32_t) { return 0.1f; });
    pleatra_impulse out;
    float tempo = 0;
    // A rate ratio this small would make billions of frames.
    EXPECT_THROW(pleatra_build_impulse(values_for(impulse), 1e-7, out, tempo), err::runtime_error);
}

TEST(pleatra_build_impulse, pitch_and_time_runs_only_when_asked) {
    const generated_impulse impulse = pleatra_test::decaying(1, 2048, 44100.0f);
    struct case_row {
        float pitch, tempo, impulse_tempo, host_tempo;
        bool applied;
        float tempo_used;
    };
    const case_row rows[] = {
        {0, 100, 120, 120, false, 100},  // equal tempos
        {0, 100, 0.5f, 90, false, 100},  // no impulse tempo
        {0, 3, 120, 120, true, 5},       // 3 acts as 5
        {2, 100, 120, 120, true, 100},   // pitch alone
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tempo);
        pleatra_prepare_values v = values_for(impulse);
        v.pitch = row.pitch;
        v.tempo = row.tempo;
        v.impulse_tempo = row.impulse_tempo;
        v.host_tempo = row.host_tempo;
        pleatra_impulse out;
        float tempo = 0;
        ASSERT_TRUE(pleatra_build_impulse(v, 1.0, out, tempo));
        EXPECT_EQ(out.pitch_time_applied, row.applied);
        EXPECT_EQ(tempo, row.tempo_used);
        if (row.tempo_used == 5) {
            EXPECT_NEAR(double(out.length), 20.0 * 2048, 0.1 * 20 * 2048);
        }
        if (!row.applied) {
            EXPECT_EQ(out.length, 2048u);
        }
    }
}

TEST(pleatra_prepare_state, a_mono_impulse_fills_every_channel_with_one_shared_impulse) {
    const generated_impulse mono = pleatra_test::decaying(1, 3000, 44100.0f);
    dsp::sampler::real_fft fft;
    for (const bool matrix : {false, true}) {
        pleatra_prepare_values v = values_for(mono);
        v.module_info = dsp::sampler::audio_channel_info(1);
        v.matrix = matrix;
        pleatra_prepare_state state(v, fft);
        state.prepare();
        ASSERT_TRUE(state.is_ready());
        const uint64_t slots = matrix ? 4 : 2;
        for (uint64_t s = 0; s < slots; ++s) {
            EXPECT_TRUE(state.convolvers()[s].is_ready()) << s;
            EXPECT_EQ(state.data()[s].get(), state.data()[0].get()) << s;
        }
        EXPECT_FALSE(state.convolvers()[slots].is_ready());
        EXPECT_EQ(state.data()[slots].get(), nullptr);
    }
}

TEST(pleatra_prepare_state, size_zero_with_tail_zero_is_ready_with_empty_convolvers) {
    const generated_impulse impulse = pleatra_test::decaying(2, 3000, 44100.0f);
    dsp::sampler::real_fft fft;
    pleatra_prepare_values v = values_for(impulse);
    v.size = 0;
    v.tail = 0;
    pleatra_prepare_state state(v, fft);
    state.prepare();
    EXPECT_TRUE(state.is_ready());
    EXPECT_EQ(state.get_prepared_length(), 0u);
    EXPECT_FALSE(state.convolvers()[0].is_ready());
    ASSERT_NE(state.data()[0].get(), nullptr);
    EXPECT_EQ(state.data()[0]->segment(0), nullptr);
}

TEST(pleatra_prepare_state, an_impulse_of_more_than_nine_channels_uses_the_first_nine) {
    const generated_impulse ten = pleatra_test::decaying(10, 500, 44100.0f);
    dsp::sampler::real_fft fft;
    pleatra_prepare_state state(values_for(ten), fft);
    state.prepare();
    ASSERT_TRUE(state.is_ready());
    EXPECT_TRUE(state.convolvers()[8].is_ready());
    EXPECT_FALSE(state.convolvers()[9].is_ready());
}

// ---- hand-over ------------------------------------------------------------------------------

pleatra_prepare_state* marked_state(const generated_impulse& impulse, dsp::sampler::real_fft& fft, float size) {
    pleatra_prepare_values v = values_for(impulse);
    v.size = size;
    return new pleatra_prepare_state(v, fft);
}

TEST(pleatra_handover, only_the_newest_of_seventeen_states_is_installed) {
    const generated_impulse impulse = pleatra_test::decaying(1, 100, 44100.0f);
    dsp::sampler::real_fft fft;
    memory::intrusive_ptr<pleatra_handover> handover(new pleatra_handover);
    for (int i = 1; i <= 17; ++i) handover->deliver(marked_state(impulse, fft, float(i)));
    pleatra_prepare_state* newest = handover->take_newest();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->get_values().size, 17.0f);
    EXPECT_FALSE(handover->has_pending());
    handover->drop(newest);
    // Sixteen dropped by the audio side, one installed-from: all destroyed off that side. The
    // state that waited when the queue was full was replaced, not queued.
    EXPECT_EQ(handover->collect(), 17u);
    EXPECT_EQ(handover->take_newest(), nullptr);
}

TEST(pleatra_handover, a_state_delivered_after_the_queue_filled_stays_newest) {
    const generated_impulse impulse = pleatra_test::decaying(1, 100, 44100.0f);
    dsp::sampler::real_fft fft;
    memory::intrusive_ptr<pleatra_handover> handover(new pleatra_handover);
    for (int i = 1; i <= 20; ++i) handover->deliver(marked_state(impulse, fft, float(i)));
    pleatra_prepare_state* first = handover->take_newest();
    EXPECT_EQ(first->get_values().size, 20.0f);
    handover->drop(first);
    handover->deliver(marked_state(impulse, fft, 21.0f));
    pleatra_prepare_state* second = handover->take_newest();
    EXPECT_EQ(second->get_values().size, 21.0f);
    handover->drop(second);
}

// A producer and the audio side at once: the newest state always wins, nothing is lost or
// destroyed twice (run under the sanitizers).
TEST(pleatra_handover, concurrent_delivery_and_taking) {
    const generated_impulse impulse = pleatra_test::decaying(1, 100, 44100.0f);
    dsp::sampler::real_fft fft;
    memory::intrusive_ptr<pleatra_handover> handover(new pleatra_handover);
    constexpr int count = 2000;
    std::vector<pleatra_prepare_state*> made;
    for (int i = 1; i <= count; ++i) made.push_back(marked_state(impulse, fft, float(i)));
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (auto* s : made) {
            handover->deliver(s);
            if (s->get_values().size == float(count / 2)) handover->collect();
        }
        done = true;
    });
    float last = 0;
    while (true) {
        const bool finished = done.load();
        if (pleatra_prepare_state* s = handover->take_newest()) {
            EXPECT_GT(s->get_values().size, last);
            last = s->get_values().size;
            handover->drop(s);
        }
        if (finished && !handover->has_pending()) break;
    }
    producer.join();
    EXPECT_EQ(last, float(count));
    handover->collect();
}

} // namespace
