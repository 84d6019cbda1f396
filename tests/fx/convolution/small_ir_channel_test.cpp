#include "fx/convolution/small_ir_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fx/convolution/convolution_test_support.h"
#include "fx/convolution/ir_spectrum.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
namespace ct = convolution_test;

namespace {

constexpr uint64_t latency = 128;

memory::intrusive_ptr<ir_spectrum> spectrum_of(const std::vector<float>& h, small_ir_channel& unit) {
    return memory::intrusive_ptr<ir_spectrum>(new ir_spectrum(h.data(), h.size(), unit.fft(), 128));
}

std::vector<float> run(small_ir_channel& unit, const ir_spectrum* spectrum, const std::vector<float>& input,
                       uint64_t pattern, float g0 = 1.0f, float g1 = 1.0f) {
    std::vector<float> out(input);  // in place, as the modules call it
    uint64_t pos = 0;
    for (uint64_t call = 0; pos < out.size(); ++call) {
        const uint64_t n = std::min<uint64_t>(ct::block_at(pattern, call), out.size() - pos);
        unit.process(out.data() + pos, out.data() + pos, n, spectrum, g0, g1);
        pos += n;
    }
    return out;
}

// Drives the block steps as a caller of the parts would, with the crossfade at every block.
std::vector<float> run_crossfading(small_ir_channel& unit, const ir_spectrum* old_s, const ir_spectrum* new_s,
                                   const std::vector<float>& input) {
    std::vector<float> out(input.size());
    for (uint64_t pos = 0; pos < input.size();) {
        const uint64_t t = unit.push_input(input.data() + pos, input.size() - pos);
        if (unit.is_block_complete()) unit.crossfade_ir(old_s, new_s);
        if (unit.fill_position() % 32 == 0) unit.advance_deferred();
        unit.pull_output(out.data() + pos, t);
        pos += t;
    }
    return out;
}

} // namespace

// Against the double-precision direct convolution, and identical output for every host block.
TEST(small_ir_channel, matches_direct_convolution_and_is_identical_for_every_host_block) {
    for (uint64_t length : {1, 127, 128, 129, 1000, 1025, 4097}) {
        const auto h = ct::decaying_impulse(length, uint32_t(length) + 100);
        const auto input = ct::noise(3000 + length + latency, 21, 3000);
        const auto reference = ct::direct_convolution(input, h, input.size() - latency);
        std::vector<float> first;
        for (uint64_t pattern : {1, 20, 32, 100, 128, 512, 0}) {
            small_ir_channel unit;
            unit.prepare(length);
            const auto spectrum = spectrum_of(h, unit);
            const auto out = run(unit, spectrum.get(), input, pattern, 0.5f, 0.5f);
            std::vector<double> half(reference);
            for (double& v : half) v *= 0.5;
            EXPECT_LE(ct::max_error(out, half, latency), 0.5e-5 * ct::peak(reference)) << length << "/" << pattern;
            if (first.empty())
                first = out;
            else
                EXPECT_EQ(out, first) << "impulse " << length << ", host block " << pattern;
        }
    }
}

TEST(small_ir_channel, gain_ramps_linearly_over_each_call) {
    small_ir_channel unit;
    unit.prepare(1);
    const auto spectrum = spectrum_of({1.0f}, unit);
    std::vector<float> ones(256, 1.0f), out(128);
    unit.process(ones.data(), out.data(), 128, spectrum.get(), 1.0f, 1.0f);
    unit.process(ones.data() + 128, out.data(), 100, spectrum.get(), 0.0f, 1.0f);
    for (uint64_t i = 0; i < 100; ++i) EXPECT_NEAR(out[i], float(i) / 100.0f, 1e-6) << i;
}

// The deferred steps of S partitions: 1 at the block step, then floor(s·S/4) in all at step s.
TEST(small_ir_channel, deferred_products_per_step) {
    struct row {
        uint64_t partitions;
        uint64_t at_block_step;
        uint64_t at_steps[4];
    };
    const row rows[] = {{8, 1, {1, 2, 2, 2}}, {1, 1, {0, 0, 0, 0}}, {2, 1, {0, 0, 0, 1}}, {5, 1, {0, 1, 1, 2}}};
    for (const row& r : rows) {
        small_ir_channel unit;
        unit.prepare(r.partitions * 128);
        const auto spectrum = spectrum_of(ct::noise(r.partitions * 128, 3), unit);
        const auto input = ct::noise(128, 4);
        for (uint64_t pos = 0; pos < 96; pos += 32) unit.push_input(input.data() + pos, 32);
        unit.push_input(input.data() + 96, 32);
        ASSERT_TRUE(unit.is_block_complete());
        unit.process_block(spectrum.get());
        EXPECT_EQ(unit.deferred().products_done(), r.at_block_step) << r.partitions;
        for (uint64_t step = 0; step < 4; ++step) {
            const uint64_t before = unit.deferred().products_done();
            if (step) unit.push_input(input.data(), 32);
            unit.advance_deferred();
            EXPECT_EQ(unit.deferred().products_done() - before, r.at_steps[step]) << r.partitions << " step " << step;
        }
        EXPECT_FALSE(unit.deferred().has_pending_partitions()) << "complete before the next block";
    }
}

TEST(small_ir_channel, edge_cases) {
    const auto h = ct::decaying_impulse(600, 31);
    const auto input = ct::noise(2000, 32);
    const auto reference = ct::direct_convolution(input, h, input.size());
    const double tolerance = 1e-5 * ct::peak(reference);
    {  // Unit impulse: the input 128 frames late, plus the 1e-20 offset.
        small_ir_channel unit;
        unit.prepare(1);
        const auto spectrum = spectrum_of({1.0f}, unit);
        const auto out = run(unit, spectrum.get(), input, 0);
        for (uint64_t t = 0; t < input.size(); ++t)
            ASSERT_NEAR(out[t], t < latency ? 0.0f : input[t - latency], 1e-6) << t;
    }
    {  // Unprepared: block steps do nothing, the output is silence.
        small_ir_channel unit;
        real_fft fft;
        const memory::intrusive_ptr<ir_spectrum> spectrum(new ir_spectrum(h.data(), h.size(), fft, 128));
        const auto out = run(unit, spectrum.get(), input, 64);
        EXPECT_EQ(out, std::vector<float>(input.size(), 0.0f));
    }
    {  // reset in the middle of a tail: silence until new input has passed the latency.
        small_ir_channel unit;
        unit.prepare(h.size());
        const auto spectrum = spectrum_of(h, unit);
        std::vector<float> out(1000);
        unit.process(input.data(), out.data(), 1000, spectrum.get(), 1, 1);
        unit.reset();
        std::vector<float> click(512, 0.0f);
        click[0] = 1.0f;
        unit.process(click.data(), out.data(), 512, spectrum.get(), 1, 1);
        for (uint64_t t = 0; t < 512; ++t) ASSERT_NEAR(out[t], t < latency ? 0.0f : h[t - latency], 1e-6) << t;
    }
    {  // An empty spectrum: the block goes unconvolved and the ring drains what it holds.
        small_ir_channel unit;
        unit.prepare(h.size());
        const auto spectrum = spectrum_of(h, unit);
        const auto empty = spectrum_of({}, unit);
        std::vector<float> out(2000);
        unit.process(input.data(), out.data(), 1000, spectrum.get(), 1, 1);
        unit.process(input.data() + 1000, out.data() + 1000, 1000, empty.get(), 1, 1);
        // Output up to the last block the ring had finished; then nothing new.
        for (uint64_t t = 0; t < 1000; ++t) ASSERT_NEAR(out[t], t < latency ? 0.0 : reference[t - latency], tolerance);
        for (uint64_t t = 1200; t < 2000; ++t) ASSERT_EQ(out[t], 0.0f) << t;
    }
    {  // crossfade_ir with the same old and new spectrum equals ordinary block steps.
        small_ir_channel unit;
        unit.prepare(h.size());
        const auto spectrum = spectrum_of(h, unit);
        const auto out = run_crossfading(unit, spectrum.get(), spectrum.get(), input);
        EXPECT_LE(ct::max_error(out, reference, latency), tolerance);
    }
    {  // A spectrum longer than prepared for is refused and counted, not mixed into the slot in hand.
        small_ir_channel unit;
        unit.prepare(128);
        const auto spectrum = spectrum_of(h, unit);
        const auto out = run(unit, spectrum.get(), input, 100);
        EXPECT_EQ(unit.take_refused_blocks(), input.size() / 128);
        EXPECT_EQ(out, std::vector<float>(input.size(), 0.0f));
    }
}

TEST(small_ir_channel, processing_allocates_nothing_after_prepare) {
    small_ir_channel unit;
    unit.prepare(4096);
    const auto spectrum = spectrum_of(ct::decaying_impulse(4096, 41), unit);
    auto input = ct::noise(4000, 42);
    pitchtime_fixture::allocation_probe probe;
    for (uint64_t pos = 0; pos + 100 <= input.size(); pos += 100)
        unit.process(input.data() + pos, input.data() + pos, 100, spectrum.get(), 1.0f, 0.5f);
    unit.crossfade_ir(spectrum.get(), spectrum.get());
    unit.pull_output(input.data(), 64);
    unit.reset();
    EXPECT_EQ(probe.count(), 0u);
}

// The deferred record holds the previous block's spectrum; when its owner has let it go, the
// next block step drops the last reference: with a reclaimer it is handed over, not freed there.
TEST(small_ir_channel, replaced_spectrum_goes_to_the_reclaimer) {
    reclaimer bin;
    small_ir_channel unit;
    unit.set_reclaimer(&bin);
    unit.prepare(256);
    auto spectrum = spectrum_of(ct::noise(256, 51), unit);
    const auto next = spectrum_of(ct::noise(256, 52), unit);
    const auto input = ct::noise(256, 53);
    std::vector<float> out(256);
    unit.process(input.data(), out.data(), 128, spectrum.get(), 1, 1);
    spectrum.reset();
    EXPECT_TRUE(bin.empty());
    unit.process(input.data() + 128, out.data(), 128, next.get(), 1, 1);
    EXPECT_EQ(bin.collect(), 1u);
}
