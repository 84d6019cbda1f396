#include "modulation/envelope_walk.h"

#include "fx/core/ramp_kernels.h"

namespace dsp::modifier {

void map_raw(block_op op, bool bipolar, float* y, const float* e, uint32_t n, float o, float d, float x) noexcept {
    switch (op) {
    case block_op::add: bipolar ? ramp_add_bipolar(y, e, n, o, d) : ramp_add(y, e, n, o, d); break;
    case block_op::replacing_add:
        bipolar ? ramp_replace_add_bipolar(y, e, n, o, d, x) : ramp_replace_add(y, e, n, o, d, x);
        break;
    case block_op::multiply: bipolar ? ramp_multiply_bipolar(y, e, n, o, d) : ramp_multiply(y, e, n, o, d); break;
    case block_op::replacing_multiply:
        bipolar ? ramp_replace_bipolar(y, e, n, o, d, x) : ramp_replace(y, e, n, o, d, x);
        break;
    case block_op::multiply_exp:
        bipolar ? ramp_multiply_exp_bipolar(y, e, n, o, d) : ramp_multiply_exp(y, e, n, o, d);
        break;
    case block_op::replacing_multiply_exp:
        bipolar ? ramp_replace_exp_bipolar(y, e, n, o, d, x) : ramp_replace_exp(y, e, n, o, d, x);
        break;
    }
}

} // namespace dsp::modifier
