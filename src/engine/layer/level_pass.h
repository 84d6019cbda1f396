#pragma once
// The levels of a layer's render over one block: the layer's own (its volume and pan with the
// layer section's), each section's, and an alternate's own section's, each constant or a gain
// and a pan per frame when it moves; and the writes that put them on the buffers the voices go
// into. A voice struck while a level glides hears that level apart (heard_level) where nothing
// with memory lies between it and the level: inside its own render for a section it renders
// straight into (a direct section), else as a correction beside the write, the write of its
// part at its own level less the write at the level's (the write is linear in its buffer).
//
// Used only by the layer's render (layer_render.cpp), on the thread that renders the layer.
#include <array>
#include <cstdint>

#include "base/memory/buffers.h"
#include "engine/mixer/mixer.h"
#include "fx/core/layout_mixing.h"
#include "fx/core/render_buffers.h"
#include "fx/core/value_ramp.h"
#include "voice/level_glides.h"
#include "voice/voice.h"

namespace dsp::sampler {

// A level over a block: a gain and a pan ramp, or a gain and a pan for each frame.
struct level_line {
    value_ramp::segment gain{1.0f, 1.0f};
    value_ramp::segment pan{0.0f, 0.0f};
    const float* gain_at = nullptr;
    const float* pan_at = nullptr;

    bool per_frame() const noexcept { return gain_at != nullptr; }
    float gain_of(uint32_t i, uint32_t n) const noexcept { return gain_at != nullptr ? gain_at[i] : gain.at(i, n); }
    float pan_of(uint32_t i, uint32_t n) const noexcept { return pan_at != nullptr ? pan_at[i] : pan.at(i, n); }
    mix_level as_mix() const noexcept { return {gain, pan, gain_at, pan_at}; }
};

// Room for the block's curves: single-channel buffers taken in turn and given back to a mark.
class curve_room {
public:
    explicit curve_room(render_buffers& scratch) noexcept : set_(scratch[render_buffers::level_curves]) {}
    // Null when all are taken (the caller then keeps the level constant).
    float* take() noexcept { return used_ < set_.count() ? set_.get(uint32_t(used_++)) : nullptr; }
    uint64_t mark() const noexcept { return used_; }
    void back_to(uint64_t mark) noexcept { used_ = mark; }

private:
    memory::buffers<float>& set_;
    uint64_t used_ = 0;
};

// The product of two levels' gains and the sum of their pans (a constant ramp, or per frame).
level_line combine(const level_line& a, const level_line& b, uint32_t n, curve_room& room) noexcept;

// A level a voice may hear apart: its glides and the line they make over the block.
struct level_unit {
    heard_level::unit unit = heard_level::layer_unit;
    const level_glides* glides = nullptr;
    level_line line;
    bool moves = false;
};

// Opens a unit's block from its glides as their owner's ramps hold them (the line they make,
// per frame in the room where they move); returns the ramps where the block leaves them.
level_glides::ramps open_unit(level_unit& u, level_glides& glides, heard_level::unit which, level_change_log* log,
                              const level_glides::ramps& now, const level_glides::lengths& lengths, uint32_t n,
                              curve_room& room) noexcept;

// Where the layer's block goes: its own channel, or the custom one its layer section names.
struct layer_output_target {
    mixer::mixer* owner = nullptr;
    mixer::layer_output_lookup* lookup = nullptr;
    int32_t custom_id = 0;
    int32_t set_index = 0;
    int32_t layer_id = 0;
};

// A buffer the set of voices went into, written elsewhere with a level: into a mix (whose
// `written` flag says whether it holds the block's audio yet), into a mixer channel, or into
// the layer's channel.
struct level_write {
    enum kind_type : uint8_t { into_mix, into_channel, into_layer };
    kind_type kind = into_mix;
    memory::buffers<float>* mix = nullptr;
    bool* mix_written = nullptr;
    mixer::channel* channel = nullptr;
    const layer_output_target* layer = nullptr;
    // What no unit moves of the level (the project's and the layer set's volumes).
    value_ramp::segment outer{1.0f, 1.0f};
    std::array<const level_unit*, 3> units{};
    uint8_t unit_count = 0;
    // The level the buffer is written with.
    level_line line;

    // Into a custom mixer channel, at the level that includes the layer's.
    static level_write into_custom(mixer::channel* out, value_ramp::segment outer, const level_unit* layer,
                                   const level_line& line) noexcept {
        level_write w;
        w.kind = into_channel;
        w.channel = out;
        w.outer = outer;
        w.add(layer);
        w.line = line;
        return w;
    }
    // Into a mix that may not hold the block's audio yet.
    static level_write into_buffers(memory::buffers<float>& buffers, bool& written, const level_line& line) noexcept {
        level_write w;
        w.kind = into_mix;
        w.mix = &buffers;
        w.mix_written = &written;
        w.line = line;
        return w;
    }

    void add(const level_unit* u) noexcept { units[unit_count++] = u; }
    // The part of a buffer at a level, added to where the write goes.
    void write(const float* const* part, const audio_channel_info& layout, uint32_t n, const mix_level& level) const noexcept;
};

// The levels a set of voices meets up to the first thing with memory: those inside their own
// render (a direct section's), then the writes their buffer takes, in order.
struct voice_path {
    std::array<const level_unit*, 2> inside{};
    uint8_t inside_count = 0;
    std::array<const level_write*, 3> writes{};
    uint8_t write_count = 0;

    void add_inside(const level_unit* u) noexcept { inside[inside_count++] = u; }
    void add_write(const level_write* w) noexcept {
        if (w != nullptr && write_count < writes.size()) writes[write_count++] = w;
    }
    // Whether a unit on the way moves this block (a voice may start hearing it apart).
    bool moves() const noexcept;
    bool holds(heard_level::unit u) const noexcept;
};

// What a section's part takes into its target: the levels (its own, and its alternate's before
// it where that renders straight into the layer), the level they make, and the alternate whose
// own processing the target goes through (its level comes after that; a custom channel of the
// section takes it too).
struct section_units {
    std::array<const level_unit*, 2> unit{};
    uint8_t count = 0;
    level_line level;
    const level_unit* outer_group = nullptr;
};

// Renders one voice that hears some of its path's levels apart, or returns false (and the voice
// hears every level as it is) when it hears none: a voice that started before keeps hearing
// apart what it did until the levels meet, one whose first frame is in this block starts
// hearing apart what moves there. Rendered, the voice goes into `into` (replacing when not
// `adding`) at its own inside levels, and each write of the path takes its correction.
bool render_voice_apart(voice& v, const voice_path& path, float* const* into, bool adding, uint32_t n,
                        const audio_channel_info& layout, const level_line& inside, render_buffers& scratch,
                        curve_room& room);

} // namespace dsp::sampler
