#include "voice/tempo_detection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/err/exception.h"
#include "base/sync/async_task.h"

namespace dsp::sampler {

namespace {

constexpr float max_tempo = 999.0f;

} // namespace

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
