#pragma once
// The loop of a playing sample: mode, start and end frame (end exclusive), crossfade length,
// and a word that sample playback keeps for itself. Its operations keep start < end, end >= 1,
// and the crossfade within both the start and the loop length, so playback never reads
// before frame 0 or crossfades over more than the loop.
#include <cstdint>

#include "audio/files/audiofile.h"

namespace audio {

class loop_region {
public:
    // All zero: no loop.
    loop_region() noexcept = default;
    loop_region(int32_t mode, int32_t start, int32_t end, int32_t crossfade, int32_t fifth) noexcept;
    loop_region(const loop_region& other) noexcept;
    loop_region& operator=(const loop_region& other) noexcept;

    // Mode, start and end of a sample source's loop; no crossfade.
    static loop_region from_source_loop(const audiofiles::audiofile_loop& loop) noexcept;

    void set_start(int32_t s) noexcept;
    void set_end(int32_t e) noexcept;
    void set_crossfade(int32_t x) noexcept;
    void set_fifth(int32_t v) noexcept { fifth_ = v; }
    void set_mode(int32_t mode) noexcept { mode_ = mode; }

    int32_t get_mode() const noexcept { return mode_; }
    int32_t get_start() const noexcept { return start_; }
    int32_t get_end() const noexcept { return end_; }
    int32_t get_crossfade() const noexcept { return crossfade_; }
    int32_t get_fifth() const noexcept { return fifth_; }
    int32_t get_length() const noexcept { return end_ - start_; }

    bool operator==(const loop_region&) const noexcept = default;

private:
    void normalise() noexcept;
    void clip_crossfade() noexcept;

    int32_t mode_ = 0;
    int32_t start_ = 0;
    int32_t end_ = 0;
    int32_t crossfade_ = 0;
    int32_t fifth_ = 0;
};

} // namespace audio
