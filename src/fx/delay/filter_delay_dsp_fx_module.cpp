#include "fx/delay/filter_delay_dsp_fx_module.h"

#include <algorithm>
#include <complex>
#include <numbers>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"

namespace dsp::sampler {

namespace {
float normalized_hz(float hz) noexcept { return values::clamp_control((hz - 10.0f) / 19990.0f); }
} // namespace

std::array<float, delay_dsp_fx_module::real_count> filter_delay_dsp_fx_module::delay_reals(
    std::span<const float, real_count> reals) {
    std::array<float, delay_dsp_fx_module::real_count> r{};
    std::copy(reals.begin(), reals.begin() + 8, r.begin());
    std::copy(reals.begin() + 10, reals.end(), r.begin() + 8);
    return r;
}

filter_delay_dsp_fx_module::filter_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                       std::span<const int32_t, integer_count> integers,
                                                       std::span<const float, real_count> reals,
                                                       const media_synchronization* host_time)
    : delay_dsp_fx_module(type_id, record_size, first_destination, instance_name, id, flags, integers,
                          delay_reals(reals), host_time),
      low_cut_(reals[8]), hi_cut_(reals[9]) {
    if (low_cut_.get() > hi_cut_.get()) low_cut_.set(hi_cut_.get());
}

std::unique_ptr<filter_delay_dsp_fx_module> filter_delay_dsp_fx_module::create_default(
    bool surround, const media_synchronization* host_time) {
    const std::unique_ptr<delay_dsp_fx_module> d = delay_dsp_fx_module::create_default(surround, host_time);
    std::array<int32_t, integer_count> ints{};
    ints[2] = int32_t(d->get_options());
    for (int32_t s = 0; s < slot_count; ++s) ints[std::size_t(s < 2 ? s : s + 1)] = d->get_note(s);
    std::array<float, real_count> reals{};
    std::size_t i = 0;
    for (int32_t s = 0; s < slot_count; ++s) {
        reals[i++] = d->get_time(s);
        reals[i++] = d->get_feedback(s);
        if (s < 2) reals[i++] = d->get_panorama(s);
        reals[i++] = d->get_mix(s);
        if (s == 1) {
            reals[i++] = 10;
            reals[i++] = 20000;
        }
    }
    return std::make_unique<filter_delay_dsp_fx_module>("filter delay", 0, 2, ints, reals, host_time);
}

std::unique_ptr<filter_delay_dsp_fx_module> filter_delay_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const stored_values v = read_delay_fields(*r);
    std::array<float, real_count> reals{};
    std::copy(v.reals.begin(), v.reals.begin() + 8, reals.begin());
    reals[8] = r->float_at(284);
    reals[9] = r->float_at(288);
    std::copy(v.reals.begin() + 8, v.reals.end(), reals.begin() + 10);
    auto m = std::make_unique<filter_delay_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), v.integers,
                                                          reals, host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool filter_delay_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    put_delay_fields(chunk);
    dfxm::put_float(chunk, 284, low_cut_.get());
    dfxm::put_float(chunk, 288, hi_cut_.get());
    return true;
}

void filter_delay_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time())) return;
    set_sample_rate(get_sample_rate()); // sizes the memory for the loaded settings
}

bool filter_delay_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<filter_delay_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    low_cut_ = other->low_cut_;
    hi_cut_ = other->hi_cut_;
    band_changed_ = 1;
    return take_delay_settings(*other);
}

void filter_delay_dsp_fx_module::update_band(float rate) noexcept {
    if (band_changed_.load() == 0 && rate == band_rate_) return;
    band_changed_ = 0;
    band_rate_ = rate;
    const auto low = cut_filter_dsp_fx_module::coefficients_of(
        cut_filter_dsp_fx_module::frequency_control(low_cut_.get()), rate, true);
    const auto hi = cut_filter_dsp_fx_module::coefficients_of(
        cut_filter_dsp_fx_module::frequency_control(hi_cut_.get()), rate, false);
    low_a_ = low.a;
    low_b_ = low.b;
    hi_a_ = hi.a;
    hi_b_ = hi.b;
}

std::complex<double> filter_delay_dsp_fx_module::band_response(double hz) const noexcept {
    const float rate = get_sample_rate();
    const auto l = cut_filter_dsp_fx_module::coefficients_of(
        cut_filter_dsp_fx_module::frequency_control(low_cut_.get()), rate, true);
    const auto h = cut_filter_dsp_fx_module::coefficients_of(
        cut_filter_dsp_fx_module::frequency_control(hi_cut_.get()), rate, false);
    const double w = 2.0 * std::numbers::pi * hz / double(rate);
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> low = double(l.b) * (1.0 - z1) / (1.0 + double(l.a) * z1);
    const std::complex<double> hi = double(h.b) * (1.0 + z1) / (1.0 + double(h.a) * z1);
    return low * hi;
}

float filter_delay_dsp_fx_module::get_parameter(int32_t index) const {
    if (index == 12) return normalized_hz(low_cut_.get());
    if (index == 13) return normalized_hz(hi_cut_.get());
    return delay_dsp_fx_module::get_parameter(index);
}

void filter_delay_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 12 || index == 13) {
        if (index == 12) set_low_cut(value);
        else set_hi_cut(value);
        set_changed();
        return;
    }
    delay_dsp_fx_module::set_parameter(index, value);
}

const char* filter_delay_dsp_fx_module::get_parameter_name(int32_t index) const {
    if (index == 12) return "low cut";
    if (index == 13) return "hi cut";
    return delay_dsp_fx_module::get_parameter_name(index);
}

const char* filter_delay_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    if (index == 12 || index == 13) return get_parameter_name(index);
    return delay_dsp_fx_module::get_parameter_short_name(index);
}

parameter_reading filter_delay_dsp_fx_module::read_parameter(int32_t index) const {
    if (index == 12) return parameter_reading::of(low_cut_.get(), 0, "Hz");
    if (index == 13) return parameter_reading::of(hi_cut_.get(), 0, "Hz");
    return delay_dsp_fx_module::read_parameter(index);
}

void filter_delay_dsp_fx_module::set_low_cut(float x) noexcept {
    low_cut_.set_normalized(std::min(values::clamp_control(x), normalized_hz(hi_cut_.get())));
    band_changed_ = 1;
}

void filter_delay_dsp_fx_module::set_hi_cut(float x) noexcept {
    hi_cut_.set_normalized(std::max(values::clamp_control(x), normalized_hz(low_cut_.get())));
    band_changed_ = 1;
}

} // namespace dsp::sampler
