#pragma once
// The ring modulator (type 19): every channel multiplied by a carrier read from one of the
// shared wave tables ("sinus", "square", "saw"), 10..20000 Hz on a cubic scale. Changes of the
// frequency glide over a ramp on the scale's position, and modulators of the frequency add to
// that position sample by sample. All channels share one carrier: each starts the block at the
// stored phase, which then carries on across blocks. No dry signal is mixed in.
//
// Chunk: 'dfxm' with a 160-byte record: 96 frequency Hz (float), 100 shape (int); then the
// preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class ring_modulator_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 19;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr int32_t destination = 87;
    enum shape : int32_t { sinus = 0, square = 1, saw = 2 };

    // The frequency is held to 10..20000 Hz and the shape kept as given; the ramp stands at
    // the frequency's position.
    ring_modulator_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t shape,
                                 float frequency);
    // The insert menu's: "ring modulator", flags 2, "sinus", 1000 Hz.
    static std::unique_ptr<ring_modulator_dsp_fx_module> create_default();

    static std::unique_ptr<ring_modulator_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Frequency, shape and ramp; modulators stay, the ramp keeps this module's length, and the
    // carrier restarts.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "ring modulator"; }
    const char* get_short_name() const override { return "ring mod."; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // The carrier restarts at phase 0.
    void reset() override { phase_ = 0; }

    int32_t get_parameter_count() const override { return 2; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    // Only the frequency takes modulators; one offered elsewhere is deleted.
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { modifiers_.clear(); }
    bool is_modulation_target(int32_t index) const override { return index == 0 || index == -1; }
    int32_t get_modulation_target(int32_t index) const override { return index == 0 ? destination : 0; }
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The shape menu's items, by shape.
    static constexpr const char* shape_labels[] = {"sinus", "square", "saw"};

    // Parameter 0 without the changed flag (the view's): round(x 19990) + 10 Hz, linear, and
    // the ramp glides to its position.
    void set_frequency_normalized(float x) noexcept;

    // The cubic scale: position ((f - 10) / 19990)^(1/3), and back.
    static float position_of_frequency(float hz) noexcept;
    static float frequency_of_position(float position) noexcept;

    float get_frequency() const noexcept { return frequency_.get(); }
    int32_t get_shape() const noexcept { return shape_.load(); }
    void set_shape(int32_t shape) noexcept { shape_ = shape; }
    uint32_t get_phase() const noexcept { return phase_; }
    const value_ramp& get_ramp() const noexcept { return ramp_; }
    std::size_t get_modifier_count() const noexcept { return modifiers_.size(); }

private:
    values::straight_float<10, 20000, 1> frequency_;
    shared_field<int32_t> shape_;
    value_ramp ramp_; // its pending target is the desired position
    uint32_t phase_ = 0; // audio thread; a whole cycle is 2^32
    dsp::modifier::value_modifier_list modifiers_;
};

} // namespace dsp::sampler
