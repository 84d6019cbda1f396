#include "voice/sample_iterator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voice/silent_page_reference.h"
#include "voice/zone_sample.h"

namespace dsp::Iterators {

namespace {

int32_t to_word(int64_t v) noexcept {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The loop copy's mode without the flag bits of the mode word.
int32_t mode_of(const audio::loop_region& loop) noexcept { return loop.get_mode() & 0xFF; }

} // namespace

sample_iterator::sample_iterator(audio::audio_sample_source* src, int64_t offset, bool rev, bool forward_backward_once,
                                 float rate_factor, float pre_read_seconds, const audio::loop_region& loop_region)
    : source(src), loop(loop_region), reverse(rev), rate(rate_factor) {
    const int64_t len = src ? std::max<int64_t>(src->get_length(), 0) : 0;
    // An offset outside the sample leaves an empty range, never a negative one.
    const int64_t o = std::clamp<int64_t>(offset, 0, len);
    if (!reverse) {
        range_end = len;
        range_start = o;
    } else {
        range_end = len - o;
        range_start = 0;
    }
    start(forward_backward_once, pre_read_seconds, src ? src->get_sample_rate() : 1);
}

sample_iterator::sample_iterator(sampler::zone_sample& part, int64_t offset, bool rev, int32_t start_shift,
                                 float rate_factor, float pre_read_seconds, int32_t range_limit,
                                 bool forward_backward_once, const audio::loop_region& loop_region)
    : source(&part.get_source()), loop(loop_region), reverse(rev), rate(rate_factor) {
    const auto inner = part.get_source().get_source();
    const int64_t len = inner ? std::max<int64_t>(inner->get_length(), 0) : 0;
    const int64_t limit = range_limit >= 0 && range_limit < len ? range_limit : len;
    if (!reverse) {
        range_end = limit;
        range_start = std::clamp<int64_t>(offset + int64_t(start_shift), 0, limit);
    } else {
        // Script-set frames may pass an offset beyond the limit: the range becomes empty.
        range_end = limit - std::clamp<int64_t>(offset, 0, limit);
        // Compared unsigned: a negative shift gives the range end.
        range_start = std::min<uint64_t>(uint32_t(start_shift), uint64_t(range_end));
    }
    start(forward_backward_once, pre_read_seconds, inner ? inner->get_sample_rate() : 1);
    part.count_play();
}

void sample_iterator::start(bool forward_backward_once, float pre_read_seconds, uint32_t sample_rate) noexcept {
    channels = source ? source->get_channels() : 0;
    read_end = range_end;
    if (mode_of(loop) != 0 && loop.get_start() < loop.get_end() && source)
        read_end = std::clamp<int64_t>(int64_t(loop.get_end()), range_end, std::max<int64_t>(source->get_length(), 0));
    active = true;
    segment_mode = 0;
    segment_start = 0;
    segment_end = range_end;
    segment_end_back = 0;
    segment_start_back = range_end;
    segment_length = range_end;
    position = reverse ? 0.0 : double(range_start);
    ascending = !reverse;
    fetch(page, frame_of(int64_t(position)));
    second_page = page;
    const double frames = double(float(sample_rate) * pre_read_seconds);
    pre_read_frames = frames > 0 ? uint64_t(std::min(frames, 1e15)) : 0;
    if (loop.get_start() == loop.get_end()) loop.set_mode(0);
    if (forward_backward_once && range_end - range_start >= 2) {
        loop.set_mode(2);
        loop.set_fifth(1);
        loop.set_start(to_word(range_start));
        loop.set_end(to_word(range_end));
    }
    if (!reverse)
        select_segment_forward(int64_t(position));
    else
        select_segment_reverse(int64_t(position));
}

sample_iterator::~sample_iterator() {
    // The source's count goes with `source`; then the pages, saved and known ones first.
    for (grid_range& g : grid_known) g.page.hold(nullptr);
    saved_state.second_page.reset();
    saved_state.page.reset();
    second_page.reset();
    page.reset();
}

void sample_iterator::select_segment_forward(int64_t p) noexcept {
    select_segment(mode_of(loop) != 0 && int64_t(loop.get_end()) >= p);
}

void sample_iterator::select_segment_reverse(int64_t p) noexcept {
    select_segment(mode_of(loop) != 0 && range_end - int64_t(loop.get_start()) - 1 >= p);
}

void sample_iterator::select_segment(bool chosen) noexcept {
    if (!chosen) {
        segment_start = range_start;
        segment_end = range_end;
        segment_mode = 0;
        segment_length = range_end - range_start;
        segment_end_back = 0;
        segment_start_back = range_end - range_start;
        return;
    }
    const int64_t S = loop.get_start(), E = loop.get_end();
    // Too short to turn in: played as a forward loop from now on.
    if (mode_of(loop) == 2 && E - S <= 2) loop.set_mode((loop.get_mode() & ~0xFF) | 1);
    segment_mode = mode_of(loop);
    segment_start = S;
    segment_end = E;
    segment_length = segment_mode == 2 ? E - S - 1 : E - S;
    segment_end_back = range_end - E;
    segment_start_back = range_end - S;
    if (loop.get_fifth() != 0) {
        loop.set_fifth(loop.get_fifth() - 1);
        if (loop.get_fifth() == 0) loop.set_mode(loop.get_mode() & ~0xFF);
    }
}

void sample_iterator::save_state() noexcept {
    saved_state.segment_mode = segment_mode;
    saved_state.segment_start = to_word(segment_start);
    saved_state.segment_end = to_word(segment_end);
    saved_state.segment_end_back = to_word(segment_end_back);
    saved_state.segment_start_back = to_word(segment_start_back);
    saved_state.segment_length = to_word(segment_length);
    saved_state.reverse = reverse;
    saved_state.position = position;
    saved_state.ascending = ascending;
    saved_state.held_step = held_step;
    saved_state.held_left = held_left;
    saved_state.held_exact = held_exact;
    saved_state.page.assign(page);
    saved_state.second_page.assign(second_page);
}

void sample_iterator::restore_state() noexcept {
    segment_mode = saved_state.segment_mode;
    segment_start = saved_state.segment_start;
    segment_end = saved_state.segment_end;
    segment_end_back = saved_state.segment_end_back;
    segment_start_back = saved_state.segment_start_back;
    segment_length = saved_state.segment_length;
    reverse = saved_state.reverse;
    position = saved_state.position;
    ascending = saved_state.ascending;
    held_step = saved_state.held_step;
    held_left = saved_state.held_left;
    held_exact = saved_state.held_exact;
    page.assign(saved_state.page);
    second_page.assign(saved_state.second_page);
}

void sample_iterator::fetch(audio::float_buffers_data_page_reference& into, int64_t frame) noexcept {
    const uint64_t f = uint64_t(std::max<int64_t>(frame, 0));
    const uint64_t end = uint64_t(std::max<int64_t>(read_end, 0));
    // Frames past what may be read are never asked for: the silence there stops at its end.
    if (f >= end) {
        into.assign(sampler::silent_page_reference(f, std::max<uint64_t>(channels, 1), end, UINT64_MAX));
        return;
    }
    if (source && frame >= 0) {
        try {
            const audio::float_buffers_data_page_reference r = source->get(frame);
            if (r.get_first() <= f && f < r.get_end() && r.get_buffer_count() != 0) {
                into.assign(r);
                return;
            }
        } catch (...) {
            // A page the source cannot give now plays silence; the source logs its own errors.
            data_missing = true;
        }
    }
    into.assign(sampler::silent_page_reference(f, std::max<uint64_t>(channels, 1), 0, end));
}

void sample_iterator::pre_read_ahead(double step) noexcept {
    if (!source || pre_read_frames == 0) return;
    // Asked for nearly the same frames already: the common case, once per held pitch step.
    const int64_t at = int64_t(position);
    if (pre_read_asked && ascending == pre_read_ascending && at >= pre_read_from &&
        double(at - pre_read_from) < double(pre_read_frames) / 16.0)
        return;
    double count = double(pre_read_frames);
    const double speed = double(rate) * step;
    if (speed > 1.0) count = std::trunc(std::min(count * speed, 1e15));
    pre_read_asked = true;
    pre_read_ascending = ascending;
    pre_read_from = at;
    try {
        if (ascending)
            source->pre_read(at, int64_t(count), true);
        else
            source->pre_read(range_end - 1 - at, int64_t(count), false);
    } catch (...) {
        // Pre-reading is a hint; the reads themselves fall back to silence.
    }
}

} // namespace dsp::Iterators
