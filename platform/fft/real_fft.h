#pragma once
// Real FFTs of power-of-two sizes over FFTW (single precision), in the packed split layout
// the effect code works in: for n = 2h points, data[0] is the DC value, data[h] the Nyquist
// value (both real), data[k] and data[h + k] the real and imaginary parts of bin k, 0 < k < h.
//
// Forward is the plain discrete Fourier transform X[k] = sum x[t] e^(-2 pi i k t / n);
// inverse is the unnormalised inverse, so inverse(forward(x)) = n x.
//
// A setup holds the plans of every size up to its maximum and its own aligned work arrays.
// Creating and destroying one plans with FFTW and may allocate: do it outside the audio
// thread. Transforms allocate nothing and take no lock; one setup serves one thread at a time.
#include <cstdint>

namespace platform::fft {

struct real_fft_setup;

inline constexpr unsigned max_log2_size = 15;

// Plans for every size 2^1 .. 2^max_log2n (max_log2n at most max_log2_size); null when
// FFTW cannot plan.
real_fft_setup* create_real_fft_setup(unsigned max_log2n);
void destroy_real_fft_setup(real_fft_setup* setup);
unsigned real_fft_setup_max_log2n(const real_fft_setup* setup);

// In place over 2^log2n floats; 1 <= log2n <= the setup's maximum.
void real_fft_forward(real_fft_setup* setup, float* data, unsigned log2n);
void real_fft_inverse(real_fft_setup* setup, float* data, unsigned log2n);

// The owning handle.
class real_fft_plans {
public:
    real_fft_plans() noexcept = default;
    explicit real_fft_plans(unsigned max_log2n) : setup_(create_real_fft_setup(max_log2n)) {}
    real_fft_plans(const real_fft_plans&) = delete;
    real_fft_plans& operator=(const real_fft_plans&) = delete;
    ~real_fft_plans() { destroy_real_fft_setup(setup_); }

    bool valid() const noexcept { return setup_ != nullptr; }
    unsigned max_log2n() const noexcept { return real_fft_setup_max_log2n(setup_); }
    void forward(float* data, unsigned log2n) noexcept { real_fft_forward(setup_, data, log2n); }
    void inverse(float* data, unsigned log2n) noexcept { real_fft_inverse(setup_, data, log2n); }

private:
    real_fft_setup* setup_ = nullptr;
};

} // namespace platform::fft
