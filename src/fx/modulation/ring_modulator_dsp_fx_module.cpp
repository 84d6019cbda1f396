#include "fx/modulation/ring_modulator_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/core/wave_tables.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"frequency", "shape"};
constexpr const char* k_short_names[] = {"freq.", "shape"};
constexpr int32_t k_last_shape = 2;
constexpr float k_low = 10.0f;
constexpr float k_span = 19990.0f;

// The carrier table of a shape; null for a shape outside the three.
const float* table_of(int32_t shape) noexcept {
    const dsp::wave_tables& t = dsp::get_wave_tables();
    switch (shape) {
    case ring_modulator_dsp_fx_module::sinus: return t.sine;
    case ring_modulator_dsp_fx_module::square: return t.saturated_sine;
    case ring_modulator_dsp_fx_module::saw: return t.falling_ramp;
    default: return nullptr;
    }
}

// The phase step of a frequency: hz 2^32 / rate in single precision, truncated, its low 32
// bits. A step that is not a number or past any 64-bit count (a rate of 0) is none.
uint32_t phase_step(float hz, float rate) noexcept {
    const float step = hz * 4294967296.0f / rate;
    if (!(step >= 1.0f) || !(step < 18446744073709551616.0f)) return 0;
    return uint32_t(uint64_t(step));
}

} // namespace

ring_modulator_dsp_fx_module::ring_modulator_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                           uint32_t flags, int32_t shape, float frequency)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency_(frequency), shape_(shape),
      ramp_(position_of_frequency(frequency_.get())) {
    reset();
}

std::unique_ptr<ring_modulator_dsp_fx_module> ring_modulator_dsp_fx_module::create_default() {
    return std::make_unique<ring_modulator_dsp_fx_module>("ring modulator", 0, fx_open, sinus, 1000.0f);
}

std::unique_ptr<ring_modulator_dsp_fx_module> ring_modulator_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<ring_modulator_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                            r->int_at(100), r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool ring_modulator_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, shape_.load());
    return true;
}

bool ring_modulator_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<ring_modulator_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    frequency_ = other->frequency_;
    shape_ = other->shape_.load();
    const uint64_t length = ramp_.get_length();
    ramp_ = other->ramp_;
    // The source was built at the default rate; the glide stays a tenth of this module's rate.
    ramp_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

void ring_modulator_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    ramp_.set_length(value_ramp::tenth_of(rate));
}

float ring_modulator_dsp_fx_module::position_of_frequency(float hz) noexcept {
    return std::cbrt(values::clamp_control((hz - k_low) / k_span));
}

float ring_modulator_dsp_fx_module::frequency_of_position(float position) noexcept {
    const float p = (std::fabs(position) + 1.0f - std::fabs(position - 1.0f)) * 0.5f;
    return p * p * p * k_span + k_low;
}

void ring_modulator_dsp_fx_module::set_frequency_normalized(float x) noexcept {
    frequency_.set_normalized(x);
    ramp_.set_target(position_of_frequency(frequency_.get()));
}

void ring_modulator_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    // The modulators and the glide move whatever the shape, as they would with a valid one.
    float* hz = ctx[render_buffers::scratch_0].get(0);
    const block_curve f = modulated_curve(modifiers_, hz, ramp_.next_block(frames), frames, ctx, &frequency_of_position);
    const float* table = table_of(shape_.load());
    if (table == nullptr) return;
    const int32_t count = get_channel_info().get_channel_count();
    if (count <= 0) {
        phase_ = 0;
        return;
    }

    const float rate = get_sample_rate();
    uint32_t end = phase_;
    for (int32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        uint32_t p = phase_;
        if (f.step == 0) {
            const uint32_t step = phase_step(f.values[0], rate);
            for (uint32_t i = 0; i < frames; ++i) {
                x[i] *= dsp::read_wave_table(table, p);
                p += step;
            }
        } else {
            for (uint32_t i = 0; i < frames; ++i) {
                x[i] *= dsp::read_wave_table(table, p);
                p += phase_step(f.values[i], rate);
            }
        }
        end = p;
    }
    phase_ = end;
}

float ring_modulator_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_.get_normalized();
    // A shape outside the three (only a chunk holds one) reads as the nearest end.
    case 1: return float(std::clamp(shape_.load(), 0, k_last_shape)) * 0.5f;
    default: return -1.0f;
    }
}

void ring_modulator_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: shape_ = int32_t(values::clamp_control(value) * float(k_last_shape) + 0.5f); break;
    default: break;
    }
    set_changed();
}

void ring_modulator_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) modifiers_.add(std::move(modifier));
}

const char* ring_modulator_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

parameter_reading ring_modulator_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency_.get(), 0, "Hz");
    case 1: return parameter_reading::of_choice(shape_labels, std::clamp(shape_.load(), 0, k_last_shape), 0.0f);
    default: return dsp_fx_module::read_parameter(index);
    }
}

const char* ring_modulator_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

} // namespace dsp::sampler
