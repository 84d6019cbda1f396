#include "fx/modulation/analog_clipper_dsp_fx_module.h"

#include <algorithm>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/core/wave_tables.h"
#include "fx/modulation/modulated_tap.h"
#include "fx/modulation/modulation_constants.h"

namespace dsp::sampler {

namespace mc = modulation_constants;

namespace {

constexpr const char* k_names[] = {"threshold", "gain", "amount", "frequency", "output gain", "sync", "speed"};
constexpr const char* k_short_names[] = {"thresh.", "gain", "amount", "freq.", "out gain", "sync", "speed"};
constexpr uint32_t k_lfo_start = 1u << 30;
// The threshold follows the LFO once per this many frames: it moves at 10 Hz at most.
constexpr uint32_t k_control_frames = 16;

} // namespace

analog_clipper_dsp_fx_module::analog_clipper_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                           uint32_t flags, int32_t speed_index, uint32_t options,
                                                           float threshold_db, float gain_db, float amount_percent,
                                                           float frequency_hz, float output_gain_db,
                                                           const media_synchronization* clock)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), threshold(threshold_db), gain(gain_db),
      amount(amount_percent), frequency(frequency_hz), option_word(options), speed(clamp_tempo_index(speed_index)),
      output_gain_(output_gain_db), output_factor_(output_gain_.get_gain()), clock_(clock) {
    reset();
}

std::unique_ptr<analog_clipper_dsp_fx_module> analog_clipper_dsp_fx_module::create_default(
    const media_synchronization* clock) {
    return std::make_unique<analog_clipper_dsp_fx_module>("analog clipper", 0, fx_open, 21, 1u, -20.0f, 9.0f, 90.0f,
                                                          8.0f, 0.0f, clock);
}

std::unique_ptr<analog_clipper_dsp_fx_module> analog_clipper_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* clock) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<analog_clipper_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                            r->int_at(120), r->word(116), r->float_at(96),
                                                            r->float_at(100), r->float_at(104), r->float_at(108),
                                                            r->float_at(112), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool analog_clipper_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, threshold.get_db());
    dfxm::put_float(chunk, 100, gain.get_db());
    dfxm::put_float(chunk, 104, amount.get());
    dfxm::put_float(chunk, 108, frequency.get());
    dfxm::put_float(chunk, 112, output_gain_.get_db());
    dfxm::put_word(chunk, 116, option_word.load());
    dfxm::put_int(chunk, 120, speed.load());
    return true;
}

bool analog_clipper_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<analog_clipper_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    threshold.set(other->threshold.get_db());
    gain.set(other->gain.get_db());
    amount.set(other->amount.get());
    frequency.set(other->frequency.get());
    option_word = other->option_word.load();
    speed = other->speed.load();
    output_gain_.set(other->output_gain_.get_db());
    output_factor_ = other->output_factor_.load();
    take_preset_url(*other);
    reset();
    return true;
}

void analog_clipper_dsp_fx_module::reset() { lfo_phase_ = k_lfo_start; }

float analog_clipper_dsp_fx_module::clip(float u) noexcept {
    const float v = std::clamp(u, -mc::clip_knee, mc::clip_knee);
    return v - mc::clip_cubic * v * v * v;
}

float analog_clipper_dsp_fx_module::lfo_speed_hz() const noexcept {
    return float(lfo_speed((option_word.load() & option_sync) != 0, frequency.get(), speed.load(), clock_));
}

void analog_clipper_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    const uint32_t step = oscillator_step(lfo_speed_hz(), get_sample_rate());
    const float t = threshold.get_gain();
    const float depth = amount.get() * 0.01f;
    const float drive = gain.get_gain();
    const float out = output_factor_.load();
    const auto count = uint32_t(std::max(get_channel_info().get_channel_count(), 0));
    const float* table = dsp::get_wave_tables().sine;
    uint32_t phase = lfo_phase_;
    for (uint32_t i0 = 0; i0 < frames; i0 += k_control_frames) {
        const uint32_t end = std::min(frames, i0 + k_control_frames);
        // The threshold at the LFO's top is (1 - amount) of the set one; amount stops at 90 %.
        const float lowered = t * (1.0f - depth * 0.5f * (1.0f + dsp::read_wave_table(table, phase)));
        const float into = drive / lowered;
        const float back = lowered * out;
        for (uint32_t c = 0; c < count; ++c) {
            float* x = channels[c];
            for (uint32_t i = i0; i < end; ++i) x[i] = back * clip(x[i] * into);
        }
        phase += step * (end - i0);
    }
    lfo_phase_ = phase;
}

void analog_clipper_dsp_fx_module::set_output_gain_normalized(float x) noexcept {
    output_gain_.set_normalized(x);
    output_factor_ = output_gain_.get_gain();
}

float analog_clipper_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return threshold.get_normalized();
    case 1: return gain.get_normalized();
    case 2: return amount.get_normalized();
    case 3: return frequency.get_normalized();
    case 4: return output_gain_.get_normalized();
    case 5: return (option_word.load() & option_sync) != 0 ? 1.0f : 0.0f;
    case 6: return tempo_control_of_index(speed.load());
    default: return -1.0f;
    }
}

void analog_clipper_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: threshold.set_normalized(value); break;
    case 1: gain.set_normalized(value); break;
    case 2: amount.set_normalized(value); break;
    case 3: frequency.set_normalized(value); break;
    case 4: set_output_gain_normalized(value); break;
    case 5: option_word.set_bits(option_sync, value == 1.0f); break;
    case 6: speed = tempo_index_of_control(value); break;
    default: break;
    }
    set_changed();
}

const char* analog_clipper_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* analog_clipper_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading analog_clipper_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(threshold.get_db(), 1, "dB");
    case 1: return parameter_reading::of(gain.get_db(), 1, "dB");
    case 2: return parameter_reading::of(amount.get(), 1, "%");
    case 3: return parameter_reading::of(frequency.get(), 2, "Hz");
    case 4: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 5: return parameter_reading::of_switch((option_word.load() & option_sync) != 0);
    case 6: return parameter_reading::of_note(speed.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
