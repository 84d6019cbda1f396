#include "engine/layer/layer_level.h"

#include <algorithm>

namespace dsp::sampler {

namespace {

// Each glide keeps its own share of the changes, so that one glide's stream never crowds out
// another's target.
constexpr std::size_t share = layer_level::capacity / heard_level::glide_count;

inline bool same(const modifier::smoothed_value& a, const modifier::smoothed_value& b) noexcept {
    return a.current == b.current && a.target == b.target && a.frames_left == b.frames_left;
}

// The volumes' product and the pans' sum over `frames` frames from `at`.
void fill(const layer_level::glides& g, uint32_t at, uint32_t frames, float* gain, float* pan) noexcept {
    using l = layer_level;
    for (uint32_t k = 0; k < frames; ++k) {
        gain[at + k] = g[l::layer_volume].value(k) * g[l::section_volume].value(k);
        pan[at + k] = g[l::layer_pan].value(k) + g[l::section_pan].value(k);
    }
}

} // namespace

void layer_level::insert(const change_record& c, bool first) noexcept {
    std::size_t mine = 0;
    std::size_t latest = count_;
    for (std::size_t i = 0; i < count_; ++i)
        if (changes_[i].which == c.which) {
            ++mine;
            latest = i;
        }
    if (mine >= share) {
        // The latest change of the glide takes the new target at its own frame.
        changes_[latest].target = c.target;
        changes_[latest].jump = c.jump;
        return;
    }
    // After every change of its frame (before them, for one made outside the dispatch).
    std::size_t at = count_;
    while (at > 0 && (first ? changes_[at - 1].frame >= c.frame : changes_[at - 1].frame > c.frame)) --at;
    for (std::size_t i = count_; i > at; --i) changes_[i] = changes_[i - 1];
    changes_[at] = c;
    ++count_;
}

void layer_level::change(uint32_t frame, glide g, float target, bool jump) noexcept {
    insert(change_record{frame, g, jump, target}, false);
}

layer_level::ramps layer_level::ramps_of(const glides& g) noexcept {
    ramps r;
    for (std::size_t j = 0; j < g.size(); ++j) r[j] = g[j].as_ramp();
    return r;
}

void layer_level::begin_block(const ramps& now, const lengths& ramp_frames, uint32_t n) noexcept {
    lengths_ = ramp_frames;
    frames_ = n;
    const uint32_t last = n > 0 ? n - 1 : 0;
    for (std::size_t i = 0; i < count_; ++i) changes_[i].frame = std::min(changes_[i].frame, last);
    for (std::size_t j = 0; j < now.size(); ++j) {
        // A glide goes on from its own start while its ramp stands where the last block left it.
        if (has_end_ && same(now[j], end_[j].as_ramp())) {
            start_[j] = end_[j];
            continue;
        }
        start_[j] = level_glide::of(now[j]);
        if (has_end_) insert(change_record{0, glide(j), now[j].frames_left == 0, now[j].target}, true);
    }
    end_ = start_;
    moves_ = count_ != 0;
    for (const level_glide& g : start_) moves_ = moves_ || g.moving();
}

layer_level::ramps layer_level::render(float* gain, float* pan) noexcept {
    end_ = start_;
    walk(end_, -1, 0, frames_, gain, pan);
    return ramps_of(end_);
}

layer_level::ramps layer_level::hold(const ramps& now, const lengths& ramp_frames) noexcept {
    begin_block(now, ramp_frames, 1);
    for (std::size_t i = 0; i < count_; ++i) changes_[i].frame = 0;
    walk(end_, -1, 0, 0, nullptr, nullptr);
    end_block();
    return ramps_of(end_);
}

void layer_level::end_block() noexcept {
    count_ = 0;
    has_end_ = true;
}

void layer_level::walk(glides& g, int64_t after, uint32_t from, uint32_t n, float* gain, float* pan) const noexcept {
    std::size_t i = 0;
    while (i < count_ && int64_t(changes_[i].frame) <= after) ++i;
    uint32_t at = from;
    for (;;) {
        for (; i < count_ && changes_[i].frame <= at; ++i) {
            const change_record& c = changes_[i];
            if (c.jump) g[c.which].stand(c.target);
            else g[c.which].retarget(c.target, lengths_[c.which]);
        }
        if (at >= n) break;
        const uint32_t next = i < count_ ? std::min(changes_[i].frame, n) : n;
        if (gain != nullptr) fill(g, at, next - at, gain, pan);
        for (level_glide& r : g) r.advance(next - at);
        at = next;
    }
}

bool layer_level::start_apart(heard_level& own, uint32_t first_frame) const noexcept {
    glides g = start_;
    walk(g, -1, 0, first_frame, nullptr, nullptr);
    bool moving = false;
    for (std::size_t j = 0; j < g.size(); ++j) {
        moving = moving || g[j].moving();
        own.glides[j].stand(g[j].to);
    }
    own.apart = moving;
    return moving;
}

void layer_level::render_apart(heard_level& own, int64_t after, float* gain, float* pan) const noexcept {
    const uint32_t from = after < 0 ? 0 : uint32_t(std::min<int64_t>(after, frames_));
    fill(own.glides, 0, from, gain, pan);
    walk(own.glides, after, from, frames_, gain, pan);
    bool met = true;
    for (std::size_t j = 0; j < end_.size(); ++j) met = met && own.glides[j].meets(end_[j]);
    own.apart = !met;
}

} // namespace dsp::sampler
