#include "fx/modulation/chorus_flanger_dsp_fx_module.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/core/wave_tables.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/modulation/modulated_tap.h"
#include "fx/modulation/modulation_constants.h"

namespace dsp::sampler {

namespace mc = modulation_constants;
using role = modulated_delay_dsp_fx_module::role;

namespace {

constexpr role k_chorus_roles[] = {role::amount, role::frequency, role::hf_damp, role::spread,
                                   role::dry_wet_mix, role::sync, role::speed};
constexpr role k_flanger_roles[] = {role::amount, role::frequency, role::dry_wet_mix, role::hf_damp,
                                    role::feedback, role::spread, role::sync, role::speed};

// The LFO starts at its lowest point, so a fresh module's first echo comes at the base delay.
constexpr uint32_t k_lfo_start = 3u << 30;
constexpr uint32_t k_half_turn = 1u << 31;

const char* role_name(role r) noexcept {
    switch (r) {
    case role::amount: return "amount";
    case role::frequency: return "frequency";
    case role::hf_damp: return "hf damp";
    case role::spread: return "spread";
    case role::dry_wet_mix: return "dry wet mix";
    case role::feedback: return "feedback";
    case role::sync: return "sync";
    case role::speed: return "speed";
    }
    return "";
}

const char* role_short_name(role r) noexcept {
    switch (r) {
    case role::frequency: return "freq.";
    case role::dry_wet_mix: return "mix";
    default: return role_name(r);
    }
}

float flushed(float v) noexcept { return v < mc::flush_level && v > -mc::flush_level ? 0.0f : v; }

// What the line takes back loses only values far below hearing: the recirculating tail ends
// at exactly 0 instead of running on in subnormal numbers, which would cost more than the
// sound itself. The damping filter's state, once its input is 0, is flushed every 4 frames.
constexpr float k_loop_floor = 1e-20f;
float floored(float v) noexcept { return v < k_loop_floor && v > -k_loop_floor ? 0.0f : v; }

} // namespace

// ---- the shared part ----

modulated_delay_dsp_fx_module::modulated_delay_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, const modulated_delay_settings& s,
                                                             const media_synchronization* clock,
                                                             std::span<const role> roles, voicing v)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), amount(s.amount), frequency(s.frequency),
      hf_damp(s.hf_damp), spread(s.spread), dry_wet_mix(s.dry_wet_mix), feedback(s.feedback),
      option_word(s.option_word), speed(clamp_tempo_index(s.speed)), roles_(roles), voicing_(v),
      mix_ramp_(dry_wet_mix.get() * mc::mix_ramp_scale), lines_(wanted_mask(default_sample_rate) + 1, max_channels),
      line_mask_(wanted_mask(default_sample_rate)), states_(), clock_(clock) {
    reset();
}

modulated_delay_settings modulated_delay_dsp_fx_module::settings_of(const fx_chunk_reader& r,
                                                                    std::span<const role> roles) noexcept {
    modulated_delay_settings s{0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 0u, 0};
    uint32_t offset = dfxm::parameters_offset;
    for (role x : roles) {
        switch (x) {
        case role::amount: s.amount = r.float_at(offset); break;
        case role::frequency: s.frequency = r.float_at(offset); break;
        case role::hf_damp: s.hf_damp = r.float_at(offset); break;
        case role::spread: s.spread = r.float_at(offset); break;
        case role::dry_wet_mix: s.dry_wet_mix = r.float_at(offset); break;
        case role::feedback: s.feedback = r.float_at(offset); break;
        case role::sync: s.option_word = r.word(offset); break;
        case role::speed: s.speed = r.int_at(offset); break;
        }
        offset += 4;
    }
    return s;
}

bool modulated_delay_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    uint32_t offset = dfxm::parameters_offset;
    for (role x : roles_) {
        switch (x) {
        case role::amount: dfxm::put_float(chunk, offset, amount.get()); break;
        case role::frequency: dfxm::put_float(chunk, offset, frequency.get()); break;
        case role::hf_damp: dfxm::put_float(chunk, offset, hf_damp.get()); break;
        case role::spread: dfxm::put_float(chunk, offset, spread.get()); break;
        case role::dry_wet_mix: dfxm::put_float(chunk, offset, dry_wet_mix.get()); break;
        case role::feedback: dfxm::put_float(chunk, offset, feedback.get()); break;
        case role::sync: dfxm::put_word(chunk, offset, option_word.load()); break;
        case role::speed: dfxm::put_int(chunk, offset, speed.load()); break;
        }
        offset += 4;
    }
    return true;
}

bool modulated_delay_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    if (source.get_type_id() != get_type_id()) return false;
    auto* other = dynamic_cast<modulated_delay_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    amount.set(other->amount.get());
    frequency.set(other->frequency.get());
    hf_damp.set(other->hf_damp.get());
    spread.set(other->spread.get());
    dry_wet_mix.set(other->dry_wet_mix.get());
    feedback.set(other->feedback.get());
    option_word = other->option_word.load();
    speed = other->speed.load();
    // The source was built at the default rate; the glide keeps this module's length.
    const uint64_t length = mix_ramp_.get_length();
    mix_ramp_ = other->mix_ramp_;
    mix_ramp_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

uint32_t modulated_delay_dsp_fx_module::wanted_mask(float rate) const noexcept {
    // The longest read plus the four points of the cubic.
    const double frames = double(voicing_.base_ms + voicing_.sweep_ms) * double(rate) * 0.001 + 4.0;
    if (!(frames < double(max_line_frames))) return frames > 0.0 ? max_line_frames - 1 : 15;
    return std::bit_ceil(std::max(uint32_t(frames) + 1, 16u)) - 1;
}

void modulated_delay_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    mix_ramp_.set_length(value_ramp::tenth_of(rate));
    const uint32_t mask = wanted_mask(rate);
    if (mask != line_mask_) {
        lines_.resize(uint64_t(mask) + 1);
        line_mask_ = mask;
        reset();
    }
}

void modulated_delay_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    dsp_fx_module::set_channel_info(info);
    reset();
}

void modulated_delay_dsp_fx_module::reset() {
    for (channel_state& s : states_) s = {};
    lfo_phase_ = k_lfo_start;
    Audio::tools::clear_channels(lines_.channels(), uint64_t(line_mask_) + 1, max_channels);
}

void modulated_delay_dsp_fx_module::set_dry_wet_mix_normalized(float x) noexcept {
    dry_wet_mix.set_normalized(x);
    mix_ramp_.set_target(dry_wet_mix.get() * mc::mix_ramp_scale);
}

float modulated_delay_dsp_fx_module::lfo_speed_hz() const noexcept {
    return float(lfo_speed((option_word.load() & option_sync) != 0, frequency.get(), speed.load(), clock_));
}

float modulated_delay_dsp_fx_module::base_delay_frames() const noexcept {
    return float(double(voicing_.base_ms) * double(get_sample_rate()) * 0.001);
}

void modulated_delay_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    const value_ramp::segment mix = mix_ramp_.next_block(frames);
    const float mix_step = mix.step(frames);
    const double fs = get_sample_rate();
    const uint32_t step = oscillator_step(lfo_speed_hz(), fs);
    const cut_filter_dsp_fx_module::coefficients damp = cut_filter_dsp_fx_module::coefficients_at(hf_damp.get(), fs, false);
    const float fb = feedback.get() * 0.01f * voicing_.feedback_limit;
    const float base = base_delay_frames();
    const float sweep = float(double(voicing_.sweep_ms) * double(amount.get()) * 0.01 * fs * 0.001) * 0.5f;
    // One frame less than the delay: the tap reads a frame further back than r.
    const float longest = float(line_mask_ - 3);

    const auto count = uint32_t(std::clamp(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    const bool stereo = get_channel_info().get_layout_id() == 1;
    const auto offset = uint32_t(double(spread.get()) * 0.01 * double(k_half_turn));
    const float* table = dsp::get_wave_tables().sine;
    const uint32_t mask = line_mask_;
    for (uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        float* line = lines_.get(c);
        channel_state& st = states_[c];
        uint32_t phase = lfo_phase_ + (stereo && c == 1 ? offset : 0u);
        float prev_tap = st.previous_tap;
        float damped = st.damped;
        uint32_t p = st.write_position;
        for (uint32_t i = 0; i < frames; ++i) {
            const float in = x[i];
            float r = base + sweep * (1.0f + dsp::read_wave_table(table, phase)) - 1.0f;
            if (!(r <= longest)) r = longest;
            if (!(r >= 0.0f)) r = 0.0f;
            const float tap = modulated_tap(line, mask, p, r);
            damped = damp.b * (tap + prev_tap) - damp.a * damped;
            prev_tap = tap;
            line[p & mask] = floored(in + fb * damped);
            const float m = mix.start + float(i) * mix_step;
            x[i] = in + m * (damped - in);
            phase += step;
            ++p;
            // Every fourth frame, mostly off the chain of dependencies: even the quickest
            // decay of the damping state cannot reach the subnormal range in between.
            if ((i & 3) == 3) damped = floored(damped);
        }
        st.previous_tap = flushed(prev_tap);
        st.damped = flushed(damped);
        st.write_position = p & mask;
    }
    lfo_phase_ += step * frames;
}

float modulated_delay_dsp_fx_module::get_parameter(int32_t index) const {
    if (index < 0 || std::size_t(index) >= roles_.size()) return -1.0f;
    switch (roles_[std::size_t(index)]) {
    case role::amount: return amount.get_normalized();
    case role::frequency: return frequency.get_normalized();
    case role::hf_damp: return hf_damp.get_normalized();
    case role::spread: return spread.get_normalized();
    case role::dry_wet_mix: return dry_wet_mix.get_normalized();
    case role::feedback: return feedback.get_normalized();
    case role::sync: return (option_word.load() & option_sync) != 0 ? 1.0f : 0.0f;
    case role::speed: return tempo_control_of_index(speed.load());
    }
    return -1.0f;
}

void modulated_delay_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index >= 0 && std::size_t(index) < roles_.size()) {
        switch (roles_[std::size_t(index)]) {
        case role::amount: set_amount_normalized(value); break;
        case role::frequency: frequency.set_normalized(value); break;
        case role::hf_damp: hf_damp.set_normalized(value); break;
        case role::spread: spread.set_normalized(value); break;
        case role::dry_wet_mix: set_dry_wet_mix_normalized(value); break;
        case role::feedback: feedback.set_normalized(value); break;
        case role::sync: option_word.set_bits(option_sync, value == 1.0f); break;
        case role::speed: speed = tempo_index_of_control(value); break;
        }
    }
    set_changed();
}

const char* modulated_delay_dsp_fx_module::get_parameter_name(int32_t index) const {
    if (index < 0 || std::size_t(index) >= roles_.size()) return "";
    return role_name(roles_[std::size_t(index)]);
}

const char* modulated_delay_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    if (index < 0 || std::size_t(index) >= roles_.size()) return "";
    return role_short_name(roles_[std::size_t(index)]);
}

parameter_reading modulated_delay_dsp_fx_module::read_parameter(int32_t index) const {
    if (index < 0 || std::size_t(index) >= roles_.size()) return dsp_fx_module::read_parameter(index);
    switch (roles_[std::size_t(index)]) {
    case role::amount: return parameter_reading::of(amount.get(), 1, "%");
    case role::frequency: return parameter_reading::of(frequency.get(), 2, "Hz");
    case role::hf_damp: return parameter_reading::of(hf_damp.get(), 0, "Hz");
    case role::spread: return parameter_reading::of(spread.get(), 1, "%");
    case role::dry_wet_mix: return parameter_reading::of(dry_wet_mix.get(), 1, "%");
    case role::feedback: return parameter_reading::of(feedback.get(), 1, "%");
    case role::sync: return parameter_reading::of_switch((option_word.load() & option_sync) != 0);
    case role::speed: return parameter_reading::of_note(speed.load());
    }
    return dsp_fx_module::read_parameter(index);
}

// ---- chorus ----

chorus_dsp_fx_module::chorus_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                           int32_t speed_index, uint32_t options, float amount_percent,
                                           float frequency_hz, float hf_damp_hz, float spread_percent,
                                           float dry_wet_percent, const media_synchronization* clock)
    : modulated_delay_dsp_fx_module(instance_name, id, flags,
                                    {amount_percent, frequency_hz, hf_damp_hz, spread_percent, dry_wet_percent, 0.0f,
                                     options, speed_index},
                                    clock, k_chorus_roles, {mc::chorus_base_ms, mc::chorus_sweep_ms, 0.0f}) {}

std::unique_ptr<chorus_dsp_fx_module> chorus_dsp_fx_module::create_default(const media_synchronization* clock) {
    return std::make_unique<chorus_dsp_fx_module>("chorus", 0, fx_open, 10, 1u, 30.0f, 0.5f, 14000.0f, 100.0f, 50.0f,
                                                  clock);
}

std::unique_ptr<chorus_dsp_fx_module> chorus_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                               const media_synchronization* clock) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const modulated_delay_settings s = settings_of(*r, k_chorus_roles);
    auto m = std::make_unique<chorus_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s.speed,
                                                    s.option_word, s.amount, s.frequency, s.hf_damp, s.spread,
                                                    s.dry_wet_mix, clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

// ---- flanger ----

flanger_dsp_fx_module::flanger_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             int32_t speed_index, uint32_t options, float amount_percent,
                                             float frequency_hz, float dry_wet_percent, float feedback_percent,
                                             float hf_damp_hz, float spread_percent,
                                             const media_synchronization* clock)
    : modulated_delay_dsp_fx_module(instance_name, id, flags,
                                    {amount_percent, frequency_hz, hf_damp_hz, spread_percent, dry_wet_percent,
                                     feedback_percent, options, speed_index},
                                    clock, k_flanger_roles,
                                    {mc::flanger_base_ms, mc::flanger_sweep_ms, mc::flanger_feedback_limit}) {}

std::unique_ptr<flanger_dsp_fx_module> flanger_dsp_fx_module::create_default(const media_synchronization* clock) {
    return std::make_unique<flanger_dsp_fx_module>("flanger", 0, fx_open, 10, 1u, 15.0f, 0.28f, 100.0f, 54.0f,
                                                   4400.0f, 2.0f, clock);
}

std::unique_ptr<flanger_dsp_fx_module> flanger_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                                 const media_synchronization* clock) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const modulated_delay_settings s = settings_of(*r, k_flanger_roles);
    auto m = std::make_unique<flanger_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s.speed,
                                                     s.option_word, s.amount, s.frequency, s.dry_wet_mix, s.feedback,
                                                     s.hf_damp, s.spread, clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

} // namespace dsp::sampler
