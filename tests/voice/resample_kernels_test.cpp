#include "voice/resample_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernel_test_source.h"
#include "platform/pitchtime/allocation_probe.h"

namespace {

using dsp::Iterators::sample_iterator;
using testing_support::generated_source;
namespace it_ = dsp::Iterators;

constexpr int64_t two24 = int64_t(1) << 24;

struct kernel_case {
    const char* what;
    uint64_t length;
    uint64_t page;
    int mode; // loop mode, 0 none
    int64_t S, E;
    bool reverse;
    double start;
    std::vector<float> steps; // one value: a constant step; more: a curve, repeated
    int64_t n;
};

double step_at(const kernel_case& c, int64_t k) { return c.steps[std::size_t(k) % c.steps.size()]; }

// The case read directly from the generated samples in double precision, without pages:
// outputs per source channel and how many there are before the range ended.
struct reference_result {
    std::vector<double> y[2];
    int64_t written = 0;
};

reference_result reference(const kernel_case& c) {
    reference_result r;
    const int64_t R = int64_t(c.length);
    double pos = c.start;
    bool asc = !c.reverse;
    const int mode = c.mode == 2 && c.E - c.S <= 2 ? 1 : c.mode;
    const auto frame = [&](int64_t q) { return asc ? q : R - 1 - q; };
    const auto x = [&](int64_t q, uint32_t ch) { return double(generated_source::x(frame(q), ch)); };
    for (int64_t k = 0; k < c.n; ++k) {
        double y[2];
        for (;;) {
            const int64_t bound = asc ? (mode ? c.E : R) : (mode ? R - c.S : R);
            const int64_t i = int64_t(pos);
            const double f = pos - double(i);
            int64_t partner = i + 1;
            if (i + 1 >= bound) {
                if (mode == 2) {
                    const int64_t L = c.E - c.S - 1;
                    const double d = pos - double(bound);
                    const double q = std::trunc(d / double(L));
                    double K = d - q * double(L) + 1.0;
                    if (int64_t(q) % 2) K += double(L);
                    asc = !asc;
                    pos = double(asc ? c.S : R - c.E) + K;
                    continue;
                }
                if (mode == 1 && i >= bound) {
                    const int64_t L = c.E - c.S;
                    const double d = pos - double(bound);
                    pos = double(asc ? c.S : R - c.E) + d - std::trunc(d / double(L)) * double(L);
                    continue;
                }
                if (mode != 1) return r;
                partner = asc ? c.S : R - c.E;
            }
            for (uint32_t ch = 0; ch < 2; ++ch) y[ch] = x(i, ch) + f * (x(partner, ch) - x(i, ch));
            break;
        }
        r.y[0].push_back(y[0]);
        r.y[1].push_back(y[1]);
        ++r.written;
        pos += step_at(c, k);
    }
    return r;
}

// One kernel of the family: writes into two outputs (the second untouched by one-output
// kernels) and says what each output must become from the reference outputs.
struct kernel_run {
    const char* name;
    bool curve_steps_only;  // needs a step curve
    bool constant_step_only; // needs a constant step
    std::function<int64_t(sample_iterator&, float*, float*, const float*, int64_t)> call; // it, o0, o1, steps, n
    std::function<double(const reference_result&, int64_t, int)> expected; // reference, k, output
    bool replaces;
};

constexpr float base = 0.25f;
constexpr float g0 = 0.5f, g1 = -2.0f;
// Periodic in the block length of the test, so every block starts the curves afresh.
float curve0(int64_t k) { return 0.5f + 0.01f * float(k % 64); }
float curve1(int64_t k) { return -1.0f + 0.02f * float(k % 64); }

std::vector<kernel_run> kernel_runs(std::vector<float>& gains0, std::vector<float>& gains1) {
    using ref = reference_result;
    const float* c0 = gains0.data();
    const float* c1 = gains1.data();
    return {
        {"channel replacing", false, true,
         [](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_replacing(it, a, n, 1, s[0]); },
         [](const ref& r, int64_t k, int out) { return out ? base : r.y[1][k]; }, true},
        {"channel add", false, true,
         [](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add(it, a, n, 1, g0, s[0]); },
         [](const ref& r, int64_t k, int out) { return out ? base : base + g0 * r.y[1][k]; }, false},
        {"channel add gain curve", false, true,
         [c0](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add_gain_curve(it, a, c0, n, 1, s[0]); },
         [](const ref& r, int64_t k, int out) { return out ? base : base + curve0(k) * r.y[1][k]; }, false},
        {"channel add gain curve step curve", true, false,
         [c0](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add_gain_curve_step_curve(it, a, c0, n, s, 1); },
         [](const ref& r, int64_t k, int out) { return out ? base : base + curve0(k) * r.y[1][k]; }, false},
        {"channel add step curve", true, false,
         [](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add_step_curve(it, a, n, s, 1, g1); },
         [](const ref& r, int64_t k, int out) { return out ? base : base + g1 * r.y[1][k]; }, false},
        {"mono to stereo add", false, true,
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add(it, {a, b}, {g0, g1}, n, s[0]); },
         [](const ref& r, int64_t k, int out) { return base + (out ? g1 : g0) * r.y[0][k]; }, false},
        {"mono to stereo add gain curves", false, true,
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add_gain_curves(it, {a, b}, {c0, c1}, n, s[0]); },
         [](const ref& r, int64_t k, int out) { return base + (out ? curve1(k) : curve0(k)) * r.y[0][k]; }, false},
        {"mono to stereo add gain curves step curve", true, false,
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add_gain_curves_step_curve(it, {a, b}, {c0, c1}, n, s); },
         [](const ref& r, int64_t k, int out) { return base + (out ? curve1(k) : curve0(k)) * r.y[0][k]; }, false},
        {"mono to stereo add step curve", true, false,
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add_step_curve(it, {a, b}, {g0, g1}, n, s); },
         [](const ref& r, int64_t k, int out) { return base + (out ? g1 : g0) * r.y[0][k]; }, false},
        {"stereo add", false, true,
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add(it, {a, b}, {g0, g1}, n, s[0]); },
         [](const ref& r, int64_t k, int out) { return base + (out ? g1 * r.y[1][k] : g0 * r.y[0][k]); }, false},
        {"stereo add gain curves", false, true,
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add_gain_curves(it, {a, b}, {c0, c1}, n, s[0]); },
         [](const ref& r, int64_t k, int out) { return base + (out ? curve1(k) * r.y[1][k] : curve0(k) * r.y[0][k]); }, false},
        {"stereo add gain curves step curve", true, false,
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add_gain_curves_step_curve(it, {a, b}, {c0, c1}, n, s); },
         [](const ref& r, int64_t k, int out) { return base + (out ? curve1(k) * r.y[1][k] : curve0(k) * r.y[0][k]); }, false},
        {"stereo add step curve", true, false,
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add_step_curve(it, {a, b}, {g0, g1}, n, s); },
         [](const ref& r, int64_t k, int out) { return base + (out ? g1 * r.y[1][k] : g0 * r.y[0][k]); }, false},
    };
}

TEST(ResampleKernels, EveryKernelMatchesADirectDoublePrecisionReading) {
    const double lots = double(two24) + 4000.25;
    const kernel_case cases[] = {
        {"step 1 on frames", 3000, 256, 0, 0, 0, false, 10.0, {1.0f}, 700},
        {"step 0.5 across pages", 3000, 256, 0, 0, 0, false, 10.0, {0.5f}, 900},
        {"step 1.37 across pages", 3000, 100, 0, 0, 0, false, 3.0, {1.37f}, 1000},
        {"step 2 across pages", 3000, 64, 0, 0, 0, false, 0.0, {2.0f}, 700},
        {"last frame of a page leans on the next page", 3000, 256, 0, 0, 0, false, 255.5, {0.25f}, 40},
        {"plain run ends", 600, 128, 0, 0, 0, false, 400.0, {1.37f}, 300},
        {"forward loop [100, 200) step 1 from 190", 3000, 64, 1, 100, 200, false, 190.0, {1.0f}, 500},
        {"forward loop [100, 200) step 1.37", 3000, 64, 1, 100, 200, false, 150.3, {1.37f}, 700},
        {"forward loop wraps by whole lengths at step 31", 3000, 64, 1, 100, 200, false, 199.0, {31.0f}, 60},
        {"forward/backward loop [100, 200)", 3000, 64, 2, 100, 200, false, 150.0, {1.37f}, 800},
        {"forward/backward loop step 0.5", 3000, 64, 2, 100, 200, false, 190.0, {0.5f}, 800},
        {"forward/backward of length 2 plays forward", 3000, 64, 2, 100, 102, false, 90.0, {0.75f}, 100},
        {"reversed plain run", 2000, 128, 0, 0, 0, true, 0.0, {1.37f}, 2000},
        {"reversed forward loop", 3000, 64, 1, 100, 200, true, 2750.0, {1.37f}, 500},
        {"reversed forward/backward loop", 3000, 64, 2, 100, 200, true, 2750.0, {0.9f}, 500},
        {"step curve 1, 2", 3000, 64, 0, 0, 0, false, 0.0, {1.0f, 2.0f}, 600},
        {"step curve through a forward/backward loop", 3000, 64, 2, 100, 200, false, 120.0, {0.5f, 1.7f, 1.1f}, 700},
        {"past 2^24 frames, plain run", uint64_t(two24) + 9000, 4096, 0, 0, 0, false, lots, {0.5f}, 300},
        {"past 2^24 frames, forward loop", uint64_t(two24) + 9000, 4096, 1, two24 + 4000, two24 + 4100, false, lots, {1.37f}, 400},
        {"past 2^24 frames, forward/backward loop", uint64_t(two24) + 9000, 4096, 2, two24 + 4000, two24 + 4100, false, lots, {1.37f}, 400},
    };
    std::vector<float> gains0(2000), gains1(2000);
    for (int64_t k = 0; k < 2000; ++k) gains0[std::size_t(k)] = curve0(k), gains1[std::size_t(k)] = curve1(k);
    for (const kernel_case& c : cases) {
        const reference_result ref = reference(c);
        for (const kernel_run& run : kernel_runs(gains0, gains1)) {
            const bool curve = c.steps.size() > 1;
            if ((curve && run.constant_step_only)) continue;
            generated_source source(c.length, 2, c.page);
            audio::loop_region loop(c.mode, int32_t(c.S), int32_t(c.E), 0, 0);
            if (c.mode == 0) loop = audio::loop_region();
            sample_iterator it(&source, 0, c.reverse, false, 1.0f, 0.0f, loop);
            it.position = c.start;
            std::vector<float> steps(std::size_t(c.n));
            for (int64_t k = 0; k < c.n; ++k) steps[std::size_t(k)] = float(step_at(c, k));
            std::vector<float> out0(std::size_t(c.n) + 4, base), out1(std::size_t(c.n) + 4, base);
            // Blocks of 64 as the voice renders, so reads resume where a block left off.
            int64_t written = 0;
            while (written < c.n) {
                const int64_t want = std::min<int64_t>(64, c.n - written);
                const int64_t got = run.call(it, out0.data() + written, out1.data() + written, steps.data() + written, want);
                written += got;
                if (got < want) break;
            }
            const std::string what = std::string(c.what) + " / " + run.name;
            ASSERT_EQ(written, ref.written) << what;
            EXPECT_EQ(it.active, written == c.n) << what;
            for (int64_t k = 0; k < written; ++k) {
                ASSERT_NEAR(out0[std::size_t(k)], run.expected(ref, k, 0), 2e-5) << what << " output 0 at " << k;
                ASSERT_NEAR(out1[std::size_t(k)], run.expected(ref, k, 1), 2e-5) << what << " output 1 at " << k;
            }
            // What the range end left unwritten stays as it was.
            for (int64_t k = written; k < c.n + 4; ++k) ASSERT_EQ(out0[std::size_t(k)], base) << what;
        }
    }
}

// A constant step may be read many frames at a time; it must give what reading frame by frame
// gives (the step-curve kernels, fed the same step throughout), to the last bit and with the
// same position after each block. Steps up to 1.5 and beyond take different paths, as do
// pages ending inside a block and positions that are no whole multiple of the step's last bit.
TEST(ResampleKernels, ConstantStepsReadAsFrameByFrameToTheLastBit) {
    const struct {
        float step;
        double start;
        bool reverse;
        int mode;
        uint64_t page;
    } rows[] = {
        {1.0f, 10.0, false, 1, 64},     {0.5f, 10.25, false, 1, 4096},  {0.917f, 3.0, false, 1, 64},
        {1.37f, 3.0, false, 1, 4096},   {1.5f, 7.5, false, 0, 4096},    {2.0f, 1.0, false, 1, 100},
        {3.1f, 0.0, false, 1, 4096},    {0.917f, 2750.0, true, 1, 64},  {1.0f, 2000.5, true, 0, 4096},
        {1.37f, 1200.0, true, 2, 4096}, {1.0f, 10.1, false, 1, 4096},   {0.917f, 100.3, true, 1, 64},
    };
    for (const auto& row : rows) {
        for (const int64_t block : {64, 256}) {
            const std::string what = "step " + std::to_string(row.step) + " from " + std::to_string(row.start) +
                                     (row.reverse ? " reversed" : "") + " page " + std::to_string(row.page) +
                                     " block " + std::to_string(block);
            generated_source source(20000, 2, row.page);
            const audio::loop_region loop = row.mode == 0 ? audio::loop_region() : audio::loop_region(row.mode, 500, 2500, 0, 0);
            sample_iterator runs(&source, 0, row.reverse, false, 1.0f, 0.0f, loop);
            sample_iterator frames(&source, 0, row.reverse, false, 1.0f, 0.0f, loop);
            runs.position = frames.position = row.start;
            const auto frames_per_block = std::size_t(block);
            const std::vector<float> steps(frames_per_block, row.step);
            std::vector<float> a(frames_per_block), b(frames_per_block), c(frames_per_block), d(frames_per_block);
            for (int n = 0; n < 12; ++n) {
                std::fill(a.begin(), a.end(), base);
                std::fill(b.begin(), b.end(), base);
                std::fill(c.begin(), c.end(), base);
                std::fill(d.begin(), d.end(), base);
                // Stereo and mono to stereo alternate, as different voices of one sample would.
                if (n % 2 == 0) {
                    ASSERT_EQ(it_::resample_stereo_add(runs, {a.data(), b.data()}, {g0, g1}, block, row.step), block) << what;
                    ASSERT_EQ(it_::resample_stereo_add_step_curve(frames, {c.data(), d.data()}, {g0, g1}, block, steps.data()),
                              block) << what;
                } else {
                    ASSERT_EQ(it_::resample_mono_to_stereo_add(runs, {a.data(), b.data()}, {g0, g1}, block, row.step), block)
                        << what;
                    ASSERT_EQ(it_::resample_mono_to_stereo_add_step_curve(frames, {c.data(), d.data()}, {g0, g1}, block,
                                                                          steps.data()),
                              block) << what;
                }
                ASSERT_EQ(runs.position, frames.position) << what << " block " << n;
                for (int64_t k = 0; k < block; ++k) {
                    ASSERT_EQ(a[std::size_t(k)], c[std::size_t(k)]) << what << " block " << n << " at " << k;
                    ASSERT_EQ(b[std::size_t(k)], d[std::size_t(k)]) << what << " block " << n << " at " << k;
                }
            }
        }
    }
}

// The samples as files of each format give them: 16-bit (k / 32768, read in single precision
// where they may be), 16-bit but for one frame of another grid, 24-bit (k / 2^23) and float.
float sixteen_bit(int64_t frame, uint32_t channel) { return generated_source::x(frame, channel); }
float sixteen_bit_but_one(int64_t frame, uint32_t channel) {
    return frame == 1203 ? 0.3f : generated_source::x(frame, channel);
}
float twenty_four_bit(int64_t frame, uint32_t channel) {
    return float(int32_t((uint64_t(frame) * 2654435761u + channel * 40503u) % 16777216u) - 8388608) / 8388608.0f;
}
float any_float(int64_t frame, uint32_t channel) { return std::sin(0.37f * float(frame) + float(channel)) * 0.9f; }

// The kernels that read a constant step many frames at a time, each beside the kernel that
// reads frame by frame (a step curve) with the same gains.
struct paired_kernels {
    const char* name;
    std::function<int64_t(sample_iterator&, float*, float*, float, int64_t)> runs;
    std::function<int64_t(sample_iterator&, float*, float*, const float*, int64_t)> frames;
};

TEST(ResampleKernels, EverySampleFormatReadsAsFrameByFrameToTheLastBit) {
    std::vector<float> gains0(256), gains1(256);
    for (int64_t k = 0; k < 256; ++k) gains0[std::size_t(k)] = curve0(k), gains1[std::size_t(k)] = curve1(k);
    const float* c0 = gains0.data();
    const float* c1 = gains1.data();
    const paired_kernels kernels[] = {
        {"channel add", [](sample_iterator& it, float* a, float*, float s, int64_t n) { return it_::resample_channel_add(it, a, n, 1, g0, s); },
         [](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add_step_curve(it, a, n, s, 1, g0); }},
        {"channel add gain curve",
         [c0](sample_iterator& it, float* a, float*, float s, int64_t n) { return it_::resample_channel_add_gain_curve(it, a, c0, n, 0, s); },
         [c0](sample_iterator& it, float* a, float*, const float* s, int64_t n) { return it_::resample_channel_add_gain_curve_step_curve(it, a, c0, n, s, 0); }},
        {"mono to stereo add",
         [](sample_iterator& it, float* a, float* b, float s, int64_t n) { return it_::resample_mono_to_stereo_add(it, {a, b}, {g0, g1}, n, s); },
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add_step_curve(it, {a, b}, {g0, g1}, n, s); }},
        {"mono to stereo add gain curves",
         [c0, c1](sample_iterator& it, float* a, float* b, float s, int64_t n) { return it_::resample_mono_to_stereo_add_gain_curves(it, {a, b}, {c0, c1}, n, s); },
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_mono_to_stereo_add_gain_curves_step_curve(it, {a, b}, {c0, c1}, n, s); }},
        {"stereo add",
         [](sample_iterator& it, float* a, float* b, float s, int64_t n) { return it_::resample_stereo_add(it, {a, b}, {g0, g1}, n, s); },
         [](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add_step_curve(it, {a, b}, {g0, g1}, n, s); }},
        {"stereo add gain curves",
         [c0, c1](sample_iterator& it, float* a, float* b, float s, int64_t n) { return it_::resample_stereo_add_gain_curves(it, {a, b}, {c0, c1}, n, s); },
         [c0, c1](sample_iterator& it, float* a, float* b, const float* s, int64_t n) { return it_::resample_stereo_add_gain_curves_step_curve(it, {a, b}, {c0, c1}, n, s); }},
    };
    const struct {
        const char* name;
        float (*value)(int64_t, uint32_t);
    } formats[] = {{"16-bit", sixteen_bit}, {"16-bit but one frame", sixteen_bit_but_one}, {"24-bit", twenty_four_bit},
                   {"float", any_float}};
    // Steps below, inside and above the range read eight frames at a time (up to 7, each pair of
    // frames from its own window where a group is wider than two), positions on and off
    // the step's grid, pages the reads' windows run off, blocks that end inside a group of eight.
    const struct {
        float step;
        double start;
        bool reverse;
        int mode;
        uint64_t page;
    } rows[] = {
        {0.49f, 1000.0, false, 0, 4096},  {0.5f, 1000.25, false, 1, 4096}, {0.75f, 1001.0, true, 1, 100},
        {1.0f, 1000.0, false, 1, 100},    {1.0594631f, 1000.0, false, 1, 4096}, {1.0594631f, 300.0, true, 2, 4096},
        {0.94387431f, 1000.0, false, 2, 64}, {1.5f, 1000.5, false, 0, 4096}, {2.0f, 1000.0, true, 0, 4096},
        {2.25f, 999.0, false, 1, 4096},   {2.3f, 1000.0, false, 1, 4096},  {1.37f, 1000.1, false, 1, 4096},
        {3.1f, 1000.0, true, 1, 4096},    {7.5f, 1000.0, false, 2, 4096},  {16.0f, 1000.0, false, 1, 4096},
        {17.0f, 1000.0, false, 1, 4096},  {0.3f, 1000.0, false, 1, 4096},  {0.25f, 1100.5, true, 2, 4096},
        {0.0713f, 1000.0, false, 1, 100}, {0x1p-7f, 1000.0, false, 0, 4096}, {0.0075f, 1000.0, false, 0, 4096},
        {2.6f, 1000.5, true, 1, 64},      {4.0f, 1000.0, true, 2, 4096},   {5.9932f, 1000.0, false, 1, 4096},
        {6.5f, 1000.0, false, 1, 100},    {7.0f, 1000.25, false, 1, 4096},
    };
    // Each with pages that carry what their filler found of their origin, and without.
    for (const bool noted : {false, true})
        for (const auto& format : formats) {
            for (const auto& row : rows) {
                for (const paired_kernels& kernel : kernels) {
                    const std::string what = std::string(noted ? "noted " : "") + format.name + " / " +
                                             kernel.name + " / step " + std::to_string(row.step) + " from " +
                                             std::to_string(row.start) + (row.reverse ? " reversed" : "") +
                                             " mode " + std::to_string(row.mode) + " page " +
                                             std::to_string(row.page);
                    generated_source source(6000, 2, row.page);
                    source.value = format.value;
                    source.notes_origin = noted;
                    const audio::loop_region loop =
                        row.mode == 0 ? audio::loop_region() : audio::loop_region(row.mode, 1100, 2200, 0, 0);
                    sample_iterator runs(&source, 0, row.reverse, false, 1.0f, 0.0f, loop);
                    sample_iterator frames(&source, 0, row.reverse, false, 1.0f, 0.0f, loop);
                    runs.position = frames.position = row.start;
                    const std::vector<float> steps(256, row.step);
                    std::vector<float> a(256), b(256), c(256), d(256);
                    for (int n = 0; n < 8; ++n) {
                        // Blocks of the lengths a voice renders after a late start.
                        const int64_t block = n % 3 == 1 ? 253 : 256;
                        std::fill(a.begin(), a.end(), base);
                        std::fill(b.begin(), b.end(), base);
                        std::fill(c.begin(), c.end(), base);
                        std::fill(d.begin(), d.end(), base);
                        ASSERT_EQ(kernel.runs(runs, a.data(), b.data(), row.step, block), block) << what;
                        ASSERT_EQ(kernel.frames(frames, c.data(), d.data(), steps.data(), block), block)
                            << what;
                        ASSERT_EQ(runs.position, frames.position) << what << " block " << n;
                        ASSERT_EQ(runs.ascending, frames.ascending) << what << " block " << n;
                        for (int64_t k = 0; k < 256; ++k) {
                            ASSERT_EQ(a[std::size_t(k)], c[std::size_t(k)])
                                << what << " block " << n << " at " << k;
                            ASSERT_EQ(b[std::size_t(k)], d[std::size_t(k)])
                                << what << " block " << n << " at " << k;
                        }
                    }
                }
            }
        }
}

// A source whose pages take turns in five counted pages, as a cache's slots are used again
// once no reader holds them: its first page is of 16-bit origin, every later one not.
class reused_memory_source : public generated_source {
public:
    explicit reused_memory_source(uint64_t page_frames)
        : generated_source(8 * page_frames, 1, page_frames), frames_(page_frames) {
        for (slot& s : slots_)
            s.page = std::make_unique<audio::float_data_page>(0, page_frames, 1, memory::virtual_allocator<char>(), 0,
                                                              true);
    }
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        const int64_t index = frame / int64_t(frames_);
        for (slot& s : slots_)
            if (s.index == index) return page_of(s);
        for (slot& s : slots_) {
            if (s.page->get_reference_count() != 0) continue;
            s.index = index;
            for (uint64_t k = 0; k < frames_; ++k) {
                const int64_t f = index * int64_t(frames_) + int64_t(k);
                s.page->get_buffer(0)[k] = index == 0 ? sixteen_bit(f, 0) : any_float(f, 0);
            }
            return page_of(s);
        }
        throw err::runtime_error("reused_memory_source::get() every page is held");
    }

private:
    struct slot {
        std::unique_ptr<audio::float_data_page> page;
        int64_t index = -1;
    };
    // The slot's page, counted, for the frames of the page it holds now.
    struct page_reference : audio::float_buffers_data_page_reference {
        page_reference(audio::float_data_page* page, uint64_t first, uint64_t end)
            : audio::float_buffers_data_page_reference(page) {
            float* buffers[audio::float_data_page::_max_buffers] = {page->get_buffer(0)};
            set_window(first, end, 1, buffers);
        }
    };
    audio::float_buffers_data_page_reference page_of(slot& s) const {
        const uint64_t first = uint64_t(s.index) * frames_;
        return page_reference(s.page.get(), first, first + frames_);
    }
    uint64_t frames_;
    slot slots_[5];
};

// What was found of 16-bit origin is known for the page it was found on only, which the reader
// holds meanwhile: where another page comes into the same memory, its samples are checked again.
TEST(ResampleKernels, SamplesFoundOf16BitOriginAreCheckedAgainOnAnotherPageInTheSameMemory) {
    for (const float step : {1.0f, 0.75f, 2.5f}) {
        reused_memory_source for_runs(512), for_frames(512);
        sample_iterator runs(&for_runs, 0, false, false, 1.0f, 0.0f, audio::loop_region());
        sample_iterator frames(&for_frames, 0, false, false, 1.0f, 0.0f, audio::loop_region());
        const std::vector<float> steps(256, step);
        for (int n = 0; (n + 1) * 256 * double(step) < 7 * 512; ++n) {
            std::vector<float> a(256, 0.25f), b(256, 0.25f);
            ASSERT_EQ(it_::resample_channel_add(runs, a.data(), 256, 0, 0.7f, step), 256);
            ASSERT_EQ(it_::resample_channel_add_step_curve(frames, b.data(), 256, steps.data(), 0, 0.7f), 256);
            for (std::size_t k = 0; k < 256; ++k)
                ASSERT_EQ(a[k], b[k]) << "step " << step << " block " << n << " at " << k;
        }
    }
}

double x(int64_t frame) { return generated_source::x(frame, 0); }

// Reads one output at a given position of an iterator over a 1000-frame sample.
struct one_read {
    generated_source source{3000, 1, 64};
    sample_iterator it;
    one_read(const audio::loop_region& loop, double position, bool reverse = false)
        : it(&source, 0, reverse, false, 1.0f, 0.0f, loop) {
        it.position = position;
    }
    float read(float step) {
        float y = 0.0f;
        EXPECT_EQ(it_::resample_channel_replacing(it, &y, 1, 0, step), 1);
        return y;
    }
};

TEST(ResampleKernels, LoopEdgesAsWrittenOut) {
    const audio::loop_region forward(1, 100, 200, 0, 0), ping_pong(2, 100, 200, 0, 0);
    {
        one_read r(forward, 199.0);
        EXPECT_FLOAT_EQ(r.read(31.0f), float(x(199))); // fraction 0, partner the loop start
        EXPECT_DOUBLE_EQ(r.it.position, 230.0);
        EXPECT_FLOAT_EQ(r.read(1.0f), float(x(130))); // 230 wraps to 130
        EXPECT_DOUBLE_EQ(r.it.position, 131.0);
    }
    {
        one_read r(forward, 199.5);
        EXPECT_NEAR(r.read(0.5f), x(199) + 0.5 * (x(100) - x(199)), 1e-6);
        EXPECT_NEAR(r.read(1.0f), x(100), 1e-6); // 200.0 wraps to 100.0
    }
    // Forward/backward: a reflection about frame 199.
    const struct {
        double position;
        double frame;
    } turns[] = {{199.5, 198.5}, {200.0, 198.0}, {199.0, 199.0}};
    for (const auto& t : turns) {
        one_read r(ping_pong, t.position);
        const int64_t i = int64_t(t.frame);
        const double f = t.frame - double(i);
        // Descending: frame i + f reads from i towards i - 1... unless f is 0.
        const double want = f == 0 ? x(i) : x(i + 1) + (1.0 - f) * (x(i) - x(i + 1));
        EXPECT_NEAR(r.read(1.0f), want, 1e-6) << t.position;
        EXPECT_FALSE(r.it.ascending);
    }
    {
        one_read r(audio::loop_region(), 0.0, true); // reversed: position 0 is the last frame
        EXPECT_FLOAT_EQ(r.read(1.0f), float(x(2999)));
    }
}

TEST(ResampleKernels, PreReadGrowsWithPlaybackSpeed) {
    const struct {
        float rate, step;
        int64_t frames;
    } rows[] = {{1.0f, 1.0f, 441}, {1.0f, 0.5f, 441}, {1.0f, 2.0f, 882}, {2.0f, 1.0f, 882}, {0.5f, 2.0f, 441}};
    for (const auto& row : rows) {
        generated_source source(3000, 1, 64);
        sample_iterator it(&source, 0, false, false, row.rate, 0.01f, audio::loop_region());
        it.position = 100.7;
        float out[8] = {};
        it_::resample_channel_add(it, out, 8, 0, 1.0f, row.step);
        ASSERT_EQ(source.calls.size(), 1u);
        EXPECT_EQ(source.calls[0], (generated_source::pre_read_call{100, row.frames, true})) << row.rate << " " << row.step;
    }
    generated_source source(3000, 1, 64);
    sample_iterator it(&source, 0, true, false, 1.0f, 0.01f, audio::loop_region());
    float out[8] = {};
    it_::resample_channel_add(it, out, 8, 0, 1.0f, 1.0f);
    EXPECT_EQ(source.calls.at(0), (generated_source::pre_read_call{2999, 441, false}));
}

// The source keeps what it was asked for: reads of a block each ask again only once the
// position has moved a sixteenth of the pre-read length on (441 / 16 = 27.6 frames here), or
// has jumped back as a loop does.
TEST(ResampleKernels, PreReadAsksAgainOnceThePositionHasMovedOnOrJumpedBack) {
    using call = generated_source::pre_read_call;
    generated_source source(3000, 1, 64);
    sample_iterator it(&source, 0, false, false, 1.0f, 0.01f, audio::loop_region());
    float out[8] = {};
    for (int block = 0; block < 8; ++block) it_::resample_channel_add(it, out, 8, 0, 1.0f, 1.0f); // 0, 8, ... 56
    it.position = 4.0;
    it_::resample_channel_add(it, out, 8, 0, 1.0f, 1.0f);
    EXPECT_EQ(source.calls, (std::vector<call>{{0, 441, true}, {32, 441, true}, {4, 441, true}}));
}

TEST(ResampleKernels, APageThatCannotBeReadPlaysSilenceAndReadingGoesOn) {
    generated_source source(3000, 1, 128);
    source.fail_first = 384;
    source.fail_end = 512;
    sample_iterator it(&source, 0, false, false, 1.0f, 0.0f, audio::loop_region());
    it.position = 300.0;
    std::vector<float> out(400, 0.0f);
    EXPECT_EQ(it_::resample_channel_add(it, out.data(), 400, 0, 1.0f, 1.0f), 400);
    for (int k = 0; k < 400; ++k) {
        const int64_t frame = 300 + k;
        // Whole frames: the missing page reads 0, the frames around it their own values.
        const double want = frame < 384 ? x(frame) : frame < 512 ? 0.0 : x(frame);
        ASSERT_NEAR(out[std::size_t(k)], want, 1e-6) << frame;
    }
    EXPECT_TRUE(it.active);
}

TEST(ResampleKernels, ReadingAllocatesNothing) {
    testing_support::paged_test_source source(5000, 2, 256);
    sample_iterator it(&source, 0, false, false, 1.0f, 0.0f, audio::loop_region(2, 1000, 3000, 0, 0));
    std::vector<float> a(512), b(512), steps(512, 1.37f);
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 40; ++block) {
        it_::resample_stereo_add(it, {a.data(), b.data()}, {1.0f, 1.0f}, 512, 1.37f);
        it_::resample_mono_to_stereo_add_step_curve(it, {a.data(), b.data()}, {1.0f, 1.0f}, 512, steps.data());
    }
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_TRUE(it.active);
}

// A step curve read in held runs keeps to the curve: read from a sawtooth of 64 frames (each
// output is where the reading stood), the held reading's step at every frame lies within half
// a cent of the curve's and its position within half a frame of the exact reading's;
// and it comes out the same, to the last bit, whatever the blocks it is read in.
float sawtooth(int64_t frame, uint32_t) { return float(frame % 64) / 64.0f; }

TEST(ResampleKernels, HeldStepsKeepToTheCurveAtAnyBlockSize) {
    constexpr int64_t length = 40000;
    constexpr double two_pi = 6.283185307179586;
    const struct {
        const char* what;
        double (*step)(int64_t k);
    } curves[] = {
        {"a 5 Hz bend vibrato of a quarter tone",
         [](int64_t k) { return 0.917 * std::exp2(0.25 / 12.0 * std::sin(two_pi * 5.0 * double(k) / 44100.0)); }},
        {"an LFO of 17 cents at 7 Hz", [](int64_t k) { return 1.3 * std::exp(0.01 * std::sin(two_pi * 7.0 * double(k) / 44100.0)); }},
        {"a glide of two octaves in 2000 frames",
         [](int64_t k) { return 0.5 * std::exp2(2.0 * double(std::clamp<int64_t>(k - 1000, 0, 2000)) / 2000.0); }},
        {"a jump from 1 to 1.5", [](int64_t k) { return k < 3001 ? 1.0 : 1.5; }},
    };
    const std::vector<std::vector<int64_t>> plans = {{64}, {1}, {17}, {128}, {256}, {1, 100, 7, 333, 64, 1000, 2, 513, 31}};
    for (const auto& curve : curves) {
        std::vector<float> steps(std::size_t(length) + 1);
        for (int64_t k = 0; k <= length; ++k) steps[std::size_t(k)] = float(curve.step(k));
        // The exact reading in blocks of 64, then the held one in each plan's blocks.
        std::vector<std::vector<float>> heard;
        for (std::size_t p = 0; p <= plans.size(); ++p) {
            const bool exact = p == plans.size();
            const std::vector<int64_t>& plan = plans[exact ? 0 : p];
            generated_source source(100000, 1, 4096);
            source.value = sawtooth;
            source.notes_origin = true;
            const audio::loop_region loop(1, 1000, 90000, 0, 0);
            sample_iterator it(&source, 0, false, false, 1.0f, 0.0f, loop);
            it.position = 10.0;
            std::vector<float> left(std::size_t(length), 0.0f), right(std::size_t(length), 0.0f);
            for (int64_t at = 0, b = 0; at < length; ++b) {
                const int64_t n = std::min(plan[std::size_t(b) % plan.size()], length - at);
                const it_::output_pair out{left.data() + at, right.data() + at};
                const float* s = steps.data() + at;
                const int64_t got = exact ? it_::resample_mono_to_stereo_add_step_curve(it, out, {1.0f, 0.5f}, n, s)
                                          : it_::resample_mono_to_stereo_add_held_steps(it, out, {1.0f, 0.5f}, n, s);
                ASSERT_EQ(got, n) << curve.what;
                at += n;
            }
            heard.push_back(std::move(left));
        }
        const std::vector<float>& held = heard.front();
        const std::vector<float>& exact = heard.back();
        for (std::size_t p = 1; p < plans.size(); ++p)
            for (int64_t k = 0; k < length; ++k)
                ASSERT_EQ(heard[p][std::size_t(k)], held[std::size_t(k)]) << curve.what << ", plan " << p << " at " << k;
        // Frames that read across the sawtooth's fall (or next to it) say nothing of the position.
        const auto rising = [](const std::vector<float>& v, int64_t k) {
            const auto at = [&](int64_t i) { return v[std::size_t(i)]; };
            return at(k - 1) <= at(k) && at(k) <= at(k + 1) && at(k + 1) <= at(k + 2) && at(k + 2) < 62.0f / 64.0f;
        };
        double worst_step = 0.0, worst_position = 0.0;
        for (int64_t k = 1; k + 2 < length; ++k) {
            if (!rising(held, k)) continue;
            const float a = held[std::size_t(k)], b = held[std::size_t(k) + 1];
            worst_step = std::max(worst_step, std::fabs(double(b - a) * 64.0 / double(steps[std::size_t(k)]) - 1.0));
            if (rising(exact, k) && std::fabs(exact[std::size_t(k)] - a) < 0.5f)
                worst_position = std::max(worst_position, std::fabs(double(exact[std::size_t(k)] - a)) * 64.0);
        }
        EXPECT_LT(worst_step, double(it_::held_step_tolerance) + 2e-5) << curve.what;
        EXPECT_LT(worst_position, 0.5) << curve.what;
    }
}

} // namespace
