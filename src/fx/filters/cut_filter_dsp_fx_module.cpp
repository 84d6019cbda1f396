#include "fx/filters/cut_filter_dsp_fx_module.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/oversampled_svf.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "slope"};
constexpr const char* k_short_names[] = {"freq.", "slope"};

float clamp_unit(float y) noexcept {
    const float c = (std::fabs(y) + 1.0f - std::fabs(y - 1.0f)) * 0.5f;
    return c == c ? c : 0.0f;
}

// Sections 1..Sections of one channel; Sign is -1 for the low cut, +1 for the hi cut.
template <int Sections, int Sign>
void run(float* x, uint32_t n, block_curve a, block_curve b, cut_filter_dsp_fx_module::channel_state& st) noexcept {
    float out[Sections], in[Sections];
    for (int s = 0; s < Sections; ++s) {
        out[s] = st.out[s];
        in[s] = st.in[s];
    }
    const float* ap = a.values;
    const float* bp = b.values;
    for (uint32_t i = 0; i < n; ++i) {
        float v = oversampled_svf::finite_or_zero(x[i]);
        const float av = *ap, bv = *bp;
        ap += a.step;
        bp += b.step;
        for (int s = 0; s < Sections; ++s) {
            const float y = bv * (v + float(Sign) * in[s]) - av * out[s];
            in[s] = v;
            out[s] = y;
            v = y;
        }
        x[i] = v;
    }
    for (int s = 0; s < Sections; ++s) {
        st.out[s] = out[s];
        st.in[s] = in[s];
    }
}

template <int Sign>
void run_slope(int32_t slope, float* x, uint32_t n, block_curve a, block_curve b,
               cut_filter_dsp_fx_module::channel_state& st) noexcept {
    switch (slope) {
    case 0: run<1, Sign>(x, n, a, b, st); break;
    case 1: run<2, Sign>(x, n, a, b, st); break;
    case 2: run<3, Sign>(x, n, a, b, st); break;
    case 3: run<4, Sign>(x, n, a, b, st); break;
    default: break; // outside 0..3 the channel passes unchanged
    }
}
} // namespace

cut_filter_dsp_fx_module::cut_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   int32_t slope, float frequency)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency_(frequency), slope_(slope),
      state_(), frequency_ramp_(frequency_control(frequency_.get())) {
    reset();
}

cut_filter_dsp_fx_module::coefficients cut_filter_dsp_fx_module::coefficients_of(float control, double sample_rate,
                                                                                 bool low_cut) noexcept {
    const double y = clamp_unit(control);
    const float fc = 19990.0f * float(y * y * y) + 10.0f;
    return coefficients_at(fc, sample_rate, low_cut);
}

cut_filter_dsp_fx_module::coefficients cut_filter_dsp_fx_module::coefficients_at(double fc, double sample_rate,
                                                                                 bool low_cut) noexcept {
    // The arc tangent where the bilinear prewarp would take the tangent: the corner at control 1
    // lands near 10.7 kHz at 44100 Hz, not at 20 kHz. Stored sounds are voiced with it; keep it.
    const double theta = std::atan(std::numbers::pi * fc / sample_rate);
    const float wa = float(2.0 * theta * sample_rate);
    const float h = float(2.0 * sample_rate);
    const float a = (wa - h) / (wa + h);
    const float b = low_cut ? h / (wa + h) : wa / (wa + h);
    return {a, b};
}

float cut_filter_dsp_fx_module::frequency_control(float hz) noexcept {
    const float ratio = values::clamp_control((hz - 10.0f) / 19990.0f);
    return float(std::cbrt(double(ratio)));
}

std::unique_ptr<cut_filter_dsp_fx_module> cut_filter_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    const int32_t type = peek_fx_chunk(chunk).type_id;
    if (type != low_cut_filter_dsp_fx_module::type_id && type != hi_cut_filter_dsp_fx_module::type_id) return nullptr;
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    std::unique_ptr<cut_filter_dsp_fx_module> m;
    if (type == low_cut_filter_dsp_fx_module::type_id)
        m = std::make_unique<low_cut_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                           r->float_at(96));
    else
        m = std::make_unique<hi_cut_filter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                          r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool cut_filter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, slope_.load());
    return true;
}

cut_filter_dsp_fx_module& cut_filter_dsp_fx_module::operator=(const cut_filter_dsp_fx_module& other) {
    dsp_fx_module::operator=(other);
    frequency_ = other.frequency_;
    slope_ = other.slope_;
    frequency_ramp_ = other.frequency_ramp_;
    reset();
    return *this;
}

bool cut_filter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<cut_filter_dsp_fx_module*>(&source);
    if (other == nullptr || other->get_type_id() != get_type_id()) return false;
    frequency_ = other->frequency_;
    slope_ = other->slope_;
    frequency_ramp_.assign_keeping_length(other->frequency_ramp_);
    take_preset_url(*other);
    reset();
    return true;
}

float cut_filter_dsp_fx_module::set_frequency_normalized(float x) noexcept {
    const float clamped = values::clamp_control(x);
    const float hz = float(int32_t(double(clamped) * 19990.0 + 0.5) + 10);
    frequency_.set(hz);
    const double ratio = (double(hz) - 10.0) * 0.00005002501250625313;
    const float position = float(ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio);
    const float target = float(std::pow(double(position), 0.3333333333333333));
    frequency_ramp_.set_target(target);
    return target;
}

void cut_filter_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    const double frames = 0.1 * double(rate);
    frequency_ramp_.set_length(frames > 0.0 ? uint64_t(frames) : 0);
}

void cut_filter_dsp_fx_module::reset() {
    for (channel_state& s : state_) s = {};
}

void cut_filter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    memory::buffers<float>& curves = ctx[render_buffers::effect_curves];
    const double rate = get_sample_rate();
    const bool low = is_low_cut();
    const value_ramp::segment seg = frequency_ramp_.next_block(frames);
    const uint32_t step = modulated_curves<2>(
        frequency_modifiers_, curves.get(2), {curves.get(0), curves.get(1)}, seg, frames, ctx, [rate, low](float y) {
            const coefficients c = coefficients_of(y, rate, low);
            return std::array<float, 2>{c.a, c.b};
        });
    const block_curve a{curves.get(0), step};
    const block_curve b{curves.get(1), step};

    const int32_t slope = slope_.load();
    const int32_t count = get_channel_info().get_channel_count();
    for (uint32_t ch = 0; ch < max_channels && int32_t(ch) < count; ++ch) {
        channel_state& st = state_[ch];
        if (low) run_slope<-1>(slope, channels[ch], frames, a, b, st);
        else run_slope<1>(slope, channels[ch], frames, a, b, st);
        for (int s = 0; s < max_sections; ++s) {
            if (!(std::fabs(st.out[s]) >= oversampled_svf::flush_threshold) || std::isinf(st.out[s])) st.out[s] = 0.0f;
            // Inputs are kept as they are, unless they are not finite.
            st.in[s] = oversampled_svf::finite_or_zero(st.in[s]);
        }
    }
}

float cut_filter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_.get_normalized();
    case 1: return float(slope_.load()) / 3.0f;
    default: return -1.0f;
    }
}

void cut_filter_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    case 1: slope_ = int32_t(values::clamp_control(value) * 3.0f + 0.5f); break;
    default: break;
    }
    set_changed();
}

const char* cut_filter_dsp_fx_module::get_parameter_name(int32_t index) const {
    return name_at(k_names, index);
}

parameter_reading cut_filter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency_.get(), 0, "Hz");
    case 1: return parameter_reading::of_choice(section_slope_labels, slope_.load(), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

const char* cut_filter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

void cut_filter_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) frequency_modifiers_.add(std::move(modifier));
}

int32_t cut_filter_dsp_fx_module::get_modulation_target(int32_t index) const {
    if (index != 0) return 0;
    return is_low_cut() ? 79 : 81;
}

} // namespace dsp::sampler
