#include "modulation/step_modifier_mod.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"
#include "modulation/dsp_modifier.h"
#include "modulation/media_synchronization.h"
#include "modulation/step_modulator_module.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;
namespace sampler = dsp::sampler;
using step_module = sampler::step_sequenzer_modifier_module;

namespace {

// Step i holds (i + 1) / 16, so every step is told apart from the rest value 0.
step_module make_module(float rate, int32_t count, int32_t play_mode = sampler::play_loop, float swing = 0.0f,
                        int32_t step_flags = 0, uint32_t flags = sampler::module_restart_per_note,
                        media_synchronization* clock = nullptr, int32_t tempo_index = 21) {
    std::array<float, 128> steps{};
    for (int i = 0; i < 128; ++i) steps[std::size_t(i)] = float(i + 1) / 16.0f;
    return step_module("STEP MOD # 1", 1, flags, step_flags, tempo_index, rate, 0.0f, 3.0f, swing, count,
                       steps.data(), play_mode, clock);
}

std::vector<float> run(value_modifier& m, uint32_t frames, uint32_t block = 256) {
    render_buffers ctx(512);
    std::vector<float> out(frames);
    for (uint32_t at = 0; at < frames; at += block) {
        const uint32_t n = std::min(block, frames - at);
        if (m.get_value_status(n) == status_dynamic)
            m.process_replacing_adding(out.data() + at, n, ctx, 0.0f);
        else
            m.skip(n, ctx);
    }
    return out;
}

// Frames at which a glide to a new step begins (the frame before the value first moves).
std::vector<int64_t> changes(const std::vector<float>& out) {
    std::vector<int64_t> at;
    for (std::size_t k = 1; k < out.size(); ++k)
        if (out[k] != out[k - 1] && (at.empty() || int64_t(k) - at.back() > 200)) at.push_back(int64_t(k) - 1);
    return at;
}

} // namespace

TEST(dsp_step_modifier_mod, steps_at_its_rate_with_swing) {
    struct row {
        float swing;
        std::vector<int64_t> intervals;
    } rows[] = {{0.0f, {22050, 22050, 22050}}, {100.0f, {28665, 15435, 28665}}};
    for (const row& r : rows) {
        auto module = make_module(2.0f, 16, sampler::play_loop, r.swing);
        dsp_step_modifier_mod mod(module, 0, 0, 2.0, 44100.0, 0.0f, 1.0f, 0.0);
        const auto at = changes(run(mod, 90000));
        ASSERT_GE(at.size(), 3u) << r.swing;
        int64_t previous = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i] - previous, r.intervals[i], 1) << "swing " << r.swing << " change " << i;
            previous = at[i];
        }
    }
}

TEST(dsp_step_modifier_mod, each_change_glides_over_the_smoothing_time) {
    // A step every 4096 frames; 3 ms at 44100 Hz is 132 frames.
    auto module = make_module(0.0f, 16);
    dsp_step_modifier_mod mod(module, 0, 0, 44100.0 / 4096, 44100.0, 0.0f, 1.0f, 0.0);
    const auto out = run(mod, 4096 + 300);
    EXPECT_EQ(out[0], 1.0f / 16) << "step 0 at once";
    EXPECT_EQ(out[4096], 1.0f / 16);
    EXPECT_NEAR(out[4096 + 66], 1.5f / 16, 1e-5);
    EXPECT_NEAR(out[4096 + 132], 2.0f / 16, 1e-6);
    EXPECT_EQ(out.back(), 2.0f / 16);
}

TEST(dsp_step_modifier_mod, play_modes) {
    struct row {
        int32_t mode;
        int32_t count;
        std::vector<int32_t> indexes;
    } rows[] = {
        {sampler::play_loop, 4, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {sampler::play_forward_and_back, 4, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        {sampler::play_forward_and_back, 1, {0, 0, 0, 0}},
        {sampler::play_forward_and_back, 2, {0, 1, 0, 1, 0}},
        {sampler::play_once, 3, {0, 1, 2, 2, 2, 2}},
    };
    for (const row& r : rows) {
        // 1024 frames per step from half a step: boundaries at 512, 1536, ...; each step's
        // value is read well after its glide.
        auto module = make_module(0.0f, r.count, r.mode);
        dsp_step_modifier_mod mod(module, 0, 0, 44100.0 / 1024, 44100.0, 0.0f, 1.0f, 0.5);
        const auto out = run(mod, uint32_t(1024 * r.indexes.size()));
        for (std::size_t i = 0; i < r.indexes.size(); ++i)
            EXPECT_FLOAT_EQ(out[1024 * i + 400], float(r.indexes[i] + 1) / 16.0f) << "mode " << r.mode << " step " << i;
        EXPECT_EQ(mod.get_direction() == step_modulator::stopped, r.mode == sampler::play_once);
    }
}

TEST(dsp_step_modifier_mod, absurd_rates_and_phases_step_at_most_once_a_frame) {
    auto module = make_module(0.0f, 16);
    dsp_step_modifier_mod fast(module, 0, 0, 1e30, 44100.0, 0.0f, 1.0f, 0.0);
    run(fast, 60);
    EXPECT_EQ(fast.get_index(), 59 % 16);
    dsp_step_modifier_mod lost(module, 0, 0, 441.0, 44100.0, 0.0f, 1.0f, std::nan(""));
    run(lost, 300);
    EXPECT_GE(lost.get_index(), 2) << "a start phase that is no number starts from 0";
}

TEST(dsp_step_modifier_mod, rate_zero_stays_on_step_zero) {
    auto module = make_module(0.0f, 16);
    dsp_step_modifier_mod mod(module, 0, 0, 0.0, 44100.0, 0.0f, 1.0f, 0.0);
    const auto out = run(mod, 20000);
    EXPECT_EQ(out.front(), 1.0f / 16);
    EXPECT_EQ(out.back(), 1.0f / 16);
    EXPECT_EQ(mod.get_index(), 0);
}

TEST(dsp_step_modifier_mod, holds_step_zero_through_its_delay) {
    auto module = make_module(0.0f, 16);
    dsp_step_modifier_mod mod(module, 1001, 0, 44100.0 / 128, 44100.0, 0.0f, 1.0f, 0.5);
    const auto out = run(mod, 1200, 64);
    EXPECT_EQ(out[1064], 1.0f / 16) << "the delay ends on frame 1001, half a step before the next";
    EXPECT_EQ(changes(out).front(), 1001 + 64);
}

TEST(dsp_step_modifier_mod, per_frame_rates_change_steps_where_the_boundary_is_crossed) {
    auto module = make_module(0.0f, 16);
    dsp_step_modifier_mod mod(module, 0, 0, 0.0, 44100.0, 0.0f, 1.0f, 0.0);
    // The rate rises by 1e-4 step per frame per frame: the phase reaches 1 after 141 frames.
    mod.add_rate(std::make_unique<line_modifier>(status_dynamic, 0.0f, 1e-4f));
    const auto out = run(mod, 256);
    EXPECT_EQ(changes(out).front(), 141);
}

TEST(dsp_step_modifier_mod, maps_like_the_layer_wide_one_with_intensity_and_bipolar) {
    // Step value 1 through the range 0..1 at half intensity: unipolar 0.5 (from the lower
    // end), bipolar 0.75 (around the middle).
    struct row {
        int32_t step_flags;
        float expected;
    } rows[] = {{0, 0.5f}, {sampler::step_bipolar, 0.75f}};
    for (const row& r : rows) {
        auto module = make_module(0.0f, 1, sampler::play_loop, 0.0f, r.step_flags);
        module.set_step(0, 1.0f);
        dsp_step_modifier_mod mod(module, 0, 0, 0.0, 44100.0, 0.0f, 1.0f, 0.0);
        mod.add_amplitude(std::make_unique<line_modifier>(status_constant, 0.5f));
        EXPECT_FLOAT_EQ(run(mod, 300).back(), r.expected) << r.step_flags;
        EXPECT_FLOAT_EQ(mod.get_value(), r.expected);

        media_synchronization clock;
        sampler::dsp_modifier assignment;
        assignment.set_destination(1);
        assignment.set_upper(12.0f);
        sampler::note_event_list events;
        dsp_step_modifier layer(assignment, module, events, 0, clock);
        layer.add_child(step_intensity_destination, std::make_unique<line_modifier>(status_constant, 0.5f));
        sampler::push_note_event(events, sampler::note_event_first_on, 0);
        const float lower = assignment.get_lower_internal();
        const float span = assignment.get_upper_internal() - lower;
        EXPECT_NEAR(run(layer, 300).back(), lower + span * r.expected, 1e-6) << r.step_flags;
    }
}

TEST(dsp_step_modifier_mod, aligns_its_start_to_the_song) {
    // One beat per step at 120 BPM (22050 frames): the first change falls on the next beat,
    // or on the one after when the note comes in the second half of a beat.
    struct row {
        double block_start_phase;
        int32_t note_offset;
        int64_t first_change;
    } rows[] = {{0.25, 0, 16538}, {0.75, 0, 27563}, {0.0, 11025, 11025}, {0.5, 0, 11025}};
    for (const row& r : rows) {
        media_synchronization clock;
        clock.set_tempo(120.0);
        clock.set_block_start_phase(r.block_start_phase);
        auto module = make_module(0.0f, 16, sampler::play_loop, 0.0f, sampler::step_tempo_sync | sampler::step_align_to_song,
                                  sampler::module_restart_per_note, &clock, 15);
        auto mod = dsp_step_modifier_mod::create_for_voice(module, 0, 0.0f, 1.0f, {0.0, 0, 1.0f, r.note_offset, 0});
        const auto at = changes(run(*mod, 40000));
        ASSERT_FALSE(at.empty());
        EXPECT_NEAR(at.front(), r.first_change, 1) << r.block_start_phase << " " << r.note_offset;
    }
}

TEST(dsp_step_modifier_mod, joins_a_phrase_at_the_step_it_has_reached) {
    // 100 steps per second: 441 frames per step; the phrase began 1400 frames ago.
    auto module = make_module(100.0f, 16, sampler::play_loop, 0.0f, 0, 0);
    auto mod = dsp_step_modifier_mod::create_for_voice(module, 0, 0.0f, 1.0f, {0.0, 0, 1.0f, 0, 1400});
    EXPECT_EQ(mod->get_index(), 3);
    EXPECT_FLOAT_EQ(run(*mod, 10).front(), 4.0f / 16) << "set at once, no glide";
}

// ---- the layer-wide step modulator ----

namespace {

struct layer_fixture {
    media_synchronization clock;
    sampler::dsp_modifier assignment;
    step_module module;
    sampler::note_event_list events;
    render_buffers ctx{512};

    layer_fixture(int32_t step_flags, uint32_t flags, int32_t play_mode = sampler::play_loop)
        : module(make_module(0.0f, 4, play_mode, 0.0f, step_flags | sampler::step_tempo_sync, flags, &clock, 15)) {
        clock.set_tempo(120.0);
        assignment.set_destination(1);
        assignment.set_upper(12.0f);
    }

    // Layer blocks of n frames until `frames`; note events from `notes` (frame in the run).
    std::vector<float> run(uint32_t frames, uint32_t block, dsp_step_modifier& m, std::vector<uint32_t> notes = {}) {
        std::vector<float> out(frames);
        for (uint32_t at = 0; at < frames; at += block) {
            const uint32_t n = std::min(block, frames - at);
            clock.set_block_size(int32_t(n));
            module.begin_block();
            for (uint32_t note : notes)
                if (note >= at && note < at + n)
                    sampler::push_note_event(events, sampler::note_event_first_on, int32_t(note - at));
            if (m.get_value_status(n) == status_dynamic)
                m.process_replacing_adding(out.data() + at, n, ctx, 0.0f);
            else
                m.skip(n, ctx);
            module.end_block(int32_t(n));
            clock.advance();
            events.clear();
        }
        return out;
    }
    float map(float v) const {
        return assignment.get_lower_internal() + v * (assignment.get_upper_internal() - assignment.get_lower_internal());
    }
};

} // namespace

TEST(dsp_step_modifier, waits_at_rest_until_a_note_and_rests_after_playing_once) {
    struct row {
        int32_t step_flags;
        float rest;
    } rows[] = {{0, 0.0f}, {sampler::step_bipolar, 0.5f}};
    for (const row& r : rows) {
        layer_fixture f(r.step_flags, sampler::module_restart_per_note, sampler::play_once);
        dsp_step_modifier m(f.assignment, f.module, f.events, 0, f.clock);
        // Note at frame 1000: steps 0..3 a beat each, then the rest value.
        const auto out = f.run(120000, 500, m, {1000});
        EXPECT_FLOAT_EQ(out[500], f.map(r.rest)) << "stopped before the first note";
        EXPECT_NEAR(out[1000 + 200], f.map(1.0f / 16), 1e-6);
        EXPECT_NEAR(out[1000 + 22050 + 200], f.map(2.0f / 16), 1e-6);
        EXPECT_NEAR(out[1000 + 3 * 22050 + 200], f.map(4.0f / 16), 1e-6);
        EXPECT_NEAR(out[1000 + 4 * 22050 + 200], f.map(r.rest), 1e-6) << "played once, back at rest";
        EXPECT_EQ(m.get_direction(), step_modulator::stopped);
    }
}

TEST(dsp_step_modifier, locks_its_steps_to_the_song_position) {
    // Synced and aligned, one beat per step: from a note at 0.3 beat, step 0 sounds at once
    // and step 1 starts on beat 1; from a note at 0.7 beat, step 0 waits for beat 1.
    struct row {
        double position;
        bool at_once;
        int64_t boundary;
    } rows[] = {{0.3, true, 15435}, {0.7, false, 6615}};
    for (const row& r : rows) {
        layer_fixture f(sampler::step_align_to_song, sampler::module_restart_per_note);
        f.clock.set_position(r.position);
        f.clock.set_block_start_phase(r.position);
        dsp_step_modifier m(f.assignment, f.module, f.events, 0, f.clock);
        const auto out = f.run(40000, 441, m, {0});
        EXPECT_NEAR(out[200], f.map(r.at_once ? 1.0f / 16 : 0.0f), 1e-6) << r.position;
        const auto at = changes(out);
        ASSERT_FALSE(at.empty());
        // A note that sounds step 0 at once glides to it from frame 0.
        const std::size_t first = r.at_once ? 1 : 0;
        ASSERT_GT(at.size(), first);
        EXPECT_NEAR(at[first], r.boundary, 2) << r.position;
        EXPECT_NEAR(out[std::size_t(r.boundary) + 300], f.map(r.at_once ? 2.0f / 16 : 1.0f / 16), 1e-6);
    }
}

TEST(dsp_step_modifier, reports_nothing_while_switched_off_and_takes_its_children) {
    layer_fixture f(0, 0);
    dsp_step_modifier m(f.assignment, f.module, f.events, 0, f.clock);
    EXPECT_EQ(m.get_value_status(64), status_dynamic);
    f.module.set_parameter(9, 1.0f);
    EXPECT_EQ(m.get_value_status(64), status_none);
    f.module.set_parameter(9, 0.0f);
    f.assignment.set_flag(sampler::modifier_off, true);
    EXPECT_EQ(m.get_value_status(64), status_none);
    f.assignment.set_flag(sampler::modifier_off, false);
    // A rate child frees the clock from the module: it runs at the child's added rate.
    m.add_child(step_rate_destination, std::make_unique<line_modifier>(status_constant, 0.01f));
    f.run(1000, 100, m, {0});
    EXPECT_NEAR(m.get_increment(), 2.0 / 44100, 1e-12) << "the synced rate: 2 steps per second";
    EXPECT_EQ(m.get_index(), 10 % 4) << "0.01 + 2/44100 steps per frame: 10 steps in 1000 frames";
}
