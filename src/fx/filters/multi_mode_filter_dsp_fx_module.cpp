#include "fx/filters/multi_mode_filter_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "resonance", "lp volume", "bp volume", "hp volume", "slope"};
constexpr const char* k_short_names[] = {"freq.", "res.", "lp vol.", "bp vol.", "hp vol.", "slope"};
} // namespace

multi_mode_filter_dsp_fx_module::multi_mode_filter_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                                 uint32_t flags, int32_t slope, float frequency,
                                                                 float resonance, float lp_db, float bp_db,
                                                                 float hp_db)
    : svf_dsp_fx_module(instance_name, id, flags, "", slope, frequency, resonance, {43, 44}),
      volumes_{volume_type(lp_db), volume_type(bp_db), volume_type(hp_db)},
      ramps_{value_ramp(volumes_[0].get_gain()), value_ramp(volumes_[1].get_gain()),
             value_ramp(volumes_[2].get_gain())} {
    reset();
}

multi_mode_filter_dsp_fx_module& multi_mode_filter_dsp_fx_module::operator=(
    const multi_mode_filter_dsp_fx_module& other) {
    svf_dsp_fx_module::operator=(other);
    for (int i = 0; i < 3; ++i) {
        volumes_[i] = other.volumes_[i];
        ramps_[i] = other.ramps_[i];
    }
    reset();
    return *this;
}

bool multi_mode_filter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<multi_mode_filter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_svf_settings(*other);
    for (int i = 0; i < 3; ++i) {
        volumes_[i] = other->volumes_[i];
        ramps_[i].assign_keeping_length(other->ramps_[i]);
    }
    reset();
    return true;
}

void multi_mode_filter_dsp_fx_module::set_volume_normalized(output which, float x) noexcept {
    volumes_[which].set_normalized(x);
    ramps_[which].set_target(volumes_[which].get_gain());
}

std::unique_ptr<multi_mode_filter_dsp_fx_module> multi_mode_filter_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<multi_mode_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                               r->int_at(100), r->float_at(96), r->float_at(104),
                                                               r->float_at(108), r->float_at(112), r->float_at(116));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool multi_mode_filter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, resonance_.get());
    dfxm::put_float(chunk, 108, volumes_[low_pass].get_db());
    dfxm::put_float(chunk, 112, volumes_[band_pass].get_db());
    dfxm::put_float(chunk, 116, volumes_[high_pass].get_db());
    return true;
}

void multi_mode_filter_dsp_fx_module::set_sample_rate(float rate) {
    svf_dsp_fx_module::set_sample_rate(rate);
    for (value_ramp& ramp : ramps_) ramp.set_length(ramp_length(rate));
}

void multi_mode_filter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames,
                                                        render_buffers& ctx) {
    if (frames == 0) return;
    const block_curve f = frequency_curve(frames, ctx);
    const block_curve q = damping_curve(frames, ctx);
    const oversampled_svf::ramped_weights w = next_weights(ramps_[low_pass], ramps_[band_pass], ramps_[high_pass], frames);
    const int32_t slope = slope_.load();
    filter_channels(channels, frames, f, q, w, slope == 0 ? 1 : slope == 1 ? 2 : 3);
}

float multi_mode_filter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_parameter();
    case 1: return resonance_parameter();
    case 2: return volumes_[low_pass].get_normalized();
    case 3: return volumes_[band_pass].get_normalized();
    case 4: return volumes_[high_pass].get_normalized();
    case 5: return float(slope_.load()) * 0.5f;
    default: return -1.0f;
    }
}

void multi_mode_filter_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: set_resonance_normalized(value); break;
    case 2: set_volume_normalized(low_pass, value); break;
    case 3: set_volume_normalized(band_pass, value); break;
    case 4: set_volume_normalized(high_pass, value); break;
    case 5: store_slope(int32_t(values::clamp_control(value) * 2.0f + 0.5f)); break;
    default: break;
    }
    set_changed();
}

const char* multi_mode_filter_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

parameter_reading multi_mode_filter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 1: return read_svf_parameter(index);
    case 2:
    case 3:
    case 4: return parameter_reading::of(volumes_[index - 2].get_db(), 1, "dB");
    case 5: return read_x_filter_slope(get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

const char* multi_mode_filter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

} // namespace dsp::sampler
