#pragma once
// A modulator whose six process operations are one render routine with the combination as
// an argument: the classes here write the same curve in every form, so each of them renders
// once and the form decides only how a value meets the buffer (modulation/ahdsr_segment.h).
#include <cstdint>

#include "fx/core/render_buffers.h"
#include "fx/core/value_modifier.h"
#include "modulation/ahdsr_segment.h"

namespace dsp::modifier {

class rendering_modifier : public value_modifier {
public:
    void process_multiply_exp(float* buf, uint32_t _size, render_buffers& ctx) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::multiply_exp, buf, _size, ctx, 0.0f);
    }
    void process_replacing_multiply_exp(float* buf, uint32_t _size, render_buffers& ctx, float k) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::replacing_multiply_exp, buf, _size, ctx, k);
    }
    void process_adding(float* buf, uint32_t _size, render_buffers& ctx) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::add, buf, _size, ctx, 0.0f);
    }
    void process_replacing_adding(float* buf, uint32_t _size, render_buffers& ctx, float k) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::replacing_add, buf, _size, ctx, k);
    }
    void process_multiply(float* buf, uint32_t _size, render_buffers& ctx) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::multiply, buf, _size, ctx, 0.0f);
    }
    void process_replacing_multiply(float* buf, uint32_t _size, render_buffers& ctx, float k) final {
        MODIFIER_EXPECT_DYNAMIC(_size);
        render(block_op::replacing_multiply, buf, _size, ctx, k);
    }

protected:
    using block_op = dsp::block_op;
    rendering_modifier() noexcept = default;

    // Each nesting depth of a modulation tree has a row of three scratch buffers, so a
    // modulator and its sub-modulators never write over each other; rows beyond the scratch
    // context's single buffers share the last row.
    static constexpr uint64_t row_width = 3;
    static float* scratch_row(render_buffers& ctx, uint64_t depth, uint32_t buffer = 0) noexcept {
        constexpr uint64_t last_row = render_buffers::single_count / row_width - 1;
        return ctx.single(uint32_t((depth < last_row ? depth : last_row) * row_width + buffer));
    }

    // Writes the next n frames in the given form (x: the base value of the replacing forms)
    // and advances by n frames, as skip(n) would.
    virtual void render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) = 0;
};

} // namespace dsp::modifier
