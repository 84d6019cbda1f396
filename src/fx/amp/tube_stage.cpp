#include "fx/amp/tube_stage.h"

#include <initializer_list>

namespace dsp::sampler {

tube_stage::tube_stage() noexcept {
    a_.set(18000.0, rate_);
    b_.set(31.0, rate_);
    o_.set(31.0, rate_);
    s_.set(10.0, rate_);
    settle(true);
}

void tube_stage::set_rate(double rate) noexcept {
    rate_ = rate;
    for (amp_one_pole* p : {&a_, &b_, &s_, &o_}) p->set(p->frequency(), rate);
}

void tube_stage::configure(double supply, double swing, double bias_numerator, double bias_denominator,
                           double f_input, double f_output, double f_supply, double f_second) noexcept {
    supply_ = supply;
    swing_ = -swing;
    bias_factor_ = bias_numerator / bias_denominator;
    a_.set(f_input, rate_);
    o_.set(f_output, rate_);
    s_.set(f_supply, rate_);
    b_.set(f_second, rate_);
}

void tube_stage::settle(bool clear) noexcept {
    if (clear) {
        for (amp_one_pole* p : {&a_, &b_, &s_, &o_}) p->clear();
        bias_ = 0.0;
    }
    if (mode_ == power)
        for (int32_t i = 0; i < settle_steps; ++i) power_step(0.0);
    else
        for (int32_t i = 0; i < settle_steps; ++i) preamp_step(0.0);
}

void tube_stage::tidy() noexcept {
    for (amp_one_pole* p : {&a_, &b_, &s_, &o_}) p->tidy();
}

} // namespace dsp::sampler
