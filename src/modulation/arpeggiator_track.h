#pragma once
// The track an arpeggiator module starts for the first note it takes: it follows the layer's
// notes and plays them one at a time in steps, each step ending the note before it. It lives
// until the last note is released, one cycle has played without looping, no note is held at a
// cycle boundary, or the module is switched off.
//
// Tracks are made with their module and reused; starting one and every step take nothing from
// the heap.
#include <array>
#include <cstdint>
#include <memory>

#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/midi_track.h"
#include "modulation/note_list.h"

namespace midi {
class midi_base;
}

namespace dsp::sampler {

class arpeggiator_track final : public midi::track {
public:
    // Note order of a cycle.
    enum order_type : int32_t { order_as_played = -1, order_by_step = 0, order_ascending = 1, order_descending = 2 };

    // Semitones and note order (1 ascending, 2 descending) of each step index.
    static constexpr std::array<int32_t, 32> step_octaves{0, 12, 24, 36, 48, 48, 36, 24, 12, 0, 0,  0,  0,  12, 12, 0,
                                                          0, 12, 24, 24, 12, 0,  0,  12, 24, 36, 36, 24, 12, 0,  0,  0};
    static constexpr std::array<int32_t, 32> step_orders{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 2, 1, 1, 2, 2,
                                                         1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1, 0};

    struct step_range {
        int32_t first;
        int32_t limit;
    };
    // The steps of a direction (0 up, 1 down, 2 up & down) over 1..5 octaves.
    static step_range range_of(int32_t direction, int32_t octaves) noexcept;

    arpeggiator_track();

    // Takes one count of the module's playing count. Velocity: the first key's, or 127.
    void start(arpeggiator_dsp_module* module, midi::midi_base* layer, int32_t velocity, const uint8_t* note_table,
               int32_t frame_offset, std::shared_ptr<const arpeggiator_pattern_steps> steps,
               midi::object_pool<arpeggiator_track>* pool) noexcept;

    // Each key is held with its channel: on a layer that hears every channel a key held on two
    // channels goes up when both have let go of it.
    void note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = midi::every_channel) override;
    void note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                  int32_t channel = midi::every_channel) override;
    // The channel's keys go; with none left the track stops where the block begins.
    bool sound_off(int32_t channel) override;
    void stop() override;
    void process_block() override;
    void dispose() noexcept override;

    bool is_stopped() const noexcept { return stopped_; }
    bool is_in_use() const noexcept { return in_use_; }
    int32_t get_mode() const noexcept { return mode_; }
    int32_t get_order() const noexcept { return order_; }
    bool rotates() const noexcept { return rotate_; }
    step_range get_range() const noexcept { return {first_step_, step_limit_}; }
    // Beats from the block start to the next step.
    double get_time_to_next_step() const noexcept { return next_step_; }
    std::size_t get_held_count() const noexcept { return held_.size(); }

private:
    // A key pressed or let go at a frame of the block. The keys a step plays follow it when
    // the block's steps reach that frame: a step before it plays the keys held before it.
    struct key_change {
        int32_t frame;
        int32_t key;
        int32_t velocity; // of the press, or of the release
        int32_t channel;
        bool press;
    };
    static constexpr std::size_t max_key_changes = 64;

    bool hears(int32_t key) const noexcept;
    void take_key_change(const key_change& change) noexcept;
    void change_key(const key_change& change) noexcept;
    // The block's changes up to that frame, in order.
    void change_keys_until(int32_t frame) noexcept;
    bool midi_file_mode() const noexcept { return mode_ == arpeggiator_dsp_module::mode_midi_file; }
    void stop_at(double position) noexcept;
    void release_count() noexcept;
    void send(uint8_t status, int32_t note, int32_t velocity, int32_t frame) noexcept;
    void end_sounding(int32_t frame) noexcept;
    // The held notes in the order of the current step; their count.
    int32_t sort_held() noexcept;
    // Ends the track at a step: the note sounding ends there.
    void finish(int32_t frame, bool one_cycle_end) noexcept;
    // The host moved its position by `jump` beats at this block's start: the next step goes
    // where the track's steps fall in the host's song time (its grid counted from the first
    // step), so that a loop or a relocation keeps them on the host's beats.
    void keep_place(double jump) noexcept;

    midi::object_pool<arpeggiator_track>* pool_ = nullptr;
    midi::midi_base* layer_ = nullptr;
    arpeggiator_dsp_module* module_ = nullptr;
    double next_step_ = 0.0;
    // Beats from the block start of the key that started the track: in its first block no
    // step sounds before it.
    double not_before_ = 0.0;
    uint64_t started_in_ = 0; // the clock's block count at the start
    int32_t velocity_ = 127;
    // The keys held as the block's messages leave them (they decide the stop), and those the
    // steps play, which follow at the changes' frames.
    midi::note_list held_;
    midi::note_list playing_;
    std::array<key_change, max_key_changes> key_changes_{};
    std::size_t key_change_count_ = 0;
    int32_t mode_ = 0;
    int32_t step_index_ = 0;
    int32_t first_step_ = 0;
    int32_t step_limit_ = 1;
    int32_t counter_ = 0;
    int32_t note_count_ = 0;
    std::array<uint8_t, 128> sorted_{};
    bool sounding_ = false;
    uint8_t sounding_note_ = 0;
    int32_t rotation_ = 0;
    bool rotate_ = false;
    int32_t order_ = order_by_step;
    double unswung_ = 0.0;
    double swing_offset_ = 0.0;
    double swing_factor_ = 1.0;
    std::shared_ptr<const arpeggiator_pattern_steps> steps_;
    int32_t pattern_index_ = -1;
    int32_t pattern_count_ = 0;
    double speed_factor_ = 1.0;
    bool midi_out_ = false;
    double stop_position_ = 0.0;
    bool stopped_ = false;
    int32_t one_cycle_ = 0;
    const uint8_t* note_table_ = nullptr;
    bool counted_ = false;
    bool in_use_ = false;
};

} // namespace dsp::sampler
