#include "fx/utility/level_meter_pro_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

level_meter_pro_dsp_fx_module::level_meter_pro_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate) {
    reset();
}

std::unique_ptr<level_meter_pro_dsp_fx_module> level_meter_pro_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<level_meter_pro_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags());
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool level_meter_pro_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    return begin_fx_chunk(buffer, capacity, record_size, state_version) != nullptr;
}

bool level_meter_pro_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<level_meter_pro_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_preset_url(*other);
    highest_rms_ = other->highest_rms_.load();
    reset();
    return true;
}

void level_meter_pro_dsp_fx_module::reset() {
    peaks_.reset_extremes();
    rms_.reset_extremes();
    for (rms_window& w : windows_) w = rms_window{};
    highest_rms_ = 0.0f;
}

float level_meter_pro_dsp_fx_module::rms_window::feed(const float* x, uint32_t frames) noexcept {
    float highest = 0.0f;
    uint32_t i = 0;
    while (i < frames) {
        // Up to the ring's end, so the loop needs no wrap per sample.
        const uint32_t run = std::min(frames - i, window_length - position);
        float* r = ring + position;
        double s = sum;
        float ms = mean_square;
        for (uint32_t k = 0; k < run; ++k) {
            const float v = x[i + k];
            const float old = r[k];
            s += double(v * v) - double(old * old);
            r[k] = v;
            // Rounding can leave the running sum a hair below zero: no square root of that.
            ms = std::max(float(s * (1.0 / window_length)), 0.0f);
            highest = std::max(highest, ms);
        }
        sum = s;
        mean_square = ms;
        position = (position + run) % window_length;
        i += run;
    }
    if (!std::isfinite(sum)) {
        // A sample that was not a finite number would stay in the sum for good: start afresh.
        *this = rms_window{};
        return 0.0f;
    }
    return highest;
}

void level_meter_pro_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const uint32_t n = channel_meters::metered(processed_channel_count(*this));
    if (n == 0) return;
    const float elapsed = channel_meters::elapsed_ms(frames, get_sample_rate());
    peaks_.measure(channels, frames, n, elapsed);
    float highest = 0.0f;
    for (uint32_t c = 0; c < n; ++c) {
        highest = std::max(highest, windows_[c].feed(channels[c], frames));
        rms_[c].decay(elapsed);
        rms_[c].set_level(std::sqrt(windows_[c].mean_square));
    }
    const float rms = std::sqrt(highest);
    if (rms > highest_rms_.load()) highest_rms_ = rms;
}

void level_meter_pro_dsp_fx_module::process_bypassed(uint32_t frames, render_buffers&) {
    const uint32_t n = processed_channel_count(*this);
    const float elapsed = channel_meters::elapsed_ms(frames, get_sample_rate());
    peaks_.decay(n, elapsed);
    rms_.decay(n, elapsed);
}

float level_meter_pro_dsp_fx_module::get_highest_peak() const noexcept {
    return peaks_.highest_maximum(processed_channel_count(*this));
}

} // namespace dsp::sampler
