#include "modulation/external_value_modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/dsp_modifier.h"

using namespace dsp::modifier;
using dsp::sampler::dsp_modifier;
using dsp::sampler::render_buffers;

namespace {

constexpr uint32_t block = 256;

external_source_ptr new_source() { return external_source_ptr(new external_mod_source(100, false, 0.0f)); }

// One block of the source holding `from` at frame 0 and moving to `to` over 100 frames:
// points (0, from), (100, to), (256, to). With from == to the points are all equal.
void one_block(external_mod_source& s, float from, float to) {
    s.reset(from);
    s.begin_block();
    if (to != from) s.set_value(0, to);
    s.end_block(int32_t(block));
}

const linear_mapping two_to_ten{10.0f, 2.0f, 0.0f};

} // namespace

TEST(external_value_modifier, a_source_without_a_value_gives_the_default_status_and_the_idle_value) {
    external_linear_value_modifier lin(new_source(), two_to_ten);
    EXPECT_EQ(lin.get_value_status(block), status_constant);
    EXPECT_EQ(lin.get_value(), 2.0f);
    external_centered_value_modifier pb(new_source(), centered_mapping{12.0f, -12.0f, 0.5f, 0.0f, 0.0f});
    EXPECT_EQ(pb.get_value(), 0.5f);
    external_linear_value_modifier told(new_source(), two_to_ten, status_none);
    EXPECT_EQ(told.get_value_status(block), status_none);
}

TEST(external_value_modifier, equal_points_are_constant_and_moving_points_are_rendered_between) {
    auto source = new_source();
    external_linear_value_modifier m(source, two_to_ten);
    render_buffers ctx(block);
    one_block(*source, 0.2f, 0.2f);
    EXPECT_EQ(m.get_value_status(block), status_constant);
    EXPECT_FLOAT_EQ(m.get_value(), 3.6f);
    m.skip(block, ctx);

    // A value set while the modulator runs: a ramp of the source's 100 frames towards it.
    one_block(*source, 0.2f, 0.6f);
    ASSERT_EQ(m.get_value_status(block), status_dynamic);
    std::vector<float> add(block, 0.0f), exp_form(block, 0.0f);
    m.process_replacing_adding(add.data(), block, ctx, 1.0f);
    for (uint32_t j = 0; j < 100; ++j) ASSERT_NEAR(add[j], 1.0f + 3.6f + 3.2f * float(j) / 100.0f, 1e-5) << j;
    for (uint32_t j = 100; j < block; ++j) ASSERT_FLOAT_EQ(add[j], 1.0f + 6.8f) << j;

    // The exp form: geometric between e^3.6 and e^6.8, times 2.
    auto other = new_source();
    external_linear_value_modifier e(other, two_to_ten);
    one_block(*other, 0.2f, 0.2f);
    e.skip(block, ctx);
    one_block(*other, 0.2f, 0.6f);
    ASSERT_EQ(e.get_value_status(block), status_dynamic);
    e.process_replacing_multiply_exp(exp_form.data(), block, ctx, 2.0f);
    for (uint32_t j = 0; j < 100; ++j)
        ASSERT_NEAR(exp_form[j] / (2.0f * std::exp(3.6f + 3.2f * float(j) / 100.0f)), 1.0f, 1e-4) << j;
    for (uint32_t j = 100; j < block; ++j) ASSERT_NEAR(exp_form[j] / (2.0f * std::exp(6.8f)), 1.0f, 1e-5) << j;
}

// What a modulator starting in a block finds: the value set at or before its own first frame
// is where it starts (its note does not glide into a value that came with it); a value set
// after that frame ramps as it does for one already running. Its first frame is the first of
// the frames it renders, which end with the block.
TEST(external_value_modifier, a_modulator_starts_at_the_value_set_at_or_before_its_first_frame) {
    struct start_case {
        const char* name;
        int32_t set_at;   // the frame of the block the source's value 0.6 is set at
        uint32_t frames;  // the modulator's frames: it starts at frame block - frames
        float first;      // its first frame's value, mapped (two to ten: 2 + 8 x)
        float at_50;      // its 50th frame's
    };
    const start_case cases[] = {
        {"set at the block's start, the modulator with it", 0, block, 6.8f, 6.8f},
        {"set before the modulator's first frame", 40, block - 100, 6.8f, 6.8f},
        {"set at the modulator's first frame", 100, block - 100, 6.8f, 6.8f},
        // 0.2 at its first frame, then 100 frames of ramp from frame 20 of its own on.
        {"set after the modulator's first frame", 120, block - 100, 3.6f, 3.6f + 3.2f * 30.0f / 100.0f},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = new_source();
        source->reset(0.2f);
        source->begin_block();
        source->set_value(c.set_at, 0.6f);
        source->end_block(int32_t(block));
        external_linear_value_modifier m(source, two_to_ten);
        render_buffers ctx(block);
        std::vector<float> out(c.frames, 0.0f);
        ASSERT_EQ(m.get_value_status(c.frames), c.set_at > int32_t(block - c.frames) ? status_dynamic : status_constant);
        if (m.get_value_status(c.frames) == status_dynamic) {
            m.process_replacing_adding(out.data(), c.frames, ctx, 0.0f);
        } else {
            std::fill(out.begin(), out.end(), m.get_value());
            m.skip(c.frames, ctx);
        }
        EXPECT_NEAR(out[0], c.first, 1e-5);
        EXPECT_NEAR(out[50], c.at_50, 1e-5);
    }
}

// However the blocks cut a ramp of a curved mapping, every frame is the same to the bit: the
// mapped course is taken exactly at the modulator's own 32nd frames and at the ramp's ends. A
// source that has no value until the first is set (a bend never moved before) ramps alike, also
// where that value comes at the very start of a block.
// In an adding form and in a multiplying exp form (a bend's): the exp form's factors of a piece
// that a block cuts are taken up in the next block.
TEST(external_value_modifier, a_ramp_renders_the_same_in_any_blocks) {
    const linear_mapping curved{10.0f, 2.0f, -0.5f};
    const linear_mapping bend{0.03f, -0.03f, 0.0f};
    bool idle_at_first = false;
    bool exp_form = false;
    const auto render_in = [&](uint32_t block_frames) {
        // A layer's sources start at 0, which maps to what an idle one gives.
        auto source = external_source_ptr(new external_mod_source(300, false, 0.0f));
        if (!idle_at_first) source->reset(0.1f);
        external_linear_value_modifier m(source, exp_form ? bend : curved);
        render_buffers ctx(1024);
        std::vector<float> out;
        for (uint32_t done = 0; done < 1024;) {
            const uint32_t n = std::min(block_frames, 1024 - done);
            source->begin_block();
            // Values set at frames 77 and 400 of the whole render, whatever block they fall in.
            for (const int32_t at : {77, 400})
                if (uint32_t(at) >= done && uint32_t(at) < done + n) source->set_value(at - int32_t(done), at == 77 ? 0.9f : 0.3f);
            source->end_block(int32_t(n));
            std::vector<float> buf(n, 0.0f);
            if (m.get_value_status(n) == status_dynamic) {
                if (exp_form) m.process_replacing_multiply_exp(buf.data(), n, ctx, 1.25f);
                else m.process_replacing_adding(buf.data(), n, ctx, 0.0f);
            } else {
                std::fill(buf.begin(), buf.end(), exp_form ? 1.25f * std::exp(m.get_value()) : m.get_value());
                m.skip(n, ctx);
            }
            out.insert(out.end(), buf.begin(), buf.end());
            done += n;
        }
        return out;
    };
    for (const bool exp : {false, true})
        for (const bool idle : {false, true}) {
            exp_form = exp;
            idle_at_first = idle;
            const std::vector<float> whole = render_in(1024);
            const float before = idle ? 0.0f : 0.1f;
            const linear_mapping& map = exp ? bend : curved;
            const auto heard = [&](float v) { return exp ? 1.25f * std::exp(map.map(v)) : map.map(v); };
            SCOPED_TRACE(exp ? "exp form" : "adding form");
            EXPECT_NEAR(whole[76], heard(before), 1e-6) << idle;
            EXPECT_NEAR(whole[100], heard(before + (0.9f - before) * 23.0f / 300.0f), 1e-3) << idle << ": on its ramp";
            EXPECT_NEAR(whole[377], heard(0.9f), 1e-6) << idle << ": the first ramp's end";
            for (const uint32_t block_frames : {1u, 16u, 64u, 256u, 77u}) {
                const std::vector<float> cut = render_in(block_frames);
                ASSERT_EQ(cut.size(), whole.size());
                for (std::size_t k = 0; k < whole.size(); ++k)
                    ASSERT_EQ(cut[k], whole[k]) << idle << ", blocks of " << block_frames << ", frame " << k;
            }
        }
}

TEST(external_value_modifier, the_mappings) {
    struct mapping_case {
        const char* what;
        float source;
        float expected;
        float (*value)(float);
    } cases[] = {
        {"linear, curve 0", 0.5f, 6.0f, [](float x) { return linear_mapping{10, 2, 0}.map(x); }},
        {"linear, curve -0.5: t^5.5", 0.5f, 2.0f + 8.0f * std::pow(0.5f, 5.5f),
         [](float x) { return linear_mapping{10, 2, -0.5f}.map(x); }},
        {"linear, curve 0.5", 0.5f, 10.0f - 8.0f * std::pow(0.5f, 5.5f),
         [](float x) { return linear_mapping{10, 2, 0.5f}.map(x); }},
        {"linear clamps above 1", 3.0f, 10.0f, [](float x) { return linear_mapping{10, 2, 0}.map(x); }},
        {"pitchbend 0: centre", 0.0f, 0.5f, [](float x) { return centered_mapping{12, -12, 0.5f, 0, 0}.map(x); }},
        {"pitchbend -1: lower", -1.0f, -12.0f, [](float x) { return centered_mapping{12, -12, 0.5f, 0, 0}.map(x); }},
        {"pitchbend +1: upper", 1.0f, 12.0f, [](float x) { return centered_mapping{12, -12, 0.5f, 0, 0}.map(x); }},
        {"pitchbend -0.5", -0.5f, 0.5f - 6.25f, [](float x) { return centered_mapping{12, -12, 0.5f, 0, 0}.map(x); }},
    };
    for (const mapping_case& c : cases) EXPECT_NEAR(c.value(c.source), c.expected, 1e-5) << c.what;
}

TEST(external_value_modifier, the_matrix_kind_keeps_its_own_copy_of_the_curve) {
    curve_multi_step_matrix curve(4);
    for (int32_t i = 0; i < 4; ++i) curve.set_step(i, i % 2 ? 1.0f : 0.0f);
    curve.set_preset_url("a curve whose name is long enough to live on the heap");
    const matrix_mapping mapping(10.0f, 0.0f, -0.3f, curve, false, 1.0f);
    const float before = mapping.map(1.0f / 3.0f);
    EXPECT_FLOAT_EQ(before, curve.polyline(1.0f / 3.0f, 0.0f, 10.0f));
    curve.set_step(1, 0.0f);
    EXPECT_FLOAT_EQ(mapping.map(1.0f / 3.0f), before);
    const matrix_mapping stepped(10.0f, 0.0f, -0.3f, curve, true, 0.5f);
    EXPECT_FLOAT_EQ(stepped.map(0.9f), curve.smoothed_steps(0.9f, 0.0f, 10.0f, 0.5f, -0.3f));
}

TEST(external_value_modifier, the_live_kinds_follow_their_assignment) {
    dsp_modifier a;
    external_source_ptr source(&a.get_external_source());
    external_dynamic_value_modifier dyn(source, dynamic_mapping{&a});
    external_centered_dynamic_value_modifier centred(source, centered_dynamic_mapping{&a});
    EXPECT_EQ(dyn.get_value(), a.get_lower_internal());
    EXPECT_EQ(centred.get_value(), a.get_neutral());
    a.get_external_source().reset(0.25f);
    EXPECT_EQ(dyn.get_value(), a.map(0.25f));
    EXPECT_EQ(centred.get_value(), a.map_centered(0.25f));
    EXPECT_EQ(dyn.get_value_status(block), status_constant);
    a.set_flag(dsp::sampler::modifier_off, true);
    EXPECT_EQ(dyn.get_value_status(block), status_none);
    EXPECT_EQ(centred.get_value_status(block), status_none);
}
