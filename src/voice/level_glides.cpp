#include "voice/level_glides.h"

#include <algorithm>

namespace dsp::sampler {

namespace {

inline bool same(const modifier::smoothed_value& a, const modifier::smoothed_value& b) noexcept {
    return a.current == b.current && a.target == b.target && a.frames_left == b.frames_left;
}

} // namespace

void level_glides::change(level_change_log* log, uint32_t frame, std::size_t glide, float target, bool jump) noexcept {
    if (glide >= count_) return;
    track& t = tracks_[glide];
    if (log != nullptr) {
        log->add(t.chain, frame, target, jump);
        return;
    }
    if (!t.has_held) t.held = level_change{};
    t.has_held = true;
    t.held.then(target, jump);
}

void level_glides::forget_changes() noexcept {
    for (track& t : tracks_) t = track{};
}

level_glides::ramps level_glides::ramps_of(const glides& g, std::size_t count) noexcept {
    ramps r{};
    for (std::size_t j = 0; j < count; ++j) r[j] = g[j].as_ramp();
    return r;
}

uint32_t level_glides::frame_of(const level_change& c) const noexcept { return std::min(c.frame, frames_ - 1); }

void level_glides::begin_block(level_change_log* log, const ramps& now, const lengths& ramp_frames, uint32_t n) noexcept {
    log_ = log;
    lengths_ = ramp_frames;
    frames_ = std::max<uint32_t>(n, 1);
    moves_ = false;
    for (std::size_t j = 0; j < count_; ++j) {
        track& t = tracks_[j];
        // A glide goes on from its own start while its ramp stands where the last block left it.
        if (has_end_ && same(now[j], end_[j].as_ramp())) {
            start_[j] = end_[j];
        } else {
            start_[j] = level_glide::of(now[j]);
            if (has_end_) {
                const bool jump = now[j].frames_left == 0;
                if (log != nullptr) {
                    log->add_first(t.chain, now[j].target, jump);
                } else if (t.has_held) {
                    t.held.before(now[j].target, jump);
                } else {
                    t.held = level_change{};
                    t.held.then(now[j].target, jump);
                    t.has_held = true;
                }
            }
        }
        moves_ = moves_ || start_[j].moving() || (log != nullptr && log->holds(t.chain));
    }
    end_ = start_;
}

float level_glides::gain_at_start() const noexcept {
    float gain = 1.0f;
    for (std::size_t j = 0; j < volumes_; ++j) gain = j == 0 ? start_[j].value() : gain * start_[j].value();
    return gain;
}

float level_glides::pan_at_start() const noexcept {
    float pan = 0.0f;
    for (std::size_t j = volumes_; j < count_; ++j) pan = j == volumes_ ? start_[j].value() : pan + start_[j].value();
    return pan;
}

level_glides::ramps level_glides::render(float* gain, float* pan) noexcept {
    end_ = start_;
    walk(end_.data(), -1, 0, frames_, gain, pan);
    return ramps_of(end_, count_);
}

void level_glides::end_block() noexcept {
    for (track& t : tracks_) t = track{};
    log_ = nullptr;
    has_end_ = true;
}

level_glides::ramps level_glides::hold(level_change_log* log, const ramps& now, const lengths& ramp_frames) noexcept {
    begin_block(log, now, ramp_frames, 1);
    for (std::size_t j = 0; j < count_; ++j) {
        const track& t = tracks_[j];
        if (log != nullptr)
            for (uint32_t i = log->first(t.chain); i != level_change::none; i = log->at(i).next)
                end_[j].take(log->at(i), lengths_[j]);
        if (t.has_held) end_[j].take(t.held, lengths_[j]);
    }
    end_block();
    return ramps_of(end_, count_);
}

namespace {

// One glide's values over frames, set (first) or combined into what the glides before it gave;
// a glide that stands is one value.
template <class Combine>
void glide_into(const level_glide& g, float* out, uint32_t frames, bool first, Combine combine) noexcept {
    if (!g.moving()) {
        const float v = g.to;
        if (first) std::fill(out, out + frames, v);
        else
            for (uint32_t k = 0; k < frames; ++k) out[k] = combine(out[k], v);
        return;
    }
    if (g.length + frames >= (uint64_t(1) << 24)) {
        for (uint32_t k = 0; k < frames; ++k) out[k] = first ? g.value(k) : combine(out[k], g.value(k));
        return;
    }
    // value(k) as it is, with the frame counts exact in floats: a loop the compiler vectorises.
    const float elapsed = float(g.elapsed), length = float(g.length), span = g.to - g.from;
    const auto value = [&](uint32_t k) {
        const float at = elapsed + float(int32_t(k));
        return at >= length ? g.to : g.from + span * (at / length);
    };
    if (first)
        for (uint32_t k = 0; k < frames; ++k) out[k] = value(k);
    else
        for (uint32_t k = 0; k < frames; ++k) out[k] = combine(out[k], value(k));
}

} // namespace

void level_glides::fill(const level_glide* g, uint32_t at, uint32_t frames, float* gain, float* pan) const noexcept {
    const auto times = [](float a, float b) { return a * b; };
    const auto plus = [](float a, float b) { return a + b; };
    for (std::size_t j = 0; j < volumes_; ++j) glide_into(g[j], gain + at, frames, j == 0, times);
    if (volumes_ == count_) std::fill(pan + at, pan + at + frames, 0.0f);
    for (std::size_t j = volumes_; j < count_; ++j) glide_into(g[j], pan + at, frames, j == volumes_, plus);
}

void level_glides::walk(level_glide* g, int64_t after, uint32_t from, uint32_t n, float* gain, float* pan) const noexcept {
    std::array<uint32_t, most> next{};
    for (std::size_t j = 0; j < count_; ++j) {
        uint32_t i = log_ != nullptr ? log_->first(tracks_[j].chain) : level_change::none;
        while (i != level_change::none && int64_t(frame_of(log_->at(i))) <= after) i = log_->at(i).next;
        next[j] = i;
    }
    uint32_t at = from;
    for (;;) {
        uint32_t until = n;
        for (std::size_t j = 0; j < count_; ++j) {
            for (; next[j] != level_change::none && frame_of(log_->at(next[j])) <= at; next[j] = log_->at(next[j]).next)
                g[j].take(log_->at(next[j]), lengths_[j]);
            if (next[j] != level_change::none) until = std::min(until, frame_of(log_->at(next[j])));
        }
        if (at >= n) break;
        if (gain != nullptr) fill(g, at, until - at, gain, pan);
        for (std::size_t j = 0; j < count_; ++j) g[j].advance(until - at);
        at = until;
    }
}

bool level_glides::start_apart(level_glide* own, uint32_t first_frame) const noexcept {
    glides g = start_;
    walk(g.data(), -1, 0, first_frame, nullptr, nullptr);
    bool moving = false;
    for (std::size_t j = 0; j < count_; ++j) {
        moving = moving || g[j].moving();
        own[j].stand(g[j].to);
    }
    return moving;
}

bool level_glides::render_apart(level_glide* own, int64_t after, float* gain, float* pan) const noexcept {
    const uint32_t from = after < 0 ? 0 : uint32_t(std::min<int64_t>(after, frames_));
    fill(own, 0, from, gain, pan);
    walk(own, after, from, frames_, gain, pan);
    bool met = true;
    for (std::size_t j = 0; j < count_; ++j) met = met && own[j].meets(end_[j]);
    return !met;
}

} // namespace dsp::sampler
