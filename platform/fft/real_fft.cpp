#include "fft/real_fft.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace platform::fft {

struct real_fft_setup {
    unsigned max_log2n = 0;
    float* in = nullptr;  // FFTW-aligned work arrays the plans were made on
    float* out = nullptr;
    fftwf_plan forward[max_log2_size + 1] = {};
    fftwf_plan inverse[max_log2_size + 1] = {};
};

namespace {

// FFTW's planner is not thread-safe; execution is.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
}

void release(real_fft_setup* s) {
    for (unsigned i = 0; i <= max_log2_size; ++i) {
        if (s->forward[i]) fftwf_destroy_plan(s->forward[i]);
        if (s->inverse[i]) fftwf_destroy_plan(s->inverse[i]);
    }
    fftwf_free(s->in);
    fftwf_free(s->out);
    delete s;
}

} // namespace

real_fft_setup* create_real_fft_setup(unsigned max_log2n) {
    if (max_log2n < 1 || max_log2n > max_log2_size) return nullptr;
    const std::size_t n = std::size_t(1) << max_log2n;
    std::lock_guard<std::mutex> guard(planner_mutex());
    auto* s = new real_fft_setup;
    s->max_log2n = max_log2n;
    s->in = fftwf_alloc_real(n);
    s->out = fftwf_alloc_real(n);
    bool ok = s->in && s->out;
    for (unsigned log2n = 1; ok && log2n <= max_log2n; ++log2n) {
        const int size = 1 << log2n;
        // ESTIMATE plans without running trial transforms, so planning is quick and
        // leaves the arrays alone. The input is a scratch copy: plans that must keep it
        // allocate a buffer in every transform of 256 points and more.
        constexpr unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
        s->forward[log2n] = fftwf_plan_r2r_1d(size, s->in, s->out, FFTW_R2HC, flags);
        s->inverse[log2n] = fftwf_plan_r2r_1d(size, s->in, s->out, FFTW_HC2R, flags);
        ok = s->forward[log2n] && s->inverse[log2n];
    }
    if (!ok) {
        release(s);
        return nullptr;
    }
    std::memset(s->in, 0, n * sizeof(float));
    std::memset(s->out, 0, n * sizeof(float));
    return s;
}

void destroy_real_fft_setup(real_fft_setup* setup) {
    if (!setup) return;
    std::lock_guard<std::mutex> guard(planner_mutex());
    release(setup);
}

unsigned real_fft_setup_max_log2n(const real_fft_setup* setup) { return setup ? setup->max_log2n : 0; }

// FFTW's half-complex order is r0 r1 .. r(h) i(h-1) .. i1; ours keeps the imaginary parts
// in bin order after the real ones, with the Nyquist value where bin 0's imaginary part
// would stand.
void real_fft_forward(real_fft_setup* s, float* data, unsigned log2n) {
    const std::size_t n = std::size_t(1) << log2n;
    const std::size_t h = n / 2;
    std::memcpy(s->in, data, n * sizeof(float));
    fftwf_execute_r2r(s->forward[log2n], s->in, s->out);
    std::memcpy(data, s->out, (h + 1) * sizeof(float));
    for (std::size_t k = 1; k < h; ++k) data[h + k] = s->out[n - k];
}

void real_fft_inverse(real_fft_setup* s, float* data, unsigned log2n) {
    const std::size_t n = std::size_t(1) << log2n;
    const std::size_t h = n / 2;
    std::memcpy(s->in, data, (h + 1) * sizeof(float));
    for (std::size_t k = 1; k < h; ++k) s->in[n - k] = data[h + k];
    fftwf_execute_r2r(s->inverse[log2n], s->in, s->out);
    std::memcpy(data, s->out, n * sizeof(float));
}

} // namespace platform::fft
