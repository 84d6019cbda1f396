#include "fx/modulation/phaser_dsp_fx_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/core/tempo_sync.h"
#include "fx/core/wave_tables.h"
#include "fx/modulation/modulated_tap.h"

namespace dsp::sampler {

namespace mc = modulation_constants;

namespace {

constexpr const char* k_names[] = {"frequency", "start frequency", "range", "feedback",
                                   "spread", "dry wet", "sync", "speed"};
constexpr const char* k_short_names[] = {"freq.", "st. freq.", "range", "feedb.", "spread", "dry wet", "sync", "speed"};
constexpr uint32_t k_half_turn = 1u << 31;

float unit(float v) noexcept { return values::clamp_control(v); }
float flushed(float v) noexcept { return v < mc::flush_level && v > -mc::flush_level ? 0.0f : v; }

} // namespace

phaser_dsp_fx_module::phaser_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                           uint32_t options, int32_t speed_index, float frequency_hz,
                                           float start_percent, float range_percent, float feedback_percent,
                                           float spread_percent, float dry_wet_percent,
                                           const media_synchronization* clock)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency(frequency_hz),
      start_frequency(start_percent), range(range_percent), feedback(feedback_percent), spread(spread_percent),
      dry_wet(dry_wet_percent), option_word(options), speed(clamp_tempo_index(speed_index)),
      ramps_{value_ramp(start_frequency.get() * 0.01f), value_ramp(range.get() * 0.01f),
             value_ramp(feedback.get() * 0.01f), value_ramp(dry_wet.get_db() * 0.01f)},
      states_(), clock_(clock) {
    reset();
}

std::unique_ptr<phaser_dsp_fx_module> phaser_dsp_fx_module::create_default(const media_synchronization* clock) {
    return std::make_unique<phaser_dsp_fx_module>("phaser", 0, fx_open, 1u, 15, 2.0f, 100.0f, 50.0f, 100.0f, 100.0f,
                                                  50.0f, clock);
}

std::unique_ptr<phaser_dsp_fx_module> phaser_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                               const media_synchronization* clock) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<phaser_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->word(120),
                                                    r->int_at(124), r->float_at(96), r->float_at(100),
                                                    r->float_at(104), r->float_at(108), r->float_at(112),
                                                    r->float_at(116), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool phaser_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency.get());
    dfxm::put_float(chunk, 100, start_frequency.get());
    dfxm::put_float(chunk, 104, range.get());
    dfxm::put_float(chunk, 108, feedback.get());
    dfxm::put_float(chunk, 112, spread.get());
    dfxm::put_float(chunk, 116, dry_wet.get_db());
    dfxm::put_word(chunk, 120, option_word.load());
    dfxm::put_int(chunk, 124, speed.load());
    return true;
}

bool phaser_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<phaser_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    frequency.set(other->frequency.get());
    start_frequency.set(other->start_frequency.get());
    range.set(other->range.get());
    feedback.set(other->feedback.get());
    spread.set(other->spread.get());
    dry_wet.set(other->dry_wet.get_db());
    option_word = other->option_word.load();
    speed = other->speed.load();
    for (int32_t i = 0; i < ramp_count; ++i) {
        const uint64_t length = ramps_[i].get_length();
        ramps_[i] = other->ramps_[i];
        ramps_[i].set_length(length);
    }
    take_preset_url(*other);
    reset();
    return true;
}

void phaser_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    for (value_ramp& r : ramps_) r.set_length(value_ramp::tenth_of(rate));
}

void phaser_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    dsp_fx_module::set_channel_info(info);
    reset();
}

void phaser_dsp_fx_module::reset() {
    for (channel_state& s : states_) s = {};
    lfo_phase_ = 0;
}

float phaser_dsp_fx_module::frequency_at(float position) noexcept {
    return mc::phaser_low_hz * std::exp2(mc::phaser_octaves_per_unit * position);
}

float phaser_dsp_fx_module::all_pass_coefficient(float hz, float rate) noexcept {
    const float top = mc::phaser_top_of_rate * rate;
    const float f = hz < top ? hz : top;
    const float t = std::tan(std::numbers::pi_v<float> * f / rate);
    const float c = (t - 1.0f) / (t + 1.0f);
    return c == c ? c : 0.0f;
}

float phaser_dsp_fx_module::lfo_speed_hz() const noexcept {
    return float(lfo_speed((option_word.load() & option_sync) != 0, frequency.get(), speed.load(), clock_));
}

void phaser_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    // The four glides with their modulation, each 0..1 per frame.
    memory::buffers<float>& curves = ctx[render_buffers::effect_curves];
    block_curve c[ramp_count];
    for (int32_t k = 0; k < ramp_count; ++k)
        c[k] = modulated_curve(modifiers_[k], curves.get(uint64_t(k)), ramps_[k].next_block(frames), frames, ctx, &unit);

    const auto count = uint32_t(std::clamp(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    const float rate = get_sample_rate();
    const uint32_t step = oscillator_step(lfo_speed_hz(), rate);
    const bool stereo = get_channel_info().get_layout_id() == 1;
    const auto offset = uint32_t(double(spread.get()) * 0.01 * double(k_half_turn));
    const float* table = dsp::get_wave_tables().sine;
    for (uint32_t ch = 0; ch < count; ++ch) {
        float* x = channels[ch];
        channel_state st = states_[ch];
        uint32_t phase = lfo_phase_ + (stereo && ch == 1 ? offset : 0u);
        for (uint32_t i0 = 0; i0 < frames; i0 += mc::phaser_control_frames) {
            const uint32_t end = std::min(frames, i0 + mc::phaser_control_frames);
            const float lfo = 0.5f * (1.0f + dsp::read_wave_table(table, phase));
            const float a = all_pass_coefficient(frequency_at(c[start_ramp].at(i0) + c[range_ramp].at(i0) * lfo), rate);
            for (uint32_t i = i0; i < end; ++i) {
                const float in = x[i];
                float u = in + c[feedback_ramp].at(i) * mc::phaser_feedback_limit * st.last;
                for (uint32_t s = 0; s < stages; ++s) {
                    // The stage's own history first: only one multiply and one add wait for u.
                    const float y = a * u + (st.in[s] - a * st.out[s]);
                    st.in[s] = u;
                    st.out[s] = y;
                    u = y;
                }
                st.last = u;
                x[i] = in + c[dry_wet_ramp].at(i) * (u - in);
            }
            phase += step * (end - i0);
        }
        for (uint32_t s = 0; s < stages; ++s) {
            st.in[s] = flushed(st.in[s]);
            st.out[s] = flushed(st.out[s]);
        }
        st.last = flushed(st.last);
        states_[ch] = st;
    }
    lfo_phase_ += step * frames;
}

int32_t phaser_dsp_fx_module::ramp_of(int32_t parameter) noexcept {
    switch (parameter) {
    case 1: return start_ramp;
    case 2: return range_ramp;
    case 3: return feedback_ramp;
    case 5: return dry_wet_ramp;
    default: return -1;
    }
}

const value_ramp& phaser_dsp_fx_module::get_ramp(int32_t parameter) const noexcept {
    const int32_t r = ramp_of(parameter);
    return ramps_[r < 0 ? 0 : r];
}

void phaser_dsp_fx_module::set_start_frequency_normalized(float x) noexcept {
    start_frequency.set_normalized(x);
    ramps_[start_ramp].set_target(unit(start_frequency.get() * 0.01f));
}

void phaser_dsp_fx_module::set_range_normalized(float x) noexcept {
    range.set_normalized(x);
    ramps_[range_ramp].set_target(unit(range.get() * 0.01f));
}

void phaser_dsp_fx_module::set_feedback_normalized(float x) noexcept {
    feedback.set_normalized(x);
    ramps_[feedback_ramp].set_target(unit(feedback.get() * 0.01f));
}

void phaser_dsp_fx_module::set_dry_wet_normalized(float x) noexcept {
    dry_wet.set_normalized(x);
    ramps_[dry_wet_ramp].set_target(unit(dry_wet.get_db() * 0.01f));
}

float phaser_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency.get_normalized();
    case 1: return start_frequency.get_normalized();
    case 2: return range.get_normalized();
    case 3: return feedback.get_normalized();
    case 4: return spread.get_normalized();
    case 5: return dry_wet.get_normalized();
    case 6: return (option_word.load() & option_sync) != 0 ? 1.0f : 0.0f;
    case 7: return tempo_control_of_index(speed.load());
    default: return -1.0f;
    }
}

void phaser_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: frequency.set_normalized(value); break;
    case 1: set_start_frequency_normalized(value); break;
    case 2: set_range_normalized(value); break;
    case 3: set_feedback_normalized(value); break;
    case 4: spread.set_normalized(value); break;
    case 5: set_dry_wet_normalized(value); break;
    case 6: option_word.set_bits(option_sync, value == 1.0f); break;
    case 7: speed = tempo_index_of_control(value); break;
    default: break;
    }
    set_changed();
}

const char* phaser_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* phaser_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading phaser_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency.get(), 2, "Hz");
    case 1: return parameter_reading::of(start_frequency.get(), 1, "%");
    case 2: return parameter_reading::of(range.get(), 1, "%");
    case 3: return parameter_reading::of(feedback.get(), 1, "%");
    case 4: return parameter_reading::of(spread.get(), 1, "%");
    case 5: return parameter_reading::of(dry_wet.get_db(), 1, "%");
    case 6: return parameter_reading::of_switch((option_word.load() & option_sync) != 0);
    case 7: return parameter_reading::of_note(speed.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

void phaser_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    const int32_t r = ramp_of(index);
    if (r >= 0) modifiers_[r].add(std::move(modifier));
}

void phaser_dsp_fx_module::clear_modifiers() {
    for (auto& list : modifiers_) list.clear();
}

bool phaser_dsp_fx_module::is_modulation_target(int32_t index) const { return index == -1 || ramp_of(index) >= 0; }

int32_t phaser_dsp_fx_module::get_modulation_target(int32_t index) const {
    const int32_t r = ramp_of(index);
    return r < 0 ? 0 : first_destination + r;
}

} // namespace dsp::sampler
