#pragma once
// A paged test source whose sample f of channel c is f + 1 + 100000 c (so fed zeros stand out
// from frame 0), and which logs the pre-reads and page drops it is asked for.
#include <cstdint>
#include <vector>

#include "audio/tools/paged_test_source.h"

namespace pitchtime_testing {

inline float frame_value(int64_t frame, uint32_t channel) { return float(frame + 1) + 100000.0f * float(channel); }

class watched_source : public testing_support::paged_test_source {
public:
    struct pre_read_call {
        int64_t first;
        int64_t frames;
        bool forward;
    };

    watched_source(int64_t length, uint32_t channels, uint64_t page_frames)
        : paged_test_source(length, channels, page_frames, frame_value) {}

    using paged_test_source::pre_read;
    void pre_read(int64_t first, int64_t frames, bool forward) override { pre_reads.push_back({first, frames, forward}); }
    void clear() override { ++clears; }

    std::vector<pre_read_call> pre_reads;
    int clears = 0;
};

} // namespace pitchtime_testing
