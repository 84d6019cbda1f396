#include "modulation/ahdsr_mod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;
namespace sampler = dsp::sampler;

namespace {

// attack 10, hold 5 at 1, decay 20 to 0.5, sustain until released, release 15.
envelope_shape small_shape() {
    envelope_shape s;
    s.attack = 10;
    s.hold = 5;
    s.decay = 20;
    s.sustain = 0;
    s.release = 15;
    s.hold_level = 1.0f;
    s.sustain_level = 0.5f;
    return s;
}

// Drives a modulator through blocks the way a parameter's owner does, collecting the curve
// (additive, base 0) and the stage before each block. before(frame) runs ahead of the block
// that starts at that frame (note events for the next block).
struct driver {
    render_buffers ctx{512};
    std::vector<float> out;
    std::vector<int32_t> stages;

    void run(ahdsr_envelope& m, uint32_t frames, uint32_t block, const std::function<void(uint32_t)>& before = {}) {
        for (uint32_t at = 0; at < frames; at += block) {
            if (before) before(at);
            const uint32_t n = std::min(block, frames - at);
            stages.insert(stages.end(), n, m.get_stage());
            std::vector<float> buf(n);
            if (m.get_value_status(n) == status_dynamic) {
                m.process_replacing_adding(buf.data(), n, ctx, 0.0f);
            } else {
                std::fill(buf.begin(), buf.end(), m.get_value());
                m.skip(n, ctx);
            }
            out.insert(out.end(), buf.begin(), buf.end());
        }
    }
};

} // namespace

TEST(ahdsr_mod, walks_attack_hold_decay_and_sustain) {
    ahdsr_mod env(small_shape(), 0.0f, 1.0f, 0, 0);
    driver d;
    d.run(env, 100, 1);
    struct point {
        uint32_t frame;
        int32_t stage;
        float value;
    } table[] = {
        {0, stage_attack, 0.0f},  {5, stage_attack, 0.5f}, {9, stage_attack, 0.9f}, {10, stage_hold, 1.0f},
        {14, stage_hold, 1.0f},   {15, stage_decay, 1.0f}, {25, stage_decay, 0.75f}, {34, stage_decay, 0.525f},
        {35, stage_sustain, 0.5f}, {99, stage_sustain, 0.5f},
    };
    for (const point& p : table) {
        EXPECT_EQ(d.stages[p.frame], p.stage) << "frame " << p.frame;
        EXPECT_FLOAT_EQ(d.out[p.frame], p.value) << "frame " << p.frame;
    }
    EXPECT_EQ(env.get_value_status(64), status_constant) << "a sustain until released is flat";
    EXPECT_TRUE(env.is_running());
}

TEST(ahdsr_mod, a_release_from_each_stage_starts_at_the_level_reached) {
    struct release_case {
        const char* what;
        uint32_t frame;
        int32_t stage;
        float level;
    } cases[] = {
        {"attack", 5, stage_attack, 0.5f},
        {"hold", 12, stage_hold, 1.0f},
        {"decay", 25, stage_decay, 0.75f},
        {"sustain", 50, stage_sustain, 0.5f},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.what);
        ahdsr_mod env(small_shape(), 0.0f, 1.0f, 0, 0);
        driver d;
        d.run(env, c.frame + 40, 1, [&](uint32_t at) {
            if (at == c.frame) env.note_off(0);
        });
        EXPECT_EQ(d.stages[c.frame], c.stage);
        EXPECT_EQ(d.stages[c.frame + 1], stage_release);
        EXPECT_FLOAT_EQ(d.out[c.frame], c.level);
        EXPECT_NEAR(d.out[c.frame + 7], c.level * (1.0f - 7.0f / 15.0f), 1e-6);
        EXPECT_EQ(d.stages[c.frame + 15], stage_finished);
        EXPECT_EQ(d.out[c.frame + 15], 0.0f);
        EXPECT_FALSE(env.is_running());
        EXPECT_TRUE(env.is_released());
    }
}

TEST(ahdsr_mod, note_off_offsets_inside_and_beyond_the_block) {
    envelope_shape s = small_shape();
    s.attack = 200;
    s.release = 100;
    {
        ahdsr_mod env(s, 0.0f, 1.0f, 0, 0);
        driver d;
        d.run(env, 64, 64, [&](uint32_t) { env.note_off(10); });
        EXPECT_FLOAT_EQ(d.out[9], 0.045f);
        EXPECT_FLOAT_EQ(d.out[10], 0.05f) << "the release starts from the level reached at frame 10";
        EXPECT_LT(d.out[11], d.out[10]);
        EXPECT_EQ(env.get_stage(), stage_release);
    }
    {
        ahdsr_mod env(s, 0.0f, 1.0f, 0, 0);
        driver d;
        d.run(env, 128, 64, [&](uint32_t at) {
            if (at == 0) env.note_off(100);
        });
        EXPECT_FALSE(env.has_pending_release());
        EXPECT_FLOAT_EQ(d.out[99], 0.495f);
        EXPECT_FLOAT_EQ(d.out[100], 0.5f) << "frame 36 of the second block";
        EXPECT_LT(d.out[101], 0.5f);
    }
}

TEST(ahdsr_mod, timed_sustain_and_the_envelope_flags) {
    struct flag_case {
        const char* what;
        uint64_t sustain;
        int32_t flags;
        bool note_off_at_40;
        bool next_note_at_40;
        int32_t stage_at_100;
    } cases[] = {
        {"timed sustain releases by itself", 10, 0, false, false, stage_finished},
        {"note-off only marks: sustain holds", 0, sampler::envelope_note_off_marks_only, true, false, stage_sustain},
        {"note-off only marks: timed sustain still ends", 10, sampler::envelope_note_off_marks_only, true, false,
         stage_finished},
        {"release on next note: the note-off is ignored", 0, sampler::envelope_release_on_next_note, true, false,
         stage_sustain},
        {"release on next note: the next note releases", 0, sampler::envelope_release_on_next_note, false, true,
         stage_finished},
        {"plain note-off releases", 0, 0, true, false, stage_finished},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.what);
        envelope_shape s = small_shape();
        s.sustain = c.sustain;
        ahdsr_mod env(s, 0.0f, 1.0f, 0, c.flags);
        driver d;
        d.run(env, 101, 1, [&](uint32_t at) {
            if (at != 40) return;
            if (c.note_off_at_40) env.note_off(0);
            if (c.next_note_at_40) env.next_note_on(0, 0, 0);
        });
        EXPECT_EQ(d.stages[100], c.stage_at_100);
        EXPECT_EQ(env.is_running(), c.stage_at_100 != stage_finished);
    }
}

TEST(ahdsr_mod, zero_times_reach_the_sustain_at_once_and_a_zero_release_ends_in_the_block) {
    envelope_shape s;
    s.sustain_level = 0.25f;
    ahdsr_mod env(s, 1.0f, 3.0f, 0, 0);
    EXPECT_EQ(env.get_stage(), stage_sustain);
    EXPECT_FLOAT_EQ(env.get_value(), 1.5f) << "minimum + 0.25 x range";
    EXPECT_EQ(env.get_value_status(64), status_constant);

    value_modifier_list amplitude;
    auto owned = std::make_unique<ahdsr_mod>(s, 0.0f, 1.0f, 0, 0);
    ahdsr_mod& voice_env = *owned;
    amplitude.add(std::move(owned));
    voice_env.note_off(5);
    driver d;
    d.run(voice_env, 64, 64);
    EXPECT_FLOAT_EQ(d.out[4], 0.25f);
    EXPECT_EQ(d.out[5], 0.0f);
    EXPECT_FALSE(voice_env.is_running());
    EXPECT_FALSE(amplitude.all_sounding()) << "the voice ends";
}

TEST(ahdsr_mod, a_scaling_child_multiplies_the_raw_envelope) {
    envelope_shape s;
    s.sustain_level = 0.5f;
    ahdsr_mod env(s, 1.0f, 3.0f, 2, 0);
    env.add_child(envelope_intensity_destination, std::make_unique<line_modifier>(status_constant, 0.5f));
    env.add_child(17, std::make_unique<line_modifier>(status_constant, 0.0f)); // not taken
    EXPECT_FLOAT_EQ(env.get_value(), 1.0f + 2.0f * 0.5f * 0.5f);

    // A moving child: the raw sustain 0.5 times 0.5 + 0.001 t, mapped into 1..3 at every
    // 32nd frame by the ramp kernel.
    ahdsr_mod moving(s, 1.0f, 3.0f, 1, 0);
    moving.add_child(envelope_intensity_destination, std::make_unique<line_modifier>(status_dynamic, 0.5f, 0.001f));
    ASSERT_EQ(moving.get_value_status(64), status_dynamic);
    render_buffers ctx(64);
    std::vector<float> buf(64, 0.0f);
    moving.process_replacing_adding(buf.data(), 64, ctx, 10.0f);
    // The kernel meets the mapped value exactly at the first frame and at each run's end.
    EXPECT_NEAR(buf[0], 10.0f + 1.0f + 2.0f * 0.5f * 0.5f, 1e-5);
    EXPECT_NEAR(buf[31], 10.0f + 1.0f + 2.0f * 0.5f * 0.531f, 1e-5);
    EXPECT_NEAR(buf[63], 10.0f + 1.0f + 2.0f * 0.5f * 0.563f, 1e-5);
}

TEST(ahdsr_mod, built_from_a_module_with_the_menu_defaults) {
    sampler::ahdsr_dsp_module module("AHDSR # 1", 1, 0, sampler::ahdsr_settings::menu_defaults(), 0, nullptr);
    module.set_sample_rate(1000.0f); // 1 frame per ms
    module.settings().decay_curve.set(-50.0f);
    const envelope_shape s = envelope_shape::of(module.settings());
    EXPECT_EQ(s.attack, 0u);
    EXPECT_EQ(s.hold, 200u);
    EXPECT_EQ(s.decay, 400u);
    EXPECT_EQ(s.sustain, 0u);
    EXPECT_EQ(s.release, 100u);
    EXPECT_FLOAT_EQ(s.hold_level, 1.0f);
    EXPECT_FLOAT_EQ(s.sustain_level, 0.2f);
    EXPECT_FLOAT_EQ(s.decay_curve, -0.5f);
    EXPECT_EQ(s.start_level, 0.0f);

    ahdsr_mod env(s, 0.0f, 1.0f, 0, module.settings().envelope_flags.load());
    EXPECT_EQ(env.get_stage(), stage_hold) << "no attack: straight into the hold at full level";
    driver d;
    d.run(env, 1000, 100);
    EXPECT_EQ(d.stages[250], stage_decay);
    EXPECT_EQ(env.get_stage(), stage_sustain) << "sustain 0 ms holds until released";
    EXPECT_FLOAT_EQ(env.get_value(), 0.2f);
}

TEST(ahdsr_mod, fast_forward_joins_an_envelope_already_running) {
    ahdsr_mod env(small_shape(), 0.0f, 1.0f, 0, 0);
    env.note_off(0);
    env.fast_forward(25);
    EXPECT_EQ(env.get_stage(), stage_decay);
    EXPECT_FLOAT_EQ(env.get_value(), 0.75f);
    EXPECT_TRUE(env.has_pending_release()) << "the pending release is left for rendering";
    env.fast_forward(1000000);
    EXPECT_EQ(env.get_stage(), stage_sustain);
}

// ---- the layer-wide envelope ----

namespace {

struct layer_fixture {
    sampler::dsp_modifier assignment;
    sampler::ahdsr_dsp_module module{"AHDSR # 1", 1, 0, sampler::ahdsr_settings::menu_defaults(), 0, nullptr};
    sampler::note_event_list events;

    layer_fixture() {
        // 1 frame per ms: attack 10, hold 5, decay 20, sustain until released, release 15.
        module.set_sample_rate(1000.0f);
        auto& s = module.settings();
        s.attack.set(10.0f);
        s.hold.set(5.0f);
        s.decay.set(20.0f);
        s.sustain_level.set(50.0f);
        s.release.set(15.0f);
        assignment.set_destination(1);
        assignment.set_upper(100.0f);
        assignment.set_lower(0.0f);
    }
};

} // namespace

TEST(ahdsr_modifier, idles_until_a_first_note_and_releases_with_the_last) {
    layer_fixture f;
    ahdsr_modifier env(0, f.assignment, f.module, f.events);
    const float lower = f.assignment.get_lower_internal();
    const float upper = f.assignment.get_upper_internal();
    ASSERT_NE(lower, upper);
    EXPECT_EQ(env.get_stage(), stage_finished);
    EXPECT_EQ(env.get_value_status(64), status_constant);
    EXPECT_EQ(env.get_value(), lower);

    struct step {
        sampler::note_event_kind kind;
        int32_t offset;
    };
    struct legato_case {
        const char* what;
        bool restart_per_note;
        std::vector<step> events;
        int32_t stage_at_end;
        float level_at_end; // 0..1 of the range
    } cases[] = {
        {"a first note attacks", false, {{sampler::note_event_first_on, 0}}, stage_sustain, 0.5f},
        {"legato note without restart: no new attack", false,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_further_on, 40}}, stage_sustain, 0.5f},
        {"legato note with restart: attacks again", true,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_further_on, 40}}, stage_decay, 0.775f},
        {"another note-off: nothing", false,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_other_off, 40}}, stage_sustain, 0.5f},
        {"the last note-off releases", false,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_last_off, 40}}, stage_finished, 0.0f},
    };
    for (const legato_case& c : cases) {
        SCOPED_TRACE(c.what);
        layer_fixture g;
        g.module.set_flag(sampler::module_restart_per_note, c.restart_per_note);
        ahdsr_modifier e(0, g.assignment, g.module, g.events);
        for (const step& s : c.events) sampler::push_note_event(g.events, s.kind, s.offset);
        ASSERT_EQ(e.get_value_status(64), status_dynamic);
        render_buffers ctx(64);
        std::vector<float> buf(64);
        e.process_replacing_adding(buf.data(), 64, ctx, 0.0f);
        g.events.clear();
        EXPECT_EQ(e.get_stage(), c.stage_at_end);
        EXPECT_NEAR(e.get_value(), lower + c.level_at_end * (upper - lower), 1e-5);
    }
}

TEST(ahdsr_modifier, switched_off_reports_nothing) {
    layer_fixture f;
    ahdsr_modifier env(0, f.assignment, f.module, f.events);
    f.module.set_flag(sampler::module_off, true);
    EXPECT_EQ(env.get_value_status(64), status_none);
    f.module.set_flag(sampler::module_off, false);
    f.assignment.set_flag(sampler::modifier_off, true);
    EXPECT_EQ(env.get_value_status(64), status_none);
}

TEST(ahdsr_modifier, reads_the_module_when_a_stage_begins) {
    layer_fixture f;
    ahdsr_modifier env(0, f.assignment, f.module, f.events);
    render_buffers ctx(8);
    sampler::push_note_event(f.events, sampler::note_event_first_on, 0);
    env.skip(8, ctx); // into the attack
    f.events.clear();
    f.module.settings().hold.set(100.0f); // heard from the hold on
    env.skip(8, ctx);
    EXPECT_EQ(env.get_stage(), stage_hold);
    EXPECT_EQ(env.get_segment().get_length(), 100u);
}
