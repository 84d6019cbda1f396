#include "fx/filters/voice_filter.h"

#include <algorithm>

#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace svf = dsp::oversampled_svf;

voice_filter::voice_filter(int32_t type, double cutoff, double resonance, double sample_rate)
    : sample_rate_(sample_rate), type_(type), cutoff_(cutoff), resonance_(resonance), state_() {}

voice_filter::~voice_filter() = default;

void voice_filter::next_note_on(int32_t word1, int32_t word2, int32_t frame_offset) {
    cutoff_modifiers_.release_all_ex(word1, word2, frame_offset);
    resonance_modifiers_.release_all_ex(word1, word2, frame_offset);
}

void voice_filter::note_off(int32_t frame_offset) {
    cutoff_modifiers_.release_all(frame_offset);
    resonance_modifiers_.release_all(frame_offset);
}

voice_filter::coefficients voice_filter::prepare(uint32_t frames, render_buffers& ctx) {
    memory::buffers<float>& curves = ctx[render_buffers::effect_curves];
    coefficients c{{&f_, 0}, {&q_, 0}};

    float v = float(cutoff_);
    float* cutoff_curve = curves.get(0);
    if (dsp::modifier::modulate_adding(cutoff_modifiers_, cutoff_curve, v, frames, ctx)) {
        // Per frame the oversampled rate is rounded to single precision first.
        const double rate = double(float(svf::oversampling * sample_rate_));
        svf::frequency_coefficients(cutoff_curve, frames, rate);
        c.f = {cutoff_curve, 1};
    } else {
        f_ = svf::frequency_coefficient(v, svf::oversampling * sample_rate_);
    }

    float r = float(resonance_);
    float* resonance_curve = curves.get(1);
    if (dsp::modifier::modulate_adding(resonance_modifiers_, resonance_curve, r, frames, ctx)) {
        for (uint32_t i = 0; i < frames; ++i) resonance_curve[i] = svf::damping(resonance_curve[i]);
        c.q = {resonance_curve, 1};
    } else {
        q_ = svf::damping(r);
    }
    return c;
}

template <class Gain>
void voice_filter::render(float* const* destination, const float* const* source, uint32_t frames, uint32_t channels,
                          render_buffers& ctx, Gain gain) {
    const coefficients c = prepare(frames, ctx);
    // Types 18, 19 and any the table does not hold add nothing; the modulators still moved on.
    if (type_ < 0 || type_ >= 18) return;
    const svf::constant_weights w{svf::weights_of_mode(svf::mode_of_type(type_))};
    const int stages = std::min(svf::stages_of_type(type_), max_stages);
    channels = std::min(channels, max_channels);
    for (uint32_t ch = 0; ch < channels;) {
        float* out = destination[ch];
        const auto g = gain(ch);
        const bool shared = ch + 1 < channels && source[ch + 1] == source[ch];
        if (shared) {
            // Two channels fed one block (a mono voice on a stereo pair) are filtered once: they
            // would give the same output from the same state. Only the first one's state moves.
            float* next = destination[ch + 1];
            svf::process_block(source[ch], frames, c.f, c.q, w, state_[ch], stages,
                               [out, next, g, h = gain(ch + 1)](uint32_t i, float y) {
                                   out[i] += y * g.at(i);
                                   next[i] += y * h.at(i);
                               });
            svf::flush(state_[ch], max_stages);
            ch += 2;
        } else if (ch + 1 < channels && !(ch + 2 < channels && source[ch + 2] == source[ch + 1])) {
            // Two channels of their own run side by side, each on its own state.
            float* next = destination[ch + 1];
            svf::process_pair(source[ch], source[ch + 1], frames, c.f, c.q, w, state_[ch], state_[ch + 1], stages,
                              [out, next, g, h = gain(ch + 1)](uint32_t i, float y0, float y1) {
                                  out[i] += y0 * g.at(i);
                                  next[i] += y1 * h.at(i);
                              });
            svf::flush(state_[ch], max_stages);
            svf::flush(state_[ch + 1], max_stages);
            ch += 2;
        } else {
            svf::process_block(source[ch], frames, c.f, c.q, w, state_[ch], stages,
                               [out, g](uint32_t i, float y) { out[i] += y * g.at(i); });
            svf::flush(state_[ch], max_stages);
            ++ch;
        }
    }
}

namespace {
struct curve_gain {
    const float* g;
    float at(uint32_t i) const noexcept { return g[i]; }
};
struct constant_gain {
    float g;
    float at(uint32_t) const noexcept { return g; }
};
} // namespace

void voice_filter::process_adding(float* const* destination, const float* const* source, uint32_t frames,
                                  uint32_t channels, render_buffers& ctx, const float* const* gains) {
    render(destination, source, frames, channels, ctx, [gains](uint32_t ch) { return curve_gain{gains[ch]}; });
}

void voice_filter::process_adding_constant_gain(float* const* destination, const float* const* source,
                                                uint32_t frames, uint32_t channels, render_buffers& ctx,
                                                const float* gains) {
    render(destination, source, frames, channels, ctx, [gains](uint32_t ch) { return constant_gain{gains[ch]}; });
}

} // namespace dsp::sampler
