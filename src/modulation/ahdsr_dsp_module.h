#pragma once
// The AHDSR module (type 1): the settings of one attack-hold-decay-sustain-release envelope
// in a layer's rack. It renders nothing: a voice's envelope reads the settings when the voice
// starts, a layer-wide envelope whenever it enters a stage (modulation/ahdsr_mod.h).
//
// Chunk: 'dsmd' (type 1, data version 1001), 240 bytes plus the preset name, big-endian:
//    0 header (modulation/dsp_module.h)   96 'unah' settings   192 reserved word
//  196 zero   224 'strn' with the preset name
// 'unah' (offsets within it): 0 tag  4 size 88  8 version 1000  12 attack ms  16 attack curve
//   20 hold level  24 hold ms  28 decay ms  32 decay curve  36 sustain level  40 sustain ms
//   44 release ms  48 release curve (floats)  52 envelope flags  56..95 zero
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_module.h"

namespace dsp::sampler {

enum envelope_flag : int32_t {
    envelope_note_off_marks_only = 2,  // a note-off marks the note released, the release waits
    envelope_release_on_next_note = 4, // the voice's next note event releases, not its note-off
};

// Times in ms (0..99000), curves in percent (-100..100), levels in percent (0..100).
struct ahdsr_settings {
    static constexpr float max_ms = 99000.0f;

    values::time_frames<100> attack{0.0f, dsp_module::default_sample_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> attack_curve{0.0f};
    values::straight_float<0, 100, 10> hold_level{100.0f};
    values::time_frames<100> hold{0.0f, dsp_module::default_sample_rate, 0.0f, max_ms};
    values::time_frames<100> decay{0.0f, dsp_module::default_sample_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> decay_curve{0.0f};
    values::straight_float<0, 100, 10> sustain_level{100.0f};
    values::time_frames<100> sustain{0.0f, dsp_module::default_sample_rate, 0.0f, max_ms};
    values::time_frames<100> release{0.0f, dsp_module::default_sample_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> release_curve{0.0f};
    shared_field<int32_t> envelope_flags{0};

    // What the rack's add menu starts a new envelope with: attack 0, hold 200 ms at 100 %,
    // decay 400 ms, sustain 20 % until released, release 100 ms, straight curves.
    static ahdsr_settings menu_defaults();
    // The record of eleven numbers an envelope is stored and made from, in member order:
    // attack, its curve, the hold level, hold, decay, its curve, the sustain level, sustain,
    // release, its curve (at 44100 Hz, each held to its range), then the envelope flags as
    // they are.
    static ahdsr_settings from_record(const std::array<float, 10>& record, int32_t envelope_flags);

    void set_sample_rate(float rate) noexcept;

    // The 96-byte 'unah' sub-chunk at offset of a chunk buffer (zeroed by the caller).
    static constexpr uint32_t unah_size = 96;
    void write_unah(uint8_t* chunk, uint32_t offset) const noexcept;
};

class ahdsr_dsp_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_ahdsr;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t unah_offset = 96;
    static constexpr uint32_t reserved_offset = 192;
    static constexpr uint32_t payload_end = 224;

    ahdsr_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                     const ahdsr_settings& settings, int32_t reserved, media_synchronization* clock);

    // The module a 'dsmd' of type 1 describes; null when refused (not whole, newer version).
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "AHDSR"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    void set_sample_rate(float rate) override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    ahdsr_settings& settings() noexcept { return settings_; }
    const ahdsr_settings& settings() const noexcept { return settings_; }
    int32_t get_reserved() const noexcept { return reserved_; }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    ahdsr_settings settings_;
    int32_t reserved_;
};

} // namespace dsp::sampler
