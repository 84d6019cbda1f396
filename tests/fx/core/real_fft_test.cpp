#include "fx/core/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "fx/core/malloc_counter.h"

using dsp::sampler::real_fft;

namespace {

class real_fft_test : public ::testing::Test {
protected:
    void SetUp() override { fft.init(); }
    real_fft fft;
};

std::vector<float> random_signal(uint32_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = dist(gen);
    return x;
}

} // namespace

TEST_F(real_fft_test, impulse_gives_a_flat_real_spectrum) {
    std::vector<float> data = {1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<float> scratch(8);
    fft.forward(data.data(), 4, 3, scratch.data());
    const float expected[8] = {1, 1, 1, 1, 1, 0, 0, 0}; // DC, bins 1..3, Nyquist, imaginary parts 0
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(data[i], expected[i], 1e-6f) << "index " << i;
}

TEST_F(real_fft_test, forward_is_the_plain_dft_in_packed_split_layout) {
    const uint32_t n = 64, h = n / 2;
    const std::vector<float> x = random_signal(n, 7);
    std::vector<float> data = x, scratch(n);
    fft.forward(data.data(), h, 6, scratch.data());
    for (uint32_t k = 0; k <= h; ++k) {
        std::complex<double> sum = 0;
        for (uint32_t t = 0; t < n; ++t) sum += double(x[t]) * std::polar(1.0, -2.0 * M_PI * k * t / n);
        const double re = k == h ? data[h] : data[k];
        const double im = k == 0 || k == h ? 0.0 : data[h + k];
        EXPECT_NEAR(re, sum.real(), 1e-4) << "bin " << k;
        EXPECT_NEAR(im, sum.imag(), 1e-4) << "bin " << k;
    }
}

TEST_F(real_fft_test, cosine_and_sine_land_in_their_bin) {
    const uint32_t n = 16, h = 8;
    std::vector<float> c(n), s(n), scratch(n);
    for (uint32_t t = 0; t < n; ++t) {
        c[t] = float(std::cos(2 * M_PI * 3 * t / n));
        s[t] = float(std::sin(2 * M_PI * 3 * t / n));
    }
    fft.forward(c.data(), h, 4, scratch.data());
    fft.forward(s.data(), h, 4, scratch.data());
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(c[i], i == 3 ? 8.0f : 0.0f, 1e-5f) << i;
        EXPECT_NEAR(s[i], i == h + 3 ? -8.0f : 0.0f, 1e-5f) << i;
    }
}

TEST_F(real_fft_test, forward_then_inverse_returns_the_input_at_every_size) {
    for (unsigned log2n = 1; log2n <= real_fft::max_log2n; ++log2n) {
        const uint32_t n = 1u << log2n, h = n / 2;
        const std::vector<float> x = random_signal(n, log2n);
        std::vector<float> data = x, scratch(n), output(n);
        fft.forward(data.data(), h, log2n, scratch.data());
        fft.inverse(data.data(), h, log2n, output.data());
        float worst = 0;
        for (uint32_t i = 0; i < n; ++i) {
            worst = std::max(worst, std::fabs(data[i] - x[i]));
            ASSERT_EQ(output[i], data[i]);
        }
        EXPECT_LT(worst, 1e-5f) << "n = " << n;
    }
}

// The convolvers transform on the audio thread: no size may call into the allocator (plans
// that keep their input allocated a buffer in every transform of 256 points and more).
TEST_F(real_fft_test, transforms_of_every_size_allocate_nothing) {
    std::vector<float> data(std::size_t(1) << real_fft::max_log2n, 0.25f), scratch(data.size());
    fx_test::malloc_counter counter;
    for (unsigned log2n = 1; log2n <= real_fft::max_log2n; ++log2n) {
        const uint32_t h = (1u << log2n) / 2;
        fft.forward(data.data(), h, log2n, scratch.data());
        fft.inverse(data.data(), h, log2n, scratch.data());
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.frees(), 0u);
}

TEST_F(real_fft_test, multiply_spectra_gives_circular_convolution) {
    const uint32_t n = 32, h = 16;
    const std::vector<float> a = random_signal(n, 1), b = random_signal(n, 2);
    std::vector<float> fa = a, fb = b, scratch(n), out(n);
    fft.forward(fa.data(), h, 5, scratch.data());
    fft.forward(fb.data(), h, 5, scratch.data());
    const std::vector<float> fa_before = fa;
    real_fft::multiply_spectra(fa.data(), fb.data(), h);
    EXPECT_EQ(fa, fa_before); // A is left alone
    fft.inverse(fb.data(), h, 5, out.data());
    for (uint32_t t = 0; t < n; ++t) {
        double sum = 0;
        for (uint32_t j = 0; j < n; ++j) sum += double(a[j]) * b[(t + n - j) % n];
        EXPECT_NEAR(fb[t], sum, 1e-4) << t;
    }
}

TEST_F(real_fft_test, multiply_spectra_treats_dc_and_nyquist_as_real) {
    // h = 2: [DC, bin 1 re, Nyquist, bin 1 im]
    const float a[4] = {2, 1, 3, 2};
    float b[4] = {5, 3, 7, 4};
    real_fft::multiply_spectra(a, b, 2);
    EXPECT_EQ(b[0], 10.0f);
    EXPECT_EQ(b[2], 21.0f);
    EXPECT_EQ(b[1], 3.0f * 1 - 4.0f * 2); // (1 + 2i)(3 + 4i) = -5 + 10i
    EXPECT_EQ(b[3], 1.0f * 4 + 2.0f * 3);
}

TEST_F(real_fft_test, init_twice_keeps_one_setup_and_zeroed_work_buffers) {
    float* first = fft.get_buffer(0);
    fft.init();
    EXPECT_EQ(fft.get_buffer(0), first);
    for (uint32_t i = 0; i < real_fft::work_buffer_count; ++i) {
        const float* buf = fft.get_buffer(i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buf) % 16, 0u);
        for (uint32_t f = 0; f < real_fft::work_frames; f += 4093) EXPECT_EQ(buf[f], 0.0f);
    }
}

TEST(real_fft_uninitialised, starts_without_setup) {
    real_fft fft;
    EXPECT_FALSE(fft.is_initialized());
}
