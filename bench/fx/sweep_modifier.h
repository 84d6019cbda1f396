#pragma once
// A modulator writing a slowly moving curve every block: what the effect benchmarks use for a
// per-sample modulation curve.
#include <cstdint>

#include "fx/core/render_buffers.h"
#include "fx/core/value_modifier.h"

namespace bench_fx {

class sweep : public dsp::modifier::value_modifier {
public:
    int get_value_status(uint32_t) override { return dsp::modifier::status_dynamic; }
    float get_value() const override { return value_; }
    void process_adding(float* buf, uint32_t n, dsp::sampler::render_buffers&) override {
        for (uint32_t i = 0; i < n; ++i) buf[i] += next();
    }
    void process_replacing_adding(float* buf, uint32_t n, dsp::sampler::render_buffers&, float k) override {
        for (uint32_t i = 0; i < n; ++i) buf[i] = k + next();
    }
    void process_multiply_exp(float*, uint32_t, dsp::sampler::render_buffers&) override {}
    void process_replacing_multiply_exp(float*, uint32_t, dsp::sampler::render_buffers&, float) override {}
    void process_multiply(float*, uint32_t, dsp::sampler::render_buffers&) override {}
    void process_replacing_multiply(float*, uint32_t, dsp::sampler::render_buffers&, float) override {}
    void skip(uint32_t, dsp::sampler::render_buffers&) override {}

private:
    float next() {
        value_ += 1e-6f;
        if (value_ > 0.1f) value_ = 0.0f;
        return value_;
    }
    float value_ = 0.0f;
};

} // namespace bench_fx
