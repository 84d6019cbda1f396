#include "fx/filters/filter_dsp_fx_module.h"

#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "resonance", "character", "slope"};
constexpr const char* k_short_names[] = {"freq.", "res.", "char.", "slope"};
} // namespace

filter_dsp_fx_module::filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                           int32_t slope, float frequency, float resonance, float character)
    : svf_dsp_fx_module(instance_name, id, flags, "", slope, frequency, resonance, {39, 40}), character_(character),
      gains_(character_.get()) {
    reset();
}

filter_dsp_fx_module& filter_dsp_fx_module::operator=(const filter_dsp_fx_module& other) {
    svf_dsp_fx_module::operator=(other);
    character_ = other.character_;
    gains_ = other.gains_;
    reset();
    return *this;
}

bool filter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<filter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_svf_settings(*other);
    character_ = other->character_;
    gains_ = character_gains(character_.get());
    gains_.set_length(ramp_length(get_sample_rate()));
    reset();
    return true;
}

std::unique_ptr<filter_dsp_fx_module> filter_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                    r->float_at(96), r->float_at(104), r->float_at(108));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool filter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, resonance_.get());
    dfxm::put_float(chunk, 108, character_.get());
    return true;
}

void filter_dsp_fx_module::set_sample_rate(float rate) {
    svf_dsp_fx_module::set_sample_rate(rate);
    gains_.set_length(ramp_length(rate));
}

void filter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const block_curve f = frequency_curve(frames, ctx);
    const block_curve q = damping_curve(frames, ctx);
    const oversampled_svf::ramped_weights w = gains_.next_block(frames);
    const int32_t slope = slope_.load();
    filter_channels(channels, frames, f, q, w, slope == 0 ? 1 : slope == 1 ? 2 : 3);
}

float filter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_parameter();
    case 1: return resonance_parameter();
    case 2: return character_.get_normalized();
    case 3: return float(slope_.load()) * 0.5f;
    default: return -1.0f;
    }
}

void filter_dsp_fx_module::set_character_normalized(float x) noexcept {
    character_.set(percent_of_control(x));
    gains_.set_character(character_.get());
}

void filter_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: set_resonance_normalized(value); break;
    case 2: set_character_normalized(value); break;
    case 3: store_slope(int32_t(values::clamp_control(value) * 2.0f + 0.5f)); break;
    default: break;
    }
    set_changed();
}

parameter_reading filter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 1: return read_svf_parameter(index);
    case 2: return parameter_reading::of(character_.get(), 1, "%");
    case 3: return read_x_filter_slope(get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

const char* filter_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

const char* filter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

} // namespace dsp::sampler
