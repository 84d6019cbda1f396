#include "fx/dynamics/limiter_dsp_fx_module.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"threshold", "release", "output gain"};
constexpr const char* k_short_names[] = {"thresh.", "release", "out gain"};

// Writes a * b, a * b^2, ... into the positions before q of a ring of n, at most count of
// them, and stops at the first that already holds more: the envelope only ever grows.
void bridge(float* env, uint32_t q, uint32_t n, int32_t count, double a, double b) noexcept {
    double w = a;
    uint32_t pos = q;
    for (int32_t j = 0; j < count; ++j) {
        pos = pos == 0 ? n - 1 : pos - 1;
        w *= b;
        if (double(env[pos]) > w) break;
        env[pos] = float(w);
    }
}

} // namespace

limiter_dsp_fx_module::limiter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             const settings& s)
    : metered_dsp_fx_module(instance_name, id, flags, "", default_sample_rate), stored_gain_(s.stored_gain_db),
      threshold_(s.threshold_db), stored_time_(s.stored_time_ms, default_sample_rate, 0.1f, 200.0f),
      release_(s.release_ms, default_sample_rate, 10.0f, 2000.0f), output_gain_(s.output_gain_db),
      delay_(ring_size, dynamics_channels), envelope_(ring_size, dynamics_channels) {
    reset();
}

limiter_dsp_fx_module::~limiter_dsp_fx_module() = default;

std::unique_ptr<limiter_dsp_fx_module> limiter_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const settings s{r->float_at(96), r->float_at(100), r->float_at(104), r->float_at(108), r->float_at(112)};
    auto m = std::make_unique<limiter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool limiter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, stored_gain_.get_db());
    dfxm::put_float(chunk, 100, threshold_.get_db());
    dfxm::put_float(chunk, 104, stored_time_.get_ms());
    dfxm::put_float(chunk, 108, release_.get_ms());
    dfxm::put_float(chunk, 112, output_gain_.get_db());
    return true;
}

bool limiter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<limiter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    stored_gain_ = other->stored_gain_;
    threshold_ = other->threshold_;
    stored_time_ = other->stored_time_;
    release_ = other->release_;
    output_gain_ = other->output_gain_;
    stored_time_.set_sample_rate(get_sample_rate());
    release_.set_sample_rate(get_sample_rate());
    take_preset_url(*other);
    reset();
    return true;
}

void limiter_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    stored_time_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
}

uint32_t limiter_dsp_fx_module::get_look_ahead() const noexcept { return millisecond_delay(get_sample_rate(), ring_size); }

void limiter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (!decay_meters(frames)) return;
    const int32_t channel_count = get_channel_info().get_channel_count();
    const uint32_t n = get_look_ahead();
    const double g = time_coefficient(release_.get_frames());
    const float t = threshold_.get_gain();
    const float d = output_gain_.get_gain();

    const auto used = std::size_t(std::min<int32_t>(channel_count, int32_t(dynamics_channels)));
    for (std::size_t c = 0; c < used; ++c) {
        float* x = channels[c];
        float* delay = delay_[c];
        float* env = envelope_[c];
        channel_state& st = state_[c];
        double m = std::max(st.m, 1.0);
        double peak = st.peak;
        int32_t k = st.since_peak;
        uint32_t q = st.position;
        float peak_in = 0.0f, peak_out = 0.0f;
        for (uint32_t i = 0; i < frames; ++i) {
            q = q + 1 >= n ? 0 : q + 1;
            const float v = delay[q];
            const float w = v / env[q] * d;
            // The envelope never falls below 1, so a sample within the threshold is never raised
            // past the ceiling.
            m = m > 1.0 ? std::max(m * g, 1.0) : 1.0;
            float u = x[i] / t;
            float a = std::fabs(u);
            // A sample that is not finite is taken as silence: it would hold the envelope at
            // infinity and mute the channel for good.
            if (!(a <= FLT_MAX)) u = a = 0.0f;
            if (a > 1.0f && double(a) > m) {
                if (k >= 1 && uint32_t(k) + 1 < n) bridge(env, q, n, k - 1, a, std::pow(peak / a, 1.0 / k));
                bridge(env, q, n, int32_t(n) - 1, a, std::pow(double(env[q]) / a, 1.0 / n));
                k = 0;
                peak = a;
                m = a;
            }
            delay[q] = u;
            env[q] = float(m);
            if (uint32_t(k) < n) ++k; // only k below the look-ahead matters
            x[i] = w;
            peak_in = std::max(peak_in, std::fabs(v));
            peak_out = std::max(peak_out, std::fabs(w));
        }
        st.m = m;
        st.peak = peak;
        st.since_peak = k;
        st.position = q;
        meters_.at(input_bank, c).set_level(peak_in);
        meters_.at(output_bank, c).set_level(peak_out);
    }
}

void limiter_dsp_fx_module::reset() {
    const float t = threshold_.get_gain();
    for (std::size_t c = 0; c < dynamics_channels; ++c) {
        state_[c] = channel_state{t, t, 0, 0};
        std::fill_n(envelope_[c], ring_size, t);
        std::fill_n(delay_[c], ring_size, 0.0f);
    }
    meters_.set_range(-120.0f, 0.0f);
    meters_.reset_extremes();
}

float limiter_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return threshold_.get_normalized();
    case 1: return release_.get_normalized();
    case 2: return output_gain_.get_normalized();
    default: return -1.0f;
    }
}

void limiter_dsp_fx_module::set_value_normalized(int32_t index, float value) noexcept {
    switch (index) {
    case 0: threshold_.set_normalized(value); break;
    case 1: release_.set_normalized(value); break;
    case 2: output_gain_.set_normalized(value); break;
    default: break;
    }
}

void limiter_dsp_fx_module::set_parameter(int32_t index, float value) {
    set_value_normalized(index, value);
    set_changed();
}

const char* limiter_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* limiter_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading limiter_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(threshold_.get_db(), 1, "dB");
    case 1: return parameter_reading::of_time(release_.get_ms());
    case 2: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
