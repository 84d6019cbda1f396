#pragma once
// The auto filter (type 58): the settings of a moving filter (frequency, slope, resonance,
// depth, and a speed in Hz or synchronised to the tempo as a note value), published as seven
// parameters and stored. It renders nothing: the signal passes unchanged.
//
// Chunk: 'dfxm' with a 160-byte record: 96 frequency Hz, 100 slope (int), 104 resonance,
// 108 depth, 112 speed Hz (floats), 116 sync note (tempo index), 120 sync flags; then the
// preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"

namespace dsp::sampler {

class auto_filter_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 58;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t sync_tempo = 1; // bit 0 of the sync flags: the speed is a note value

    // Values are held to their ranges; slope, sync note and sync flags are kept as given.
    auto_filter_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t slope,
                              int32_t sync_note, float frequency, float resonance, float depth, float speed,
                              uint32_t sync_flags);
    // The insert menu's: "auto filter", flags 2, 1000 Hz, everything else 0.
    static std::unique_ptr<auto_filter_dsp_fx_module> create_default();

    static std::unique_ptr<auto_filter_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "auto filter"; }
    const char* get_short_name() const override { return "auto filter"; }

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    int32_t get_parameter_count() const override { return 7; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameter 0 and the view: 100 + round(x 19900) Hz, x held to 0..1.
    void set_frequency_normalized(float x) noexcept { frequency_.set_normalized(x); }

    // The view writes these directly, from the editor thread.
    values::straight_float<100, 20000, 1>& frequency() noexcept { return frequency_; }
    values::straight_float<0, 100, 10>& resonance() noexcept { return resonance_; }
    values::straight_float<0, 100, 10>& depth() noexcept { return depth_; }
    values::straight_float<0, 10, 100>& speed() noexcept { return speed_; }
    int32_t get_slope() const noexcept { return slope_.load(); }
    int32_t get_sync_note() const noexcept { return sync_note_.load(); }
    uint32_t get_sync_flags() const noexcept { return sync_flags_.load(); }
    void set_sync_flags(uint32_t flags) noexcept { sync_flags_ = flags; }

private:
    values::straight_float<100, 20000, 1> frequency_;
    shared_field<int32_t> slope_;
    values::straight_float<0, 100, 10> resonance_;
    values::straight_float<0, 100, 10> depth_;
    values::straight_float<0, 10, 100> speed_;
    shared_field<int32_t> sync_note_;
    shared_field<uint32_t> sync_flags_;
};

} // namespace dsp::sampler
