#include "fx/filters/svf_dsp_fx_module.h"

#include <algorithm>
#include <cmath>

#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace svf = dsp::oversampled_svf;

svf_dsp_fx_module::svf_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                     const std::string& preset_url, int32_t slope, float frequency, float resonance,
                                     destinations modulation)
    : dsp_fx_module(instance_name, id, flags, preset_url, default_sample_rate), frequency_(frequency), slope_(slope),
      resonance_(resonance), state_(), frequency_ramp_(frequency_control(frequency_.get())),
      destinations_(modulation) {}

svf_dsp_fx_module::~svf_dsp_fx_module() = default;

svf_dsp_fx_module& svf_dsp_fx_module::operator=(const svf_dsp_fx_module& other) {
    dsp_fx_module::operator=(other);
    frequency_ = other.frequency_;
    slope_ = other.slope_;
    resonance_ = other.resonance_;
    frequency_ramp_ = other.frequency_ramp_;
    return *this;
}

void svf_dsp_fx_module::take_svf_settings(svf_dsp_fx_module& other) noexcept {
    frequency_ = other.frequency_;
    slope_ = other.slope_;
    resonance_ = other.resonance_;
    frequency_ramp_.assign_keeping_length(other.frequency_ramp_);
    take_preset_url(other);
}

float svf_dsp_fx_module::frequency_control(float hz) noexcept {
    const float ratio = values::clamp_control((hz - 100.0f) / 19900.0f);
    return float(std::pow(double(ratio), 0.25));
}

uint64_t svf_dsp_fx_module::ramp_length(float rate) noexcept {
    const double frames = 0.1 * double(rate);
    return frames > 0.0 ? uint64_t(frames) : 0;
}

void svf_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    frequency_ramp_.set_length(ramp_length(rate));
}

void svf_dsp_fx_module::reset() {
    for (auto& channel : state_)
        for (auto& s : channel) s = {};
}

void svf_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) frequency_modifiers_.add(std::move(modifier));
    else if (index == 1) resonance_modifiers_.add(std::move(modifier));
    // any other index: the modifier is dropped here
}

void svf_dsp_fx_module::clear_modifiers() {
    frequency_modifiers_.clear();
    resonance_modifiers_.clear();
}

int32_t svf_dsp_fx_module::get_modulation_target(int32_t index) const {
    if (index == 0) return destinations_.frequency;
    if (index == 1) return destinations_.resonance;
    return 0;
}

float svf_dsp_fx_module::set_frequency_normalized(float x) noexcept {
    const float clamped = values::clamp_control(x);
    const float hz = float(int32_t(double(clamped) * 19900.0 + 0.5) + 100);
    frequency_.set(hz);
    const double ratio = (double(hz) - 100.0) * 0.000050251256281407036;
    const float position = float(ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio);
    const float target = float(std::pow(double(position), 0.25));
    frequency_ramp_.set_target(target);
    return target;
}

float svf_dsp_fx_module::percent_of_control(float x) noexcept {
    return float(double(int32_t(double(values::clamp_control(x)) * 1000.0 + 0.5)) * 0.1);
}

void svf_dsp_fx_module::set_resonance_normalized(float x) noexcept { resonance_.set(percent_of_control(x)); }

parameter_reading svf_dsp_fx_module::read_svf_parameter(int32_t index) const noexcept {
    return index == 0 ? parameter_reading::of(frequency_.get(), 0, "Hz") : parameter_reading::of(resonance_.get(), 1, "%");
}

parameter_reading svf_dsp_fx_module::read_x_filter_slope(float control) const noexcept {
    return parameter_reading::of_choice(x_filter_slope_labels, slope_.load(), control);
}

double svf_dsp_fx_module::oversampled_rate() const noexcept {
    return double(float(svf::oversampling * get_sample_rate()));
}

uint32_t svf_dsp_fx_module::processed_channels() const noexcept {
    const int32_t count = get_channel_info().get_channel_count();
    return count < 0 ? 0 : std::min(uint32_t(count), max_channels);
}

block_curve svf_dsp_fx_module::frequency_curve(uint32_t frames, render_buffers& ctx) {
    const double rate = oversampled_rate();
    const value_ramp::segment seg = frequency_ramp_.next_block(frames);
    const block_curve c = modulated_curve(frequency_modifiers_, ctx[render_buffers::effect_curves].get(0), seg,
                                          frames, ctx,
                                          [rate](float v) { return svf::frequency_coefficient(v, rate); });
    return c;
}

block_curve svf_dsp_fx_module::damping_curve(uint32_t frames, render_buffers& ctx) {
    const float r = resonance_.get() * 0.01f;
    return modulated_curve(resonance_modifiers_, ctx[render_buffers::effect_curves].get(1), {r, r}, frames, ctx,
                           [](float v) { return svf::damping(v); });
}

block_curve svf_dsp_fx_module::frequency_modulation(uint32_t frames, render_buffers& ctx) {
    float* channel = ctx[render_buffers::effect_curves].get(0);
    float m = 0.0f;
    if (dsp::modifier::modulate_adding(frequency_modifiers_, channel, m, frames, ctx)) return {channel, 1};
    channel[0] = m;
    return {channel, 0};
}

// ---- character gains ----

character_gains::character_gains(float character) noexcept {
    const svf::weights w = of(character);
    low_.jump_to(w.low);
    band_.jump_to(w.band);
    high_.jump_to(w.high);
}

svf::weights character_gains::of(float c) noexcept {
    const float low = c < 50.0f ? (50.0f - c) * 0.02f : 0.0f;
    const float band = c <= 50.0f ? c * 0.02f : (100.0f - c) * 0.02f;
    const float high = c > 50.0f ? (c - 50.0f) * 0.02f : 0.0f;
    return {low, band, high};
}

void character_gains::set_character(float character) noexcept {
    const svf::weights w = of(character);
    low_.set_target(w.low);
    band_.set_target(w.band);
    high_.set_target(w.high);
}

void character_gains::set_length(uint64_t frames) noexcept {
    low_.set_length(frames);
    band_.set_length(frames);
    high_.set_length(frames);
}

svf::ramped_weights character_gains::next_block(uint32_t frames) noexcept {
    return next_weights(low_, band_, high_, frames);
}

svf::ramped_weights next_weights(value_ramp& low, value_ramp& band, value_ramp& high, uint32_t frames) noexcept {
    const value_ramp::segment l = low.next_block(frames);
    const value_ramp::segment b = band.next_block(frames);
    const value_ramp::segment h = high.next_block(frames);
    return {{l.start, b.start, h.start}, {l.step(frames), b.step(frames), h.step(frames)}};
}

} // namespace dsp::sampler
