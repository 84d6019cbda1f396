#pragma once
// A value set from outside the render (a custom control, a MIDI controller, a host parameter,
// an automation target) that modulators read sample-accurately. Every change becomes a linear
// ramp of fixed length, and the course of the value inside one block is kept as breakpoints
// (frame offset, value, the target from there on, whether a value was set there) in strictly
// increasing offset order, from 0 to the block's length.
//
// Threads: values are set on whichever thread handles the change while the audio thread
// opens and closes blocks. Every operation that moves the ramp or touches the breakpoints does
// so under the source's spin lock, held for a few list steps only, so a reader always sees one
// whole ramp. Holders share a source by its atomic count (memory::intrusive_ptr).
#include <cstdint>

#include "base/containers/item_list.h"
#include "base/memory/reference_counter.h"
#include "fx/core/shared_field.h"
#include "sys/spin_lock.h"

namespace dsp::modifier {

struct external_mod_data {
    int32_t offset; // frames from the start of the running block
    float value;
    float target = 0.0f; // the value the source heads for from this point on
    bool set = false;    // a value was set here: a ramp of the source's length starts
};

// Nodes are 32 bytes from one pool that all sources share.
using external_mod_data_list = Container::value_list<external_mod_data>;

class external_mod_source : public memory::reference_counter_ex {
public:
    // A ramp start time this far back means "long ago"; it is no longer moved.
    static constexpr int64_t long_ago = -100000;

    // A ramp length below 1 frame is taken as 1.
    external_mod_source(int64_t ramp_length, bool active, float initial_value);
    external_mod_source(const external_mod_source&) = delete;
    external_mod_source& operator=(const external_mod_source&) = delete;
    virtual ~external_mod_source();

    // The value at once, without a ramp; the source becomes active. Breakpoints are kept.
    void reset(float value) noexcept;
    // No longer drives its modulators until the next value; the value itself stays.
    void deactivate() noexcept;
    // The ramp length in frames; owners change it with their sample rate.
    void set_ramp_length(int64_t frames) noexcept;
    int64_t get_ramp_length() const noexcept;

    void begin_block();
    // A new value at a frame offset of the running block.
    void set_value(int32_t frame_offset, float value);
    void end_block(int32_t frames);
    // Appended only behind the last breakpoint; an offset at or before it is dropped.
    void add_point(int32_t frame_offset, float value);

    bool is_active() const noexcept { return active_.load(); }
    float get_value() const noexcept { return value_.load(); }
    // The last block's breakpoints were not all equal.
    bool is_changing() const noexcept { return changing_.load(); }
    bool is_block_open() const noexcept { return block_open_.load(); }
    bool get_aux_flag() const noexcept { return aux_flag_.load(); }
    void set_aux_flag(bool on) noexcept { aux_flag_ = on; }

    // Readers take the lock around a scan of the breakpoints (and these reads).
    platform::sys::spin_lock& get_lock() const noexcept { return lock_; }
    const external_mod_data_list& get_points() const noexcept { return points_; }
    int64_t ramp_length_locked() const noexcept { return ramp_length_; }

    CORVATH_POOLED_CLASS(external_mod_source)

private:
    // The running ramp's value at offset t (at or after its start), in single precision in the
    // order the readers reproduce: difference, times elapsed frames, divided by the length.
    float ramp_value_at(int64_t t) const noexcept;
    // lock held; a point at the last one's offset only sets its target (and marks a set).
    void append(int32_t frame_offset, float value, float target, bool set = false);

    dsp::shared_field<bool> active_;
    dsp::shared_field<float> value_;
    external_mod_data_list points_;
    float ramp_start_value_;
    int64_t previous_ramp_start_ = long_ago;
    float target_value_;
    int64_t ramp_start_ = long_ago;
    int64_t ramp_length_;
    float block_end_value_;
    dsp::shared_field<bool> changing_{false};
    dsp::shared_field<bool> aux_flag_{false};
    dsp::shared_field<bool> block_open_{false};
    mutable platform::sys::spin_lock lock_;
};

} // namespace dsp::modifier
