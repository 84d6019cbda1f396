#pragma once
// The layer's level over a block: the layer's volume times the layer section's, and the layer's
// pan plus the layer section's (heard as a balance), four glides of their own ramp length that a
// controller starts at its own frame. The block's dispatch records each change with its frame;
// the render turns a block in which a glide moves into a gain and a pan per frame, so that the
// level at every frame is the same whatever the host's block size.
//
// A note struck while a glide moves starts at the level in force at its first frame: its voice
// keeps glides of its own (heard_level), which the same changes move, until the layer's meet
// them at a block's end. Where nothing sits between the voices and the layer's output, the
// render plays such a voice apart at its own level.
//
// Touched only by the thread that renders the layer.
#include <array>
#include <cstddef>
#include <cstdint>

#include "voice/heard_level.h"

namespace dsp::sampler {

class layer_level {
public:
    enum glide : uint8_t { layer_volume, section_volume, layer_pan, section_pan };
    using glides = heard_level::glides_type;
    // The four as the layer's and the layer section's ramps hold them.
    using ramps = std::array<modifier::smoothed_value, heard_level::glide_count>;
    using lengths = std::array<uint64_t, heard_level::glide_count>;
    // Changes a block keeps; beyond them a change takes the place of its glide's latest one.
    static constexpr std::size_t capacity = 64;

    // ---- the block's dispatch ---------------------------------------------------------------
    // The glide takes the target from that frame of the block on: it glides there from where it
    // stands, or, with jump, stands there at once (nothing sounds that a glide would smooth).
    void change(uint32_t frame, glide g, float target, bool jump) noexcept;
    // A block that renders nothing: each change in turn as its glide takes it at once (a jump
    // stands there, a glide sets out), none kept; the ramps as the block leaves them.
    ramps hold(const ramps& now, const lengths& ramp_frames) noexcept;
    // Changes of a block that failed go.
    void forget_changes() noexcept { count_ = 0; }

    // ---- the render -------------------------------------------------------------------------
    // Opens a block of n frames from the glides as the layer's own ramps hold them, and their
    // ramp lengths. A ramp that differs from where the last block left it was moved outside
    // the block's dispatch: its voices take that as a change at the block's first frame.
    void begin_block(const ramps& now, const lengths& ramp_frames, uint32_t n) noexcept;
    // Whether a glide moves within the block.
    bool moves() const noexcept { return moves_; }
    // The layer's gain and pan at each of the block's frames; the ramps where the block leaves
    // them, which the layer's take.
    ramps render(float* gain, float* pan) noexcept;
    // The level at the block's first frame: the volumes' product and the pans' sum.
    float gain_at_start() const noexcept { return start_[layer_volume].value() * start_[section_volume].value(); }
    float pan_at_start() const noexcept { return start_[layer_pan].value() + start_[section_pan].value(); }
    float pan_at_end() const noexcept { return end_[layer_pan].value() + end_[section_pan].value(); }
    // Closes the block: its changes go.
    void end_block() noexcept;

    // ---- a voice ------------------------------------------------------------------------------
    // A voice whose first frame is at that frame of the block: its glides start at the level in
    // force there; true (and marked apart) when one of the layer's glides moves there.
    bool start_apart(heard_level& own, uint32_t first_frame) const noexcept;
    // The voice's own gain and pan at each of the block's frames (the changes after `after`,
    // -1 for all of them; the frames up to it hold its start), its glides moved on. It is apart
    // no longer when they meet the layer's at the block's end.
    void render_apart(heard_level& own, int64_t after, float* gain, float* pan) const noexcept;

    std::size_t get_change_count() const noexcept { return count_; }

private:
    struct change_record {
        uint32_t frame;
        glide which;
        bool jump;
        float target;
    };
    // Moves the glides over frames [from, n) (or up to `until` and its changes), taking the
    // changes later than `after`; writes the gain and pan of each frame where given.
    void walk(glides& g, int64_t after, uint32_t from, uint32_t n, float* gain, float* pan) const noexcept;
    void insert(const change_record& c, bool first) noexcept;

    std::array<change_record, capacity> changes_{};
    std::size_t count_ = 0;
    static ramps ramps_of(const glides& g) noexcept;

    glides start_{};
    glides end_{};
    lengths lengths_{};
    uint32_t frames_ = 0;
    bool moves_ = false;
    bool has_end_ = false;
};

} // namespace dsp::sampler
