#pragma once
// One pass of a MIDI region played against the musical clock: from a start point it walks the
// region's play list and posts note-ons, note-offs and the other events with frame offsets into
// the layer's MIDI input, applying speed, swing, transpose with scale correction, velocity
// handling and humanising.
//
// Play-back tracks live in the play-back list's pool. Their storage (the pass's own play list
// when it is jittered, the pending note-offs) is sized outside the audio thread for the largest
// region the layer plays; a pass whose region is larger is refused, never allocated.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "modulation/midi_track.h"
#include "modulation/region_play_list.h"

namespace dsp::sampler {
struct arranger_settings;
}

namespace midi {

class midi_base;
class midi_region_ex;

inline constexpr int32_t scale_row_count = 19;
// Semitones added to a note by pitch class relative to the scale root; row 0 changes nothing.
int32_t scale_correction(int32_t row, int32_t pitch_class) noexcept;

// The tempo factor of a speed index: 0 normal, 1 half, 2 double, 3 quarter, 4 four times.
double speed_factor_of(int32_t speed) noexcept;

// The swung time of tick e for resolution r and swing s percent: the first half of each quarter
// note stretched by 1 + 0.3 s / 100, the second half compressed to match.
double swung_time(double e, int32_t resolution, double swing_percent) noexcept;

// Beats from the block start at which a region started at frame f in start mode m begins its
// first pass: 5 the next beat, 7 the next bar, 6 and 8 the next time-signature beat, any other
// mode at once; the region's delay is added.
double region_start_position(const media_synchronization& clock, const midi_region& region, int32_t frame_offset,
                             int32_t start_mode) noexcept;

class midi_play_back_track final : public play_back_track {
public:
    struct setup {
        midi_base* layer = nullptr;
        midi_region_ex* region = nullptr;
        int32_t velocity = 127;
        media_synchronization* clock = nullptr;
        int32_t id = 0;
        double start_delay = 0.0;  // beats from the block start
        double start_offset = 0.0; // beats into the window
        // Beats from the block start before which the pass posts nothing in this block: the
        // key that started it, when the pass starts on a beat just before it.
        double not_before = 0.0;
        int32_t transpose = 0;
        bool midi_out = false;
        bool key_velocity = false;
        const dsp::sampler::arranger_settings* settings = nullptr;
        bool use_settings = false;
        int32_t scale_index = 0;
        int32_t scale_root = 0;
    };

    midi_play_back_track() noexcept : play_back_track(nullptr, 0, 0) { active_ = false; }

    // Outside the audio thread: room for passes of regions of up to `events` events.
    void reserve(std::size_t events);
    std::size_t get_capacity() const noexcept { return pending_.capacity(); }

    // Starts a pass. False, leaving the track unused, when the region has no play list or more
    // entries than the storage holds. Draws come from a generator seeded with `seed`.
    bool start(const setup& s, uint32_t seed, object_pool<midi_play_back_track>* pool) noexcept;

    void process_block() override;
    void note_off(int32_t frame_offset, int32_t release_velocity) override;
    void cut() noexcept override;
    void dispose() noexcept override;

    bool is_stopped() const noexcept { return stopped_; }
    int32_t get_release_velocity() const noexcept { return release_velocity_; }
    int32_t get_play_mode() const noexcept { return play_mode_; }
    double get_start_delay() const noexcept { return start_delay_; }
    double get_pass_length() const noexcept { return pass_length_; }
    std::size_t get_pending_note_offs() const noexcept { return pending_.size() - pending_head_; }

private:
    // Positions are sums of block lengths in beats, which miss whole frames and ticks by
    // rounding errors far below this; truncating without it would put an event one frame (or
    // a pass start one tick) early.
    static constexpr double rounding = 1e-6;
    // Note-offs gone out in front of the queue before it is moved up.
    static constexpr std::size_t compact_after = 32;

    struct pending_off {
        int32_t time;
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
    };
    struct block_frame {
        double position;
        double frames_per_tick;
        int32_t first_frame;
        int32_t last_frame;
        // The frame of a tick time, inside first_frame..last_frame: what came due before the
        // first frame sounds there.
        int32_t at(double ticks) const noexcept {
            const double x = (ticks - position) * frames_per_tick + rounding + double(first_frame);
            if (!(x > double(first_frame))) return first_frame; // not-a-number too
            return x >= double(last_frame) ? last_frame : int32_t(x);
        }
    };
    // What the settings say for this block, read once.
    struct block_settings {
        int32_t transpose = 0;
        int32_t velocity_offset = 0;
        int32_t in_low = 0, in_high = 127, out_low = 0, out_high = 127;
        double note_length = 1.0; // factor
        double randomisation = 0.0, skipping = 0.0; // percent
    };

    // The pass's list: the region's shared one, or a jittered (or regridded) copy in own storage.
    bool take_entries(double grid_beats, int32_t jitter_ticks) noexcept;
    void note_entry(const play_list_event& e, double w, int32_t frame, const block_frame& f);
    void post(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame);
    void post_note_offs_until(double limit, const block_frame& f);
    void clear_pending() noexcept;
    void read_block_settings() noexcept;
    // Velocity after offset, scale and ranges for each stored velocity, -1 where the note is
    // dropped; remade (by read_block_settings) when the block's settings differ from those it
    // was made with.
    void refresh_velocity_table() noexcept;
    double unit() noexcept { return double(random_() - 1) * (1.0 / 2147483646.0); }
    double swing_percent() const noexcept;

    object_pool<midi_play_back_track>* pool_ = nullptr;
    midi_base* layer_ = nullptr;
    int32_t velocity_scale_ = 127;
    midi_region_ex* region_ = nullptr;
    double position_ = 0.0;
    double start_delay_ = 0.0;
    double not_before_ = 0.0;
    uint64_t started_in_ = 0; // the clock's block count at the start
    int32_t release_velocity_ = 0;
    region_play_list* shared_list_ = nullptr;
    const play_list_event* entries_ = nullptr;
    std::size_t entry_count_ = 0;
    std::size_t cursor_ = 0;
    int32_t resolution_ = 960;
    double speed_ = 1.0;
    int32_t transpose_ = 0;
    int32_t play_mode_ = 0;
    bool stopped_ = false;
    bool begun_ = false; // the pass has had its first block
    double stop_position_ = 0.0;
    int32_t pedal_state_ = 0;
    double pass_length_ = 0.0;
    bool midi_out_ = false;
    const dsp::sampler::arranger_settings* settings_ = nullptr;
    bool use_settings_ = false;
    int32_t scale_index_ = 0;
    int32_t scale_root_ = 0;
    double last_posted_ = 0.0;
    std::minstd_rand random_;
    std::vector<play_list_event> own_entries_;
    std::vector<pending_off> pending_; // in time order from pending_head_ on
    std::size_t pending_head_ = 0;
    block_settings block_;
    std::array<int16_t, 128> velocity_table_{};
    std::array<int32_t, 5> table_key_{};
    bool table_valid_ = false;
};

} // namespace midi
