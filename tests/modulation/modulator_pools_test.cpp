#include "modulation/modulator_pools.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "fx/core/modulation_list.h"
#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/external_value_modifiers.h"
#include "modulation/dsp_modifier.h"
#include "modulation/followed_value.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/media_synchronization.h"
#include "modulation/ramp_mod.h"
#include "modulation/step_modifier_mod.h"
#include "modulation/step_modulator_module.h"
#include "modulation/tempo_sync_modifier.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;

TEST(modulator_pools, voices_start_render_and_end_without_the_heap_once_the_pools_are_topped_up) {
    constexpr int voices = 300;
    reserve_modulator_pools(voices);
    // Everything a voice reads that lives longer than the voice, made outside the audio thread.
    render_buffers ctx(256);
    media_synchronization clock;
    clock.set_tempo(120.0);
    external_source_ptr wheel(new external_mod_source(100, false, 0.0f));
    wheel->reset(0.25f);
    curve_multi_step_matrix curve(8);
    curve.set_preset_url("a custom curve with a long enough name to be on the heap");
    dsp::values::volume<-120, 12, 10> gain(-6.0f);
    dsp::values::straight_float<-100, 100, 10> pan(20.0f);
    dsp::sampler::dsp_modifier bend;
    envelope_shape shape;
    shape.attack = 100;
    shape.decay = 300;
    shape.sustain_level = 0.5f;
    shape.release = 200;
    std::vector<float> buf(256);

    pitchtime_fixture::allocation_probe probe;
    {
        // Every voice alive at once, as in a full chord of long notes.
        value_modifier_list all;
        for (int v = 0; v < voices; ++v) {
            auto env = std::make_unique<ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0);
            env->add_child(envelope_intensity_destination,
                           std::make_unique<external_linear_value_modifier>(wheel, linear_mapping{1.0f, 0.0f, 0.0f}));
            all.add(std::move(env));
            all.add(std::make_unique<ramp_mod>(441, 0.0f, 0.0f, 1.0f));
            all.add(std::make_unique<delay_ramp_mod>(1000, 441, 0.0f, 1.0f, 0.0f));
            all.add(std::make_unique<external_centered_value_modifier>(wheel, centered_mapping{1, -1, 0, 0, 0}));
            all.add(std::make_unique<external_centered_following_modifier>(wheel, centered_following_mapping{&bend, 0.1f, 0}));
            all.add(std::make_unique<external_linear_matrix_value_modifier>(
                wheel, matrix_mapping(1.0f, 0.0f, -0.3f, curve, true, 1.0f)));
            all.add(std::make_unique<tempo_sync_modifier>(clock, 120.0));
        }
        dsp::sampler::followed_volume volume(40.0f, 44100.0f);
        dsp::sampler::followed_pan panning(40.0f, 44100.0f);
        volume.follow(gain);
        panning.follow(pan);
        for (int block = 0; block < 4; ++block) {
            float base = 1.0f;
            modulate_multiply(all, buf.data(), base, 256, ctx);
            all.release_all(17);
            volume.update();
            panning.update();
            volume.advance(256);
            panning.advance(256);
        }
    }
    EXPECT_EQ(probe.count(), 0u) << "heap allocations on the rendering thread";
}

TEST(modulator_pools, lfos_and_step_modulators_render_without_the_heap) {
    constexpr int voices = 200;
    reserve_modulator_pools(voices);
    render_buffers ctx(256);
    media_synchronization clock;
    clock.set_tempo(120.0);
    clock.set_block_size(256);
    // A delayed, faded-in square LFO, a synced random one, and a looping step modulator
    // whose steps glide: the paths that enter smoothing points and fade-in ramps.
    dsp::sampler::lfo_dsp_module square("LFO # 1", 1, dsp::sampler::module_restart_per_note, dsp::waveform_square, 0,
                                        30.0f, 30.0f, 2.0f, 100.0f, 21, &clock);
    dsp::sampler::lfo_dsp_module random("LFO # 2", 2, 0, dsp::waveform_random, dsp::sampler::lfo_tempo_sync, 3.0f,
                                        50.0f, 5.0f, 100.0f, 24, &clock);
    std::array<float, 128> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i % 5) / 4.0f;
    dsp::sampler::step_sequenzer_modifier_module steps("STEP MOD # 1", 3, 0, dsp::sampler::step_bipolar, 27, 80.0f,
                                                       1.0f, 3.0f, 50.0f, 16, values.data(),
                                                       dsp::sampler::play_forward_and_back, &clock);
    dsp::sampler::dsp_modifier assignment;
    assignment.set_destination(1);
    assignment.set_upper(12.0f);
    dsp::sampler::note_event_list events;
    dsp::sampler::push_note_event(events, dsp::sampler::note_event_first_on, 10); // node made here
    dsp_lfo_modifier layer_lfo(assignment, square, events, 1, clock);
    dsp_step_modifier layer_steps(assignment, steps, events, 1, clock);
    std::vector<float> buf(256);

    pitchtime_fixture::allocation_probe probe;
    {
        value_modifier_list all;
        for (int v = 0; v < voices; ++v) {
            all.add(dsp_lfo_mod::create_for_voice(square, nullptr, 0, 0.0f, 1.0f, {}));
            all.add(dsp_lfo_mod::create_for_voice(random, nullptr, 0, -1.0f, 1.0f, {0.5, 0, 0.1f, 0.5f}));
            all.add(dsp_step_modifier_mod::create_for_voice(steps, 0, 0.0f, 1.0f, {0.0, 0, 1.0f, 0, 1000}));
        }
        for (int block = 0; block < 40; ++block) {
            square.begin_block();
            random.begin_block();
            steps.begin_block();
            float base = 1.0f;
            modulate_multiply(all, buf.data(), base, 256, ctx);
            layer_lfo.process_replacing_multiply_factor(buf.data(), 256, ctx, 1.0f);
            layer_steps.process_replacing_adding(buf.data(), 256, ctx, 0.0f);
            square.end_block(256);
            random.end_block(256);
            steps.end_block(256);
            clock.advance();
        }
        all.release_all(3);
    }
    EXPECT_EQ(probe.count(), 0u) << "heap allocations on the rendering thread";
}
