#include "fx/core/real_fft.h"

#include <cstring>

#include "base/err/assert.h"
#include "base/err/exception.h"

namespace dsp::sampler {

real_fft::~real_fft() = default;

void real_fft::init() {
    if (initialized_) return;
    auto setup = std::make_unique<platform::fft::real_fft_plans>(max_log2n);
    if (!setup->valid()) throw err::runtime_error("real_fft::init: cannot create the FFT setup!");
    auto work = std::make_unique<memory::buffers<float>>(work_frames, work_buffer_count);
    for (uint32_t i = 0; i < work_buffer_count; ++i) std::memset(work->get(i), 0, work_frames * sizeof(float));
    setup_ = std::move(setup);
    work_ = std::move(work);
    initialized_ = true;
}

void real_fft::check(uint32_t h, unsigned log2n) const noexcept {
    const bool _usable = initialized_ && log2n >= 1 && log2n <= max_log2n && (uint64_t(1) << log2n) == 2 * uint64_t(h);
    CORVATH_ASSERT(_usable);
}

void real_fft::forward(float* data, uint32_t h, unsigned log2n, float* /*scratch*/) noexcept {
    check(h, log2n);
    // FFTW gives the plain DFT already; the platform's half-complex order is unpacked there.
    setup_->forward(data, log2n);
}

void real_fft::inverse(float* data, uint32_t h, unsigned log2n, float* output) noexcept {
    check(h, log2n);
    setup_->inverse(data, log2n);
    const float scale = 0.5f / float(h);
    const uint32_t n = 2 * h;
    for (uint32_t i = 0; i < n; ++i) data[i] *= scale;
    if (output != data) std::memcpy(output, data, n * sizeof(float));
}

void real_fft::multiply_spectra(const float* a, float* b, uint32_t h) noexcept {
    b[0] = a[0] * b[0];
    b[h] = a[h] * b[h];
    for (uint32_t k = 1; k < h; ++k) {
        const float re_a = a[k], im_a = a[h + k];
        const float re_b = b[k], im_b = b[h + k];
        b[k] = re_b * re_a - im_b * im_a;
        b[h + k] = re_a * im_b + im_a * re_b;
    }
}

float* real_fft::get_buffer(uint32_t index) const noexcept {
    CORVATH_ASSERT(initialized_);
    return work_->get(index);
}

} // namespace dsp::sampler
