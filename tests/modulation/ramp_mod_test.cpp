#include "modulation/ramp_mod.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

#include "fx/core/modulation_list.h"
#include "fx/core/render_buffers.h"

using namespace dsp::modifier;
using dsp::ahdsr_segment;
using dsp::sampler::render_buffers;

namespace {

// Renders blocks of `block` frames (additive, from 0) for as long as `total`, the way a
// parameter's owner does: status first, then a process operation or a constant.
std::vector<float> render_blocks(value_modifier& m, uint32_t total, uint32_t block, std::vector<int>* statuses = nullptr) {
    render_buffers ctx(block);
    std::vector<float> out(total, 0.0f);
    for (uint32_t at = 0; at < total; at += block) {
        const uint32_t n = std::min(block, total - at);
        const int status = m.get_value_status(n);
        if (statuses) statuses->push_back(status);
        if (status == status_dynamic) {
            m.process_replacing_adding(out.data() + at, n, ctx, 0.0f);
        } else {
            const float v = m.get_value();
            m.skip(n, ctx);
            std::fill(out.begin() + at, out.begin() + at + n, v);
        }
    }
    return out;
}

} // namespace

TEST(ramp_mod, a_ramp_of_length_0_is_at_its_end_at_once) {
    ramp_mod r(0, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(r.get_value_status(64), status_constant);
    EXPECT_EQ(r.get_value(), 1.0f);
}

TEST(ramp_mod, reaches_its_end_after_its_length_in_blocks) {
    ramp_mod r(1000, -0.5f, 0.0f, 1.0f);
    std::vector<int> statuses;
    const std::vector<float> out = render_blocks(r, 1536, 256, &statuses);
    EXPECT_EQ(statuses, (std::vector<int>{4, 4, 4, 4, 2, 2}));
    const ahdsr_segment seg(1000, 0.0f, 1.0f, -0.5f);
    // Exact where a block starts (each block starts a new run of 32).
    for (uint32_t at : {0u, 256u, 512u, 768u}) EXPECT_FLOAT_EQ(out[at], seg.get_value(at));
    EXPECT_LT(out[999], 1.0f);
    for (uint32_t i = 1000; i < 1536; ++i) ASSERT_EQ(out[i], 1.0f) << i;
    EXPECT_EQ(r.get_position(), 1000u);
    EXPECT_TRUE(r.is_running()) << "a plain ramp never stops";
}

TEST(ramp_mod, the_end_level_fills_the_rest_of_the_block_in_every_form) {
    ramp_mod r(10, 0.0f, 0.0f, 2.0f);
    render_buffers ctx(64);
    std::vector<float> buf(64, 3.0f);
    r.process_multiply(buf.data(), 64, ctx);
    EXPECT_FLOAT_EQ(buf[0], 0.0f);
    EXPECT_FLOAT_EQ(buf[5], 3.0f * 1.0f);
    for (int i = 10; i < 64; ++i) ASSERT_FLOAT_EQ(buf[i], 6.0f) << i;
}

TEST(delay_ramp_mod, the_ramp_starts_on_the_frame_its_delay_ends) {
    // Delay 5 in one block of 512: 5 frames at the start level, then the ramp from frame 5.
    delay_ramp_mod one(5, 100, 0.0f, 1.0f, 0.0f);
    const std::vector<float> a = render_blocks(one, 512, 512);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(a[i], 1.0f) << i;
    EXPECT_FLOAT_EQ(a[6], 0.99f);
    EXPECT_FLOAT_EQ(a[105], 0.0f);

    // The same in blocks of 4: one whole block of the start level, then the ramp, alike.
    delay_ramp_mod four(5, 100, 0.0f, 1.0f, 0.0f);
    std::vector<int> statuses;
    const std::vector<float> b = render_blocks(four, 16, 4, &statuses);
    EXPECT_EQ(statuses, (std::vector<int>{2, 4, 4, 4}));
    EXPECT_EQ(std::vector<float>(b.begin(), b.begin() + 16), std::vector<float>(a.begin(), a.begin() + 16));
}

TEST(delay_ramp_mod, a_fade_to_silence_ends_its_voice) {
    struct fade_case {
        float end;
        bool render; // render the blocks, or skip them
        bool stops;
    } cases[] = {{0.0f, true, true}, {0.0f, false, true}, {0.5f, true, false}, {0.5f, false, false}};
    for (const fade_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << c.end << (c.render ? " rendered" : " skipped"));
        value_modifier_list amplitude;
        auto owned = std::make_unique<delay_ramp_mod>(100, 300, 0.0f, 1.0f, c.end);
        delay_ramp_mod& fade = *owned;
        amplitude.add(std::move(owned));
        render_buffers ctx(128);
        std::vector<float> buf(128);
        int ended_in_block = -1;
        for (int block = 0; block < 6; ++block) {
            if (c.render && fade.get_value_status(128) == status_dynamic)
                fade.process_replacing_multiply(buf.data(), 128, ctx, 1.0f);
            else
                fade.skip(128, ctx);
            if (ended_in_block < 0 && !amplitude.all_sounding()) ended_in_block = block;
        }
        // The fade runs from frame 100 (delay 100 is a multiple of 4) to frame 400: block 3.
        EXPECT_EQ(ended_in_block, c.stops ? 3 : -1);
        EXPECT_EQ(fade.is_running(), !c.stops);
        EXPECT_EQ(fade.get_value(), c.end);
    }
}

TEST(ramp_mod_death, a_process_call_against_the_protocol_names_the_condition) {
    ramp_mod r(0, 0.0f, 0.0f, 1.0f);
    render_buffers ctx(4);
    float buf[4] = {};
    EXPECT_DEATH(r.process_adding(buf, 4, ctx), "get_value_status\\(_size\\) == status_dynamic");
}
