#include "fx/dynamics/auto_compressor_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {

// The followers' times in ms: fast and slow attack, the shared attack of the release pair,
// and the releases.
constexpr float k_fast_release = 141.42136f;
constexpr float k_slow_attack = 11.220184f;
constexpr float k_pair_attack = 1.0715193f;
constexpr float k_short_release = 31.622776f;
constexpr float k_long_release = 251.18866f;
constexpr float k_flush = 1e-9f;

float coefficient(float ms, float rate) noexcept { return float(std::exp(-1000.0 / (double(ms) * double(rate)))); }

// The amount for a setting at position p of its range: a gentle cut below the middle, a
// steeper boost above it.
float amount(float position, float boost) noexcept {
    const float h = std::clamp(position, 0.0f, 1.0f) - 0.5f;
    return h >= 0.0f ? boost * h : 8.0f * h;
}

} // namespace

auto_compressor_dsp_fx_module::auto_compressor_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, float attack_ms, float output_gain_db,
                                                             float release_ms)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      attack_(attack_ms, default_sample_rate, 0.1f, 200.0f), output_gain_(output_gain_db),
      release_(release_ms, default_sample_rate, 10.0f, 2000.0f) {
    reset();
}

std::unique_ptr<auto_compressor_dsp_fx_module> auto_compressor_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<auto_compressor_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                             r->float_at(96), r->float_at(100), r->float_at(104));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool auto_compressor_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, attack_.get_ms());
    dfxm::put_float(chunk, 100, output_gain_.get_db());
    dfxm::put_float(chunk, 104, release_.get_ms());
    return true;
}

bool auto_compressor_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<auto_compressor_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    attack_ = other->attack_;
    output_gain_ = other->output_gain_;
    release_ = other->release_;
    attack_.set_sample_rate(get_sample_rate());
    release_.set_sample_rate(get_sample_rate());
    take_preset_url(*other);
    reset();
    return true;
}

void auto_compressor_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    attack_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
}

float auto_compressor_dsp_fx_module::attack_amount() const noexcept {
    return amount((attack_.get_ms() - 0.1f) / (200.0f - 0.1f), 32.0f);
}

float auto_compressor_dsp_fx_module::sustain_amount() const noexcept {
    return amount((release_.get_ms() - 10.0f) / (2000.0f - 10.0f), 128.0f);
}

void auto_compressor_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const float ga = attack_amount();
    const float gs = sustain_amount();
    const float gain = output_gain_.get_gain();
    const float fs = get_sample_rate();
    const float c0 = float(std::exp(-2000.0 / double(fs)));
    const float c1 = coefficient(k_slow_attack, fs);
    const float c2 = coefficient(k_pair_attack, fs);
    const float c3 = coefficient(k_fast_release, fs);
    const float c4 = coefficient(k_short_release, fs);
    const float c5 = coefficient(k_long_release, fs);
    // Per follower: the coefficient while the level rises above it, and while it falls.
    const std::array<float, 4> rise = {c0, c1, c2, c2};
    const std::array<float, 4> fall = {c3, c3, c4, c5};

    const auto n = std::size_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, channel_slots));
    for (std::size_t c = 0; c < n; ++c) {
        float* x = channels[c];
        std::array<float, 4> e = envelopes_[c];
        for (uint32_t i = 0; i < frames; ++i) {
            const float in = x[i];
            const float a = std::fabs(in);
            // One four-lane step; the compiler keeps it in one vector.
            for (std::size_t k = 0; k < 4; ++k) {
                const float coef = e[k] < a ? rise[k] : fall[k];
                e[k] = e[k] * coef + (1.0f - coef) * a;
            }
            x[i] = (((e[3] - e[2]) * gs + (e[0] - e[1]) * ga) * in + in) * gain;
        }
        for (float& v : e)
            if (!std::isfinite(v) || v < k_flush) v = 0.0f; // a non-finite follower starts again
        envelopes_[c] = e;
    }
}

void auto_compressor_dsp_fx_module::reset() {
    for (auto& e : envelopes_) e.fill(0.0f);
}

} // namespace dsp::sampler
