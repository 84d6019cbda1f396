// Ramp kernels against the per-sample evaluation they replace (the mapped envelope, and e^m
// for the exp kernels, computed at every sample), and the block routines of a modulation list
// against the plain loop that writes the same curve. Compare each pair in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/core/modulation_list.h"
#include "fx/core/ramp_kernels.h"
#include "fx/core/render_buffers.h"

namespace {

std::vector<float> envelope(std::size_t n) {
    std::vector<float> e(n);
    for (std::size_t i = 0; i < n; ++i) e[i] = 0.5f + 0.5f * std::sin(0.01f * float(i));
    return e;
}

// The multiply benchmarks work in place without resetting the buffer inside the timed loop:
// odd passes use an envelope whose gain undoes the even passes' gain, so the buffer stays
// near 1 (no underflow to denormals) and every pass does the same work.
struct gain_pair {
    std::vector<float> forth, back;
    const float* pass(uint64_t i) const { return (i & 1) ? back.data() : forth.data(); }
};

// y *= offset + scale * e with gains of exactly 1/2 and then 2: a linear ramp between two
// points cannot undo another (the product of two ramps is not 1 in between), so this
// envelope is constant, which costs the kernel the same arithmetic as any other.
gain_pair linear_pair(std::size_t n, float offset, float scale) {
    return {std::vector<float>(n, (0.5f - offset) / scale), std::vector<float>(n, (2.0f - offset) / scale)};
}

// y *= exp(offset + scale * e), then exp(offset + scale * back) = 1 / exp(offset + scale * e).
gain_pair exp_pair(std::size_t n, float offset, float scale) {
    gain_pair p{envelope(n), {}};
    for (float e : p.forth) p.back.push_back((-2.0f * offset) / scale - e);
    return p;
}

// The gains cancel only to float rounding, so the buffer drifts slowly; it must stay far
// from denormals and infinities, or the figures would measure those instead.
void check_normal(benchmark::State& state, const std::vector<float>& y) {
    for (float v : y)
        if (!(v > 0x1p-20f && v < 0x1p20f)) {
            state.SkipWithError("the buffer left the normal range: the passes do not cancel");
            return;
        }
}

void per_sample_multiply(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const gain_pair gains = linear_pair(n, 0.25f, 0.5f);
    std::vector<float> y(n, 1.0f);
    const auto pass_once = [&](const float* e) {
        for (std::size_t i = 0; i < n; ++i) y[i] *= 0.25f + 0.5f * e[i];
    };
    uint64_t pass = 0;
    for (auto _ : state) {
        pass_once(gains.pass(pass++));
        benchmark::ClobberMemory();
    }
    if (pass & 1) pass_once(gains.pass(pass)); // back near 1, untimed
    check_normal(state, y);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(per_sample_multiply)->Arg(100)->Arg(1000);

void kernel_ramp_multiply(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    const gain_pair gains = linear_pair(n, 0.25f, 0.5f);
    std::vector<float> y(n, 1.0f);
    const auto pass_once = [&](const float* e) { dsp::modifier::ramp_multiply(y.data(), e, n, 0.25f, 0.5f); };
    uint64_t pass = 0;
    for (auto _ : state) {
        pass_once(gains.pass(pass++));
        benchmark::ClobberMemory();
    }
    if (pass & 1) pass_once(gains.pass(pass));
    check_normal(state, y);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(kernel_ramp_multiply)->Arg(100)->Arg(1000);

void per_sample_multiply_exp(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const gain_pair gains = exp_pair(n, -1.0f, 2.0f);
    std::vector<float> y(n, 1.0f);
    const auto pass_once = [&](const float* e) {
        for (std::size_t i = 0; i < n; ++i) y[i] *= std::exp(-1.0f + 2.0f * e[i]);
    };
    uint64_t pass = 0;
    for (auto _ : state) {
        pass_once(gains.pass(pass++));
        benchmark::ClobberMemory();
    }
    if (pass & 1) pass_once(gains.pass(pass));
    check_normal(state, y);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(per_sample_multiply_exp)->Arg(100)->Arg(1000);

void kernel_ramp_multiply_exp(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    const gain_pair gains = exp_pair(n, -1.0f, 2.0f);
    std::vector<float> y(n, 1.0f);
    const auto pass_once = [&](const float* e) { dsp::modifier::ramp_multiply_exp(y.data(), e, n, -1.0f, 2.0f); };
    uint64_t pass = 0;
    for (auto _ : state) {
        pass_once(gains.pass(pass++));
        benchmark::ClobberMemory();
    }
    if (pass & 1) pass_once(gains.pass(pass));
    check_normal(state, y);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(kernel_ramp_multiply_exp)->Arg(100)->Arg(1000);

// A linear ramp modulator, about the cheapest dynamic member a list can have.
class ramp : public dsp::modifier::value_modifier {
public:
    ramp(float start, float step) : v_(start), step_(step) {}
    void process_multiply_exp(float* b, uint32_t n, render_buffers& c) override { each(b, n, c, [](float y, float v) { return y * std::exp(v); }); }
    void process_replacing_multiply_exp(float* b, uint32_t n, render_buffers& c, float k) override {
        each(b, n, c, [k](float, float v) { return k * std::exp(v); });
    }
    void process_adding(float* b, uint32_t n, render_buffers& c) override { each(b, n, c, [](float y, float v) { return y + v; }); }
    void process_replacing_adding(float* b, uint32_t n, render_buffers& c, float k) override {
        each(b, n, c, [k](float, float v) { return k + v; });
    }
    void process_multiply(float* b, uint32_t n, render_buffers& c) override { each(b, n, c, [](float y, float v) { return y * v; }); }
    void process_replacing_multiply(float* b, uint32_t n, render_buffers& c, float k) override {
        each(b, n, c, [k](float, float v) { return k * v; });
    }
    float get_value() const override { return v_; }
    int get_value_status(uint32_t) override { return dsp::modifier::status_dynamic; }
    void skip(uint32_t n, render_buffers&) override { v_ = wrap(v_ + step_ * float(n)); }

private:
    template <class Op>
    void each(float* b, uint32_t n, render_buffers& c, Op op) {
        for (uint32_t i = 0; i < n; ++i) b[i] = op(b[i], v_ + step_ * float(i));
        skip(n, c);
    }
    static float wrap(float v) { return v > 1.0f ? v - 1.0f : v; }
    float v_, step_;
};

void plain_two_curves(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    std::vector<float> buf(n);
    float a = 0.1f, b = 0.3f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i) buf[i] = 0.5f + (a + 0.001f * float(i)) + (b + 0.002f * float(i));
        a = a + 0.001f * float(n) > 1.0f ? a - 1.0f : a + 0.001f * float(n);
        b = b + 0.002f * float(n) > 1.0f ? b - 1.0f : b + 0.002f * float(n);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(plain_two_curves)->Arg(100)->Arg(1000);

void list_modulate_adding(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    dsp::sampler::render_buffers ctx(n);
    dsp::modifier::value_modifier_list list;
    list.add(std::make_unique<ramp>(0.1f, 0.001f));
    list.add(std::make_unique<ramp>(0.3f, 0.002f));
    std::vector<float> buf(n);
    for (auto _ : state) {
        float base = 0.5f;
        benchmark::DoNotOptimize(dsp::modifier::modulate_adding(list, buf.data(), base, n, ctx));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(list_modulate_adding)->Arg(100)->Arg(1000);

} // namespace
