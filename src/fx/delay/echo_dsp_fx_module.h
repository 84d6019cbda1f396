#pragma once
// The echo (type 25): one line per channel read at k x delay for k = 1..echos (1..6), the taps'
// gains rising, falling or constant by the type, the taps alternating between the sides of a
// stereo chain by the de pan amount, and the wet sum damped by a first-order hi cut. The
// delay is free (1..5000 ms) or a synced note value. No feedback: every repeat is a tap.
//
// Chunk: 'dfxm' with a 160-byte record: 96 delay ms, 100 echos (int), 104 de pan, 108 hf damp,
// 112 dry wet mix (floats), 116 sync word, 120 note index, 124 type code; then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/delay/delay_memory.h"

class media_synchronization;

namespace dsp::sampler {

class echo_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 25;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    // A line per channel of a mono or stereo chain; further channels pass unchanged.
    static constexpr uint32_t max_channels = 2;
    static constexpr int32_t max_echos = 6;
    enum type_code : int32_t { ramp_up = 0, ramp_down = 1, constant = 7 };
    // The type menu's items in menu order (ramp up, ramp down, constant).
    static constexpr const char* type_labels[] = {"Ramp Up", "Ramp Down|Rmp Dw", "Constant"};
    static constexpr uint32_t sync_on = 1; // bit 0 of the sync word

    // integers: note index, sync word; reals: type code, delay ms, echos, de pan, dry wet mix,
    // hf damp. Values are clamped into their ranges; a type code other than 0, 1 or 7 reads as 7.
    echo_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t note_index,
                       uint32_t sync, float type, float delay_ms, float echos, float de_pan, float mix, float hf_damp,
                       const media_synchronization* host_time);
    // The insert menu's start values: "echo", flags 2, synced to one beat, ramp up, 500 ms, 3
    // echos, no de pan, 30 %, 20000 Hz.
    static std::unique_ptr<echo_dsp_fx_module> create_default(const media_synchronization* host_time);

    static std::unique_ptr<echo_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                 const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "echo"; }
    const char* get_short_name() const override { return "echo"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's setters (control values 0..1); each raises the recompute flag.
    void set_echos_normalized(float x) noexcept;
    void set_de_pan_normalized(float x) noexcept;
    void set_dry_wet_mix_normalized(float x) noexcept;
    void set_hf_damp_normalized(float x) noexcept;
    // The recompute flag: the next block takes the changed settings over.
    void set_option(uint8_t value) noexcept { recompute_ = value; }
    void set_sync(uint32_t sync) noexcept { sync_ = sync; }

    float get_delay_ms() const noexcept { return delay_.get_ms(); }
    int32_t get_echos() const noexcept { return echos_.get(); }
    float get_de_pan() const noexcept { return de_pan_.get(); }
    float get_hf_damp() const noexcept { return hf_damp_.get(); }
    float get_mix() const noexcept { return mix_.get(); }
    float get_wet_factor() const noexcept { return wet_.load(); }
    uint32_t get_sync() const noexcept { return sync_.load(); }
    int32_t get_note_index() const noexcept { return note_.load(); }
    int32_t get_type() const noexcept { return type_.load(); }
    uint8_t get_option() const noexcept { return recompute_.load(); }
    // The gain of tap k (1..echos) for the current type and echo count.
    float tap_gain(int32_t k) const noexcept;
    // The tap spacing in frames the settings ask for now, and the one the last block ran with.
    uint64_t wanted_delay() const noexcept;
    uint64_t get_running_delay() const noexcept { return running_; }
    const delay_memory& get_memory() const noexcept { return memory_; }

    static int32_t type_of(float code) noexcept;

private:
    values::time_frames<10> delay_;
    values::integer<1, 6> echos_;
    values::straight_float<0, 100, 10> de_pan_;
    values::straight_float<1000, 20000, 1> hf_damp_;
    values::straight_float<0, 100, 10> mix_;
    shared_field<float> wet_;
    shared_field<uint32_t> sync_;
    shared_field<int32_t> note_;
    shared_field<int32_t> type_;
    shared_field<uint8_t> recompute_{1};
    uint64_t write_ = 0;
    uint64_t running_ = 0;
    float damp_a_ = 0, damp_b_ = 0.5f;
    struct damp_state {
        float in, out;
    };
    damp_state damp_[max_channels]{};
    delay_memory memory_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
