#include "fx/utility/reference_tone_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"volume", "frequency"};
constexpr const char* k_short_names[] = {"vol.", "freq."};
int32_t clamp_key(int32_t key) noexcept { return std::clamp(key, 0, 127); }
} // namespace

reference_tone_dsp_fx_module::reference_tone_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                           uint32_t flags, int32_t key, float volume_db,
                                                           float concert_pitch)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), volume_(volume_db), gain_(volume_.get_gain()),
      concert_pitch_(concert_pitch), key_(clamp_key(key)) {
    oscillator_.init(concert_pitch_.get(), default_sample_rate, 0.0);
    tune();
}

std::unique_ptr<reference_tone_dsp_fx_module> reference_tone_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<reference_tone_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(104),
                                                            r->float_at(96), r->float_at(100));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool reference_tone_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, volume_.get_db());
    dfxm::put_float(chunk, 100, concert_pitch_.get());
    dfxm::put_int(chunk, 104, key_.load());
    return true;
}

bool reference_tone_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<reference_tone_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    volume_ = other->volume_;
    const uint64_t length = gain_.get_length();
    gain_ = other->gain_;
    gain_.set_length(length);
    concert_pitch_ = other->concert_pitch_;
    key_ = other->key_.load();
    oscillator_.phase = other->oscillator_.phase;
    tune();
    take_preset_url(*other);
    reset();
    return true;
}

void reference_tone_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    gain_.set_length(value_ramp::tenth_of(rate));
    oscillator_.sample_rate = rate;
    tune();
}

float reference_tone_dsp_fx_module::get_key_frequency() const noexcept {
    const double power = std::exp(double(key_.load() - reference_key) * std::numbers::ln2 / 12.0);
    return concert_pitch_.get() * float(power);
}

void reference_tone_dsp_fx_module::tune() noexcept {
    const double hz = get_key_frequency();
    const double rate = get_sample_rate();
    tone_frequency_ = hz;
    // A rate that is not a positive number holds the tone still rather than run it to infinity.
    phase_step_ = rate > 0.0 ? hz / rate : 0.0;
}

void reference_tone_dsp_fx_module::set_volume_normalized(float x) noexcept {
    volume_.set_normalized(x);
    gain_.set_target(volume_.get_gain());
}

void reference_tone_dsp_fx_module::set_frequency_normalized(float x) noexcept {
    concert_pitch_.set_normalized(x);
    tune();
}

void reference_tone_dsp_fx_module::set_key(int32_t key) noexcept {
    key_ = clamp_key(key);
    tune();
}

void reference_tone_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    const value_ramp::segment g = gain_.next_block(frames);
    if (frames == 0) return;
    // The tone once into the scratch, then added to every channel.
    float* tone = ctx[render_buffers::scratch_0].get(0);
    const double step = phase_step_.load();
    const float gain_step = g.step(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const float s = float(std::sin(2.0 * std::numbers::pi * oscillator_.phase));
        oscillator_.phase += step;
        dsp::lfo_random_step(oscillator_);
        tone[i] = s * (g.start + float(i) * gain_step);
    }
    const uint32_t count = processed_channel_count(*this);
    for (uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        for (uint32_t i = 0; i < frames; ++i) x[i] += tone[i];
    }
}

float reference_tone_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return volume_.get_normalized();
    case 1: return concert_pitch_.get_normalized();
    default: return -1.0f;
    }
}

void reference_tone_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) set_volume_normalized(value);
    else if (index == 1) set_frequency_normalized(value);
    set_changed();
}

const char* reference_tone_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* reference_tone_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading reference_tone_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(volume_.get_db(), 1, "dB");
    case 1: return parameter_reading::of(concert_pitch_.get(), 2, "Hz");
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
