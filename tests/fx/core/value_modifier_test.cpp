#include "fx/core/value_modifier.h"

#include <gtest/gtest.h>

#include <memory>

#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;

namespace {

// Only what a modulator must supply; everything else is the interface's own behaviour.
class plain_modifier : public value_modifier {
public:
    explicit plain_modifier(float v) : v_(v) {}
    void process_multiply_exp(float*, uint32_t, render_buffers&) override {}
    void process_replacing_multiply_exp(float*, uint32_t, render_buffers&, float) override {}
    void process_adding(float*, uint32_t, render_buffers&) override {}
    void process_replacing_adding(float*, uint32_t, render_buffers&, float) override {}
    void process_multiply(float* buf, uint32_t n, render_buffers&) override {
        for (uint32_t i = 0; i < n; ++i) buf[i] *= v_;
    }
    void process_replacing_multiply(float* buf, uint32_t n, render_buffers&, float k) override {
        for (uint32_t i = 0; i < n; ++i) buf[i] = k * v_;
    }
    float get_value() const override { return v_; }
    int get_value_status(uint32_t) override { return status_dynamic; }
    void skip(uint32_t, render_buffers&) override {}
    void end() { stop_running(); }

private:
    float v_;
};

} // namespace

TEST(value_modifier, status_bits_combine_to_the_highest) {
    struct row {
        int bits, status;
    };
    for (const row& r : {row{0, status_none}, row{status_none, status_none}, row{status_constant, status_constant},
                         row{status_none | status_constant, status_constant},
                         row{status_none | status_dynamic, status_dynamic}, row{7, status_dynamic}})
        EXPECT_EQ(combine_status(r.bits), r.status) << r.bits;
    EXPECT_EQ(status_none, 1);
    EXPECT_EQ(status_constant, 2);
    EXPECT_EQ(status_dynamic, 4);
}

TEST(value_modifier, base_behaviour) {
    render_buffers ctx(16);
    plain_modifier m(0.5f);
    EXPECT_TRUE(m.is_running());
    EXPECT_EQ(m.get_factor(), 0.5f); // the value itself
    float buf[5] = {2, 2, 2, 2, 2};
    m.process_multiply_factor(buf, 5, ctx); // forwards to process_multiply
    EXPECT_EQ(buf[4], 1.0f);
    m.process_replacing_multiply_factor(buf, 5, ctx, 3.0f); // forwards to process_replacing_multiply
    EXPECT_EQ(buf[0], 1.5f);
    m.note_off(3);
    m.next_note_on(1, 2, 3);
    line_modifier::record child_log;
    m.add_child(20, std::make_unique<line_modifier>(status_constant, 1.0f, 0.0f, &child_log));
    EXPECT_EQ(child_log.destroyed, 1); // a modulator without sub-parameters drops the child
    m.end();
    EXPECT_FALSE(m.is_running());
}

TEST(value_modifier, process_advances_like_skip) {
    render_buffers ctx(64);
    line_modifier skipped(status_dynamic, 0.0f, 1.0f), processed(status_dynamic, 0.0f, 1.0f);
    float buf[37];
    skipped.skip(37, ctx);
    processed.process_replacing_adding(buf, 37, ctx, 0.0f);
    EXPECT_EQ(buf[36], 36.0f);
    EXPECT_EQ(skipped.position(), processed.position());
    EXPECT_EQ(skipped.get_value(), processed.get_value());
}

TEST(value_modifier, concrete_modulators_come_from_their_pool) {
    auto& pool = memory::static_quick_allocator<line_modifier>::pool();
    const int64_t before = pool.get_bytes_in_use();
    auto m = std::make_unique<line_modifier>(status_none, 0.0f);
    EXPECT_EQ(pool.get_bytes_in_use(), before + int64_t(pool.get_element_size()));
    m.reset();
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

TEST(value_modifier_death, a_process_call_against_the_protocol_names_operation_and_condition) {
    render_buffers ctx(16);
    line_modifier constant(status_constant, 1.0f);
    float buf[4] = {};
    EXPECT_DEATH(constant.process_adding(buf, 4, ctx),
                 "Assertion failed: get_value_status\\(_size\\) == status_dynamic in process_adding");
}
