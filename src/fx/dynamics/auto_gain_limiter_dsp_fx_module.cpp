#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/dynamics/gain_table.h"

namespace dsp::sampler {

namespace {
constexpr float k_flush = 1e-7f;
constexpr float k_smoothing = 157.07964f; // 2 pi x 25 Hz
} // namespace

auto_gain_limiter_dsp_fx_module::auto_gain_limiter_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                                 uint32_t flags, const settings& s)
    : metered_dsp_fx_module(instance_name, id, flags, "", default_sample_rate), input_gain_(s.input_gain_db),
      threshold_(s.threshold_db), release_(s.release_ms, default_sample_rate, 10.0f, 2000.0f),
      soft_knee_(s.soft_knee), rings_(std::make_unique<float[]>(dynamics_channels * ring_size)) {
    reset();
}

auto_gain_limiter_dsp_fx_module::~auto_gain_limiter_dsp_fx_module() = default;

std::unique_ptr<auto_gain_limiter_dsp_fx_module> auto_gain_limiter_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const settings s{r->float_at(96), r->float_at(100), r->float_at(104), r->float_at(108)};
    auto m = std::make_unique<auto_gain_limiter_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool auto_gain_limiter_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, input_gain_.get_db());
    dfxm::put_float(chunk, 100, threshold_.get_db());
    dfxm::put_float(chunk, 104, release_.get_ms());
    dfxm::put_float(chunk, 108, soft_knee_.get());
    return true;
}

bool auto_gain_limiter_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<auto_gain_limiter_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    input_gain_ = other->input_gain_;
    threshold_ = other->threshold_;
    release_ = other->release_;
    soft_knee_ = other->soft_knee_;
    release_.set_sample_rate(get_sample_rate());
    take_preset_url(*other);
    reset();
    return true;
}

void auto_gain_limiter_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    release_.set_sample_rate(rate);
}

uint32_t auto_gain_limiter_dsp_fx_module::get_delay() const noexcept { return millisecond_delay(get_sample_rate(), ring_size); }

void auto_gain_limiter_dsp_fx_module::update_table() noexcept {
    // The mark first: values the view stores before raising it are read below.
    const bool marked = curve_rebuild_.exchange(0) != 0;
    const float threshold = threshold_.get_db();
    const float knee = soft_knee_.get();
    const float rate = get_sample_rate();
    if (!marked && !rebuild_always_ && threshold == table_threshold_db_ && knee == table_knee_ && rate == table_rate_)
        return;
    table_threshold_db_ = threshold;
    table_knee_ = knee;
    table_rate_ = rate;
    build_gain_table(table_.data(), limiter_table_shape, threshold, 0.0f, knee, rate);
    table_[table_steps + 1] = 0.0f;
}

void auto_gain_limiter_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const int32_t channel_count = get_channel_info().get_channel_count();
    const float fs = get_sample_rate();
    decay_meters(frames);
    update_table();
    const float a = float(std::exp(-1000.0 / (2.0 * double(fs))));
    const float r = time_coefficient(release_.get_frames());
    const float rise = 1.0f - (1.0f - a) - (1.0f - r);
    const float makeup = 1.0f / threshold_.get_gain();
    const float gi = input_gain_.get_gain();
    const uint32_t delay = get_delay();
    const float h = 2.0f * fs;
    const float b0 = k_smoothing / (h + k_smoothing);
    const float a1 = (k_smoothing - h) / (h + k_smoothing);
    const float* table = table_.data();

    const auto used = std::size_t(std::clamp<int32_t>(channel_count, 0, int32_t(dynamics_channels)));
    for (std::size_t c = 0; c < used; ++c) {
        float* x = channels[c];
        float* ring = rings_.get() + c * ring_size;
        channel_state& st = state_[c];
        float e = st.e, v_prev = st.v, s = st.s, peak_in = 0.0f, peak_out = 0.0f;
        uint32_t p = st.position;
        for (uint32_t i = 0; i < frames; ++i) {
            const float f = gi * x[i];
            const float level = std::fabs(f);
            peak_in = std::max(peak_in, level);
            const float delayed = ring[p];
            ring[p] = f;
            p = p + 1 >= delay ? 0 : p + 1;
            e = e <= level ? e * rise + level * (1.0f - a) : e * r;
            // Above full scale, or not a number, reads the last entry.
            const float pos = e <= 1.0f ? e * float(table_steps) : float(table_steps);
            const auto k = uint32_t(pos);
            const float frac = pos - float(k);
            const float v = frac * table[k + 1] + table[k] * (1.0f - frac);
            s = (v_prev + v) * b0 - s * a1;
            v_prev = v;
            const float y = delayed * makeup * s;
            peak_out = std::max(peak_out, std::fabs(y));
            x[i] = y;
        }
        // A position past a delay that shrank with the rate wraps at the next sample.
        st.position = p;
        st.e = std::isfinite(e) && e >= k_flush ? e : 0.0f;
        st.s = std::isfinite(s) && std::fabs(s) >= k_flush ? s : 0.0f;
        st.v = v_prev;
        meters_.at(input_bank, c).set_level(peak_in);
        meters_.at(output_bank, c).set_level(peak_out);
    }
}

void auto_gain_limiter_dsp_fx_module::reset() {
    state_.fill(channel_state{});
    std::fill_n(rings_.get(), dynamics_channels * ring_size, 0.0f);
    meters_.reset_extremes();
}

} // namespace dsp::sampler
