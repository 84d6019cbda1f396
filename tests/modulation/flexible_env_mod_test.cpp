#include "modulation/flexible_env_mod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"
#include "modulation/dsp_modifier.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulator_pools.h"
#include "modulation/ramp_mod.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::modifier;
using dsp::block_op;
using dsp::sampler::render_buffers;
namespace sampler = dsp::sampler;

namespace {

using shape_fn = std::function<double(double)>; // ms -> level 0..1

// The menu's shape: 0 -> 1 -> 0.5 -> 0 at 1000 ms steps.
double menu_shape(double t) {
    if (t < 1000) return t / 1000;
    if (t < 2000) return 1 - 0.5 * (t - 1000) / 1000;
    if (t < 3000) return 0.5 - 0.5 * (t - 2000) / 1000;
    return 0;
}

// A module at 1000 frames per second (one frame per ms).
struct fixture {
    sampler::dsp_modifier assignment;
    media_synchronization clock;
    std::unique_ptr<sampler::flexible_ahdsr_dsp_module> module;
    render_buffers ctx{512};

    explicit fixture(int32_t envelope_flags = 0,
                     const value_markers& markers = sampler::flexible_ahdsr_dsp_module::default_markers()) {
        module = std::make_unique<sampler::flexible_ahdsr_dsp_module>("FLEX", 1, 0, markers, envelope_flags, &clock);
        module->set_sample_rate(1000.0f);
        assignment.set_destination(1);
        assignment.set_upper(100.0f);
        assignment.set_lower(0.0f);
    }

    // Renders frames in blocks the way a parameter's owner does, additive on 0; before(frame)
    // runs ahead of the block starting at that frame.
    std::vector<float> run(value_modifier& m, uint32_t frames, const std::function<void(uint32_t)>& before = {},
                           uint32_t block = 64) {
        std::vector<float> out;
        std::vector<float> buf(block);
        for (uint32_t at = 0; at < frames; at += block) {
            if (before) before(at);
            const uint32_t n = std::min(block, frames - at);
            module->begin_block();
            const int status = m.get_value_status(n);
            EXPECT_EQ(status, m.get_value_status(n));
            if (status == status_dynamic) {
                m.process_replacing_adding(buf.data(), n, ctx, 0.0f);
            } else {
                std::fill(buf.begin(), buf.begin() + n, m.get_value());
                m.skip(n, ctx);
            }
            module->end_block(int32_t(n));
            out.insert(out.end(), buf.begin(), buf.begin() + n);
        }
        return out;
    }
};

// Every 32nd frame against the expected shape, mapped to lower + range x level.
void expect_shape(const std::vector<float>& out, const shape_fn& f, float lower = 0.0f, float range = 1.0f,
                  double frames_per_ms = 1.0) {
    for (std::size_t i = 0; i < out.size(); i += 32) {
        const double expected = lower + range * f(double(i) / frames_per_ms);
        ASSERT_NEAR(out[i], expected, 2e-4 * std::max(1.0f, std::abs(range))) << "frame " << i;
    }
}

value_markers markers_of(const std::vector<value_marker>& list) {
    value_markers m = sampler::flexible_ahdsr_dsp_module::empty_markers();
    for (const value_marker& v : list) m.insert(v);
    return m;
}

} // namespace

TEST(dsp_flexible_env_mod, plays_the_markers_as_the_formulas_say) {
    struct play_case {
        const char* name;
        int32_t envelope_flags;
        std::vector<value_marker> markers; // empty: the menu's shape
        int32_t note_off_ms;               // -1: none
        uint32_t frames;
        shape_fn expected;
        bool running_at_end;
    };
    const play_case cases[] = {
        {"loop off", 0, {}, -1, 4000, menu_shape, false},
        {"loop off, note-off after the release point changes nothing", 0, {}, 2500, 4000, menu_shape, false},
        {"loop on holds 0.5 until the note-off, then falls in 1000 ms", sampler::flexible_loop, {}, 4000, 6000,
         [](double t) { return t < 2000 ? menu_shape(t) : t < 4000 ? 0.5 : t < 5000 ? 0.5 - 0.5 * (t - 4000) / 1000 : 0.0; },
         false},
        {"note-off at 500 ms falls from the current level in 1000 ms", 0, {}, 500, 3000,
         [](double t) { return t < 500 ? t / 1000 : t < 1500 ? 0.5 - 0.5 * (t - 500) / 1000 : 0.0; }, false},
        {"tempo sync at 120 BPM: 2000 units are half a second", sampler::flexible_tempo_sync, {}, -1, 1000,
         [](double t) { return menu_shape(t * 4); }, false},
        {"no release point: a note-off freezes the level", 0,
         {{0, 0.0f, 0, 0.0f, 12}, {1000, 1.0f, 0, 0.0f, 4}, {2000, 0.0f, 0, 0.0f, 0}}, 500, 3000,
         [](double t) { return t < 500 ? t / 1000 : 0.5; }, false},
        {"loop without a loop start stops at the release point", sampler::flexible_loop,
         {{0, 0.0f, 0, 0.0f, 12}, {1000, 1.0f, 0, 0.0f, 4}, {2000, 0.5f, 0, 0.0f, 36}, {3000, 0.0f, 0, 0.0f, 0}}, -1,
         4000, [](double t) { return t < 2000 ? menu_shape(t) : 0.5; }, false},
        {"markers less than a frame apart: a segment of 0 frames passed at once", 0,
         {{0, 0.0f, 0, 0.0f, 12}, {1000, 1.0f, 0, 0.0f, 0}, {1000.5, 0.2f, 0, 0.0f, 0}, {2000, 0.0f, 0, 0.0f, 0}}, -1,
         3000, [](double t) { return t < 1000 ? t / 1000 : t < 1999 ? 0.2 - 0.2 * (t - 1000) / 999 : 0.0; }, false},
        {"a loop of 0-frame segments holds until the release", sampler::flexible_loop,
         {{0, 0.0f, 0, 0.0f, 12}, {1000, 1.0f, 0, 0.0f, 20}, {1000.5, 0.8f, 0, 0.0f, 36}, {2000, 0.0f, 0, 0.0f, 0}}, 1500,
         3000, [](double t) { return t < 1000 ? t / 1000 : t < 1500 ? 0.8 : t < 2499 ? 0.8 - 0.8 * (t - 1500) / 999 : 0.0; },
         false},
    };
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture f(c.envelope_flags, c.markers.empty() ? sampler::flexible_ahdsr_dsp_module::default_markers()
                                                      : markers_of(c.markers));
        f.clock.set_tempo(120.0);
        dsp_flexible_env_mod env(0, f.assignment, *f.module, &f.clock, 0.0f, 1.0f);
        const auto out = f.run(env, c.frames, [&](uint32_t at) {
            if (c.note_off_ms >= 0 && at <= uint32_t(c.note_off_ms) && uint32_t(c.note_off_ms) < at + 64)
                env.note_off(c.note_off_ms - int32_t(at));
        });
        expect_shape(out, c.expected);
        EXPECT_EQ(env.is_running(), c.running_at_end);
    }
}

TEST(dsp_flexible_env_mod, running_flag_and_released_state) {
    fixture f;
    dsp_flexible_env_mod env(0, f.assignment, *f.module, &f.clock, -2.0f, 6.0f);
    f.run(env, 2100);
    EXPECT_TRUE(env.is_running());
    EXPECT_TRUE(env.is_released()); // passed the release point with the loop off
    env.note_off(0);
    EXPECT_FALSE(env.has_pending_release());
    f.run(env, 1000);
    EXPECT_FALSE(env.is_running());
    EXPECT_EQ(env.get_segment_start(), -1.0);
    EXPECT_EQ(env.get_value(), -2.0f);
    EXPECT_EQ(env.get_value_status(64), status_constant);
}

TEST(dsp_flexible_env_mod, output_range_and_every_form) {
    // Output levels without children: lower + range x marker value, in each of the six forms.
    fixture f;
    struct form_case {
        block_op op;
        float base; // buffer contents before
        float x;
        std::function<float(float, float)> expected; // (v, base)
    };
    const form_case forms[] = {
        {block_op::add, 2.0f, 0, [](float v, float b) { return b + v; }},
        {block_op::replacing_add, 0, 3.0f, [](float v, float) { return v + 3.0f; }},
        {block_op::multiply, 2.0f, 0, [](float v, float b) { return b * v; }},
        {block_op::replacing_multiply, 0, 3.0f, [](float v, float) { return 3.0f * v; }},
        {block_op::multiply_exp, 2.0f, 0, [](float v, float b) { return b * std::exp(v); }},
        {block_op::replacing_multiply_exp, 0, 3.0f, [](float v, float) { return 3.0f * std::exp(v); }},
    };
    for (const form_case& c : forms) {
        SCOPED_TRACE(int(c.op));
        dsp_flexible_env_mod env(0, f.assignment, *f.module, &f.clock, 0.5f, 1.5f); // lower 0.5, range 1
        std::vector<float> buf(256, c.base);
        env.advance(384); // into the attack: level 0.384 at the block start
        switch (c.op) {
        case block_op::add: env.process_adding(buf.data(), 256, f.ctx); break;
        case block_op::replacing_add: env.process_replacing_adding(buf.data(), 256, f.ctx, c.x); break;
        case block_op::multiply: env.process_multiply(buf.data(), 256, f.ctx); break;
        case block_op::replacing_multiply: env.process_replacing_multiply(buf.data(), 256, f.ctx, c.x); break;
        case block_op::multiply_exp: env.process_multiply_exp(buf.data(), 256, f.ctx); break;
        case block_op::replacing_multiply_exp: env.process_replacing_multiply_exp(buf.data(), 256, f.ctx, c.x); break;
        }
        for (uint32_t i = 0; i < 256; i += 32) {
            const float v = 0.5f + float(384 + i) / 1000.0f;
            EXPECT_NEAR(buf[i], c.expected(v, c.base), 1e-4f * std::abs(c.expected(v, c.base))) << i;
        }
    }
}

TEST(dsp_flexible_env_mod, children_scale_the_raw_curve) {
    struct child_case {
        const char* name;
        int32_t envelope_flags;
        int child_status;
        float a, b; // child value a + b x frame
        std::function<double(double, double)> expected; // (raw level 0..1, child) -> output 0..1
    };
    const child_case cases[] = {
        {"constant child", 0, status_constant, 0.5f, 0.0f, [](double v, double k) { return v * k; }},
        {"constant child, bipolar", sampler::flexible_bipolar, status_constant, 0.5f, 0.0f,
         [](double v, double k) { return (k * (2 * v - 1) + 1) / 2; }},
        {"dynamic child", 0, status_dynamic, 0.25f, 0.0005f, [](double v, double k) { return v * k; }},
    };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture f(c.envelope_flags);
        dsp_flexible_env_mod env(3, f.assignment, *f.module, &f.clock, 0.0f, 1.0f);
        env.add_child(20, std::make_unique<line_modifier>(c.child_status, 0.0f)); // not its destination
        env.add_child(flexible_intensity_destination, std::make_unique<line_modifier>(c.child_status, c.a, c.b));
        const auto out = f.run(env, 2560);
        for (std::size_t i = 0; i < out.size(); i += 32) {
            const double child = c.a + c.b * double(i);
            ASSERT_NEAR(out[i], c.expected(menu_shape(double(i)), child), 2e-3) << i;
        }
        const double v = menu_shape(2560.0);
        EXPECT_NEAR(env.get_value(), c.expected(v, c.a + c.b * 2560.0), 2e-3);
    }
}

TEST(dsp_flexible_env_mod, value_status) {
    struct status_case {
        const char* name;
        bool flat; // 0.5 held for 70 frames, then a fall to 0
        std::function<void(fixture&)> setup;
        std::function<void(dsp_flexible_env_mod&)> act;
        int expected;
    };
    const status_case cases[] = {
        {"moving", false, {}, {}, status_dynamic},
        {"assignment off", false, [](fixture& f) { f.assignment.set_flag(sampler::modifier_off, true); }, {}, status_none},
        {"module off", false, [](fixture& f) { f.module->set_flag(sampler::module_off, true); }, {}, status_none},
        {"stopped", false, {}, [](dsp_flexible_env_mod& e) { e.advance(5000); }, status_constant},
        {"flat for the whole block", true, {}, {}, status_constant},
        {"flat with a release pending", true, {}, [](dsp_flexible_env_mod& e) { e.note_off(10); }, status_dynamic},
        {"a flat segment ending within the block", true, {}, [](dsp_flexible_env_mod& e) { e.advance(10); },
         status_dynamic},
    };
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture f(0, c.flat ? markers_of({{0, 0.5f, 0, 0.0f, 0}, {70, 0.5f, 0, 0.0f, 0}, {100, 0.0f, 0, 0.0f, 0}})
                            : sampler::flexible_ahdsr_dsp_module::default_markers());
        if (c.setup) c.setup(f);
        dsp_flexible_env_mod env(0, f.assignment, *f.module, &f.clock, 0.0f, 1.0f);
        if (c.act) c.act(env);
        EXPECT_EQ(env.get_value_status(64), c.expected);
    }
}

TEST(dsp_flexible_env_mod, segment_lengths_are_bounded) {
    fixture f(sampler::flexible_tempo_sync);
    dsp_flexible_env_mod env(0, f.assignment, *f.module, &f.clock, 0.0f, 1.0f);
    struct length_case {
        double p0, p1, tempo;
        float rate;
        uint64_t frames;
    };
    const double nan = std::nan("");
    const length_case cases[] = {
        {0, 1000, 120, 1000, 250},
        {0, 2000, 120, 44100, 22050},
        {1000, 0, 120, 1000, 0},  // negative span
        {0, 0.001, 120, 1000, 0}, // less than a frame
        {nan, 1000, 120, 1000, 0},
        {0, 99000, 1, 192000, 570240000},
        {0, 1e300, 120, 192000, flexible_envelope::max_segment_frames},
    };
    for (const length_case& c : cases) {
        f.clock.set_tempo(c.tempo);
        f.module->set_sample_rate(c.rate);
        EXPECT_EQ(env.segment_frames(c.p0, c.p1), c.frames) << c.p0 << " " << c.p1;
    }
}

// ---- the layer-wide envelope ----

TEST(dsp_flexible_env_modifier, follows_the_layer_note_events) {
    struct step {
        sampler::note_event_kind kind;
        uint32_t at;
    };
    struct event_case {
        const char* name;
        bool restart_per_note;
        std::vector<step> steps;
        shape_fn expected;
    };
    const event_case cases[] = {
        {"idle until the first note", false, {}, [](double) { return 0.0; }},
        {"a first note starts the shape", false, {{sampler::note_event_first_on, 100}},
         [](double t) { return t < 100 ? 0.0 : menu_shape(t - 100); }},
        {"a further note without restart per note changes nothing", false,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_further_on, 500}}, menu_shape},
        {"a further note with restart per note restarts from the current level", true,
         {{sampler::note_event_first_on, 0}, {sampler::note_event_further_on, 500}},
         [](double t) { return t < 500 ? t / 1000 : t < 1500 ? 0.5 + 0.5 * (t - 500) / 1000 : menu_shape(t - 500); }},
        {"the last note-off releases", false, {{sampler::note_event_first_on, 0}, {sampler::note_event_last_off, 500}},
         [](double t) { return t < 500 ? t / 1000 : t < 1500 ? 0.5 - 0.5 * (t - 500) / 1000 : 0.0; }},
    };
    for (const event_case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture f;
        f.module->set_flag(sampler::module_restart_per_note, c.restart_per_note);
        sampler::note_event_list events;
        dsp_flexible_env_modifier env(0, f.assignment, *f.module, events, &f.clock);
        EXPECT_EQ(env.get_segment_start(), -1.0);
        const auto out = f.run(env, 3500, [&](uint32_t at) {
            events.clear();
            for (const step& s : c.steps)
                if (s.at >= at && s.at < at + 64) sampler::push_note_event(events, s.kind, int32_t(s.at - at));
        });
        const float lower = f.assignment.get_lower_internal();
        expect_shape(out, c.expected, lower, f.assignment.get_upper_internal() - lower);
    }
}

TEST(dsp_flexible_env_modifier, reads_the_range_from_the_assignment_at_every_block) {
    fixture f;
    sampler::note_event_list events;
    dsp_flexible_env_modifier env(0, f.assignment, *f.module, events, &f.clock);
    // The first child makes it idle on the raw value of its target; levels are raw from then on.
    env.add_child(flexible_intensity_destination, std::make_unique<line_modifier>(status_constant, 1.0f));
    EXPECT_EQ(env.get_segment_start(), -1.0);
    sampler::push_note_event(events, sampler::note_event_first_on, 0);
    f.run(env, 64);
    events.clear();

    const float old_upper = f.assignment.get_upper_internal();
    f.assignment.set_upper(50.0f);
    const float lower = f.assignment.get_lower_internal();
    const float range = f.assignment.get_upper_internal() - lower;
    ASSERT_NE(f.assignment.get_upper_internal(), old_upper);
    std::vector<float> buf(64);
    ASSERT_EQ(env.get_value_status(64), status_dynamic);
    env.process_replacing_adding(buf.data(), 64, f.ctx, 0.0f);
    EXPECT_NEAR(buf[0], lower + range * 0.064f, 1e-4f);

    f.assignment.set_upper(100.0f);
    const float upper = f.assignment.get_upper_internal();
    EXPECT_NEAR(env.get_value(), lower + (upper - lower) * 0.128f, 1e-4f);
}

// ---- threads and the heap ----

TEST(flexible_envelopes, voices_start_render_and_end_without_the_heap) {
    constexpr int voices = 64;
    reserve_modulator_pools(voices);
    fixture f(sampler::flexible_loop);
    sampler::note_event_list events;
    sampler::push_note_event(events, sampler::note_event_first_on, 3);
    sampler::push_note_event(events, sampler::note_event_last_off, 200);
    auto layer = std::make_unique<dsp_flexible_env_modifier>(0, f.assignment, *f.module, events, &f.clock);
    std::vector<float> buf(256);

    pitchtime_fixture::allocation_probe probe;
    {
        value_modifier_list all;
        for (int v = 0; v < voices; ++v) {
            auto env = std::make_unique<dsp_flexible_env_mod>(uint32_t(v % 4), f.assignment, *f.module, &f.clock, 0.0f, 1.0f);
            if (v % 2) env->add_child(flexible_intensity_destination, std::make_unique<ramp_mod>(441, 0.0f, 0.0f, 1.0f));
            env->advance(uint64_t(v) * 100);
            all.add(std::move(env));
        }
        for (int block = 0; block < 40; ++block) {
            f.module->begin_block();
            float base = 1.0f;
            modulate_multiply(all, buf.data(), base, 256, f.ctx);
            if (block == 20) all.release_all(17);
            if (layer->get_value_status(256) == status_dynamic)
                layer->process_multiply(buf.data(), 256, f.ctx);
            else
                layer->skip(256, f.ctx);
            f.module->end_block(256);
        }
    }
    EXPECT_EQ(probe.count(), 0u) << "heap allocations on the rendering thread";
}

TEST(flexible_envelopes, markers_edited_while_voices_play) {
    // Run under ThreadSanitizer too: the editor changes the markers and switches the loop while
    // the rendering thread starts, plays and ends voices on them.
    fixture f(sampler::flexible_loop);
    f.module->set_sample_rate(44100.0f);
    std::atomic<bool> done{false};
    std::thread render([&] {
        render_buffers ctx(256);
        std::vector<float> buf(256);
        std::vector<std::unique_ptr<dsp_flexible_env_mod>> playing;
        for (int block = 0; block < 3000; ++block) {
            f.module->begin_block();
            if (block % 7 == 0 && playing.size() < 16)
                playing.push_back(std::make_unique<dsp_flexible_env_mod>(0, f.assignment, *f.module, &f.clock, 0.0f, 1.0f));
            for (auto& v : playing) {
                if (v->get_value_status(256) == status_dynamic)
                    v->process_replacing_multiply(buf.data(), 256, ctx, 1.0f);
                else
                    v->skip(256, ctx);
                if (block % 11 == 0) v->note_off(5);
            }
            std::erase_if(playing, [](const auto& v) { return !v->is_running(); });
            f.module->end_block(256);
        }
        done = true;
    });
    int edits = 0;
    while (!done) {
        const double at = 100.0 + double(edits % 50) * 37.0;
        f.module->edit_markers([&](value_markers& m) {
            m.insert(value_marker(at, 0.3f, 0, 20.0f, edits % 3 == 0 ? marker_selected : 0));
            m.move_selected(edits % 2 ? 13.0 : -9.0);
            if (edits % 5 == 0) m.remove_selected();
        });
        f.module->set_parameter(1, edits % 4 == 0 ? 0.0f : 1.0f);
        ++edits;
    }
    render.join();
    f.module->collect_replaced();
    EXPECT_EQ(f.module->replaced_count(), 0u);
    EXPECT_GT(edits, 0);
}
