#include "fx/utility/level_meter_dsp_fx_module.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "fx/core/fx_chunk.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

namespace {
template <std::size_t... I>
std::array<audio::level_meter, sizeof...(I)> meters_of(float fall_rate, std::index_sequence<I...>) {
    return {{(void(I), audio::level_meter(fall_rate))...}};
}
} // namespace

// ---- channel meters ----

channel_meters::channel_meters() noexcept : meters_(meters_of(fall_rate, std::make_index_sequence<count>())) {}

float channel_meters::elapsed_ms(uint32_t frames, float sample_rate) noexcept {
    return float(frames) / sample_rate * 1000.0f;
}

float channel_meters::block_peak(const float* x, uint32_t frames) noexcept {
    // The lowest and the highest sample, kept apart so the loop needs no absolute value.
    float lowest = -0.0f;
    float highest = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        lowest = std::min(lowest, x[i]);
        highest = std::max(highest, x[i]);
    }
    return std::max(-lowest, highest);
}

void channel_meters::measure(const float* const* x, uint32_t frames, uint32_t channels, float elapsed) noexcept {
    const uint32_t n = metered(channels);
    for (uint32_t c = 0; c < n; ++c) {
        meters_[c].decay(elapsed);
        meters_[c].set_level(block_peak(x[c], frames));
    }
}

void channel_meters::decay(uint32_t channels, float elapsed) noexcept {
    const uint32_t n = metered(channels);
    for (uint32_t c = 0; c < n; ++c) meters_[c].decay(elapsed);
}

float channel_meters::highest_maximum(uint32_t channels) const noexcept {
    const uint32_t n = std::max<uint32_t>(metered(channels), 1);
    float highest = meters_[0].get_maximum();
    for (uint32_t c = 1; c < n; ++c) highest = std::max(highest, meters_[c].get_maximum());
    return highest;
}

void channel_meters::reset_extremes() noexcept {
    for (audio::level_meter& m : meters_) m.reset_extremes();
}

// ---- the module ----

level_meter_dsp_fx_module::level_meter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate) {
    reset();
}

std::unique_ptr<level_meter_dsp_fx_module> level_meter_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<level_meter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags());
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool level_meter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    return begin_fx_chunk(buffer, capacity, record_size, state_version) != nullptr;
}

bool level_meter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<level_meter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_preset_url(*other);
    reset();
    return true;
}

void level_meter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    meters_.measure(channels, frames, processed_channel_count(*this),
                    channel_meters::elapsed_ms(frames, get_sample_rate()));
}

void level_meter_dsp_fx_module::process_bypassed(uint32_t frames, render_buffers&) {
    meters_.decay(processed_channel_count(*this), channel_meters::elapsed_ms(frames, get_sample_rate()));
}

float level_meter_dsp_fx_module::get_max_level() const noexcept {
    return meters_.highest_maximum(processed_channel_count(*this));
}

} // namespace dsp::sampler
