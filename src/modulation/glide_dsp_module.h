#pragma once
// The glide module (type 2): portamento settings and a two-note memory. It renders nothing;
// voice preparation asks it, for each new note, whether and how far to slide (next_note) and
// builds a ramp_mod from the answer. On a layer that hears every channel each channel glides
// from its own previous note: the memory is kept per channel scope.
//
// Chunk: 'dsmd' (type 2, data version 1001), 144 bytes plus the preset name, big-endian:
//   96 time ms (float)  100 glide flags  104 curve (float)  108 range (one byte; bit 7 set
//   reads as 0)  109 zero  128 'strn' with the preset name
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_module.h"
#include "modulation/note_list.h"

namespace dsp::sampler {

enum glide_flag : int32_t {
    glide_per_semitone = 1, // the time is per semitone of the interval
    glide_legato_only = 2,  // glide only while another note of the layer is held
};

class glide_dsp_module final : public dsp_module {
public:
    static constexpr int32_t type_id = module_glide;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t payload_end = 128;
    static constexpr float max_ms = 99000.0f;
    // Semitones per natural-log unit of frequency ratio: 12 / ln 2.
    static constexpr double semitones_per_ln = 17.312340490667562;

    // range_byte: bit 7 set gives 0, else the low bits; the curve is clamped to -100..100.
    glide_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags, int32_t glide_flags,
                     int32_t range_byte, float time_ms, float curve, media_synchronization* clock);

    // The rack's add menu: id 0, open, no flags, range 127, 100 ms, straight.
    static std::unique_ptr<glide_dsp_module> create_for_rack(const std::string& display_name,
                                                             media_synchronization* clock);
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "GLIDE"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    void set_sample_rate(float rate) override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    // What a new voice glides: an interval (previous key - new key, limited) and the slide's
    // length in frames and curve (-1..1).
    struct slide {
        int32_t interval;
        uint64_t length;
        float curve;
        // The interval as a pitch offset: ln of the frequency ratio.
        float pitch_offset() const noexcept { return float(double(interval) / semitones_per_ln); }
    };
    // A new note reaches the module: updates the two-note memory and says whether it glides.
    // time_offset_frames and range_offset are the sums of the assignments aimed at the time and
    // the key range; layer_held_notes counts the layer's held notes of the scope (legato only).
    // scope: the note's channel on a layer that hears every channel, else midi::every_channel.
    std::optional<slide> next_note(int32_t key, int64_t time_offset_frames, int32_t range_offset,
                                   std::size_t layer_held_notes, int32_t scope = midi::every_channel);

    const values::time_frames<1>& get_time() const noexcept { return time_; }
    int32_t get_glide_flags() const noexcept { return glide_flags_.load(); }
    float get_curve() const noexcept { return curve_.get(); }
    int32_t get_range() const noexcept { return range_.get(); }
    // The editor's steps, each the formula of its parameter: 0 (whole ms), 3 (0.1), 4 (whole
    // semitones), and the option bits of parameters 1 and 2.
    void set_time_normalized(float value) noexcept { time_.set_normalized(value); }
    void set_curve_normalized(float value) noexcept { curve_.set_normalized(value); }
    void set_range_normalized(float value) noexcept { range_.set_normalized(value); }
    void set_glide_flag(int32_t flag, bool on) noexcept;
    int32_t get_previous_key(int32_t scope = midi::every_channel) const noexcept { return memory_of(scope).previous; }
    int32_t get_current_key(int32_t scope = midi::every_channel) const noexcept { return memory_of(scope).current; }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    values::time_frames<1> time_;
    shared_field<int32_t> glide_flags_;
    values::straight_float<-100, 100, 10> curve_;
    values::integer<0, 127> range_;
    struct note_memory {
        int32_t previous = -1;
        int32_t current = -1;
    };
    // Sixteen channels, then the merged memory of a layer on one channel.
    static std::size_t slot(int32_t scope) noexcept { return scope >= 0 && scope < 16 ? std::size_t(scope) : 16; }
    const note_memory& memory_of(int32_t scope) const noexcept { return memory_[slot(scope)]; }
    std::array<note_memory, 17> memory_{};
};

} // namespace dsp::sampler
