#pragma once
// The musical clock of one plug-in instance: tempo, time signature, the beat position of the
// running block and the bar lines around it. Positions are in quarter notes ("beats") from
// the host's song start.
//
// Once per block the project brings it up to date from one of three sources (its own tempo,
// the host's transport or MIDI clock at 24 ticks per beat), everything reads it while the block
// is rendered, and the project advances it after the block. Updates and advance run on the
// audio thread under the project's spin lock; readers on the audio thread take no lock.
//
// Following the host, the block starts where the host says, every block: its position, its
// beat phase and its bar lines are the host's. A block that starts elsewhere than the last one
// ended (a loop jumping back, a relocation, the transport starting) is a relocation; the tracks
// that play in time move by it, so that their steps keep their place on the host's grid. A host
// gives one tempo a block: where its tempo changed inside the last blocks, the position it gives
// next differs from where they ended by what the new tempo made of them. That is a drift, not a
// relocation: the tracks shift what they have planned by it and play on, on the host's grid.
#include <atomic>
#include <cstdint>

class media_synchronization {
public:
    enum sync_mode : int32_t {
        mode_own_tempo = 0,
        mode_host = 1,
        mode_midi_clock = 2,
    };
    static constexpr int32_t ticks_per_beat = 24;

    struct time_signature {
        int8_t numerator;
        int8_t denominator;
    };

    // 4/4, 120 BPM, 44100 Hz, free running from position 0.
    media_synchronization() noexcept = default;

    // ---- updates, once per block before the layers run ----
    void set_block_size(int32_t frames) noexcept;
    void sync_to_host(int32_t frames, time_signature signature, double host_position, double host_bar_start) noexcept;
    void begin_clock_block(int32_t frames) noexcept;
    // The block the last update described runs on for only this many frames from where it
    // starts, in any mode: one piece of a block that is rendered in several.
    void cut_block(int32_t frames) noexcept;
    // A MIDI timing clock message at this frame of the block.
    void clock_tick(int32_t frame_offset) noexcept;
    // At the end of every block.
    void advance() noexcept;

    // ---- what the project writes directly ----
    // A tempo from the host, automation or the user; marks the block's tempo as changed.
    // A tempo that is not a positive number is refused: the clock would divide by it.
    void set_tempo(double bpm) noexcept;
    void set_sample_rate(double rate) noexcept;
    // A signature without a positive numerator and denominator is refused. The bar that has
    // begun keeps its start and ends one bar of the new signature later.
    void set_time_signature(time_signature signature) noexcept;
    void set_mode(sync_mode mode) noexcept { mode_ = mode; }
    void set_tempo_set_externally(bool set) noexcept { tempo_set_externally_ = set; }
    // MIDI transport (start, continue, stop, song position), kept by the project.
    void set_last_clock_tick(int32_t frame_offset) noexcept { last_clock_tick_ = frame_offset; }
    void set_first_tick_pending(bool pending) noexcept { first_tick_pending_ = pending; }
    void set_tick_counter(int32_t ticks) noexcept { tick_counter_ = ticks; }
    void set_running(bool running) noexcept { running_ = running; }
    void set_block_start_phase(double phase) noexcept { block_start_phase_ = phase; }
    void set_position(double beats) noexcept { position_ = beats; }
    // A bar starts here: the next one a bar length later (a clock of its own sets its first bar).
    void set_bar_start(double beats) noexcept {
        bar_start_ = beats;
        next_bar_ = beats + get_bar_length();
    }

    // ---- queries; tolerance in ms, x in beats from the block start ----
    // Beats from the block start to the grid step nearest after x, or to the step just passed
    // when that lies within the tolerance.
    double beats_to_grid(double tolerance_ms, double x, double steps_per_beat) const noexcept;
    double beats_to_next_bar(double tolerance_ms, double x) const noexcept;
    double position_in_bar(double tolerance_ms, double x) const noexcept;
    double beats_to_next_beat(double tolerance_ms, double x) const noexcept;

    // ---- fields ----
    // Tempo and signature are also shown by the editor on its own thread: written and read
    // through relaxed atomic views, so a display never reads a value half written.
    time_signature get_time_signature() const noexcept { return {shown(numerator_), shown(denominator_)}; }
    // Beats of a bar: a 6/8 bar is 3.
    double get_bar_length() const noexcept { return double(numerator_) * 4.0 / double(denominator_); }
    double get_tempo() const noexcept { return shown(tempo_); }
    double get_sample_rate() const noexcept { return sample_rate_; }
    double get_block_start_phase() const noexcept { return block_start_phase_; }
    double get_block_end_phase() const noexcept { return block_end_phase_; }
    double get_frames_per_beat() const noexcept { return frames_per_beat_; }
    sync_mode get_mode() const noexcept { return mode_; }
    double get_beats_per_block() const noexcept { return beats_per_block_; }
    double get_phase_advance() const noexcept { return phase_advance_; }
    double get_position_advance() const noexcept { return position_advance_; }
    double get_ms_per_beat() const noexcept { return ms_per_beat_; }
    double get_position() const noexcept { return position_; }
    double get_bar_start() const noexcept { return bar_start_; }
    double get_next_bar() const noexcept { return next_bar_; }
    bool is_tempo_set_externally() const noexcept { return tempo_set_externally_; }
    int32_t get_last_clock_tick() const noexcept { return last_clock_tick_; }
    bool is_first_tick_pending() const noexcept { return first_tick_pending_; }
    int32_t get_tick_counter() const noexcept { return tick_counter_; }
    bool is_running() const noexcept { return running_; }
    int32_t get_block_length() const noexcept { return block_length_; }
    double get_block_start_position() const noexcept { return block_start_position_; }
    double get_block_end_position() const noexcept { return block_end_position_; }
    int32_t get_update_frames() const noexcept { return update_frames_; }
    bool is_tempo_changed() const noexcept { return tempo_changed_; }
    // Beats by which the host moved the position at this block's start, against where the last
    // block ended; 0 when it played on: within relocation_tolerance_ms, or within what a tempo
    // change inside the blocks since its last position explains.
    double get_relocation() const noexcept { return relocation_; }
    bool is_relocated() const noexcept { return relocation_ != 0.0; }
    // Beats by which the host's position at this block's start is ahead of where the last block
    // ended, when it played on; 0 when it relocated, and in the other modes.
    double get_drift() const noexcept { return drift_; }
    // Blocks advanced since the clock was made: which block a track's times were taken in.
    uint64_t get_block_count() const noexcept { return block_count_; }
    static constexpr double relocation_tolerance_ms = 1.0;

private:
    template <class T>
    static T shown(const T& field) noexcept {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
    template <class T>
    static void publish(T& field, T value) noexcept {
        std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
    }
    void recompute_beat_lengths() noexcept;
    // The block moves by `beats` from its start: advances, end phase and end position.
    void set_block_advance(double beats) noexcept;

    alignas(std::atomic_ref<int8_t>::required_alignment) int8_t numerator_ = 4;
    alignas(std::atomic_ref<int8_t>::required_alignment) int8_t denominator_ = 4;
    alignas(std::atomic_ref<double>::required_alignment) double tempo_ = 120.0;
    double sample_rate_ = 44100.0;
    double block_start_phase_ = 0.0;
    double block_end_phase_ = 0.0;
    double frames_per_beat_ = 22050.0;
    sync_mode mode_ = mode_own_tempo;
    double beats_per_block_ = 0.0;
    double phase_advance_ = 0.0;
    double position_advance_ = 0.0;
    double ms_per_beat_ = 500.0;
    double position_ = 0.0;
    double bar_start_ = 0.0;
    double next_bar_ = 4.0;
    bool tempo_set_externally_ = false;
    int32_t last_clock_tick_ = 0;
    bool first_tick_pending_ = false;
    int32_t tick_counter_ = 0;
    bool running_ = false;
    int32_t block_length_ = 0;
    double block_start_position_ = 0.0;
    double block_end_position_ = 0.0;
    int32_t update_frames_ = 0;
    bool tempo_changed_ = true;
    double relocation_ = 0.0;
    double drift_ = 0.0;
    // The block start position the last update set, and the frames advanced since.
    double updated_at_ = 0.0;
    int64_t frames_since_update_ = 0;
    uint64_t block_count_ = 0;
};
