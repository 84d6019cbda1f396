#pragma once
// The LFO module (type 0): the settings of one low-frequency oscillator in a layer's rack. It
// renders nothing; it keeps a running phase that advances with every block of its layer, and
// the LFO modulators (modulation/lfo_mod.h) start at it or lock onto it.
//
// Its cycle length when synced is a tempo index of the shared table (fx/core/tempo_sync.h).
//
// Chunk: 'dsmd' (type 0, data version 1001), 176 bytes plus the preset name, big-endian:
//   96 frequency Hz  100 waveform (0 reads as 1)  104 width %  108 delay ms  112 sync flags
//  116 amount %  120 tempo index  124 zero  160 'strn' with the preset name
#include <cstdint>
#include <memory>
#include <string>

#include "fx/core/parameter_values.h"
#include "fx/core/tempo_sync.h"
#include "modulation/dsp_module.h"

namespace dsp::sampler {

// A module with a running phase in cycles (or steps): free running at a rate per second, or
// locked to the song position in units of the tempo index's note length.
class running_phase_module : public dsp_module {
public:
    void begin_block() override;
    void end_block(int32_t frames) override;
    // The running phase after this block, without moving it.
    double phase_at_block_end(int32_t frames) const noexcept;
    // The running phase at a frame of the running block.
    double phase_at_offset(int32_t frame_offset) const noexcept;
    // The modulators add it to the phase they start from.
    double start_phase_offset() const noexcept { return 0.0; }
    double note_length() const noexcept { return note_length_beats(get_tempo_index()); }
    // Cycles (steps) per second at the clock's tempo when synced, else the free rate.
    double current_rate() const noexcept;

    double get_running_phase() const noexcept { return running_phase_; }
    void set_running_phase(double phase) noexcept { running_phase_ = phase; }

    virtual bool is_tempo_synced() const noexcept = 0;
    virtual int32_t get_tempo_index() const noexcept = 0;
    // Cycles (steps) per second when not synced.
    virtual double free_rate() const noexcept = 0;

protected:
    using dsp_module::dsp_module;

private:
    // This block's advance: by the clock when synced (whatever the frame count), else by the rate.
    double block_advance(int32_t frames) const noexcept;
    bool follows_clock() const noexcept { return is_tempo_synced() && get_clock(); }

    double running_phase_ = 0.0;
};

enum lfo_sync_flag : int32_t { lfo_tempo_sync = 1 };

class lfo_dsp_module final : public running_phase_module {
public:
    static constexpr int32_t type_id = module_lfo;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t payload_end = 160;
    static constexpr float max_delay_ms = 99000.0f;

    lfo_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags, int32_t waveform,
                   int32_t sync_flags, float frequency, float width, float delay_ms, float amount,
                   int32_t tempo_index, media_synchronization* clock);

    // The rack's add menu: open and restarting per note, 4.6 Hz, width 50, no delay, amount
    // 100, a quarter of a beat.
    static std::unique_ptr<lfo_dsp_module> create_for_rack(const std::string& display_name, int32_t waveform,
                                                           media_synchronization* clock);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "LFO"; }
    void reset() override {}
    void set_sample_rate(float rate) override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    bool is_tempo_synced() const noexcept override { return (sync_flags_.load() & lfo_tempo_sync) != 0; }
    int32_t get_tempo_index() const noexcept override { return tempo_index_.load(); }
    double free_rate() const noexcept override { return double(frequency_.get()); }

    float get_frequency() const noexcept { return frequency_.get(); }
    void set_frequency(float hz) noexcept { frequency_.set(hz); }
    // The editor's steps, each the formula of its parameter: 4 (0.01 Hz), 2 (0.1 %), 1 (0.01 ms).
    void set_frequency_normalized(float value) noexcept { frequency_.set_normalized(value); }
    void set_width_normalized(float value) noexcept { width_.set_normalized(value); }
    void set_delay_normalized(float value) noexcept { delay_.set_normalized(value); }
    // Parameter 0.
    void set_tempo_synced(bool on) noexcept { set_sync_flag(lfo_tempo_sync, on); }
    // The editor writes the waveform directly; it is no automation parameter.
    int32_t get_waveform() const noexcept { return waveform_.load(); }
    void set_waveform(int32_t waveform) noexcept { waveform_ = waveform; }
    float get_width() const noexcept { return width_.get(); }
    const values::time_frames<100>& get_delay() const noexcept { return delay_; }
    int32_t get_sync_flags() const noexcept { return sync_flags_.load(); }
    float get_amount() const noexcept { return amount_.get(); }
    void set_tempo_index(int32_t index) noexcept { tempo_index_ = clamp_tempo_index(index); }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    void set_sync_flag(int32_t flag, bool on) noexcept;

    values::straight_float<0, 200, 100> frequency_;
    shared_field<int32_t> waveform_;
    values::straight_float<5, 95, 10> width_;
    values::time_frames<100> delay_;
    shared_field<int32_t> sync_flags_;
    values::straight_float<0, 100, 10> amount_;
    shared_field<int32_t> tempo_index_;
};

} // namespace dsp::sampler
