#pragma once
// The doubler (type 40): each channel mixed with one delayed copy of itself, the delay free in
// ms or synced to the tempo, the copy placed with an equal-power pan on stereo chains and
// optionally inverted. Mix and panorama act at once, without a glide.
//
// Chunk: 'dfxm' with a 160-byte record: 96 delay ms (float), 100 mode word, 104 note index,
// 108 panorama, 112 mix (floats); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/delay/delay_memory.h"

class media_synchronization;

namespace dsp::sampler {

class doubler_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 40;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    // One ring per channel; channels past these pass unchanged.
    static constexpr uint32_t max_channels = 9;
    static constexpr uint64_t initial_frames = 256;
    enum mode_bits : uint32_t {
        mode_sync = 1,   // the delay follows the tempo
        mode_invert = 2, // the delayed copy is subtracted
    };

    // Values clamped to their ranges (the note index to 0..38). host_time is the instance's
    // clock; without one, a synced delay runs at 120 BPM.
    doubler_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, uint32_t mode,
                          int32_t note_index, float delay_ms, float panorama, float mix,
                          const media_synchronization* host_time);
    // The insert menu's: "doubler", flags 2, synced to a quarter beat, 125 ms, centred, 20 %.
    static std::unique_ptr<doubler_dsp_fx_module> create_default(const media_synchronization* host_time);

    static std::unique_ptr<doubler_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                    const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    bool take_settings(dsp_fx_module& source) noexcept override;
    doubler_dsp_fx_module& operator=(const doubler_dsp_fx_module& other);

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "doubler"; }
    const char* get_short_name() const override { return "doubler"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // Silences the rings and has the next block recompute the delay.
    void reset() override;
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 5; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's delay: 0.1 ms steps over 0..5000 ms, frames at the module's rate; the view
    // raises the delay-changed flag itself.
    void set_delay_normalized(float x) noexcept { delay_.set_normalized(x); }
    void set_panorama(float x) noexcept { panorama_.set_normalized(x); }
    void set_mix(float x) noexcept { mix_.set_normalized(x); }
    // The view writes the mode word and raises the delay-changed flag itself.
    void set_mode(uint32_t mode) noexcept { mode_ = mode; }
    void set_delay_changed() noexcept { dirty_ = 1; }
    bool is_delay_changed() const noexcept { return dirty_.load() != 0; }

    float get_delay_ms() const noexcept { return delay_.get_ms(); }
    uint32_t get_mode() const noexcept { return mode_.load(); }
    int32_t get_note_index() const noexcept { return note_.load(); }
    float get_panorama() const noexcept { return panorama_.get(); }
    float get_mix() const noexcept { return mix_.get(); }
    // The delay the last recompute settled on, in frames.
    uint64_t get_delay_frames() const noexcept { return delay_frames_; }
    const delay_memory& get_memory() const noexcept { return memory_; }
    // The delay in frames the settings ask for now.
    uint64_t wanted_delay() const noexcept;

private:
    values::time_frames<10> delay_;
    shared_field<uint32_t> mode_;
    shared_field<int32_t> note_;
    values::straight_float<-100, 100, 10> panorama_;
    values::straight_float<0, 100, 10> mix_;
    shared_field<uint8_t> dirty_{1};
    uint64_t position_ = 0;
    uint64_t delay_frames_ = 0;
    delay_memory memory_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
