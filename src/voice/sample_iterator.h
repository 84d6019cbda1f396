#pragma once
// The cursor a voice reads its sample with: reading position and direction, the loop in force
// (a private copy whose repeat count is used up as loops are entered), the range it may read,
// and the two page references the resampling kernels read from.
//
// Coordinates: while ascending, position r stands for source frame r; while descending, for
// source frame (range_end - 1 - r). The range [range_start, range_end) is read in segments:
// the loop in force (mode 1 forward, 2 forward/backward) or the plain run to the range end
// (mode 0).
//
// The page references are only ever filled through fetch(), which never throws and never
// waits: a page the source cannot give now reads as silence.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/tools/loop_region.h"

namespace dsp::sampler {
class zone_sample;
}

namespace dsp::Iterators {

class sample_iterator {
public:
    // Any sample source, reading from start offset o (counted from the end when reversed).
    sample_iterator(audio::audio_sample_source* source, int64_t offset, bool reverse, bool forward_backward_once,
                    float rate, float pre_read_seconds, const audio::loop_region& loop);
    // A zone's sample part: the range ends at range_limit (when inside the sample), the start
    // moves by start_shift, and the part's play count goes up by one.
    sample_iterator(sampler::zone_sample& part, int64_t offset, bool reverse, int32_t start_shift, float rate,
                    float pre_read_seconds, int32_t range_limit, bool forward_backward_once,
                    const audio::loop_region& loop);
    sample_iterator(const sample_iterator&) = delete;
    sample_iterator& operator=(const sample_iterator&) = delete;
    virtual ~sample_iterator();

    // Choose the segment for position p: the loop while it has not been passed and has
    // repeats left, else the plain run. p is a source frame (forward) or a frame counted down
    // from the range end (reverse).
    void select_segment_forward(int64_t p) noexcept;
    void select_segment_reverse(int64_t p) noexcept;

    void save_state() noexcept;
    void restore_state() noexcept;

    // The page holding frame into `into`; silence when the source cannot give it (an error,
    // a page that is late or not built yet, a reference that misses the frame) or the frame
    // lies at or past read_end. A page the source failed to give (not one that is merely late)
    // also sets data_missing.
    void fetch(audio::float_buffers_data_page_reference& into, int64_t frame) noexcept;
    // Asks the source for the frames ahead of the position; step is the playback step. The
    // source keeps what it was asked for: a new ask goes out once the position has moved on by
    // a sixteenth of the pre-read length, or has turned or jumped back (a loop).
    void pre_read_ahead(double step) noexcept;

    // The source frame of coordinate r in the present direction.
    int64_t frame_of(int64_t r) const noexcept { return ascending ? r : range_end - 1 - r; }

    struct saved {
        int32_t segment_mode = 0;
        int32_t segment_start = 0, segment_end = 0, segment_end_back = 0, segment_start_back = 0;
        int32_t segment_length = 0;
        bool reverse = false;
        double position = 0.0;
        bool ascending = true;
        float held_step = 0.0f;
        int32_t held_left = 0;
        bool held_exact = false;
        audio::float_buffers_data_page_reference page, second_page;
    };

    audio::counted_hold<audio::audio_sample_source> source;
    audio::loop_region loop;
    int64_t range_end = 0;
    int64_t range_start = 0;
    // The frames fetch gives: the range, and a loop reaching past its end (a reversed voice with
    // a start offset plays the loop's frames that the offset cut off, whatever the page size).
    int64_t read_end = 0;
    uint64_t channels = 0;
    bool active = true;
    int32_t segment_mode = 0;
    int64_t segment_start = 0;
    int64_t segment_end = 0;
    int64_t segment_end_back = 0;
    int64_t segment_start_back = 0;
    int64_t segment_length = 0;
    bool reverse = false;
    double position = 0.0;
    bool ascending = true;
    // A step curve read in held runs (the held-step kernels): the run's step and the frames it
    // still holds, counted on the reading's own frames, so the runs fall alike at any block size;
    // exact while those frames are read as the curve has them.
    float held_step = 0.0f;
    int32_t held_left = 0;
    bool held_exact = false;
    audio::float_buffers_data_page_reference page;
    audio::float_buffers_data_page_reference second_page;
    float rate = 1.0f;
    saved saved_state;
    uint64_t pre_read_frames = 0;
    // Where the last pre-read asked from (a coordinate) and in which direction.
    bool pre_read_asked = false;
    bool pre_read_ascending = true;
    int64_t pre_read_from = 0;
    // Set when a read failed: the sample data is not there and will not come.
    bool data_missing = false;
    // The page (its first channel's samples) whose samples proved not all of 16-bit origin: the
    // kernels read it without the single-precision form and without checking it again.
    const float* other_origin_samples = nullptr;
    // One count of a page, or none: a range found in the page's memory holds it by this.
    class page_hold {
    public:
        using page_type = audio::float_buffers_data_page_reference::page_type;
        page_hold() noexcept = default;
        page_hold(const page_hold& other) noexcept { hold(other.page_); }
        page_hold& operator=(const page_hold& other) noexcept {
            hold(other.page_);
            return *this;
        }
        ~page_hold() { hold(nullptr); }
        void hold(const page_type* page) noexcept {
            if (page != nullptr) page->add_reference();
            const page_type* old = page_;
            page_ = page;
            if (old != nullptr) old->remove_reference();
        }
        const page_type* get() const noexcept { return page_; }

    private:
        const page_type* page_ = nullptr;
    };
    // Samples found of 16-bit origin: addresses [low, high] of the buffers of the channels a
    // run read on a page, so that a loop played again is not checked again. Two, for a loop
    // over two pages (the sample's own and its crossfade's); each holds its page, so that the
    // memory cannot come to hold another page while it is known (buffers no page holds stay
    // unchanged while the source lives: their owner keeps them so).
    struct grid_range {
        page_hold page;
        const float* samples[2] = {};
        int64_t low = 0, high = -1;
    };
    grid_range grid_known[2];
    int grid_newest = 0;

private:
    void start(bool forward_backward_once, float pre_read_seconds, uint32_t sample_rate) noexcept;
    void select_segment(bool chosen) noexcept;
};

} // namespace dsp::Iterators
