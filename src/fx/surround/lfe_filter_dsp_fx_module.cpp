#include "fx/surround/lfe_filter_dsp_fx_module.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "fx/core/audio_channel_info.h"
#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/oversampled_svf.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "volume", "slope"};
constexpr const char* k_short_names[] = {"freq.", "vol.", "slope"};
// The slopes the parameter reaches, by position.
constexpr int32_t k_slopes[] = {0, 1, 2, 3, 4, 5, 9, 11};
constexpr int32_t k_positions = 8;
// Section outputs below this are 0 at once: a decay inside a long block never turns subnormal.
constexpr float k_section_floor = 1e-20f;

bool usable_rate(double rate) noexcept { return rate > 0.0 && std::isfinite(rate); }

int32_t position_of_slope(int32_t slope) noexcept {
    for (int32_t p = 0; p < k_positions; ++p)
        if (k_slopes[p] == slope) return p;
    // 6, 7, 8, 10 and anything a foreign chunk holds show as the first position.
    return 0;
}
} // namespace

crossover_filter_dsp_fx_module::crossover_filter_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                               uint32_t flags, int32_t slope, uint32_t mode,
                                                               float frequency, float volume_db)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency_(frequency), slope_(slope),
      state_(), frequency_ramp_(frequency_control(frequency_.get())), volume_(volume_db),
      gain_(volume_.get_gain()), mode_(mode) {
    reset();
}

crossover_filter_dsp_fx_module::coefficients crossover_filter_dsp_fx_module::coefficients_of(float control,
                                                                                           double sample_rate,
                                                                                           bool low_pass) noexcept {
    // Exactly 0..1 (NaN to 0): a curve past the top must land on 300 Hz, not a rounding above it.
    const double u = values::clamp_control(control);
    const double f = 10.0 + 290.0 * u * u * u;
    // No rate gives no filter: the coefficients of the default rate stay finite.
    if (!usable_rate(sample_rate)) sample_rate = default_sample_rate;
    const double fs2 = 2.0 * sample_rate;
    // The arc tangent where a bilinear prewarp would take the tangent; at these frequencies
    // the two barely differ, and stored sounds are voiced with it.
    const double wa = fs2 * std::atan(std::numbers::pi * f / sample_rate);
    const float a = float((wa - fs2) / (wa + fs2));
    const float b = float(low_pass ? wa / (wa + fs2) : fs2 / (wa + fs2));
    return {a, b};
}

float crossover_filter_dsp_fx_module::frequency_control(float hz) noexcept {
    const float ratio = values::clamp_control((hz - 10.0f) / 290.0f);
    return float(std::cbrt(double(ratio)));
}

int32_t crossover_filter_dsp_fx_module::sections_of_slope(int32_t slope) noexcept {
    for (int32_t s : k_slopes)
        if (s == slope) return slope + 1;
    return 0;
}

std::unique_ptr<crossover_filter_dsp_fx_module> crossover_filter_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    const int32_t type = peek_fx_chunk(chunk).type_id;
    if (type != lfe_filter_dsp_fx_module::type_id && type != satellites_filter_dsp_fx_module::type_id) return nullptr;
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    std::unique_ptr<crossover_filter_dsp_fx_module> m;
    if (type == lfe_filter_dsp_fx_module::type_id)
        m = std::make_unique<lfe_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                       r->word(108), r->float_at(96), r->float_at(104));
    else
        m = std::make_unique<satellites_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                              r->int_at(100), r->float_at(96), r->float_at(104));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool crossover_filter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    dfxm::put_float(chunk, 104, volume_.get_db());
    dfxm::put_word(chunk, 108, is_low_pass() ? mode_.load() : 0u);
    return true;
}

crossover_filter_dsp_fx_module& crossover_filter_dsp_fx_module::operator=(const crossover_filter_dsp_fx_module& other) {
    dsp_fx_module::operator=(other);
    frequency_ = other.frequency_;
    slope_ = other.slope_;
    volume_ = other.volume_;
    mode_ = other.mode_;
    // Straight to the new values; the ramp lengths stay this module's.
    frequency_ramp_.jump_to(frequency_control(frequency_.get()));
    gain_.jump_to(volume_.get_gain());
    reset();
    return *this;
}

void crossover_filter_dsp_fx_module::set_sample_rate(float rate) {
    // A rate of 0 or not a number keeps the last valid one and its coefficients.
    if (!usable_rate(rate)) return;
    dsp_fx_module::set_sample_rate(rate);
    const uint64_t frames = value_ramp::glide_length(rate);
    frequency_ramp_.set_length(frames);
    gain_.set_length(frames);
}

void crossover_filter_dsp_fx_module::reset() {
    for (section_state& s : state_) s = {};
}

void crossover_filter_dsp_fx_module::filter(float* x, uint32_t n, const float* a, const float* b, uint32_t step,
                                            value_ramp::segment gain, section_state& st) const noexcept {
    const int32_t sections = sections_of_slope(slope_.load());
    if (sections == 0) return;
    const bool low = is_low_pass();
    const float sign = low ? 1.0f : -1.0f;
    float out[max_sections], in[max_sections];
    for (int s = 0; s < sections; ++s) {
        out[s] = st.out[s];
        in[s] = st.in[s];
    }
    const float gain_step = gain.step(n);
    for (uint32_t i = 0; i < n; ++i) {
        float v = oversampled_svf::finite_or_zero(x[i]);
        const float av = a[i * step], bv = b[i * step];
        for (int s = 0; s < sections; ++s) {
            float y = (v + sign * in[s]) * bv - out[s] * av;
            if (y < k_section_floor && y > -k_section_floor) y = 0.0f;
            in[s] = v;
            out[s] = y;
            v = y;
        }
        x[i] = v * (gain.start + float(i) * gain_step);
    }
    for (int s = 0; s < sections; ++s) {
        // Tails below 1e-9 end here, before they turn subnormal.
        st.out[s] = std::fabs(out[s]) < oversampled_svf::flush_threshold || !std::isfinite(out[s]) ? 0.0f : out[s];
        st.in[s] = oversampled_svf::finite_or_zero(in[s]);
    }
}

void crossover_filter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    memory::buffers<float>& curves = ctx[render_buffers::effect_curves];
    const double rate = get_sample_rate();
    const bool low = is_low_pass();
    const value_ramp::segment seg = frequency_ramp_.next_block(frames);
    const uint32_t step = modulated_curves<2>(frequency_modifiers_, curves.get(2), {curves.get(0), curves.get(1)},
                                              seg, frames, ctx, [rate, low](float u) {
                                                  const coefficients c = coefficients_of(u, rate, low);
                                                  return std::array<float, 2>{c.a, c.b};
                                              });
    const value_ramp::segment gain = gain_.next_block(frames);

    const audio_channel_info& info = get_channel_info();
    const int32_t layout = info.get_layout_id();
    const int32_t count = info.get_channel_count();
    if (low) {
        const int32_t lfe = audio_channel_info::channel_of_position(layout, audio_channel_info::pos_lfe);
        if (lfe < 0 || lfe >= count) return;
        if ((mode_.load() & mode_downmix) != 0) {
            bool first = true;
            float* dst = channels[lfe];
            for (int32_t ch = 0; ch < count; ++ch) {
                const int32_t pos = audio_channel_info::position_of_channel(layout, ch);
                if (pos < 0 || pos == audio_channel_info::pos_lfe) continue;
                const float* src = channels[ch];
                if (first) std::copy(src, src + frames, dst);
                else
                    for (uint32_t i = 0; i < frames; ++i) dst[i] += src[i];
                first = false;
            }
        }
        filter(channels[lfe], frames, curves.get(0), curves.get(1), step, gain, state_[0]);
        return;
    }
    for (int32_t ch = 0; ch < count && uint32_t(ch) < state_sets; ++ch) {
        const int32_t pos = audio_channel_info::position_of_channel(layout, ch);
        if (pos < 0 || pos == audio_channel_info::pos_lfe) continue;
        filter(channels[ch], frames, curves.get(0), curves.get(1), step, gain, state_[ch]);
    }
}

float crossover_filter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_.get_normalized();
    case 1: return volume_.get_normalized();
    case 2: return float(position_of_slope(slope_.load())) / 7.0f;
    default: return -1.0f;
    }
}

void crossover_filter_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0:
        frequency_.set_normalized(value);
        frequency_ramp_.set_target(frequency_control(frequency_.get()));
        break;
    case 1:
        volume_.set_normalized(value);
        gain_.set_target(volume_.get_gain());
        break;
    case 2: slope_ = k_slopes[int32_t(values::clamp_control(value) * 7.0f + 0.5f)]; break;
    default: break;
    }
    set_changed();
}

const char* crossover_filter_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

const char* crossover_filter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading crossover_filter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency_.get(), 0, "Hz");
    case 1: return parameter_reading::of(volume_.get_db(), 1, "dB");
    case 2:
        return parameter_reading::of_choice(cut_filter_dsp_fx_module::section_slope_labels,
                                            position_of_slope(slope_.load()), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

void crossover_filter_dsp_fx_module::add_modifier(int32_t index,
                                                  std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) frequency_modifiers_.add(std::move(modifier));
}

int32_t crossover_filter_dsp_fx_module::get_modulation_target(int32_t index) const {
    if (index != 0) return 0;
    return is_low_pass() ? 82 : 80;
}

} // namespace dsp::sampler
