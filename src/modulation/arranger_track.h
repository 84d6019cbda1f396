#pragma once
// The track an arranger module starts for the first note it takes: it follows the layer's
// notes, recognises their chord and plays passes of the chord's pattern into the layer's
// play-back list, each pass transposed to the chord (and, with the harmoniser, scale-corrected).
// A chord change ends the passes that play and starts the new pattern at the change time; a
// pass end starts the same pattern again.
//
// Tracks are made with their module and reused; starting one, a chord change and a pass start
// take nothing from the heap.
#include <cstdint>

#include "modulation/chord.h"
#include "modulation/midi_track.h"
#include "modulation/note_list.h"

namespace midi {
class midi_base;
class play_back_list;
} // namespace midi

namespace dsp::sampler {

class arranger_dsp_module;
struct arranger_settings;

class arranger_track final : public midi::track {
public:
    // Pass starts in one block at most: patterns of a few ticks must not stall the block.
    static constexpr int32_t max_passes_per_block = 16;

    arranger_track() noexcept : track(nullptr, 0) { active_ = false; }

    // Takes one count of the module's playing count.
    void start(arranger_dsp_module* module, midi::midi_base* layer, midi::play_back_list* list,
               const uint8_t* note_table, media_synchronization* clock, int32_t start_mode, int32_t options,
               midi::object_pool<arranger_track>* pool) noexcept;

    // Each key is held with its channel, as the arpeggiator's are.
    void note_on(int32_t key, int32_t velocity, int32_t frame_offset, int32_t channel = midi::every_channel) override;
    void note_off(int32_t key, int32_t release_velocity, int32_t frame_offset,
                  int32_t channel = midi::every_channel) override;
    // The channel's keys leave the chord; with none left the track stops where the block begins.
    bool sound_off(int32_t channel) override;
    void stop() override;
    void process_block() override;
    void dispose() noexcept override;

    bool is_stopped() const noexcept { return stopped_; }
    bool is_in_use() const noexcept { return in_use_; }
    // The pass that plays: its slot (0 none), transpose and scale row.
    int32_t get_slot() const noexcept { return slot_; }
    int32_t get_transpose() const noexcept { return pass_transpose_; }
    int32_t get_scale_row() const noexcept { return scale_row_; }
    int32_t get_relative_root() const noexcept { return relative_root_; }
    int32_t get_bank() const noexcept { return bank_; }
    double get_next_pass_start() const noexcept { return next_start_; }
    double get_pattern_position() const noexcept { return position_; }
    const midi::chord& get_chord() const noexcept { return chord_; }

    // The start position of a retrigger start mode for a frame offset, beats from the block start.
    static double retrigger_position(const media_synchronization& clock, int32_t mode, int32_t frame_offset) noexcept;

private:
    bool hears(int32_t key) const noexcept;
    void stop_at(double position) noexcept;
    void release_count() noexcept;
    // The reference key, relative root and chord signature of the chord now.
    struct chord_view {
        int32_t q;
        int32_t e;
        int32_t signature;
    };
    chord_view view() noexcept;
    // The chord of the held notes, recognised again after they changed.
    const midi::chord& current_chord() noexcept;
    // Starts a pass of (playing bank, slot) at t, sounding nothing before not_before (both
    // beats from the block start); the passes playing end there.
    void start_pass(double t, int32_t slot, double position, double not_before = 0.0) noexcept;
    // A chord change at the frame of a key: its time and where it was taken.
    void note_change(int32_t frame_offset) noexcept;
    // The host moved its position by `jump` beats at this block's start: the pattern that
    // plays goes on from where it falls in the host's song time, its pass cut at once.
    void keep_place(double jump) noexcept;

    midi::object_pool<arranger_track>* pool_ = nullptr;
    midi::midi_base* layer_ = nullptr;
    arranger_dsp_module* module_ = nullptr;
    midi::play_back_list* list_ = nullptr;
    const arranger_settings* settings_ = nullptr;
    midi::note_list held_;
    midi::chord chord_{0, -1, 0};
    bool chord_dirty_ = false;
    const uint8_t* note_table_ = nullptr;
    double next_start_ = 0.0;
    double change_time_ = 0.0;
    // The key of the change, beats from the start of the block it came in (change_in_, the
    // clock's block count then): the change's pattern sounds nothing before it.
    double change_key_ = 0.0;
    uint64_t change_in_ = 0;
    double pass_length_ = 0.0;
    double pattern_length_ = 0.0; // of the pattern that plays
    double pattern_tick_ = 0.0;   // beats of one of its ticks
    double stop_position_ = 0.0;
    double position_ = 0.0; // beats into the pattern at `cursor_`
    double cursor_ = 0.0;   // beats from the block start that position_ refers to
    int32_t last_key_ = 0;
    int32_t velocity_ = 127;
    int32_t slot_ = 0;
    int32_t relative_root_ = 0;
    int32_t pass_transpose_ = 0;
    int32_t scale_row_ = 0;
    int32_t scale_root_ = 0;
    int32_t retrigger_mode_ = 0;
    int32_t signature_ = -1;
    int32_t bank_ = -1;
    int32_t change_count_ = 0;
    int32_t change_snapshot_ = 0;
    uint8_t release_velocity_ = 0;
    bool latch_ = false;
    bool stopped_ = false;
    bool midi_out_ = false;
    bool key_velocity_ = false;
    bool previous_bar_pending_ = false;
    bool continue_ = false;
    bool counted_ = false;
    bool in_use_ = false;
};

} // namespace dsp::sampler
