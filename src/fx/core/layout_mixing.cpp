#include "fx/core/layout_mixing.h"

#include "audio/tools/block_operations.h"

namespace dsp::sampler {

namespace {

namespace tools = Audio::tools;

enum class mode { add, copy };

// The gains of one call: left, right and the plain (unbalanced) gain, each as a ramp; a
// constant has equal ends. aligned: four at a time over n rounded up to 4.
struct mix_gains {
    ramp_pair left;
    ramp_pair right;
    ramp_pair plain;
    bool constant;
    bool aligned;
};

mix_gains constant_gains(float gain, float balance) noexcept {
    const tools::channel_gains g = tools::balance_gains(balance, gain);
    return {{g.left, g.left}, {g.right, g.right}, {gain, gain}, true, true};
}

mix_gains ramped_gains(ramp_pair gains, ramp_pair balances) noexcept {
    // A ramp with equal ends gives every sample its start: the constant loops do the same.
    if (gains.start == gains.end && balances.start == balances.end) return constant_gains(gains.start, balances.start);
    const tools::channel_gains a = tools::balance_gains(balances.start, gains.start);
    const tools::channel_gains b = tools::balance_gains(balances.end, gains.end);
    return {{a.left, b.left}, {a.right, b.right}, gains, false, true};
}

mix_gains lr_gains(float left_start, float left_end, float right_start, float right_end) noexcept {
    return {{left_start, left_end}, {right_start, right_end}, {left_start, left_end}, false, false};
}

// The peak the write of source channel j may take, or null.
float* peak_slot(source_peaks* peaks, int32_t j) noexcept {
    if (peaks == nullptr || j < 0 || uint32_t(j) >= peaks->count || (peaks->taken & (1u << j)) != 0) return nullptr;
    peaks->taken |= 1u << j;
    return peaks->peaks + j;
}

void write(mode m, float* dst, const float* src, uint64_t n, ramp_pair g, const mix_gains& how,
           float* peak = nullptr) noexcept {
    if (how.constant) {
        if (m == mode::add) tools::add_scaled_metered_simd(dst, src, n, g.start, peak);
        else tools::copy_scaled_metered_simd(dst, src, n, g.start, peak);
        return;
    }
    if (peak != nullptr) *peak = tools::largest_magnitude(src, n, *peak);
    if (how.aligned) {
        if (m == mode::add) tools::add_scaled_ramp_simd(dst, src, n, g.start, g.end);
        else tools::copy_scaled_ramp_simd(dst, src, n, g.start, g.end);
    } else {
        if (m == mode::add) tools::add_scaled_ramp(dst, src, n, g.start, g.end);
        else tools::copy_scaled_ramp(dst, src, n, g.start, g.end);
    }
}

void clear(float* dst, uint64_t n, const mix_gains& how) noexcept {
    if (how.aligned) tools::fill_simd(dst, n, 0.0f);
    else tools::fill(dst, n, 0.0f);
}

void mix(mode m, float* const* dst, const audio_channel_info& dst_info, const float* const* src,
         const audio_channel_info& src_info, uint64_t n, const mix_gains& how, source_peaks* peaks = nullptr) noexcept {
    const int32_t dst_layout = dst_info.get_layout_id();
    const int32_t src_layout = src_info.get_layout_id();
    if (dst_layout < 0 || src_layout < 0) return;

    if (dst_layout <= 1 && src_layout <= 1) {
        const bool src_stereo = src_layout == 1;
        const int32_t second = src_stereo ? 1 : 0;
        if (dst_layout == 1) {
            if (dst[0] != nullptr) write(m, dst[0], src[0], n, how.left, how, peak_slot(peaks, 0));
            if (dst[1] != nullptr) write(m, dst[1], src[second], n, how.right, how, peak_slot(peaks, second));
        } else if (dst[0] != nullptr) {
            if (src_stereo) {
                write(m, dst[0], src[0], n, how.left, how, peak_slot(peaks, 0));
                write(mode::add, dst[0], src[1], n, how.right, how, peak_slot(peaks, 1));
            } else {
                write(m, dst[0], src[0], n, how.plain, how, peak_slot(peaks, 0));
            }
        }
        return;
    }

    const int32_t src_channels = src_info.get_channel_count();
    for (int32_t i = 0; i < dst_info.get_channel_count(); ++i) {
        if (dst[i] == nullptr) continue;
        const int32_t j = audio_channel_info::routed_channel(src_layout, dst_layout, i);
        if (j >= 0 && j < src_channels && src[j] != nullptr)
            write(m, dst[i], src[j], n, how.plain, how, peak_slot(peaks, j));
        else if (m == mode::copy)
            clear(dst[i], n, how);
    }
}

bool is_unity(ramp_pair g) noexcept { return g.start == 1.0f && g.end == 1.0f; }

// The gains of one frame of a level with values per frame.
struct frame_gains {
    const mix_level& level;
    uint64_t n;
    float gain(uint64_t i) const noexcept {
        return level.gain_at != nullptr ? level.gain_at[i] : level.gains.at(uint32_t(i), uint32_t(n));
    }
    float balance(uint64_t i) const noexcept {
        return level.balance_at != nullptr ? level.balance_at[i] : level.balances.at(uint32_t(i), uint32_t(n));
    }
    tools::channel_gains sides(uint64_t i) const noexcept { return tools::balance_gains(balance(i), gain(i)); }
};

// The gains of a side from a gain and a balance per frame, as balance_gains gives them, in a
// loop without calls or branches.
template <int Pick, bool Add>
void write_frames_per_frame(float* dst, const float* src, uint64_t n, const float* gain, const float* balance) noexcept {
    for (uint64_t i = 0; i < n; ++i) {
        const float g = gain[i];
        float k = g;
        if constexpr (Pick != 2) {
            const float p = balance[i];
            k = Pick == 0 ? (p <= 0.0f ? g : p < 1.0f ? (1.0f - p) * g : 0.0f)
                          : (p < -1.0f ? 0.0f : p <= 0.0f ? (p + 1.0f) * g : g);
        }
        dst[i] = Add ? dst[i] + src[i] * k : src[i] * k;
    }
}

template <int Pick>
void write_frames_per_frame(mode m, float* dst, const float* src, uint64_t n, const mix_level& level) noexcept {
    if (m == mode::add) write_frames_per_frame<Pick, true>(dst, src, n, level.gain_at, level.balance_at);
    else write_frames_per_frame<Pick, false>(dst, src, n, level.gain_at, level.balance_at);
}

// mix with a gain (pick: 0 left, 1 right, 2 plain) for each frame.
void write_frames(mode m, float* dst, const float* src, uint64_t n, const frame_gains& g, int pick) noexcept {
    if (g.level.gain_at != nullptr && (pick == 2 || g.level.balance_at != nullptr)) {
        if (pick == 0) write_frames_per_frame<0>(m, dst, src, n, g.level);
        else if (pick == 1) write_frames_per_frame<1>(m, dst, src, n, g.level);
        else write_frames_per_frame<2>(m, dst, src, n, g.level);
        return;
    }
    for (uint64_t i = 0; i < n; ++i) {
        const float k = pick == 2 ? g.gain(i) : pick == 0 ? g.sides(i).left : g.sides(i).right;
        dst[i] = m == mode::add ? dst[i] + src[i] * k : src[i] * k;
    }
}

void mix_frames(mode m, float* const* dst, const audio_channel_info& dst_info, const float* const* src,
                const audio_channel_info& src_info, uint64_t n, const mix_level& level) noexcept {
    const int32_t dst_layout = dst_info.get_layout_id();
    const int32_t src_layout = src_info.get_layout_id();
    if (dst_layout < 0 || src_layout < 0) return;
    const frame_gains g{level, n};
    if (dst_layout <= 1 && src_layout <= 1) {
        const bool src_stereo = src_layout == 1;
        if (dst_layout == 1) {
            if (dst[0] != nullptr) write_frames(m, dst[0], src[0], n, g, 0);
            if (dst[1] != nullptr) write_frames(m, dst[1], src[src_stereo ? 1 : 0], n, g, 1);
        } else if (dst[0] != nullptr) {
            if (src_stereo) {
                write_frames(m, dst[0], src[0], n, g, 0);
                write_frames(mode::add, dst[0], src[1], n, g, 1);
            } else {
                write_frames(m, dst[0], src[0], n, g, 2);
            }
        }
        return;
    }
    const int32_t src_channels = src_info.get_channel_count();
    for (int32_t i = 0; i < dst_info.get_channel_count(); ++i) {
        if (dst[i] == nullptr) continue;
        const int32_t j = audio_channel_info::routed_channel(src_layout, dst_layout, i);
        if (j >= 0 && j < src_channels && src[j] != nullptr) write_frames(m, dst[i], src[j], n, g, 2);
        else if (m == mode::copy) tools::fill(dst[i], n, 0.0f);
    }
}

} // namespace

void mix_add_level(float* const* destination, const audio_channel_info& destination_configuration,
                   const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                   const mix_level& level) noexcept {
    if (!level.per_frame()) {
        mix_add_ramp(destination, destination_configuration, source, source_configuration, n, level.gains,
                     level.balances);
        return;
    }
    mix_frames(mode::add, destination, destination_configuration, source, source_configuration, n, level);
}

void mix_copy_level(float* const* destination, const audio_channel_info& destination_configuration,
                    const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                    const mix_level& level) noexcept {
    if (!level.per_frame()) {
        mix_copy_ramp(destination, destination_configuration, source, source_configuration, n, level.gains,
                      level.balances);
        return;
    }
    mix_frames(mode::copy, destination, destination_configuration, source, source_configuration, n, level);
}

void mix_add(float* const* destination, const audio_channel_info& destination_configuration,
             const float* const* source, const audio_channel_info& source_configuration, uint64_t n, float gain,
             float balance, source_peaks* peaks) noexcept {
    mix(mode::add, destination, destination_configuration, source, source_configuration, n,
        constant_gains(gain, balance), peaks);
}

void mix_copy(float* const* destination, const audio_channel_info& destination_configuration,
              const float* const* source, const audio_channel_info& source_configuration, uint64_t n, float gain,
              float balance, source_peaks* peaks) noexcept {
    mix(mode::copy, destination, destination_configuration, source, source_configuration, n,
        constant_gains(gain, balance), peaks);
}

void mix_add_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                  const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                  ramp_pair gains, ramp_pair balances) noexcept {
    mix(mode::add, destination, destination_configuration, source, source_configuration, n,
        ramped_gains(gains, balances));
}

void mix_copy_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                   const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                   ramp_pair gains, ramp_pair balances) noexcept {
    mix(mode::copy, destination, destination_configuration, source, source_configuration, n,
        ramped_gains(gains, balances));
}

void mix_add_lr_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                     const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                     float left_start, float left_end, float right_start, float right_end) noexcept {
    mix(mode::add, destination, destination_configuration, source, source_configuration, n,
        lr_gains(left_start, left_end, right_start, right_end));
}

void mix_copy_lr_ramp(float* const* destination, const audio_channel_info& destination_configuration,
                      const float* const* source, const audio_channel_info& source_configuration, uint64_t n,
                      float left_start, float left_end, float right_start, float right_end) noexcept {
    mix(mode::copy, destination, destination_configuration, source, source_configuration, n,
        lr_gains(left_start, left_end, right_start, right_end));
}

void apply_gain_ramp(float* const* buffers, const audio_channel_info& configuration, uint64_t n, ramp_pair gains,
                     ramp_pair balances) noexcept {
    const int32_t layout = configuration.get_layout_id();
    if (layout < 0) return;
    auto scale = [&](float* buf, ramp_pair g) {
        if (buf != nullptr && !is_unity(g)) tools::scale_ramp_simd(buf, n, g.start, g.end);
    };
    if (layout == 1) {
        const mix_gains g = ramped_gains(gains, balances);
        scale(buffers[0], g.left);
        scale(buffers[1], g.right);
    } else if (layout == 0) {
        scale(buffers[0], gains);
    } else {
        for (int32_t c = 0; c < configuration.get_channel_count(); ++c) scale(buffers[c], gains);
    }
}

void apply_gain_curve(float* const* buffers, const audio_channel_info& configuration, uint64_t n, const float* gains,
                      const float* balances) noexcept {
    const int32_t layout = configuration.get_layout_id();
    if (layout < 0) return;
    if (layout == 1) {
        float* left = buffers[0];
        float* right = buffers[1];
        for (uint64_t i = 0; i < n; ++i) {
            const tools::channel_gains g = tools::balance_gains(balances[i], gains[i]);
            if (left != nullptr) left[i] *= g.left;
            if (right != nullptr) right[i] *= g.right;
        }
        return;
    }
    const int32_t channels = layout == 0 ? 1 : configuration.get_channel_count();
    for (int32_t c = 0; c < channels; ++c)
        if (float* buf = buffers[c]; buf != nullptr)
            for (uint64_t i = 0; i < n; ++i) buf[i] *= gains[i];
}

} // namespace dsp::sampler
