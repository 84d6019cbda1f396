#pragma once
// The sample delay (type 26): every channel of a mono or stereo chain delayed by its own time
// (0..5000 ms) or synced note value, fully wet: one line per channel whose tap moves to a new
// delay with a short crossfade, so the delayed copy plays on through a change. Nine delays in
// the order L, R, C, RL, RR, ML, MR, RM, LFE; a mono chain runs the centre one, a stereo chain
// L and R; other layouts pass unchanged. A note value is a menu item 1..39 ("1 / 64" .. "32"),
// 0 for off (no delay).
//
// Chunk: 'dfxm' with a 176-byte record: 96 option word, 100 + 4 k the note value of delay k,
// 136 + 4 k its time in ms (float), k = 0..8; then the preset URL.
#include <array>
#include <memory>
#include <span>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/delay/delay_memory.h"
#include "fx/delay/delay_rings.h"

class media_synchronization;

namespace dsp::sampler {

class sample_delay_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 26;
    static constexpr int32_t state_version = 1002;
    static constexpr uint32_t record_size = 176;
    static constexpr int32_t delay_count = 9;
    static constexpr int32_t centre = 2;
    static constexpr int32_t note_off = 0;
    static constexpr int32_t note_values = 39;
    enum option_bits : uint32_t {
        option_link = 1, // a delay or note edit sets all nine
        option_sync = 2, // the delays follow the note values and the tempo
    };

    // integers: the option word, then the nine note values (0..39); reals: the nine times in
    // ms. Everything is clamped into its range.
    sample_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                               std::span<const int32_t, 10> integers, std::span<const float, delay_count> reals,
                               const media_synchronization* host_time);
    // The insert menu's: "sample delay", flags 2, sync on, every note value 15, every time 0 ms.
    static std::unique_ptr<sample_delay_dsp_fx_module> create_default(const media_synchronization* host_time);

    static std::unique_ptr<sample_delay_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                         const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "sample delay"; }
    const char* get_short_name() const override { return "sample delay"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 19; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // All nine times from one control value; raises the recompute flag.
    void set_all_delays_normalized(float x) noexcept;
    void set_options(uint32_t options) noexcept { options_ = options; }
    void set_recompute() noexcept { recompute_ = 1; }

    uint32_t get_options() const noexcept { return options_.load(); }
    float get_time(int32_t k) const noexcept { return times_[std::size_t(k)].get_ms(); }
    int32_t get_note(int32_t k) const noexcept { return notes_[std::size_t(k)].load(); }
    // The delay in frames of delay k now (0 for a note value of off).
    uint64_t wanted_delay(int32_t k) const noexcept;
    uint64_t get_running_delay(uint32_t channel) const noexcept { return running_[channel]; }
    const delay_memory& get_memory() const noexcept { return memory_; }

private:
    static std::array<values::time_frames<10>, delay_count> make_times(std::span<const float, delay_count> reals);
    uint64_t longest_wanted() const noexcept;

    shared_field<uint32_t> options_;
    shared_field<uint8_t> recompute_{1};
    std::array<values::time_frames<10>, delay_count> times_;
    std::array<shared_field<int32_t>, delay_count> notes_;
    uint64_t positions_[2] = {0, 0}; // write positions of the lines
    moving_tap taps_[2];
    bool fresh_[2] = {true, true}; // the tap jumps to its delay in the next block
    uint64_t running_[2] = {0, 0};
    delay_memory memory_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
