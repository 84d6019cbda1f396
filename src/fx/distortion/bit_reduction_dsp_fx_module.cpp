#include "fx/distortion/bit_reduction_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"bit reduction", "resample rate", "output drive"};
constexpr const char* k_short_names[] = {"bits", "rate", "drive"};

double rounded(float x, double span) noexcept { return std::floor(double(values::clamp_control(x)) * span + 0.5); }

// Half the number of levels at a bit depth: the quantiser's steps per unit.
float steps_of(float bits) noexcept { return std::exp2(distortion::clamp_value(bits, 2.0f, 24.0f) - 1.0f); }

// 2 q levels over -1..1: floor(x q + 0.5) / q limited to -q .. q - 1 steps.
float quantise(float x, float q) noexcept {
    const float top = q - 1.0f;
    float k = std::floor(x * q + 0.5f);
    if (!(k > -q)) k = -q; // not-a-number goes to the bottom step
    if (k > top) k = top;
    return k / q;
}
} // namespace

bit_reduction_dsp_fx_module::bit_reduction_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                         int32_t options, float bits, float resample_rate,
                                                         float output_drive)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), options_(options),
      bits_(distortion::clamp_value(bits, 2.0f, 24.0f)),
      rate_(distortion::clamp_value(resample_rate, 100.0f, 44100.0f)), drive_(output_drive) {
    set_positions();
}

std::unique_ptr<bit_reduction_dsp_fx_module> bit_reduction_dsp_fx_module::create_default() {
    return std::make_unique<bit_reduction_dsp_fx_module>("bit red.", 0, fx_open, 1, 24.0f, 44100.0f, 0.0f);
}

std::unique_ptr<bit_reduction_dsp_fx_module> bit_reduction_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<bit_reduction_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(96),
                                                           r->float_at(100), r->float_at(104), r->float_at(108));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool bit_reduction_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, get_options());
    dfxm::put_float(chunk, 100, get_bits());
    dfxm::put_float(chunk, 104, get_resample_rate());
    dfxm::put_float(chunk, 108, get_output_drive());
    return true;
}

bool bit_reduction_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<bit_reduction_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    options_ = other->options_.load();
    bits_ = other->bits_.load();
    rate_ = other->rate_.load();
    drive_ = other->drive_;
    set_positions();
    take_preset_url(*other);
    reset();
    return true;
}

void bit_reduction_dsp_fx_module::set_positions() noexcept {
    bits_position_ = std::sqrt(values::clamp_control((bits_.load() - 2.0f) / 22.0f));
    rate_position_ = std::pow(values::clamp_control((rate_.load() - 100.0f) / 44000.0f), 0.25f);
    drive_position_ = values::clamp_control(drive_.get_db() / 48.0f);
}

void bit_reduction_dsp_fx_module::set_bit_reduction_normalized(float x) noexcept {
    bits_ = float(rounded(x, 220.0) * 0.1 + 2.0);
    bits_position_ = std::sqrt(values::clamp_control((bits_.load() - 2.0f) / 22.0f));
}

void bit_reduction_dsp_fx_module::set_resample_rate_normalized(float x) noexcept {
    rate_ = float(rounded(x, 44000.0) + 100.0);
    rate_position_ = std::pow(values::clamp_control((rate_.load() - 100.0f) / 44000.0f), 0.25f);
}

void bit_reduction_dsp_fx_module::set_output_drive_normalized(float x) noexcept {
    drive_.set_normalized(x);
    drive_position_ = values::clamp_control(drive_.get_db() / 48.0f);
}

void bit_reduction_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) bits_modifiers_.add(std::move(modifier));
}

void bit_reduction_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    // The bit depth's knob position plus modulation, back through the square-root scale.
    const float position = bits_position_.load();
    const block_curve steps =
        bits_modifiers_.empty()
            ? block_curve{nullptr, 0}
            : modulated_curve(bits_modifiers_, ctx[render_buffers::effect_curves].get(0), {position, position}, frames,
                              ctx, [](float p) {
                                  const float u = values::clamp_control(p);
                                  return steps_of(2.0f + 22.0f * u * u);
                              });
    const float fixed_steps = steps_of(bits_.load());
    const float gain = drive_.get_gain();
    const double fs = get_sample_rate();
    const double rate = rate_.load();
    // At or above the module's rate every frame is taken: nothing is held.
    const bool holds = rate < fs && fs > 0.0;
    const bool glide = (uint32_t(options_.load()) & option_no_interpolation) == 0;
    const auto used = std::size_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));

    double phase = phase_ < fs ? phase_ : 0.0; // a lower sample rate restarts the hold
    for (uint32_t i = 0; i < frames; ++i) {
        const float q = steps.values ? steps.at(i) : fixed_steps;
        bool take = true;
        float t = 1.0f;
        if (holds) {
            // A new value each time the phase has just wrapped; whole-hertz rates and sample
            // rates keep this exact: a value every fs / rate frames.
            take = phase < rate;
            t = float(phase / fs);
            phase += rate;
            if (phase >= fs) phase -= fs;
        }
        for (std::size_t k = 0; k < used; ++k) {
            channel_state& c = state_[k];
            float& x = channels[k][i];
            if (take) {
                c.previous = c.held;
                c.held = x;
            }
            const float v = holds && glide ? c.previous + (c.held - c.previous) * t : c.held;
            x = std::clamp(quantise(v, q) * gain, -1.0f, 1.0f);
        }
    }
    phase_ = phase;
}

void bit_reduction_dsp_fx_module::reset() {
    state_.fill(channel_state{});
    phase_ = 0.0;
}

float bit_reduction_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return values::clamp_control((get_bits() - 2.0f) / 22.0f);
    case 1: return values::clamp_control((get_resample_rate() - 100.0f) / 44000.0f);
    case 2: return values::clamp_control(get_output_drive() / 48.0f);
    default: return -1.0f;
    }
}

void bit_reduction_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_bit_reduction_normalized(value); break;
    case 1: set_resample_rate_normalized(value); break;
    case 2: set_output_drive_normalized(value); break;
    default: break;
    }
    set_changed();
}

const char* bit_reduction_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* bit_reduction_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading bit_reduction_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(get_bits(), 1, "bit");
    case 1: return parameter_reading::of(get_resample_rate(), 0, "Hz");
    case 2: return parameter_reading::of(get_output_drive(), 1, "dB");
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
