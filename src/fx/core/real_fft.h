#pragma once
// The real FFT of the convolution and analysis effects: transforms of up to 2^15 points in the
// packed split layout (data[0] DC, data[h] Nyquist, data[k] / data[h + k] real / imaginary part
// of bin k), four work buffers of 32768 floats, and the spectrum product. Forward gives the
// plain DFT and inverse returns the time signal, so the two in a row reproduce the input.
//
// init plans the transforms and allocates: call it outside the audio thread. forward, inverse
// and multiply_spectra allocate nothing.
#include <cstdint>
#include <memory>

#include "base/memory/buffers.h"
#include "fft/real_fft.h"

namespace dsp::sampler {

class real_fft {
public:
    static constexpr unsigned max_log2n = 15;
    static constexpr uint32_t work_frames = 32768;
    static constexpr uint32_t work_buffer_count = 4;

    real_fft() noexcept = default;
    real_fft(const real_fft&) = delete;
    real_fft& operator=(const real_fft&) = delete;
    ~real_fft();

    // Once only; later calls do nothing. Throws err::runtime_error when the platform cannot plan.
    void init();
    bool is_initialized() const noexcept { return initialized_; }

    // n = 2h = 2^log2n real samples in data, replaced by their spectrum. scratch (2h floats)
    // is not needed by this implementation and is left alone.
    void forward(float* data, uint32_t h, unsigned log2n, float* scratch) noexcept;
    // The packed spectrum in data replaced by its time signal, which output (2h floats) also receives.
    void inverse(float* data, uint32_t h, unsigned log2n, float* output) noexcept;

    // B = A x B bin by bin; DC and Nyquist as real numbers, the other bins as complex ones.
    static void multiply_spectra(const float* a, float* b, uint32_t h) noexcept;

    // Work buffer index (0..3), 16-byte aligned, zeroed by init.
    float* get_buffer(uint32_t index) const noexcept;

private:
    void check(uint32_t h, unsigned log2n) const noexcept;

    bool initialized_ = false;
    std::unique_ptr<platform::fft::real_fft_plans> setup_;
    std::unique_ptr<memory::buffers<float>> work_;
};

} // namespace dsp::sampler
