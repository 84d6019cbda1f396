#pragma once
// A level over a block: the volumes (multiplied) and pans (added, heard as a balance) of a layer
// or a section, glides of their own ramp length that a controller starts at its own frame. The
// block's dispatch records each change with its frame in the thread's log; the render turns a
// block in which a glide moves into a gain and a pan per frame, so that the level at every frame
// is the same whatever the host's block size.
//
// A note struck while a glide moves starts at the level in force at its first frame: its voice
// keeps glides of its own (heard_level), which the same changes move, until the level's meet
// them at a block's end.
//
// Touched only by the thread that renders the layer.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fx/core/level_change_log.h"
#include "voice/heard_level.h"

namespace dsp::sampler {

class level_glides {
public:
    static constexpr std::size_t most = 4;
    using glides = std::array<level_glide, most>;
    // The glides as their owners' ramps hold them, and the ramps' lengths.
    using ramps = std::array<modifier::smoothed_value, most>;
    using lengths = std::array<uint64_t, most>;

    // The first `volumes` glides are volumes, the `pans` after them pans.
    level_glides(uint8_t volumes, uint8_t pans) noexcept : volumes_(volumes), count_(uint8_t(volumes + pans)) {}
    std::size_t count() const noexcept { return count_; }

    // ---- the block's dispatch ---------------------------------------------------------------
    // The glide takes the target from that frame of the block on: it glides there from where it
    // stands, or, with jump, stands there at once (nothing sounds that a glide would smooth).
    // Without a log (a block that renders nothing) the changes are only kept for hold.
    void change(level_change_log* log, uint32_t frame, std::size_t glide, float target, bool jump) noexcept;
    // Changes of a block that failed go.
    void forget_changes() noexcept;

    // ---- the render -------------------------------------------------------------------------
    // Opens a block of n frames (at least 1) from the glides as their owners' ramps hold them.
    // A ramp that differs from where the last block left it was moved outside the block's
    // dispatch: it takes that as a change at the block's first frame.
    void begin_block(level_change_log* log, const ramps& now, const lengths& ramp_frames, uint32_t n) noexcept;
    // Whether a glide moves within the block.
    bool moves() const noexcept { return moves_; }
    // The gain and pan at each of the block's frames; the ramps where the block leaves them.
    ramps render(float* gain, float* pan) noexcept;
    // The level at the block's first frame: the volumes' product and the pans' sum.
    float gain_at_start() const noexcept;
    float pan_at_start() const noexcept;
    // Closes the block: its changes go.
    void end_block() noexcept;
    // A block that renders nothing: each change in turn as its glide takes it at once (a jump
    // stands there, a glide sets out), none kept; the ramps as the block leaves them.
    ramps hold(level_change_log* log, const ramps& now, const lengths& ramp_frames) noexcept;

    // ---- a voice ------------------------------------------------------------------------------
    // A voice whose first frame is at that frame of the block: its glides (count() of them) start
    // at the level in force there; true when one of the level's glides moves there.
    bool start_apart(level_glide* own, uint32_t first_frame) const noexcept;
    // The voice's own gain and pan at each of the block's frames (the changes after `after`, -1
    // for all of them; the frames up to it hold its start), its glides moved on. False when they
    // meet the level's at the block's end: the voice hears the level's own from then on.
    bool render_apart(level_glide* own, int64_t after, float* gain, float* pan) const noexcept;

private:
    struct track {
        level_change_log::chain chain;
        // The changes of a block without a log, taken together.
        level_change held;
        bool has_held = false;
    };
    // Moves the glides over frames [from, n), taking the changes later than `after` at their
    // frames; writes the gain and pan of each frame where given.
    void walk(level_glide* g, int64_t after, uint32_t from, uint32_t n, float* gain, float* pan) const noexcept;
    void fill(const level_glide* g, uint32_t at, uint32_t frames, float* gain, float* pan) const noexcept;
    uint32_t frame_of(const level_change& c) const noexcept;
    static ramps ramps_of(const glides& g, std::size_t count) noexcept;

    std::array<track, most> tracks_{};
    glides start_{};
    glides end_{};
    lengths lengths_{};
    const level_change_log* log_ = nullptr;
    uint32_t frames_ = 1;
    uint8_t volumes_;
    uint8_t count_;
    bool moves_ = false;
    bool has_end_ = false;
};

} // namespace dsp::sampler
