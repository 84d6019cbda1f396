#include "fx/modulation/wah_wah_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"sensitivity", "attack",     "release",    "curve",
                                   "output gain", "low range",  "high range", "wah mode"};
constexpr const char* k_short_names[] = {"sens.", "attack", "release", "curve", "out gain", "low", "high", "mode"};
constexpr float k_time_max = 1000.0f;
constexpr float k_damping = 1.08f;
constexpr float k_g_floor = 0.003f;
constexpr float k_g_ceiling = 0.95f;
constexpr float k_flush = 1e-9f;

// One block of both stages over n channels at once (the channels' filters are independent, so
// running two side by side lets their updates overlap). g is read with step 0 or 1.
template <uint32_t N>
void filter_block(float* const* x, std::array<float, 6>* const* state, uint32_t n, const float* g, uint32_t g_step,
                  float gain) noexcept {
    float lp1[N], bp1[N], lp2[N], bp2[N];
    for (uint32_t c = 0; c < N; ++c) {
        lp1[c] = (*state[c])[0];
        bp1[c] = (*state[c])[1];
        lp2[c] = (*state[c])[2];
        bp2[c] = (*state[c])[3];
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float gi = g[i * g_step];
        for (uint32_t c = 0; c < N; ++c) {
            const float in = x[c][i];
            float l1 = lp1[c], b1 = bp1[c], l2 = lp2[c], b2 = bp2[c];
            for (int k = 0; k < 4; ++k) {
                b1 = b1 + gi * (in - k_damping * b1 - l1);
                l1 = l1 + gi * b1;
            }
            for (int k = 0; k < 4; ++k) {
                b2 = b2 + gi * (l1 - k_damping * b2 - l2);
                l2 = l2 + gi * b2;
            }
            lp1[c] = l1;
            bp1[c] = b1;
            lp2[c] = l2;
            bp2[c] = b2;
            x[c][i] = l2 * gain;
        }
    }
    for (uint32_t c = 0; c < N; ++c) {
        std::array<float, 6>& s = *state[c];
        s[0] = lp1[c];
        s[1] = bp1[c];
        s[2] = lp2[c];
        s[3] = bp2[c];
        // Decayed states go to zero before they turn denormal.
        for (float& v : s)
            if (std::fabs(v) < k_flush) v = 0.0f;
    }
}

} // namespace

wah_wah_dsp_fx_module::wah_wah_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             const settings& s)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), wah_mode_(s.wah_mode),
      sensitivity_(s.sensitivity), attack_(s.attack, default_sample_rate, 0.0f, k_time_max),
      release_(s.release, default_sample_rate, 0.0f, k_time_max), curve_(s.curve), output_gain_(s.output_gain),
      low_range_(s.low_range), high_range_(s.high_range), reserved_(s.reserved),
      // A level of 0 would never rise (it rises by multiplication): it starts at the floor.
      level_(std::max(sensitivity_.get() * 0.01f, level_floor)) {
    reset();
}

std::unique_ptr<wah_wah_dsp_fx_module> wah_wah_dsp_fx_module::create_default() {
    return std::make_unique<wah_wah_dsp_fx_module>("wah wah", 0, fx_open, settings{});
}

std::unique_ptr<wah_wah_dsp_fx_module> wah_wah_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    settings s;
    s.wah_mode = r->int_at(96);
    s.sensitivity = r->float_at(100);
    s.attack = r->float_at(104);
    s.release = r->float_at(108);
    s.curve = r->float_at(112);
    s.output_gain = r->float_at(116);
    s.low_range = r->float_at(120);
    s.high_range = r->float_at(124);
    s.reserved = r->int_at(128);
    auto m = std::make_unique<wah_wah_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool wah_wah_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, wah_mode_.load());
    dfxm::put_float(chunk, 100, sensitivity_.get());
    dfxm::put_float(chunk, 104, attack_.get_ms());
    dfxm::put_float(chunk, 108, release_.get_ms());
    dfxm::put_float(chunk, 112, curve_.get());
    dfxm::put_float(chunk, 116, output_gain_.get_db());
    dfxm::put_float(chunk, 120, low_range_.get());
    dfxm::put_float(chunk, 124, high_range_.get());
    dfxm::put_int(chunk, 128, reserved_.load());
    return true;
}

bool wah_wah_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<wah_wah_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    wah_mode_ = other->wah_mode_.load();
    sensitivity_ = other->sensitivity_;
    // The source was built at the default rate: the times come, their frames follow this
    // module's rate.
    attack_.set(other->attack_.get_ms());
    release_.set(other->release_.get_ms());
    curve_ = other->curve_;
    output_gain_ = other->output_gain_;
    low_range_ = other->low_range_;
    high_range_ = other->high_range_;
    reserved_ = other->reserved_.load();
    level_ = other->level_;
    take_preset_url(*other);
    reset();
    return true;
}

void wah_wah_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    attack_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
}

void wah_wah_dsp_fx_module::reset() {
    for (channel_state& s : states_) s.fill(0.0f);
}

double wah_wah_dsp_fx_module::shape(float level, float curve) noexcept {
    const double k = double(curve) * 0.01;
    const double x = (std::fabs(double(level)) + 1.0 - std::fabs(double(level) - 1.0)) * 0.5;
    if (k < 0.0) return std::pow(x, 1.0 - 9.0 * k);
    if (k > 0.0) return 1.0 - std::pow(1.0 - x, 1.0 + 9.0 * k);
    return x;
}

float wah_wah_dsp_fx_module::coefficient(float hz, float rate) noexcept {
    const float g = float(2.0 * std::sin(std::numbers::pi * double(hz) / (4.0 * double(rate))));
    if (g > k_g_ceiling) return k_g_ceiling;
    if (!(g >= k_g_floor)) return k_g_floor; // also not a number
    return g;
}

void wah_wah_dsp_fx_module::glide(uint32_t n) noexcept {
    const float target = sensitivity_.get() * 0.01f;
    float t = level_;
    if (target > t) {
        const uint64_t frames = attack_.get_frames();
        if (frames == 0) {
            // No attack time: at the target at once (the factor 1/A would be infinite).
            t = target;
        } else {
            const float up = float(1.0 / std::exp(-1.0 / double(frames)));
            t = std::max(t, level_floor);
            for (uint32_t i = 0; i < n; ++i) t *= up;
            if (t > target) t = target;
            else if (t > 1.0f) t = 1.0f;
        }
    } else {
        const uint64_t frames = release_.get_frames();
        const float down = frames == 0 ? 0.0f : std::exp(-1.0f / float(frames));
        for (uint32_t i = 0; i < n; ++i) t *= down;
        if (t < target) t = target;
        else if (t < level_floor) t = level_floor;
    }
    level_ = t;
}

void wah_wah_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const float curve = curve_.get();
    const double s0 = shape(level_, curve);
    glide(frames);
    const double s1 = shape(level_, curve);
    const int32_t count = get_channel_info().get_channel_count();
    if (count <= 0) return;

    const double low = low_range_.get();
    const double span = double(high_range_.get()) - low;
    const float f0 = float(low + s0 * span);
    const float step = float((s1 - s0) * span / double(frames));
    const float rate = get_sample_rate();
    // Every channel sweeps the same frequencies: their coefficients are computed once.
    float* g = ctx[render_buffers::effect_curves].get(0);
    uint32_t g_step = 0;
    if (step == 0.0f) {
        g[0] = coefficient(f0, rate);
    } else {
        float f = f0;
        for (uint32_t i = 0; i < frames; ++i) {
            g[i] = coefficient(f, rate);
            f += step;
        }
        g_step = 1;
    }

    const float gain = output_gain_.get_gain();
    const uint32_t filtered = std::min(uint32_t(count), max_channels);
    uint32_t c = 0;
    for (; c + 2 <= filtered; c += 2) {
        channel_state* pair[2] = {&states_[c], &states_[c + 1]};
        filter_block<2>(channels + c, pair, frames, g, g_step, gain);
    }
    if (c < filtered) {
        channel_state* one[1] = {&states_[c]};
        filter_block<1>(channels + c, one, frames, g, g_step, gain);
    }
}

float wah_wah_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return sensitivity_.get_normalized();
    case 1: return attack_.get_normalized();
    case 2: return release_.get_normalized();
    case 3: return curve_.get_normalized();
    case 4: return output_gain_.get_normalized();
    case 5: return low_range_.get_normalized();
    case 6: return high_range_.get_normalized();
    case 7: return float(wah_mode_.load());
    default: return -1.0f;
    }
}

void wah_wah_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: sensitivity_.set_normalized(value); break;
    case 1: attack_.set_normalized(value); break;
    case 2: release_.set_normalized(value); break;
    case 3: curve_.set_normalized(value); break;
    case 4: output_gain_.set_normalized(value); break;
    case 5: low_range_.set_normalized(value); break;
    case 6: high_range_.set_normalized(value); break;
    // Truncated, so only 1.0 gives 1; held to 0..1 first, since truncating a value past any
    // integer (or not a number) is undefined.
    case 7: wah_mode_ = int32_t(values::clamp_control(value)); break;
    default: break;
    }
    set_changed();
}

const char* wah_wah_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* wah_wah_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading wah_wah_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(sensitivity_.get(), 1, "%");
    case 1: return parameter_reading::of_time(attack_.get_ms());
    case 2: return parameter_reading::of_time(release_.get_ms());
    case 3: return parameter_reading::of(curve_.get(), 1, "%");
    case 4: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 5: return parameter_reading::of(low_range_.get(), 0, "Hz");
    case 6: return parameter_reading::of(high_range_.get(), 0, "Hz");
    case 7: return parameter_reading::of_choice(mode_labels, wah_mode_.load(), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
