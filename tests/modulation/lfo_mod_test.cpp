#include "modulation/lfo_mod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"
#include "modulation/dsp_modifier.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/media_synchronization.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;
namespace sampler = dsp::sampler;

namespace {

double fraction(double x) { return x - std::floor(x); }

sampler::lfo_dsp_module make_module(int32_t waveform, float hz, uint32_t flags = 0, float delay_ms = 0.0f,
                                    media_synchronization* clock = nullptr) {
    return sampler::lfo_dsp_module("LFO # 1", 1, flags, waveform, 0, hz, 50.0f, delay_ms, 100.0f, 21, clock);
}

// Drives a modulator block by block as a parameter's owner does (replacing add over base x),
// collecting the curve; a modulator that reports nothing leaves x and is skipped.
struct driver {
    render_buffers ctx{512};
    std::vector<float> out;
    std::vector<int> statuses;

    void block(value_modifier& m, uint32_t n, float x = 0.0f) {
        std::vector<float> buf(n, x);
        const int status = m.get_value_status(n);
        statuses.push_back(status);
        if (status == status_dynamic)
            m.process_replacing_adding(buf.data(), n, ctx, x);
        else
            m.skip(n, ctx);
        out.insert(out.end(), buf.begin(), buf.end());
    }
};

} // namespace

TEST(dsp_lfo_mod, waits_its_delay_to_the_frame_then_fades_in) {
    // 100 ms at 44100 Hz: 4410 frames, 58 of them in block 68. Saw at 0 Hz holds -1.
    auto module = make_module(dsp::waveform_saw, 0.0f, sampler::module_restart_per_note, 100.0f);
    auto lfo = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {});
    driver d;
    for (int b = 0; b < 80; ++b) d.block(*lfo, 64, 5.0f);
    for (int b = 0; b < 68; ++b) EXPECT_EQ(d.statuses[std::size_t(b)], status_none) << b;
    EXPECT_EQ(d.statuses[68], status_dynamic);
    const std::size_t start = 68 * 64;
    for (std::size_t k = start; k < start + 58; ++k) ASSERT_EQ(d.out[k], 5.0f) << k;
    const std::size_t live = start + 58;
    EXPECT_FLOAT_EQ(d.out[live], 5.0f) << "the fade starts at 0";
    EXPECT_NEAR(d.out[live + 220], 5.0f - 220.0f / 441.0f, 1e-4);
    EXPECT_FLOAT_EQ(d.out[live + 441], 4.0f);
    EXPECT_FLOAT_EQ(d.out.back(), 4.0f);
}

TEST(dsp_lfo_mod, without_restart_runs_at_once_under_a_delayed_fade) {
    auto module = make_module(dsp::waveform_saw, 0.0f, 0, 100.0f);
    module.set_running_phase(7.3);
    auto lfo = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {});
    EXPECT_EQ(lfo->get_delay_left(), 0u);
    EXPECT_NEAR(lfo->get_phase().phase, 0.3, 1e-12) << "joins the module's running phase";
    driver d;
    for (int b = 0; b < 80; ++b) d.block(*lfo, 64);
    EXPECT_EQ(d.statuses[0], status_dynamic);
    const float w = float(2.0 * 0.3 - 1.0);
    EXPECT_FLOAT_EQ(d.out[4410], 0.0f) << "the fade starts on the frame the delay ends";
    EXPECT_NEAR(d.out[4410 + 220], w * 220.0f / 441.0f, 1e-4);
    EXPECT_FLOAT_EQ(d.out[4410 + 441], w);
}

TEST(dsp_lfo_mod, voices_start_in_phase_with_the_module_or_at_zero) {
    auto module = make_module(dsp::waveform_sine, 3.0f);
    module.set_running_phase(2.625);
    auto a = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {});
    auto b = dsp_lfo_mod::create_for_voice(module, nullptr, 1, 0.0f, 1.0f, {});
    EXPECT_EQ(a->get_phase().phase, 0.625);
    EXPECT_EQ(b->get_phase().phase, 0.625);
    module.set_flag(sampler::module_restart_per_note, true);
    EXPECT_EQ(dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {})->get_phase().phase, 0.0);
}

TEST(dsp_lfo_mod, renders_the_waveform_in_each_form) {
    // Triangle at 44100 / 256 Hz: 1/256 cycle per frame; minimum 0.5, range 2.
    auto module = make_module(dsp::waveform_triangle, 172.265625f, sampler::module_restart_per_note);
    auto tri = [](double ph) { return ph < 0.5 ? 4 * ph - 1 : 1 - 4 * (ph - 0.5); };
    struct row {
        dsp::block_op op;
        float x;
        float start;
        float (*expect)(float w, float x, float start);
    } rows[] = {
        {dsp::block_op::add, 0, 3.0f, [](float w, float, float s) { return s + w; }},
        {dsp::block_op::replacing_add, 1.5f, 9.0f, [](float w, float x, float) { return w + x; }},
        {dsp::block_op::multiply, 0, 3.0f, [](float w, float, float s) { return s * (w + 0.5f); }},
        {dsp::block_op::replacing_multiply, 2.0f, 9.0f, [](float w, float x, float) { return (w + 0.5f) * x; }},
        {dsp::block_op::multiply_exp, 0, 3.0f, [](float w, float, float s) { return s * std::exp(w); }},
        {dsp::block_op::replacing_multiply_exp, 2.0f, 9.0f, [](float w, float x, float) { return x * std::exp(w); }},
    };
    render_buffers ctx(512);
    for (const row& r : rows) {
        auto lfo = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.5f, 2.5f, {});
        std::vector<float> buf(300, r.start);
        for (uint32_t at = 0; at < 300; at += 100) {
            float* b = buf.data() + at;
            switch (r.op) {
            case dsp::block_op::add: lfo->process_adding(b, 100, ctx); break;
            case dsp::block_op::replacing_add: lfo->process_replacing_adding(b, 100, ctx, r.x); break;
            case dsp::block_op::multiply: lfo->process_multiply(b, 100, ctx); break;
            case dsp::block_op::replacing_multiply: lfo->process_replacing_multiply(b, 100, ctx, r.x); break;
            case dsp::block_op::multiply_exp: lfo->process_multiply_exp(b, 100, ctx); break;
            case dsp::block_op::replacing_multiply_exp: lfo->process_replacing_multiply_exp(b, 100, ctx, r.x); break;
            }
        }
        for (std::size_t k = 0; k < 300; k += 7) {
            const float w = float(2.0 * tri(fraction(double(k) / 256.0)));
            EXPECT_NEAR(buf[k], r.expect(w, r.x, r.start), 2e-4) << "form " << int(r.op) << " frame " << k;
        }
    }
}

TEST(dsp_lfo_mod, amplitude_frequency_and_width_lists) {
    // Square at 0 Hz with a frequency sub-modulator of 0.25 cycle per frame and a width
    // sub-modulator of +0.25 on the module's 50 %: the pulse is high for the last quarter.
    auto module = make_module(dsp::waveform_square, 0.0f, sampler::module_restart_per_note);
    auto lfo = dsp_lfo_mod::create_for_voice(module, nullptr, 0, 0.0f, 1.0f, {});
    lfo->add_frequency(std::make_unique<line_modifier>(status_dynamic, 0.25f));
    lfo->add_width(std::make_unique<line_modifier>(status_constant, 0.25f));
    lfo->add_amplitude(std::make_unique<line_modifier>(status_dynamic, 1.0f, 1.0f));
    driver d;
    d.block(*lfo, 8);
    const std::vector<float> expect = {-1, -2, -3, 4, -5, -6, -7, 8};
    EXPECT_EQ(d.out, expect);
}

// ---- the layer-wide LFO ----

namespace {

struct layer_fixture {
    media_synchronization clock;
    sampler::dsp_modifier assignment;
    sampler::lfo_dsp_module module;
    sampler::note_event_list events;
    float neutral = 0.0f;
    float range = 0.0f;

    explicit layer_fixture(int32_t waveform, float hz, uint32_t flags = 0)
        : module(make_module(waveform, hz, flags, 0.0f, &clock)) {
        clock.set_tempo(120.0);
        assignment.set_destination(1);
        assignment.set_upper(12.0f);
        neutral = assignment.get_neutral();
        range = assignment.get_upper_internal() - neutral;
    }

    // One layer block: the module's begin, the modulator, the module's end, the clock.
    std::vector<float> block(value_modifier& m, uint32_t n, render_buffers& ctx) {
        clock.set_block_size(int32_t(n));
        module.begin_block();
        std::vector<float> buf(n, 0.0f);
        if (m.get_value_status(n) == status_dynamic)
            m.process_replacing_adding(buf.data(), n, ctx, 0.0f);
        else
            m.skip(n, ctx);
        module.end_block(int32_t(n));
        clock.advance();
        events.clear();
        return buf;
    }
};

} // namespace

TEST(dsp_lfo_modifier, locks_onto_the_module_phase_at_every_block_end) {
    layer_fixture f(dsp::waveform_sine, 3.0f);
    f.module.set_running_phase(0.4);
    dsp_lfo_modifier lfo(f.assignment, f.module, f.events, 0, f.clock);
    render_buffers ctx(512);
    for (uint32_t n : {100u, 37u, 512u, 64u, 300u}) {
        f.block(lfo, n, ctx);
        EXPECT_NEAR(lfo.get_phase().phase, fraction(f.module.get_running_phase()), 1e-6) << n;
    }
    // Behind: it catches up within one block, its increment growing for that block.
    lfo.phase_record().phase = fraction(f.module.get_running_phase() - 0.3);
    f.block(lfo, 100, ctx);
    EXPECT_NEAR(lfo.get_phase().phase, fraction(f.module.get_running_phase()), 1e-6);
    EXPECT_NEAR(lfo.get_phase().increment, (0.3 + 3.0 * 100 / 44100) / 100, 1e-9);
    // Ahead by 0.1 at the block end: it does not slow down but goes on for 0.9 of a cycle.
    lfo.phase_record().phase = fraction(f.module.phase_at_block_end(100) + 0.1);
    f.block(lfo, 100, ctx);
    EXPECT_NEAR(lfo.get_phase().increment, 0.9 / 100, 1e-9);
    EXPECT_NEAR(lfo.get_phase().phase, fraction(f.module.get_running_phase()), 1e-6);
    // A frequency change of the module is followed.
    f.module.set_frequency(50.0f);
    f.block(lfo, 200, ctx);
    f.block(lfo, 200, ctx);
    EXPECT_NEAR(lfo.get_phase().increment, 50.0 / 44100, 1e-9);
    EXPECT_NEAR(lfo.get_phase().phase, fraction(f.module.get_running_phase()), 1e-6);
}

TEST(dsp_lfo_modifier, a_synced_lfo_follows_the_song) {
    layer_fixture f(dsp::waveform_saw, 1.0f);
    f.module.set_parameter(0, 1.0f); // a quarter beat per cycle: 8 Hz at 120 BPM
    f.clock.set_position(1.1);
    dsp_lfo_modifier lfo(f.assignment, f.module, f.events, 0, f.clock);
    EXPECT_DOUBLE_EQ(lfo.get_phase().frequency, 8.0);
    render_buffers ctx(512);
    for (int b = 0; b < 5; ++b) {
        f.block(lfo, 441, ctx);
        EXPECT_NEAR(lfo.get_phase().phase, fraction(f.clock.get_position() / 0.25), 1e-6);
    }
}

TEST(dsp_lfo_modifier, restarts_on_note_ons_with_restart_per_note) {
    struct row {
        uint32_t flags;
        sampler::note_event_kind kind;
        bool restarts;
    } rows[] = {
        {sampler::module_restart_per_note, sampler::note_event_first_on, true},
        {sampler::module_restart_per_note, sampler::note_event_further_on, true},
        {sampler::module_restart_per_note, sampler::note_event_last_off, false},
        {0, sampler::note_event_first_on, false},
    };
    for (const row& r : rows) {
        layer_fixture f(dsp::waveform_saw, 100.0f, r.flags);
        f.module.set_running_phase(0.5);
        dsp_lfo_modifier lfo(f.assignment, f.module, f.events, 0, f.clock);
        render_buffers ctx(512);
        f.block(lfo, 128, ctx);
        sampler::push_note_event(f.events, r.kind, 50);
        const double before = lfo.get_phase().phase;
        const auto out = f.block(lfo, 128, ctx);
        if (r.restarts) {
            EXPECT_FLOAT_EQ(out[50], -f.range) << "the cycle starts again at the note";
            EXPECT_NEAR(lfo.get_sync_offset(), fraction(0.5 + 100.0 * (128 + 50) / 44100), 1e-9);
            // From the note on it keeps the distance to the module it had at the note.
            EXPECT_NEAR(lfo.get_phase().phase, fraction(100.0 * 78 / 44100), 1e-6);
        } else {
            EXPECT_NEAR(out[50], f.range * float(2 * fraction(before + 50 * 100.0 / 44100) - 1), 1e-3);
        }
    }
}

TEST(dsp_lfo_modifier, reports_nothing_while_switched_off) {
    layer_fixture f(dsp::waveform_sine, 3.0f);
    dsp_lfo_modifier lfo(f.assignment, f.module, f.events, 0, f.clock);
    EXPECT_EQ(lfo.get_value_status(64), status_dynamic);
    f.module.set_parameter(6, 1.0f);
    EXPECT_EQ(lfo.get_value_status(64), status_none);
    f.module.set_parameter(6, 0.0f);
    f.assignment.set_flag(sampler::modifier_off, true);
    EXPECT_EQ(lfo.get_value_status(64), status_none);
    EXPECT_EQ(lfo.get_factor(), 1.0f);
}

TEST(dsp_lfo_modifier, takes_its_children_by_destination) {
    layer_fixture f(dsp::waveform_saw, 0.0f, sampler::module_restart_per_note);
    dsp_lfo_modifier lfo(f.assignment, f.module, f.events, 0, f.clock);
    lfo.add_child(lfo_intensity_destination, std::make_unique<line_modifier>(status_constant, 0.5f));
    lfo.add_child(3, std::make_unique<line_modifier>(status_constant, 100.0f)); // not its parameter
    lfo.add_child(lfo_frequency_destination, std::make_unique<line_modifier>(status_constant, 0.0f));
    render_buffers ctx(512);
    const auto out = f.block(lfo, 16, ctx);
    EXPECT_FLOAT_EQ(out[0], -0.5f * f.range);
}
