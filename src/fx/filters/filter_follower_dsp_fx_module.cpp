#include "fx/filters/filter_follower_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace svf = dsp::oversampled_svf;

namespace {
constexpr const char* k_names[] = {"frequency", "resonance", "filter mode", "intensity",
                                   "attack",    "release",   "output gain", "slope"};
constexpr const char* k_short_names[] = {"freq.", "res.", "mode", "int.", "att.", "rel.", "out gain", "slope"};
constexpr float min_follow = 0.001f;
constexpr float max_follow = 1.0f;
// The fast stage rises one e-fold per 3 ms.
constexpr double fast_rise_per_second = 333.3333;

float clamp_follow(float v) noexcept { return v < min_follow ? min_follow : v > max_follow ? max_follow : v; }
} // namespace

filter_follower_dsp_fx_module::filter_follower_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, int32_t slope, float frequency,
                                                             float resonance, float mode, float intensity,
                                                             float attack_ms, float release_ms, float output_db)
    : svf_dsp_fx_module(instance_name, id, flags, "", slope, frequency, resonance, {45, 46}), mode_(mode),
      intensity_(intensity), attack_(attack_ms, default_sample_rate, 1.0f, 100.0f),
      release_(release_ms, default_sample_rate, 10.0f, 500.0f), output_(output_db), output_ramp_(output_.get_gain()),
      gains_(mode_.get()) {
    reset();
}

filter_follower_dsp_fx_module& filter_follower_dsp_fx_module::operator=(const filter_follower_dsp_fx_module& other) {
    svf_dsp_fx_module::operator=(other);
    mode_ = other.mode_;
    intensity_ = other.intensity_;
    attack_ = other.attack_;
    release_ = other.release_;
    output_ = other.output_;
    output_ramp_ = other.output_ramp_;
    gains_ = other.gains_;
    reset();
    return *this;
}

bool filter_follower_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<filter_follower_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_svf_settings(*other);
    mode_ = other->mode_;
    intensity_ = other->intensity_;
    // Times are taken as times: their frames stay counted at this module's rate.
    attack_.set(other->attack_.get_ms());
    release_.set(other->release_.get_ms());
    output_ = other->output_;
    output_ramp_.assign_keeping_length(other->output_ramp_);
    gains_ = character_gains(mode_.get());
    gains_.set_length(ramp_length(get_sample_rate()));
    reset();
    return true;
}

void filter_follower_dsp_fx_module::set_filter_mode_normalized(float x) noexcept {
    mode_.set(percent_of_control(x));
    gains_.set_character(mode_.get());
}

void filter_follower_dsp_fx_module::set_output_gain_normalized(float x) noexcept {
    output_.set_normalized(x);
    output_ramp_.set_target(output_.get_gain());
}

std::unique_ptr<filter_follower_dsp_fx_module> filter_follower_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<filter_follower_dsp_fx_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(100), r->float_at(96), r->float_at(104),
        r->float_at(108), r->float_at(112), r->float_at(116), r->float_at(120), r->float_at(124));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool filter_follower_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, resonance_.get());
    dfxm::put_float(chunk, 108, mode_.get());
    dfxm::put_float(chunk, 112, intensity_.get());
    dfxm::put_float(chunk, 116, attack_.get_ms());
    dfxm::put_float(chunk, 120, release_.get_ms());
    dfxm::put_float(chunk, 124, output_.get_db());
    return true;
}

void filter_follower_dsp_fx_module::set_sample_rate(float rate) {
    svf_dsp_fx_module::set_sample_rate(rate);
    attack_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
    output_ramp_.set_length(ramp_length(rate));
    gains_.set_length(ramp_length(rate));
}

void filter_follower_dsp_fx_module::reset() {
    svf_dsp_fx_module::reset();
    for (follower& f : followers_) f = follower{};
}

void filter_follower_dsp_fx_module::follow(uint32_t channel, const float* x, uint32_t frames, block_curve control,
                                           block_curve modulation, float* f) noexcept {
    follower& st = followers_[channel];
    const double rate = get_sample_rate();
    const double oversampled = oversampled_rate();
    const float g = float(std::exp(fast_rise_per_second / rate));
    const float a = float(std::exp(1.0 / double(std::max<uint64_t>(attack_.get_frames(), 1))));
    const float r = float(std::exp(-1.0 / double(std::max<uint64_t>(release_.get_frames(), 1))));
    const float intensity = intensity_.get() * 0.01f;
    const float* cp = control.values;
    const float* mp = modulation.values;
    for (uint32_t i = 0; i < frames; ++i) {
        const float s = std::fabs(svf::finite_or_zero(x[i]));
        const float d = s > st.previous ? 3.0f * s : s;
        st.previous = s;
        const float old = st.ring[st.position];
        st.ring[st.position] = d;
        st.position = (st.position + 1) % detector_length;
        st.sum = st.sum + double(d) * d - double(old) * old;
        // Rounding can leave the running sum a hair below zero.
        const float e = float(std::pow(std::max(st.sum, 0.0) / detector_length, 0.9));
        st.fast *= st.fast < e ? g : r;
        st.slow *= st.slow < st.fast ? a : r;
        st.fast = clamp_follow(st.fast);
        st.slow = clamp_follow(st.slow);
        const float envelope = 2.0f * st.slow;

        const float v = values::clamp_control(*cp + *mp);
        cp += control.step;
        mp += modulation.step;
        const double p = double(v) * v * v * v;
        const double cutoff = 100.0 + 19900.0 * p * (1.0 - intensity + intensity * envelope);
        f[i] = svf::coefficient_of_cutoff(cutoff, oversampled);
    }
    if (!std::isfinite(st.sum)) st.sum = 0.0;
}

void filter_follower_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    memory::buffers<float>& curves = ctx[render_buffers::effect_curves];
    // Channel 0: frequency modulation, 1: damping, 2: the cutoff control's glide, 3: the
    // coefficients of the channel being filtered.
    const block_curve modulation = frequency_modulation(frames, ctx);
    const block_curve q = damping_curve(frames, ctx);
    const value_ramp::segment seg = frequency_ramp_.next_block(frames);
    float* control = curves.get(2);
    const float control_step = seg.step(frames);
    for (uint32_t i = 0; i < frames; ++i) control[i] = seg.start + float(i) * control_step;
    const svf::ramped_weights w = gains_.next_block(frames);
    const value_ramp::segment gain = output_ramp_.next_block(frames);
    const float gain_step = gain.step(frames);

    const int32_t slope = slope_.load();
    const int stages = slope == 0 ? 1 : slope == 1 ? 2 : 3;
    float* f = curves.get(3);
    const uint32_t count = std::min(processed_channels(), detector_channels);
    for (uint32_t ch = 0; ch < count; ++ch) {
        float* x = channels[ch];
        follow(ch, x, frames, {control, 1}, modulation, f);
        // The output gain is applied after the filter.
        svf::process_block(x, frames, {f, 1}, q, w, state_[ch], stages,
                           [x, &gain, gain_step](uint32_t i, float y) { x[i] = y * (gain.start + float(i) * gain_step); });
        svf::flush(state_[ch], max_stages);
    }
}

float filter_follower_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_parameter();
    case 1: return resonance_parameter();
    case 2: return mode_.get_normalized();
    case 3: return intensity_.get_normalized();
    case 4: return attack_.get_normalized();
    case 5: return release_.get_normalized();
    case 6: return output_.get_normalized();
    case 7: return values::clamp_control(float(slope_.load()) * 0.5f);
    default: return -1.0f;
    }
}

void filter_follower_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: set_resonance_normalized(value); break;
    case 2: set_filter_mode_normalized(value); break;
    case 3: intensity_.set_normalized(value); break;
    case 4: attack_.set_normalized(value); break;
    case 5: release_.set_normalized(value); break;
    case 6: set_output_gain_normalized(value); break;
    case 7: store_slope(int32_t(values::clamp_control(value) * 2.0f + 0.5f)); break;
    default: break;
    }
    set_changed();
}

const char* filter_follower_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

parameter_reading filter_follower_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 1: return read_svf_parameter(index);
    case 2: return parameter_reading::of(mode_.get(), 1, "%");
    case 3: return parameter_reading::of(intensity_.get(), 1, "%");
    case 4: return parameter_reading::of_time(attack_.get_ms());
    case 5: return parameter_reading::of_time(release_.get_ms());
    case 6: return parameter_reading::of(output_.get_db(), 1, "dB");
    case 7: return read_x_filter_slope(get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

const char* filter_follower_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

} // namespace dsp::sampler
