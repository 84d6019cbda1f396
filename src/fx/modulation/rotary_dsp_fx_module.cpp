#include "fx/modulation/rotary_dsp_fx_module.h"

#include <algorithm>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/tempo_sync.h"
#include "fx/core/wave_tables.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/modulation/modulated_tap.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"crossover", "dry wet mix", "low rate", "high rate", "low tremolo",
                                   "high tremolo", "output gain", "depth", "sync", "spread",
                                   "delay", "low rate", "high rate"};
constexpr const char* k_short_names[] = {"crossov.", "mix",    "low rate", "hi rate", "low trem", "hi trem", "out gain",
                                         "depth",    "sync",   "spread",   "delay",   "low note", "hi note"};
constexpr uint32_t k_quarter_turn = 1u << 30;
constexpr float k_tap_floor = 1e-9f;
constexpr float k_state_floor = 1e-7f;
constexpr float k_drum_level = 1.4f;
constexpr float k_tap_feedback = 0.25f;

float flushed(float v) noexcept { return v < k_state_floor && v > -k_state_floor ? 0.0f : v; }
// Inside the sample loop only values far below hearing go: a decay inside a long block would
// otherwise run on in subnormal numbers.
constexpr float k_loop_floor = 1e-20f;
float floored(float v) noexcept { return v < k_loop_floor && v > -k_loop_floor ? 0.0f : v; }

} // namespace

// What a block reads once from the members.
struct rotary_dsp_fx_module::block_values {
    uint32_t horn_step;
    uint32_t drum_step;
    cut_filter_dsp_fx_module::coefficients low_pass; // the crossover: F and I
    float high_gain;                                 // the crossover's h
    cut_filter_dsp_fx_module::coefficients doppler;  // k1 and k0
    float low_tremolo;
    float high_tremolo;
    float sweep; // G, frames
    float rate;
    float dry;
    float wet;
};

rotary_dsp_fx_module::rotary_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                           int32_t low_rate_sync_index, int32_t high_rate_sync_index,
                                           float crossover_hz, float delay_ms, float spread_percent,
                                           float dry_wet_percent, float low_rate_hz, float high_rate_hz,
                                           float low_tremolo_percent, float high_tremolo_percent,
                                           float output_gain_db, float depth_ms, uint32_t options,
                                           const media_synchronization* clock)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), crossover(crossover_hz), delay(delay_ms),
      spread(spread_percent), dry_wet_mix(dry_wet_percent), low_rate(low_rate_hz), high_rate(high_rate_hz),
      low_tremolo(low_tremolo_percent), high_tremolo(high_tremolo_percent), depth(depth_ms),
      low_rate_sync(clamp_tempo_index(low_rate_sync_index)), high_rate_sync(clamp_tempo_index(high_rate_sync_index)),
      option_flags(options), output_gain_(output_gain_db), gain_ramp_(output_gain_.get_gain()),
      lines_(line_frames, max_channels), states_(), clock_(clock) {
    reset();
}

std::unique_ptr<rotary_dsp_fx_module> rotary_dsp_fx_module::create_default(const media_synchronization* clock) {
    return std::make_unique<rotary_dsp_fx_module>("rotary", 0, fx_open, 10, 10, 800.0f, 0.0f, 100.0f, 100.0f, 0.32f,
                                                  0.32f, 100.0f, 50.0f, 0.0f, 2.2f, 0u, clock);
}

std::unique_ptr<rotary_dsp_fx_module> rotary_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk,
                                                                               const media_synchronization* clock) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const bool has_delay = r->get_state_version() > last_version_without_delay;
    auto m = std::make_unique<rotary_dsp_fx_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(116), r->int_at(124), r->float_at(96),
        has_delay ? r->float_at(100) : 0.0f, has_delay ? r->float_at(104) : 0.0f, r->float_at(108), r->float_at(112),
        r->float_at(120), r->float_at(128), r->float_at(132), r->float_at(136), r->float_at(140), r->word(144), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool rotary_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, crossover.get());
    dfxm::put_float(chunk, 100, delay.get());
    dfxm::put_float(chunk, 104, spread.get());
    dfxm::put_float(chunk, 108, dry_wet_mix.get());
    dfxm::put_float(chunk, 112, low_rate.get());
    dfxm::put_int(chunk, 116, low_rate_sync.load());
    dfxm::put_float(chunk, 120, high_rate.get());
    dfxm::put_int(chunk, 124, high_rate_sync.load());
    dfxm::put_float(chunk, 128, low_tremolo.get());
    dfxm::put_float(chunk, 132, high_tremolo.get());
    dfxm::put_float(chunk, 136, output_gain_.get_db());
    dfxm::put_float(chunk, 140, depth.get());
    dfxm::put_word(chunk, 144, option_flags.load());
    return true;
}

bool rotary_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<rotary_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    crossover.set(other->crossover.get());
    delay.set(other->delay.get());
    spread.set(other->spread.get());
    dry_wet_mix.set(other->dry_wet_mix.get());
    low_rate.set(other->low_rate.get());
    high_rate.set(other->high_rate.get());
    low_tremolo.set(other->low_tremolo.get());
    high_tremolo.set(other->high_tremolo.get());
    depth.set(other->depth.get());
    low_rate_sync = other->low_rate_sync.load();
    high_rate_sync = other->high_rate_sync.load();
    option_flags = other->option_flags.load();
    output_gain_.set(other->output_gain_.get_db());
    // The source was built at the default rate; the glide stays a tenth of this module's rate.
    const uint64_t length = gain_ramp_.get_length();
    static_cast<value_ramp&>(gain_ramp_) = other->gain_ramp_;
    gain_ramp_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

void rotary_dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    // The lines of all ten channels exist since construction: nothing to allocate here.
    dsp_fx_module::set_channel_info(info);
    reset();
}

void rotary_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    gain_ramp_.set_length(value_ramp::tenth_of(rate));
}

void rotary_dsp_fx_module::reset() {
    for (channel_state& s : states_) s = {};
    states_[0].horn_phase = k_quarter_turn;
    Audio::tools::clear_channels(lines_.channels(), line_frames, max_channels);
}

float rotary_dsp_fx_module::drum_speed() const noexcept {
    return float(lfo_speed((option_flags.load() & option_sync) != 0, low_rate.get(), low_rate_sync.load(), clock_));
}

float rotary_dsp_fx_module::horn_speed() const noexcept {
    return float(lfo_speed((option_flags.load() & option_sync) != 0, high_rate.get(), high_rate_sync.load(), clock_));
}

void rotary_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    const double fs = get_sample_rate();
    block_values v{};
    v.horn_step = oscillator_step(horn_speed(), fs);
    v.drum_step = oscillator_step(drum_speed(), fs);
    const double fc = crossover.get();
    v.low_pass = cut_filter_dsp_fx_module::coefficients_at(fc, fs, false);
    v.high_gain = cut_filter_dsp_fx_module::coefficients_at(fc, fs, true).b;
    v.doppler = cut_filter_dsp_fx_module::coefficients_at(doppler_low_pass_hz, fs, false);
    v.low_tremolo = low_tremolo.get() * 0.01f;
    v.high_tremolo = high_tremolo.get() * 0.01f;
    v.sweep = float(double(depth.get()) * fs * 0.001);
    v.rate = float(fs);
    v.wet = dry_wet_mix.get() * 0.01f;
    v.dry = 1.0f - v.wet;

    // Channels past the tenth have no state: they pass unchanged.
    const auto count = uint32_t(std::clamp(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    const float d = delay.get();
    if (get_channel_info().get_layout_id() == 1 && count == 2) {
        process_channel(channels[0], frames, lines_.get(0), states_[0], v, d);
        process_channel(channels[1], frames, lines_.get(1), states_[1], v, d * (1.0f + spread.get() * 0.01f));
    } else {
        for (uint32_t c = 0; c < count; ++c) process_channel(channels[c], frames, lines_.get(c), states_[c], v, d);
    }
    gain_ramp_.process(channels, frames, count);
}

void rotary_dsp_fx_module::process_channel(float* x, uint32_t n, float* line, channel_state& st,
                                           const block_values& v, float delay_ms) const noexcept {
    const float* table = dsp::get_wave_tables().sine;
    const float f_lp = v.low_pass.a;
    const float i_lp = v.low_pass.b;
    const float h = v.high_gain;
    const float k1 = v.doppler.a;
    const float k0 = v.doppler.b;
    const float base = float(double(delay_ms) * double(v.rate) * 0.001);

    float prev = st.previous_input;
    float low = st.low;
    float high = st.high;
    float prev_tap = st.previous_tap;
    float b = st.doppler;
    uint32_t horn = st.horn_phase;
    uint32_t drum = st.drum_phase;
    const uint32_t w = st.write_position;
    for (uint32_t k = 0; k < n; ++k) {
        const float in = x[k];
        const uint32_t p = (w + k) & (line_frames - 1);
        const float horn_value = dsp::read_wave_table(table, horn);
        const float drum_value = dsp::read_wave_table(table, drum);

        high = floored(h * (in - prev) - f_lp * high);
        low = floored(i_lp * (in + prev) - f_lp * low);
        prev = in;

        // Held inside the line: the right channel's longest delay passes its end from about
        // 126 kHz on. A rate that is not a number reads nothing but the newest frames.
        float r = base + v.sweep * (1.0f + horn_value);
        if (!(r <= max_read)) r = max_read;
        if (!(r >= 0.0f)) r = 0.0f;
        const float s = modulated_tap(line, line_frames - 1, p, r);
        const float a = s > k_tap_floor || s < -k_tap_floor ? s : 0.0f;
        b = floored(k0 * (a + prev_tap) - k1 * b);
        prev_tap = a;
        line[p] = k_tap_feedback * b + high;

        const float wet = (1.0f + v.low_tremolo * drum_value) * k_drum_level * low +
                          (1.0f + v.high_tremolo * horn_value) * (b + high);
        x[k] = v.wet * wet + v.dry * in;
        horn += v.horn_step;
        drum += v.drum_step;
    }
    st.previous_input = prev;
    st.low = flushed(low);
    st.high = flushed(high);
    st.previous_tap = prev_tap;
    st.doppler = flushed(b);
    st.horn_phase = horn;
    st.drum_phase = drum;
    st.write_position = uint16_t(w + n);
}

float rotary_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return crossover.get_normalized();
    case 1: return dry_wet_mix.get_normalized();
    case 2: return low_rate.get_normalized();
    case 3: return high_rate.get_normalized();
    case 4: return low_tremolo.get_normalized();
    case 5: return high_tremolo.get_normalized();
    case 6: return output_gain_.get_normalized();
    case 7: return depth.get_normalized();
    case 8: return (option_flags.load() & option_sync) != 0 ? 1.0f : 0.0f;
    case 9: return spread.get_normalized();
    case 10: return delay.get_normalized();
    case 11: return tempo_control_of_index(low_rate_sync.load());
    case 12: return tempo_control_of_index(high_rate_sync.load());
    default: return -1.0f;
    }
}

void rotary_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: crossover.set_normalized(value); break;
    case 1: dry_wet_mix.set_normalized(value); break;
    case 2: low_rate.set_normalized(value); break;
    case 3: high_rate.set_normalized(value); break;
    case 4: low_tremolo.set_normalized(value); break;
    case 5: high_tremolo.set_normalized(value); break;
    case 6:
        output_gain_.set_normalized(value);
        gain_ramp_.set_target(output_gain_.get_gain());
        break;
    case 7: depth.set_normalized(value); break;
    case 8: option_flags.set_bits(option_sync, value == 1.0f); break;
    case 9: spread.set_normalized(value); break;
    case 10: delay.set_normalized(value); break;
    // Control values outside 0..1 are held to the ends of the order table.
    case 11: low_rate_sync = tempo_index_of_control(value); break;
    case 12: high_rate_sync = tempo_index_of_control(value); break;
    default: break;
    }
    set_changed();
}

const char* rotary_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* rotary_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading rotary_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(crossover.get(), 0, "Hz");
    case 1: return parameter_reading::of(dry_wet_mix.get(), 1, "%");
    case 2: return parameter_reading::of(low_rate.get(), 2, "Hz");
    case 3: return parameter_reading::of(high_rate.get(), 2, "Hz");
    case 4: return parameter_reading::of(low_tremolo.get(), 1, "%");
    case 5: return parameter_reading::of(high_tremolo.get(), 1, "%");
    case 6: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 7: return parameter_reading::of_time(depth.get());
    case 8: return parameter_reading::of_switch((option_flags.load() & option_sync) != 0);
    case 9: return parameter_reading::of(spread.get(), 1, "%");
    case 10: return parameter_reading::of_time(delay.get());
    case 11: return parameter_reading::of_note(low_rate_sync.load());
    case 12: return parameter_reading::of_note(high_rate_sync.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
