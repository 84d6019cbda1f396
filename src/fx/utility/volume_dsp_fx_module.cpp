#include "fx/utility/volume_dsp_fx_module.h"

#include <cmath>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

namespace {
float position_of(float db) noexcept { return values::clamp_control((db + 24.0f) / 48.0f); }
} // namespace

volume_dsp_fx_module::volume_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float db)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), volume_(db),
      ramp_(position_of(volume_.get_db())) {}

std::unique_ptr<volume_dsp_fx_module> volume_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<volume_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool volume_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, volume_.get_db());
    return true;
}

bool volume_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<volume_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    volume_ = other->volume_;
    const uint64_t length = ramp_.get_length();
    ramp_ = other->ramp_;
    // The source was built at the default rate; the glide stays a tenth of this module's rate.
    ramp_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

void volume_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    ramp_.set_length(value_ramp::tenth_of(rate));
}

float volume_dsp_fx_module::gain_of_position(float position) noexcept {
    return std::exp2((values::clamp_control(position) * 48.0f - 24.0f) / 6.0f);
}

void volume_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const uint32_t count = processed_channel_count(*this);
    if (modifiers_.empty() && ramp_.is_resting()) {
        // At rest: the gain of the position is remembered, and 0 dB touches nothing.
        const float position = ramp_.get_current();
        if (position != rest_position_) {
            rest_position_ = position;
            rest_gain_ = gain_of_position(position);
        }
        if (rest_gain_ != 1.0f)
            for (uint32_t c = 0; c < count; ++c) Audio::tools::scale(channels[c], frames, rest_gain_);
        return;
    }
    const value_ramp::segment seg = ramp_.next_block(frames);
    float* curve = ctx[render_buffers::scratch_0].get(0);
    const block_curve g = modulated_curve(modifiers_, curve, seg, frames, ctx, &gain_of_position);
    if (g.step == 0) {
        if (g.values[0] != 1.0f)
            for (uint32_t c = 0; c < count; ++c) Audio::tools::scale(channels[c], frames, g.values[0]);
        return;
    }
    for (uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        for (uint32_t i = 0; i < frames; ++i) x[i] *= curve[i];
    }
}

float volume_dsp_fx_module::get_parameter(int32_t index) const {
    return index == 0 ? position_of(volume_.get_db()) : -1.0f;
}

void volume_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) set_volume_normalized(value);
    set_changed();
}

void volume_dsp_fx_module::set_volume_normalized(float x) noexcept {
    volume_.set_normalized(x);
    ramp_.set_target(position_of(volume_.get_db()));
}

void volume_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) modifiers_.add(std::move(modifier));
}

} // namespace dsp::sampler
