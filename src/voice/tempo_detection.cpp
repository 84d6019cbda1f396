#include "voice/tempo_detection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/err/exception.h"
#include "base/sync/async_task.h"

namespace dsp::sampler {

namespace {

constexpr double first_tempo = 220.0;
constexpr double last_tempo = 90.0;
constexpr double tempo_step = 0.1;
constexpr int64_t fine_span = 100;
// One-bar lags at 220 and 90 beats per minute, per frame of rate: the fine search's span.
constexpr double shortest_bar = 1.0909091;
constexpr double longest_bar = 2.6666667;
constexpr float max_tempo = 999.0f;

float magnitude(float x) noexcept { return std::isfinite(x) ? std::fabs(x) : 0.0f; }

} // namespace

double bpm_phasefit(const float* e, int64_t lag, int64_t n) noexcept {
    double mismatch = 0.0;
    // Every term is finite and not negative (the envelope is), so the sum never decreases.
    for (int64_t k = 0; k + lag < n; ++k) mismatch += std::fabs(double(e[k + lag]) - double(e[k]));
    return mismatch;
}

void tempo_envelope(const float* const* channels, int64_t n, uint32_t h, float* envelope) noexcept {
    if (h < 2) {
        for (int64_t k = 0; k < n; ++k) envelope[k] = magnitude(channels[0][k]);
        return;
    }
    for (int64_t k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < h; ++c) sum += magnitude(channels[c][k]);
        envelope[k] = sum / float(h);
    }
}

std::optional<double> estimate_tempo(const float* const* channels, int64_t n, uint32_t h, double rate) {
    if (n <= 0 || h == 0) return std::nullopt;
    std::vector<float> envelope(static_cast<std::size_t>(n));
    tempo_envelope(channels, n, h, envelope.data());
    return estimate_tempo_of_envelope(envelope.data(), n, rate);
}

std::optional<double> estimate_tempo_of_envelope(const float* e, int64_t n, double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate) || n <= 0) return std::nullopt;
    // Silence matches itself at every lag: there is no tempo to find.
    if (std::all_of(e, e + n, [](float x) { return x == 0.0f; })) return std::nullopt;

    int64_t best_lag = 0;
    double best = 0.0;
    bool first = true;
    for (double d = first_tempo;;) {
        const int64_t lag = int64_t(240.0 * rate / d);
        const double m = bpm_phasefit(e, lag, n);
        if (first || m < best) {
            best_lag = lag;
            best = m;
            first = false;
        }
        d -= tempo_step;
        if (!(d > last_tempo)) break;
    }

    const int64_t from = std::max(best_lag - fine_span, int64_t(shortest_bar * rate));
    const int64_t to = std::min(int64_t(longest_bar * rate), best_lag + fine_span);
    const int64_t coarse_lag = best_lag;
    for (int64_t lag = from; lag < to; ++lag) {
        if (lag == coarse_lag) continue;
        const double m = bpm_phasefit(e, lag, n);
        if (m < best) {
            best = m;
            best_lag = lag;
        }
    }
    if (best_lag <= 0) return std::nullopt;
    return rate * 240.0 / double(best_lag);
}

// ---- the zone's measurement ----

std::optional<double> zone::detect_tempo() {
    const auto inner = sample_->get_source().get_source();
    if (!inner) return std::nullopt;
    const int64_t n = inner->get_length();
    const uint32_t h = inner->get_channels();
    if (n <= 0 || h == 0) return std::nullopt;
    std::vector<float> envelope(static_cast<std::size_t>(n));
    // Page by page into the envelope: the whole sample is never held decoded at once.
    for (int64_t at = 0; at < n;) {
        const audio::float_buffers_data_page_reference page = inner->get(at);
        const int64_t end = std::min<int64_t>(int64_t(page.get_end()), n);
        if (end <= at) throw err::runtime_error("zone::detect_tempo() the sample gave an empty page");
        const uint64_t offset = uint64_t(at) - page.get_first();
        const float* channels[10] = {};
        const uint32_t count = std::min<uint32_t>(h, uint32_t(page.get_buffer_count()));
        if (count == 0) throw err::runtime_error("zone::detect_tempo() the sample gave a page without channels");
        for (uint32_t c = 0; c < count; ++c) channels[c] = page.get_buffer(c) + offset;
        tempo_envelope(channels, end - at, count, envelope.data() + at);
        at = end;
    }
    const std::optional<double> tempo = estimate_tempo_of_envelope(envelope.data(), n, double(inner->get_sample_rate()));
    if (tempo) sample_->tempo().set(std::clamp(float(*tempo), 0.0f, max_tempo));
    return tempo;
}

// ---- the job ----

tempo_detection_job::tempo_detection_job(zone_ptr target) : zone_(std::move(target)) {}

tempo_detection_job::~tempo_detection_job() = default;

void tempo_detection_job::execute() {
    try {
        result_ = zone_->detect_tempo();
    } catch (const err::exception& e) {
        err::log(std::string("tempo_detection_job::execute() zone ") + std::to_string(zone_->get_id()) + ": " + e.what(),
                 8, err::log_file_and_console);
    } catch (const std::exception& e) {
        err::log(std::string("tempo_detection_job::execute() ") + e.what(), 8, err::log_file_and_console);
    }
    done_.signal();
}

std::vector<tempo_detection_job_ptr> detect_tempo_of_selected_zones(const zone_vector& zones,
                                                                    synchronization::async_task_ex& worker) {
    std::vector<tempo_detection_job_ptr> jobs;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected()) continue;
        jobs.emplace_back(new tempo_detection_job(z));
        worker.add_job(jobs.back());
    }
    return jobs;
}

} // namespace dsp::sampler
