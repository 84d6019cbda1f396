#pragma once
// The panorama (type 29): balance with a square-root law, a stereo spread (width) and an
// automatic panner, a sine LFO added to the balance that runs free in Hz or follows the
// tempo. Acts on two channels only; any other channel count passes unchanged (and the LFO
// stands still, as it does while bypassed).
//
// Chunk: 'dfxm' with a 160-byte record: 96 balance, 100 spread, 104 amount, 108 frequency
// (floats), 112 speed (tempo index), 116 sync flags; then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/lfo_phase.h"
#include "fx/core/modulation_list.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

class media_synchronization;

namespace dsp::sampler {

class panorama_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 29;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr int32_t destination = 150;
    static constexpr uint32_t sync_tempo = 1; // bit 0 of the sync flags: the LFO follows the tempo

    // The insert menu's: "panorama", flags 2, one beat (index 15), synced, balance 0, spread
    // 100, amount 0, 1 Hz. host_time is the instance's clock (it outlives the module); without
    // one, synced rates run at 120 BPM.
    panorama_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t speed_index,
                           uint32_t sync_flags, float balance, float spread, float amount, float frequency,
                           const media_synchronization* host_time);

    static std::unique_ptr<panorama_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                     const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    // Values and ramps from the source; modulators, the clock, the LFO's phase and the ramp
    // lengths stay this module's.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "panorama"; }
    const char* get_short_name() const override { return "panorama"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // The LFO keeps its phase.
    void reset() override {}

    int32_t get_parameter_count() const override { return 5; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    // Only the balance takes modulation; a modulator offered elsewhere is dropped.
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override { modifiers_.clear(); }
    bool is_modulation_target(int32_t index) const override { return index == 0 || index == -1; }
    int32_t get_modulation_target(int32_t index) const override { return index == 0 ? destination : 0; }
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Parameters 0 to 2 by name (the views use these).
    void set_balance(float x) noexcept;
    void set_spread(float x) noexcept;
    void set_amount(float x) noexcept { amount_.set_normalized(x); }
    void set_spread_normalized(float x) noexcept { set_spread(x); }
    // The depth follows the amount block by block, without a glide.
    void set_amount_normalized(float x) noexcept { set_amount(x); }

    uint32_t get_sync_flags() const noexcept { return sync_flags_.load(); }
    void set_sync_flags(uint32_t flags) noexcept { sync_flags_ = flags; }
    // Parameter 3 (0..10 Hz in hundredths) and the tempo-sync bit, as the view writes them.
    void set_frequency_normalized(float x) noexcept { frequency_.set_normalized(x); }
    void set_tempo_sync(bool on) noexcept {
        const uint32_t flags = sync_flags_.load();
        sync_flags_ = on ? (flags | sync_tempo) : (flags & ~sync_tempo);
    }
    int32_t get_speed_index() const noexcept { return speed_index_.load(); }
    void set_speed_index(int32_t index) noexcept;
    float get_balance() const noexcept { return balance_.get(); }
    float get_spread() const noexcept { return spread_.get(); }
    float get_amount() const noexcept { return amount_.get(); }
    float get_frequency() const noexcept { return frequency_.get(); }
    // The LFO's rate in Hz as the next block will run it.
    double lfo_rate() const noexcept;
    const dsp::lfo_phase& get_lfo() const noexcept { return lfo_; }

private:
    void set_lfo_rate(double hz) noexcept;

    values::straight_float<-100, 100, 10> balance_;
    values::straight_float<0, 100, 10> spread_;
    values::straight_float<0, 100, 10> amount_;
    values::straight_float<0, 10, 100> frequency_;
    shared_field<int32_t> speed_index_;
    shared_field<uint32_t> sync_flags_;
    value_ramp balance_ramp_;
    value_ramp spread_ramp_;
    dsp::lfo_phase lfo_;
    dsp::modifier::value_modifier_list modifiers_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
