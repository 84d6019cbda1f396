#include "fx/utility/saro_volume_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

saro_volume_dsp_fx_module::saro_volume_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     float db)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), volume_(db), gain_(volume_.get_gain()) {}

std::unique_ptr<saro_volume_dsp_fx_module> saro_volume_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<saro_volume_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool saro_volume_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, volume_.get_db());
    return true;
}

bool saro_volume_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<saro_volume_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    volume_ = other->volume_;
    const uint64_t length = gain_.get_length();
    gain_ = other->gain_;
    gain_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

void saro_volume_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    gain_.set_length(value_ramp::tenth_of(rate));
}

void saro_volume_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    gain_.process(channels, frames, processed_channel_count(*this));
}

void saro_volume_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) {
        volume_.set_normalized(value);
        gain_.set_target(volume_.get_gain());
    }
    set_changed();
}

} // namespace dsp::sampler
