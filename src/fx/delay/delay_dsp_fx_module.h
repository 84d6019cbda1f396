#pragma once
// The multi-channel delay (type 23): eleven channel slots (0 L, 1 R, 2 C, 3 LFE, 4 Ls, 5 Rs,
// 6 L2, 7 R2, 8 Cs/S, 9 Lc, 10 Rc), each with its own time (1..1500 ms, or a synced note
// value), feedback and dry/wet mix; L and R also with a panorama that places their lines in a
// stereo chain. A mono chain runs slot 0; a stereo chain slots 0 and 1; any other layout gives
// each channel the slot of its speaker, and channels without one pass unchanged. Each channel
// runs its own feedback line at the memory's length; a time change moves the line's tap with a
// short crossfade, so the echoes already in the line play on.
//
// The filter delay (type 24) is the same with a band filter (a first-order low cut and hi cut)
// in every feedback path, so each repeat is filtered once more.
//
// Chunk layouts: see the class's save_chunk and docs/formats.md.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/delay/delay_memory.h"
#include "fx/delay/delay_rings.h"

class media_synchronization;

namespace dsp::sampler {

class delay_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 23;
    static constexpr int32_t state_version = 1101;
    static constexpr uint32_t record_size = 288;
    static constexpr int32_t slot_count = 11;
    static constexpr int32_t integer_count = 12;
    static constexpr int32_t real_count = 35;
    static constexpr int32_t first_destination = 101;
    enum option_bits : uint32_t {
        option_link = 1, // time, feedback and mix setters act on every slot; panoramas move together
        option_sync = 2, // the times follow the note values and the tempo
    };

    // integers: note index of slot 0, of slot 1, the option word, the note indices of slots 2..10.
    // reals: time, feedback, panorama, mix of slot 0; the same of slot 1; then time, feedback,
    // mix of slots 2..10. Everything is clamped into its range. host_time is the instance's
    // clock; without one, synced times run at 120 BPM.
    delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                        std::span<const int32_t, integer_count> integers, std::span<const float, real_count> reals,
                        const media_synchronization* host_time);
    // The insert menu's start values: "delay", flags 2; a surround target starts both sides at
    // 250 ms and half a beat, any other at 250 / 500 ms and half a beat / one beat.
    static std::unique_ptr<delay_dsp_fx_module> create_default(bool surround, const media_synchronization* host_time);

    static std::unique_ptr<delay_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                  const media_synchronization* host_time);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size_); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id_; }
    const char* get_name() const override { return "delay"; }
    const char* get_short_name() const override { return "delay"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    void process_bypassed(uint32_t, render_buffers&) override {}

    int32_t get_parameter_count() const override { return 53; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    // Parameters 0..7 (times, feedbacks, panoramas and mixes of L and R) take modulation.
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override { return index >= -1 && index < 8; }
    int32_t get_modulation_target(int32_t index) const override {
        return index >= 0 && index < 8 ? first_destination_ + index : 0;
    }

    // ---- the setters of the views: a control value 0..1 ----
    void set_delay(int32_t slot, float x) noexcept;
    void set_feedback(int32_t slot, float x) noexcept;
    void set_dry_wet_mix(int32_t slot, float x) noexcept;
    // Slot 0 or 1; with link on, both panoramas take the value.
    void set_panorama(int32_t slot, float x) noexcept;
    void set_all_delays(float x) noexcept;
    void set_all_feedbacks(float x) noexcept;
    void set_all_dry_wet_mix(float x) noexcept;
    void set_panorama_left(float x) noexcept { set_panorama(0, x); }
    void set_panorama_right(float x) noexcept { set_panorama(1, x); }
    void set_delay_left(float x) noexcept { set_delay(0, x); }
    void set_delay_right(float x) noexcept { set_delay(1, x); }
    void set_delay_center(float x) noexcept { set_delay(2, x); }
    void set_delay_lfe(float x) noexcept { set_delay(3, x); }
    void set_delay_rear_left(float x) noexcept { set_delay(4, x); }
    void set_delay_rear_right(float x) noexcept { set_delay(5, x); }
    void set_delay_middle_left(float x) noexcept { set_delay(6, x); }
    void set_delay_middle_right(float x) noexcept { set_delay(7, x); }
    void set_delay_rear_middle(float x) noexcept { set_delay(8, x); }
    void set_delay_left_center(float x) noexcept { set_delay(9, x); }
    void set_delay_right_center(float x) noexcept { set_delay(10, x); }
    void set_feedback_left(float x) noexcept { set_feedback(0, x); }
    void set_feedback_right(float x) noexcept { set_feedback(1, x); }
    void set_feedback_center(float x) noexcept { set_feedback(2, x); }
    void set_feedback_lfe(float x) noexcept { set_feedback(3, x); }
    void set_feedback_rear_left(float x) noexcept { set_feedback(4, x); }
    void set_feedback_rear_right(float x) noexcept { set_feedback(5, x); }
    void set_feedback_middle_left(float x) noexcept { set_feedback(6, x); }
    void set_feedback_middle_right(float x) noexcept { set_feedback(7, x); }
    void set_feedback_rear_middle(float x) noexcept { set_feedback(8, x); }
    void set_feedback_left_center(float x) noexcept { set_feedback(9, x); }
    void set_feedback_right_center(float x) noexcept { set_feedback(10, x); }
    void set_dry_wet_mix_left(float x) noexcept { set_dry_wet_mix(0, x); }
    void set_dry_wet_mix_right(float x) noexcept { set_dry_wet_mix(1, x); }
    void set_dry_wet_mix_center(float x) noexcept { set_dry_wet_mix(2, x); }
    void set_dry_wet_mix_lfe(float x) noexcept { set_dry_wet_mix(3, x); }
    void set_dry_wet_mix_rear_left(float x) noexcept { set_dry_wet_mix(4, x); }
    void set_dry_wet_mix_rear_right(float x) noexcept { set_dry_wet_mix(5, x); }
    void set_dry_wet_mix_middle_left(float x) noexcept { set_dry_wet_mix(6, x); }
    void set_dry_wet_mix_middle_right(float x) noexcept { set_dry_wet_mix(7, x); }
    void set_dry_wet_mix_rear_middle(float x) noexcept { set_dry_wet_mix(8, x); }
    void set_dry_wet_mix_left_center(float x) noexcept { set_dry_wet_mix(9, x); }
    void set_dry_wet_mix_right_center(float x) noexcept { set_dry_wet_mix(10, x); }
    // A synced note value: the control value's place in ascending length order.
    void set_note(int32_t slot, float x) noexcept;

    // Fields the views write directly.
    void set_options(uint32_t options) noexcept { options_ = options; }
    void set_recompute() noexcept { recompute_ = 1; }

    uint32_t get_options() const noexcept { return options_.load(); }
    bool get_recompute() const noexcept { return recompute_.load() != 0; }
    float get_time(int32_t slot) const noexcept { return slots_[std::size_t(slot)].time.get_ms(); }
    float get_feedback(int32_t slot) const noexcept { return slots_[std::size_t(slot)].feedback.get(); }
    float get_mix(int32_t slot) const noexcept { return slots_[std::size_t(slot)].mix.get(); }
    float get_panorama(int32_t slot) const noexcept { return panoramas_[std::size_t(slot)].get(); }
    int32_t get_note(int32_t slot) const noexcept { return slots_[std::size_t(slot)].note.load(); }
    // The delay in frames slot s asks for now (its time, or its note at the clock's tempo).
    uint64_t wanted_delay(int32_t slot) const noexcept;
    // The delay channel c's tap moved to in the last block; 0 for a channel that passed.
    uint64_t get_running_delay(int32_t channel) const noexcept { return running_[std::size_t(channel)]; }
    const delay_memory& get_memory() const noexcept { return memory_; }
    // The slot a channel of a layout runs, or -1 when it passes unchanged.
    static int32_t slot_of_channel(int32_t layout_id, int32_t channel) noexcept;

protected:
    // The filter delay's: its type and destinations, a longer record and the band filter.
    delay_dsp_fx_module(int32_t type, uint32_t record_size, int32_t first_destination, const std::string& instance_name,
                        int32_t id, uint32_t flags, std::span<const int32_t, integer_count> integers,
                        std::span<const float, real_count> reals, const media_synchronization* host_time);
    bool take_delay_settings(delay_dsp_fx_module& other) noexcept;
    const media_synchronization* host_time() const noexcept { return host_time_; }
    // Writes the fields both types share into a begun chunk.
    void put_delay_fields(uint8_t* chunk) const noexcept;
    // Reads the shared fields of a chunk reader into the constructor's order.
    struct stored_values {
        std::array<int32_t, integer_count> integers;
        std::array<float, real_count> reals;
    };
    static stored_values read_delay_fields(const class fx_chunk_reader& r);

    // The band filter of the feedback path; the plain delay has none.
    virtual bool has_band_filter() const noexcept { return false; }
    virtual void update_band(float) noexcept {}
    // The value written back into channel c's line.
    float band(uint32_t channel, float x) noexcept {
        band_state& s = band_[channel];
        const float l = low_b_ * (x - s.low_in) - low_a_ * s.low_out;
        s.low_in = x;
        s.low_out = l;
        const float h = hi_b_ * (l + s.hi_in) - hi_a_ * s.hi_out;
        s.hi_in = l;
        s.hi_out = h;
        return h;
    }
    float low_a_ = 0, low_b_ = 1, hi_a_ = 0, hi_b_ = 0.5f;
    struct band_state {
        float low_in, low_out, hi_in, hi_out;
    };
    std::array<band_state, slot_count> band_{};

private:
    struct slot {
        slot(float ms, float fb, float m, int32_t n) noexcept;
        values::time_frames<10> time;
        values::straight_float<0, 100, 10> feedback;
        values::straight_float<0, 100, 10> mix;
        shared_field<int32_t> note;
    };
    // What one block runs with in a slot: delay, feedback factor, mix factor.
    struct block_values {
        uint64_t delay;
        float feedback;
        float mix;
    };
    uint64_t delay_at(int32_t slot, double tempo) const noexcept;
    uint64_t longest_wanted() const noexcept;
    template <bool Band>
    void run_channel(uint32_t c, float* x, uint32_t n, const block_values& v);
    template <bool Band>
    void run_stereo(float* l, float* r, uint32_t n, const block_values& a, const block_values& b, float pan_a,
                    float pan_b);
    void modulate(block_values (&v)[2], float (&pan)[2], uint32_t frames, render_buffers& ctx);

    int32_t type_id_;
    uint32_t record_size_;
    int32_t first_destination_;
    shared_field<uint32_t> options_;
    shared_field<uint8_t> recompute_{1};
    std::array<slot, slot_count> slots_;
    std::array<values::straight_float<-100, 100, 10>, 2> panoramas_;
    std::array<uint64_t, slot_count> positions_{}; // write positions of the lines
    std::array<moving_tap, slot_count> taps_{};
    std::array<uint64_t, slot_count> running_{}; // 0: the tap jumps to its delay in the next block
    dsp::modifier::value_modifier_list modifiers_[8];
    delay_memory memory_;
    const media_synchronization* host_time_;
};

} // namespace dsp::sampler
