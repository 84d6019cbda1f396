#pragma once
// The settings of a section's volume envelope: attack, hold, decay, sustain and release times,
// the curves of attack, decay and release, the hold and sustain levels, and an option word.
// Stored as the chunk "voah" inside section chunks; voice preparation builds the envelope
// that plays them.
#include <cstdint>
#include <string>

#include "base/chunks/chunk.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"

namespace dsp::sampler {

class volume_ahdsr : public module_interface {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("voah");
    static constexpr uint32_t chunk_version = 1001;
    // Version 1000 chunks carry no name.
    static constexpr uint32_t first_named_version = 1001;
    // The fixed part, header included; the name follows as a "strn" sub-chunk.
    static constexpr uint32_t fixed_size = 96;
    static constexpr float max_ms = 99000.0f;
    // The times' rate until the section's layer gives them its own.
    static constexpr float initial_rate = 44100.0f;
    // Longer names are cut, so that a chunk's size always fits its size word.
    static constexpr std::size_t name_limit = 255;

    // Option word bits.
    static constexpr int32_t option_envelope_off = 1;
    static constexpr int32_t option_no_inherit = 2;
    static constexpr int32_t option_retrigger = 4;
    static constexpr int32_t default_options = option_retrigger;

    volume_ahdsr() = default;
    // A copy plays at the other's rate; an assignment keeps this envelope's own.
    volume_ahdsr(const volume_ahdsr& other) {
        set_sample_rate(other.get_sample_rate());
        copy(other);
    }
    volume_ahdsr& operator=(const volume_ahdsr& other) {
        copy(other);
        return *this;
    }
    ~volume_ahdsr() override;

    // Every value, the option word and the name; the times in milliseconds, their frames at
    // this envelope's rate.
    void copy(const volume_ahdsr& other);

    float get_sample_rate() const noexcept { return attack_time.get_sample_rate(); }
    // The times keep their milliseconds; their frames follow the rate.
    void set_sample_rate(float rate) noexcept;

    const std::string& get_name() const noexcept { return name_; }
    void set_name(const std::string& name) { name_ = name.substr(0, name_limit); }

    const std::string& get_preset_url() const override { return name_; }
    void set_preset_url(const std::string& name) override { set_name(name); }
    // Name length + 112.
    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // Another tag, or a chunk too short for its fixed part, changes nothing.
    void load_chunk(const chunks::chunk& chunk) override;

    values::time_frames<100> attack_time{0.0f, initial_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> attack_curve{0.0f};
    values::volume<-120, 12, 100> hold_level{0.0f};
    values::time_frames<100> hold_time{0.0f, initial_rate, 0.0f, max_ms};
    values::time_frames<100> decay_time{0.0f, initial_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> decay_curve{0.0f};
    values::volume<-120, 12, 100> sustain_level{0.0f};
    values::time_frames<100> sustain_time{0.0f, initial_rate, 0.0f, max_ms};
    values::time_frames<100> release_time{0.0f, initial_rate, 0.0f, max_ms};
    values::straight_float<-100, 100, 10> release_curve{0.0f};
    int32_t options = default_options;

private:
    std::string name_;
};

} // namespace dsp::sampler
