// The render of one voice's block: followers, the four modulator lists folded into constants or
// curves, one resampling kernel per (source channels x gain kind x step kind: constant or held
// runs of a curve) or the
// pitch-and-time synthesis, speaker routing, the backward leg's fade, the voice filter and the
// end tests.
#include <algorithm>
#include <cmath>

#include "audio/tools/block_operations.h"
#include "base/err/assert.h"
#include "base/err/exception.h"
#include "fx/core/render_buffers.h"
#include "voice/resample_kernels.h"
#include "voice/voice.h"

namespace dsp::sampler {

namespace {

namespace tools = Audio::tools;
namespace k = Iterators;

constexpr uint32_t max_channels = audio_channel_info::position_count;
// Scratch channels of the voice render set: the voice renders into the first ones, channel
// discard_channel takes what a missing output would get and zero_channel is silence.
constexpr uint32_t discard_channel = 16;
constexpr uint32_t zero_channel = 17;
constexpr uint32_t scratch_channels = 16;

// A gain or step: a constant, or a curve of the block's rendered frames. A step curve is read
// in held runs (resample_kernels.h), within half a cent of it, on the fast kernels.
struct value {
    const float* curve = nullptr;
    float constant = 1.0f;
};

int64_t read_channel(k::sample_iterator& it, float* out, uint32_t channel, int64_t n, value gain, value step) {
    if (step.curve == nullptr) {
        if (gain.curve == nullptr) return k::resample_channel_add(it, out, n, channel, gain.constant, step.constant);
        return k::resample_channel_add_gain_curve(it, out, gain.curve, n, channel, step.constant);
    }
    if (gain.curve == nullptr) return k::resample_channel_add_held_steps(it, out, n, step.curve, channel, gain.constant);
    return k::resample_channel_add_gain_curve_held_steps(it, out, gain.curve, n, step.curve, channel);
}

int64_t read_pair(k::sample_iterator& it, bool stereo_source, k::output_pair out, value left, value right, int64_t n,
                  value step) {
    const bool curves = left.curve != nullptr;
    const k::gain_pair constants{left.constant, right.constant};
    const k::gain_curve_pair gain_curves{left.curve, right.curve};
    if (stereo_source) {
        if (step.curve == nullptr)
            return curves ? k::resample_stereo_add_gain_curves(it, out, gain_curves, n, step.constant)
                          : k::resample_stereo_add(it, out, constants, n, step.constant);
        return curves ? k::resample_stereo_add_gain_curves_held_steps(it, out, gain_curves, n, step.curve)
                      : k::resample_stereo_add_held_steps(it, out, constants, n, step.curve);
    }
    if (step.curve == nullptr)
        return curves ? k::resample_mono_to_stereo_add_gain_curves(it, out, gain_curves, n, step.constant)
                      : k::resample_mono_to_stereo_add(it, out, constants, n, step.constant);
    return curves ? k::resample_mono_to_stereo_add_gain_curves_held_steps(it, out, gain_curves, n, step.curve)
                  : k::resample_mono_to_stereo_add_held_steps(it, out, constants, n, step.curve);
}

// dst += src x gain over exactly n frames (the outputs' padding is left alone).
void add_with_gain(float* dst, const float* src, uint64_t n, value gain) {
    if (gain.curve != nullptr) tools::multiply_add(dst, src, gain.curve, n);
    else tools::add_scaled(dst, src, n, gain.constant);
}

} // namespace

// The state of one render call.
struct voice::block {
    uint32_t frames = 0;
    uint32_t start = 0; // first output frame rendered
    uint32_t n = 0;     // frames rendered
    audio_channel_info output;
    audio_channel_info layout; // the voice's own channel layout
    uint32_t sample_channels = 0;
    uint32_t output_channels = 0;
    bool to_scratch = false; // the kernels render into the scratch, not the outputs
    bool silenced = false;   // the volume modulators have ended the voice in this block
    bool panning = false;
    // A mono sample read once for both sides of a stereo output: the filter pans it.
    bool one_for_two = false;
    // Filled for the output's channels only, and the scratch only when a stage uses it: the
    // render of a bare voice touches no more than it needs.
    float* out[max_channels];
    float* target[max_channels];
    float* scratch[zero_channel + 1];
    float* volume_buffers[2] = {};
    float* pan_buffers[2] = {};
    float* pitch_buffer = nullptr;
    float* tempo_buffer = nullptr;
    value pitch, tempo, volume, left, right;
    // Routing when the output or the voice has more than two channels.
    bool routed() const noexcept { return output.get_layout_id() > 1 || layout.get_layout_id() > 1; }
};

int32_t voice::render_replacing(float* const* outputs, uint32_t frames, const audio_channel_info& output,
                                value_ramp::segment volume, value_ramp::segment pan, render_buffers& ctx,
                                const float* volume_at, const float* pan_at) {
    const uint32_t channels = uint32_t(std::clamp<int32_t>(output.get_channel_count(), 0, int32_t(max_channels)));
    for (uint32_t c = 0; c < channels; ++c)
        if (outputs[c] != nullptr) tools::fill_simd(outputs[c], frames, 0.0f);
    return render(outputs, frames, output, volume, pan, ctx, volume_at, pan_at);
}

int32_t voice::render(float* const* outputs, uint32_t frames, const audio_channel_info& output,
                      value_ramp::segment volume, value_ramp::segment pan, render_buffers& ctx, const float* volume_at,
                      const float* pan_at) {
    note_on_offset_ -= int64_t(frames);
    if (!alive_ || frames == 0) return 0;
    CORVATH_ASSERT(frames <= ctx.get_frames());

    block b;
    b.frames = frames;
    b.output = output;
    b.sample_channels = uint32_t(reader_.channels);
    b.layout = output.get_channel_count() == int32_t(b.sample_channels) ? output : sample_layout_;
    if (play_mode_ == mode_note_off) return 0;

    // The voice sounds from the frame its note gives, wherever the block boundaries fall.
    const uint64_t start = frames_until_start_;
    if (start >= frames) {
        frames_until_start_ = frames_until_start_ > frames ? frames_until_start_ - frames : 0;
        return 0;
    }
    frames_until_start_ = 0;
    sounded_ = true;
    b.start = uint32_t(start);
    b.n = frames - b.start;
    b.output_channels = uint32_t(std::clamp<int32_t>(output.get_channel_count(), 0, int32_t(max_channels)));

    volume_follower_.retarget(volume_follower_.product([](const values::volume_dsp_base& p) { return p.get_gain(); }));
    pitch_follower_.retarget(pitch_follower_.product([](const values::pitch_dsp_base& p) { return p.get_ratio(); }));
    update_pan_follower();

    b.to_scratch = (filter_enabled_ && !synthesis_) || (play_mode_ == mode_fg && !synthesis_);
    if (b.to_scratch || filter_enabled_ || synthesis_) {
        memory::buffers<float>& scratch = ctx[render_buffers::voice_samples];
        for (uint32_t c = 0; c <= zero_channel; ++c) b.scratch[c] = scratch[c] + b.start;
        if (b.to_scratch)
            tools::clear_channels_simd(scratch.channels(), frames, std::min(b.output_channels, scratch_channels));
    }
    const double block_start_position = reader_.position;
    for (uint32_t c = 0; c < b.output_channels; ++c) {
        b.out[c] = outputs[c] != nullptr ? outputs[c] + b.start : nullptr;
        b.target[c] = b.to_scratch ? (c < scratch_channels ? b.scratch[c] : nullptr) : b.out[c];
    }
    b.pitch_buffer = ctx[render_buffers::pitch_curve][0];
    b.tempo_buffer = ctx[render_buffers::factor_curve][1];
    b.volume_buffers[0] = ctx[render_buffers::amplitude_curve][0];
    b.volume_buffers[1] = ctx[render_buffers::factor_curve][0];
    b.pan_buffers[0] = ctx[render_buffers::pan_gains][0];
    b.pan_buffers[1] = ctx[render_buffers::pan_gains][1];

    prepare_pitch(b, ctx);
    float tempo = tempo_factor_;
    b.tempo.curve = modifier::modulate_multiply(tempo_list_, b.tempo_buffer, tempo, b.n, ctx) ? b.tempo_buffer : nullptr;
    b.tempo.constant = tempo;
    prepare_volume(b, volume, volume_at, ctx);
    prepare_pan(b, pan, pan_at, ctx);

    if (synthesis_) {
        if (!read_synthesis(b)) return 0;
    } else {
        read_sample(b);
        if (reader_.data_missing) {
            // What the kernels added stays; the voice is over and is logged outside this thread.
            fail();
            return 0;
        }
        if (play_mode_ == mode_fg && reader_.reverse == reader_.ascending) fade_backward_leg(b, block_start_position);
        if (b.to_scratch && !filter_enabled_) add_scratch(b);
    }
    if (filter_enabled_) filter_into_outputs(b, ctx);

    if ((!synthesis_ && !reader_.active) || (b.silenced && end_fade_left_ == 0) ||
        (synthesis_ && synthesis_->has_finished()))
        alive_ = false;
    return 0;
}

void voice::prefetch_reads(uint32_t frames) const noexcept {
    if (!alive_ || synthesis_ || play_mode_ == mode_note_off || frames_until_start_ >= frames) return;
    Iterators::prefetch_reads(reader_, double(pitch_ratio_) * double(pitch_follower_.get_current()),
                              int64_t(frames - uint32_t(frames_until_start_)));
}

// ---- the block's values ------------------------------------------------------------------------

void voice::prepare_pitch(block& b, render_buffers& ctx) {
    const float p0 = pitch_follower_.get_current();
    const float p1 = pitch_follower_.advance(b.frames);
    float pitch = pitch_ratio_ * (p0 == p1 ? p0 : 1.0f);
    bool curve = modifier::modulate_multiply_exp(pitch_list_, b.pitch_buffer, pitch, b.n, ctx);
    if (p0 != p1) {
        // Sample k of the block gets p0 (p1 / p0)^(k / frames); the rendered part starts at k = 0.
        const float reached = p0 * std::pow(p1 / p0, float(b.n) / float(b.frames));
        if (curve) tools::scale_exp_ramp(b.pitch_buffer, b.n, p0, reached);
        else tools::fill_exp_ramp(b.pitch_buffer, b.n, pitch * p0, pitch * reached);
        curve = true;
    }
    b.pitch = {curve ? b.pitch_buffer : nullptr, pitch};
}

void voice::prepare_volume(block& b, value_ramp::segment volume, const float* volume_at, render_buffers& ctx) {
    const float w0 = volume_follower_.get_current();
    const float w1 = volume_follower_.advance(b.frames);
    const float a = w0 * volume.start;
    const float e = w1 * volume.end;
    float gain = volume_gain_ * (a == e ? a : 1.0f);
    float* buf = b.volume_buffers[0];
    bool curve = modifier::modulate_multiply_factor(volume_list_, buf, gain, b.n, ctx);
    if (a != e) {
        const float reached = a + (e - a) * float(b.n) / float(b.frames);
        if (curve) tools::scale_ramp_simd(buf, b.n, a, reached);
        else tools::fill_ramp_simd(buf, b.n, gain * a, gain * reached);
        curve = true;
    }
    if (volume_at != nullptr) {
        // The caller's gain of each frame, counted from the block's first.
        const float* at = volume_at + b.start;
        if (curve) {
            for (uint32_t k = 0; k < b.n; ++k) buf[k] *= at[k];
        } else {
            for (uint32_t k = 0; k < b.n; ++k) buf[k] = gain * at[k];
        }
        curve = true;
    }
    // A gain that is not a number (from a modulator, a script or the caller) is silence.
    if (curve) tools::zero_non_finite_simd(buf, b.n);
    else if (!std::isfinite(gain)) gain = 0.0f;
    b.silenced = end_fade_left_ != 0 || !volume_list_.all_sounding();
    if (b.silenced) fade_out_at_end(b, buf, gain, curve);
    const float before = curve ? (b.n > 1 ? buf[b.n - 2] : last_gain_) : gain;
    last_gain_ = curve ? buf[b.n - 1] : gain;
    last_drop_ = before - last_gain_;
    b.volume = {curve ? buf : nullptr, gain};
}

// Where the modulators end the voice with a step, it goes on for the end fade from the last
// gain that sounded down to 0. A release that comes down to silence by itself (its last gain
// no more than about its last frame's drop) ends as it is.
void voice::fade_out_at_end(block& b, float* buffer, float& gain, bool& curve) noexcept {
    constexpr float audible = 1.0f / 1024.0f;
    uint32_t from = 0;
    if (end_fade_left_ == 0) {
        // The cut: after the last frame that still sounds, or at the block's start.
        float cut = last_gain_;
        float drop = last_drop_;
        if (curve) {
            for (uint32_t k = b.n; k-- > 0;)
                if (std::fabs(buffer[k]) > audible) {
                    cut = buffer[k];
                    drop = (k > 0 ? buffer[k - 1] : last_gain_) - cut;
                    from = k + 1;
                    break;
                }
        } else if (std::fabs(gain) > audible) {
            cut = gain;
            drop = 0.0f;
            from = b.n;
        }
        if (!(std::fabs(cut) > 2.0f * (std::fabs(drop) + audible))) return;
        end_fade_gain_ = cut;
        end_fade_left_ = end_fade_frames_;
        if (!curve) tools::fill_simd(buffer, from, gain);
    }
    curve = true;
    const float step = end_fade_gain_ / float(end_fade_frames_);
    uint32_t k = from;
    for (; k < b.n && end_fade_left_ != 0; ++k) buffer[k] = step * float(--end_fade_left_);
    for (; k < b.n; ++k) buffer[k] = 0.0f;
}

void voice::prepare_pan(block& b, value_ramp::segment pan, const float* pan_at, render_buffers& ctx) {
    const float q0 = pan_follower_.get_current();
    const float q1 = pan_follower_.advance(b.frames);
    const float ps = q0 + pan.start;
    const float pe = q1 + pan.end;
    b.panning = !((b.output_channels == 1 && b.sample_channels == 1) || b.routed());
    if (!b.panning) {
        b.left = b.right = b.volume;
    } else {
        float p = pan_ + (ps == pe ? ps : 0.0f);
        float* buf = b.pan_buffers[0];
        bool curve = modifier::modulate_adding(pan_list_, buf, p, b.n, ctx);
        if (ps != pe) {
            const float reached = ps + (pe - ps) * float(b.n) / float(b.frames);
            if (curve) tools::add_ramp_simd(buf, b.n, ps, reached);
            else tools::fill_ramp_simd(buf, b.n, p + ps, p + reached);
            curve = true;
        }
        if (pan_at != nullptr) {
            const float* at = pan_at + b.start;
            if (curve) {
                for (uint32_t k = 0; k < b.n; ++k) buf[k] += at[k];
            } else {
                for (uint32_t k = 0; k < b.n; ++k) buf[k] = p + at[k];
            }
            curve = true;
        }
        // A pan that is not a number stands in the middle.
        if (curve) tools::zero_non_finite_simd(buf, b.n);
        else if (!std::isfinite(p)) p = 0.0f;
        if (curve) {
            if (b.volume.curve != nullptr) modifier::split_balance_curve(b.pan_buffers, b.n, b.volume.curve);
            else modifier::split_balance(b.pan_buffers, b.n, b.volume.constant);
            b.left = {b.pan_buffers[0], 1.0f};
            b.right = {b.pan_buffers[1], 1.0f};
        } else {
            // Held to -1..1 like the curve path, so neither side gets a negative gain.
            const float q = std::clamp(p, -1.0f, 1.0f);
            if (b.volume.curve != nullptr) {
                b.left = b.right = b.volume;
                if (q != 0.0f) {
                    tools::copy_scaled_simd(b.volume_buffers[1], b.volume.curve, b.n, q > 0.0f ? 1.0f - q : 1.0f + q);
                    (q > 0.0f ? b.left : b.right) = {b.volume_buffers[1], 1.0f};
                }
            } else {
                const float x = b.volume.constant;
                b.left = {nullptr, q >= 0.0f ? (1.0f - q) * x : x};
                b.right = {nullptr, q >= 0.0f ? x : (1.0f + q) * x};
            }
        }
    }
}

// ---- reading -------------------------------------------------------------------------------------

void voice::read_sample(block& b) {
    // With the filter the kernels render at unit gain; the filter applies the gains.
    const value unit{nullptr, 1.0f};
    const value volume = filter_enabled_ ? unit : b.volume;
    const value left = filter_enabled_ ? unit : b.left;
    const value right = filter_enabled_ ? unit : b.right;
    const int64_t n = b.n;

    if (b.routed()) {
        reader_.save_state();
        for (uint32_t i = 0; i < b.output_channels; ++i) {
            const int32_t s = audio_channel_info::routed_channel(b.layout.get_layout_id(), b.output.get_layout_id(),
                                                                 int32_t(i));
            if (s < 0 || uint32_t(s) >= b.sample_channels || b.target[i] == nullptr) continue;
            reader_.restore_state();
            read_channel(reader_, b.target[i], uint32_t(s), n, volume, b.pitch);
        }
    } else if (b.output.get_layout_id() == 1) {
        if (b.output_channels < 2 || b.target[0] == nullptr || b.target[1] == nullptr) return;
        if (filter_enabled_ && b.sample_channels == 1) {
            // Both sides would carry the same unfiltered block: read and filter it once.
            read_channel(reader_, b.target[0], 0, n, unit, b.pitch);
            b.one_for_two = true;
        } else if (b.sample_channels == 1 || b.sample_channels == 2) {
            read_pair(reader_, b.sample_channels == 2, {b.target[0], b.target[1]}, left, right, n, b.pitch);
        }
    } else if (b.output.get_layout_id() == 0 && b.output_channels >= 1 && b.target[0] != nullptr) {
        if (b.sample_channels == 2) {
            reader_.save_state();
            read_channel(reader_, b.target[0], 0, n, left, b.pitch);
            reader_.restore_state();
            read_channel(reader_, b.target[0], 1, n, right, b.pitch);
        } else if (b.sample_channels == 1) {
            read_channel(reader_, b.target[0], 0, n, volume, b.pitch);
        }
    }
}

bool voice::read_synthesis(block& b) {
    const uint32_t channels = b.sample_channels;
    if (channels == 0 || channels > scratch_channels) return true; // nothing it could render here
    try {
        if (b.pitch.curve == nullptr) synthesis_->set_pitch_factor(b.pitch.constant);
        if (b.tempo.curve == nullptr) synthesis_->set_time_factor(b.tempo.constant);
        float* chunk[scratch_channels];
        for (uint32_t at = 0; at < b.n; at += uint32_t(synthesis_chunk_frames)) {
            const uint32_t len = std::min<uint32_t>(uint32_t(synthesis_chunk_frames), b.n - at);
            if (b.pitch.curve != nullptr) synthesis_->set_pitch_factor(b.pitch.curve[at]);
            if (b.tempo.curve != nullptr) synthesis_->set_time_factor(b.tempo.curve[at]);
            for (uint32_t c = 0; c < channels; ++c) chunk[c] = b.scratch[c] + at;
            if (synthesis_->has_finished() || !synthesis_->render(chunk, len)) {
                tools::clear_channels(chunk, b.n - at, channels);
                break;
            }
        }
    } catch (const err::exception&) {
        fail();
        return false;
    }

    // The synthesized channels are in the voice's own layout; route them as the kernels would.
    const float* src[max_channels] = {};
    const bool routed = b.routed();
    for (uint32_t i = 0; i < b.output_channels; ++i) {
        int32_t s = -1;
        if (routed) s = audio_channel_info::routed_channel(b.layout.get_layout_id(), b.output.get_layout_id(), int32_t(i));
        else if (b.output.get_layout_id() == 1) s = channels == 2 ? int32_t(i) : (channels == 1 ? 0 : -1);
        else if (b.output.get_layout_id() == 0 && (channels == 1 || channels == 2)) s = 0;
        src[i] = s >= 0 && uint32_t(s) < channels ? b.scratch[s] : nullptr;
    }
    const bool mono_from_two = !routed && b.output.get_layout_id() == 0 && channels == 2;

    if (filter_enabled_) {
        if (mono_from_two) tools::add(b.scratch[0], b.scratch[1], b.n);
        tools::fill(b.scratch[zero_channel], b.n, 0.0f);
        for (uint32_t i = 0; i < b.output_channels; ++i)
            b.target[i] = const_cast<float*>(src[i] != nullptr ? src[i] : b.scratch[zero_channel]);
        return true;
    }
    for (uint32_t i = 0; i < b.output_channels; ++i) {
        if (b.out[i] == nullptr || src[i] == nullptr) continue;
        if (routed) {
            add_with_gain(b.out[i], src[i], b.n, b.volume);
        } else if (mono_from_two) {
            add_with_gain(b.out[0], b.scratch[0], b.n, b.left);
            add_with_gain(b.out[0], b.scratch[1], b.n, b.right);
        } else if (b.output.get_layout_id() == 1) {
            add_with_gain(b.out[i], src[i], b.n, i == 0 ? b.left : b.right);
        } else {
            add_with_gain(b.out[i], src[i], b.n, b.volume);
        }
    }
    return true;
}

// ---- after reading -------------------------------------------------------------------------------

// Play mode 5 on its way back: the voice fades out linearly over the first 60 % of the way and
// is silent after it. The distance back moves linearly from d0 to d1 over the rendered frames;
// each frame's gain is taken at its own distance and held to 0..1, so the voice falls silent
// exactly at 60 % even inside a block.
void voice::fade_backward_leg(block& b, double block_start_position) {
    const int64_t range = reader_.range_end - reader_.range_start;
    const int64_t lo = reader_.reverse ? reader_.range_start : 0;
    const int64_t hi = reader_.reverse ? reader_.range_end : range;
    const int64_t d1 = int64_t(std::clamp(reader_.position, double(lo), double(hi))) - lo;
    const int64_t k = std::max<int64_t>(int64_t(b.frames) - d1, 0);
    const int64_t m = int64_t(b.n) - k;
    if (m <= 0) return;
    const int64_t d0 = k > 0 ? 0 : int64_t(block_start_position) - lo;
    const double length = std::trunc(double(hi - lo) * 0.6);
    const double g0 = length > 0.0 ? 1.0 - double(d0) / length : 0.0;
    const double step = length > 0.0 ? -double(d1 - d0) / (length * double(m)) : 0.0;
    const uint32_t channels = std::min(b.output_channels, scratch_channels);
    for (int64_t j = 0; j < m; ++j) {
        const float g = float(std::clamp(g0 + step * double(j), 0.0, 1.0));
        for (uint32_t c = 0; c < channels; ++c)
            if (b.target[c] != nullptr) b.target[c][k + j] *= g;
    }
}

void voice::add_scratch(block& b) {
    for (uint32_t c = 0; c < std::min(b.output_channels, scratch_channels); ++c)
        if (b.out[c] != nullptr) tools::add(b.out[c], b.scratch[c], b.n);
}

void voice::filter_into_outputs(block& b, render_buffers& ctx) {
    const uint32_t channels = std::min(b.output_channels, filtered_channels);
    float* dst[filtered_channels];
    const float* src[filtered_channels];
    const float* curves[filtered_channels];
    float constants[filtered_channels];
    if (channels == 0) return;
    tools::fill(b.scratch[zero_channel], b.n, 0.0f);
    for (uint32_t c = 0; c < channels; ++c) {
        dst[c] = b.out[c] != nullptr ? b.out[c] : b.scratch[discard_channel];
        src[c] = b.target[c] != nullptr ? b.target[c] : b.scratch[zero_channel];
        if (c == 1 && b.one_for_two) src[1] = src[0];
        const value& gain = !b.panning ? b.volume : (c == 0 ? b.left : b.right);
        curves[c] = gain.curve;
        constants[c] = gain.constant;
    }
    if (curves[0] != nullptr) filter_.process_adding(dst, src, b.n, channels, ctx, curves);
    else filter_.process_adding_constant_gain(dst, src, b.n, channels, ctx, constants);
}

} // namespace dsp::sampler
