#include "audio/tools/loop_region.h"

#include <algorithm>
#include <limits>

namespace audio {

namespace {

int32_t to_word(int64_t frame) noexcept {
    return int32_t(std::clamp<int64_t>(frame, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

loop_region::loop_region(int32_t mode, int32_t start, int32_t end, int32_t crossfade, int32_t fifth) noexcept
    : mode_(mode), start_(start), end_(end), crossfade_(crossfade), fifth_(fifth) {
    normalise();
}

loop_region::loop_region(const loop_region& other) noexcept
    : mode_(other.mode_), start_(other.start_), end_(other.end_), crossfade_(other.crossfade_),
      fifth_(other.fifth_) {
    normalise();
}

loop_region& loop_region::operator=(const loop_region& other) noexcept {
    mode_ = other.mode_;
    start_ = other.start_;
    end_ = other.end_;
    crossfade_ = other.crossfade_;
    fifth_ = other.fifth_;
    normalise();
    return *this;
}

loop_region loop_region::from_source_loop(const audiofiles::audiofile_loop& loop) noexcept {
    return loop_region(loop.mode, to_word(loop.start), to_word(loop.end), 0, 0);
}

void loop_region::set_start(int32_t s) noexcept {
    // One frame of loop must fit behind the start.
    start_ = std::clamp(s, 0, std::numeric_limits<int32_t>::max() - 1);
    if (start_ >= end_) end_ = start_ + 1;
    clip_crossfade();
}

void loop_region::set_end(int32_t e) noexcept {
    end_ = std::max(e, 1);
    if (start_ >= end_) start_ = end_ - 1;
    clip_crossfade();
}

void loop_region::set_crossfade(int32_t x) noexcept {
    crossfade_ = x;
    clip_crossfade();
}

void loop_region::normalise() noexcept {
    if (start_ < 0) start_ = 0;
    if (start_ >= end_) {
        start_ = 0;
        if (end_ <= 0) end_ = 1;
    }
    clip_crossfade();
}

void loop_region::clip_crossfade() noexcept { crossfade_ = std::clamp(crossfade_, 0, std::min(start_, end_ - start_)); }

} // namespace audio
