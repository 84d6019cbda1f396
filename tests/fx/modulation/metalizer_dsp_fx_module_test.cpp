#include "fx/modulation/metalizer_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "fx/core/chunk_bytes.h"
#include "fx/core/render_buffers.h"

using namespace dsp::sampler;

namespace {

TEST(metalizer_effect, a_new_frequency_starts_a_glide_that_nothing_advances) {
    auto m = metalizer_dsp_fx_module::create_default();
    EXPECT_EQ(m->get_frequency(), 1000.0f);
    EXPECT_EQ(m->get_ramp().current.load(), 1000.0f);
    EXPECT_EQ(m->get_ramp().frames_left.load(), 0u);
    EXPECT_EQ(m->get_ramp_length(), 1764u);

    m->set_parameter(0, 1.0f);
    EXPECT_EQ(m->get_frequency(), 20000.0f);
    EXPECT_EQ(m->get_parameter(0), 1.0f);
    EXPECT_EQ(m->get_ramp().target.load(), 20000.0f);
    EXPECT_EQ(m->get_ramp().frames_left.load(), 1764u);
    EXPECT_EQ(m->get_ramp().current.load(), 1000.0f);

    // A rate sets the length of later glides; the same frequency again keeps the frames left.
    m->set_sample_rate(48000.0f);
    EXPECT_EQ(m->get_ramp_length(), 4800u);
    m->set_parameter(0, 1.0f);
    EXPECT_EQ(m->get_ramp().frames_left.load(), 1764u);
    // The view's knob at 0.5 (cubed: 0.125) gives trunc(0.125 x 19990 + 0.5) + 10 Hz.
    m->set_frequency_normalized(0.125f);
    EXPECT_EQ(m->get_frequency(), 2509.0f);
    EXPECT_EQ(m->get_ramp().frames_left.load(), 4800u);

    // Processing does not move it.
    render_buffers ctx(64);
    float x[64] = {};
    float* p[1] = {x};
    m->process_replacing(p, 64, ctx);
    m->reset();
    EXPECT_EQ(m->get_ramp().frames_left.load(), 4800u);
    EXPECT_EQ(m->get_ramp().current.load(), 1000.0f);
}

TEST(metalizer_effect, mode_and_quality_truncate_the_control_value) {
    struct row {
        int32_t index;
        float value;
        int32_t stored;
    };
    const row rows[] = {{1, 0.5f, 0}, {1, 1.0f, 1}, {1, 0.999f, 0}, {2, 1.0f, 1}, {2, 0.2f, 0}, {1, 5.0f, 1}};
    for (const row& r : rows) {
        auto m = metalizer_dsp_fx_module::create_default();
        m->clear_changed();
        m->set_parameter(r.index, r.value);
        EXPECT_TRUE(m->is_changed());
        EXPECT_EQ(r.index == 1 ? m->get_mode() : m->get_quality(), r.stored) << r.index << " " << r.value;
        EXPECT_EQ(m->get_parameter(r.index), float(r.stored));
    }
    // A stored mode is kept as given and never used as an index.
    metalizer_dsp_fx_module odd("", 0, 0, 7, -3, 5.0f);
    EXPECT_EQ(odd.get_parameter(1), 7.0f);
    EXPECT_EQ(odd.get_parameter(2), -3.0f);
    EXPECT_EQ(odd.get_frequency(), 10.0f);
    const fx_test::bytes b = fx_test::saved(odd);
    EXPECT_EQ(fx_test::word_at(b, 100), 7u);
    EXPECT_EQ(fx_test::word_at(b, 104), uint32_t(-3));
}

TEST(metalizer_effect, loading_takes_the_glide_and_keeps_the_length_of_this_rate) {
    auto source = metalizer_dsp_fx_module::create_default();
    source->set_parameter(0, 0.5f);
    auto target = metalizer_dsp_fx_module::create_default();
    target->set_sample_rate(96000.0f);
    ASSERT_TRUE(target->take_settings(*source));
    EXPECT_EQ(target->get_frequency(), 10005.0f);
    EXPECT_EQ(target->get_ramp().target.load(), 10005.0f);
    EXPECT_EQ(target->get_ramp().frames_left.load(), 1764u);
    EXPECT_EQ(target->get_ramp_length(), 9600u);
}

} // namespace
