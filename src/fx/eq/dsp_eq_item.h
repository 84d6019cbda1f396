#pragma once
// One band of an equaliser: a low shelf, a peak or a high shelf with its frequency, gain and
// bandwidth, click-free ramps for the three, a modulator list for each, and the filter history
// of up to ten channels. The EQ effects are built from bands, and so are the EQ stages of
// other effects and of the layer.
//
// Threads: process runs on the audio thread under the owner's lock. The normalised setters
// and the flags word are written from other threads with plain stores; the ramps take the
// new targets up at the next block. Everything a block needs lives in the render scratch.
#include <cstdint>
#include <memory>

#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/render_buffers.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class dsp_eq_item {
public:
    enum kind_value : int32_t {
        low_shelf = 0,
        low_shelf_2 = 1, // two identical sections in series
        peak = 2,
        peak_2 = 3,
        high_shelf = 4,
        high_shelf_2 = 5,
    };
    static constexpr uint32_t flag_on = 1;
    static constexpr uint32_t record_size = 32;
    static constexpr uint32_t max_channels = 10; // channels past these pass unfiltered
    static constexpr uint32_t history_size = 8;
    // Two outputs in a row below this end a decay at 0 as the samples are filtered, keeping
    // it out of subnormal numbers whatever the block length; far below hearing.
    static constexpr float flush_threshold = 1e-24f;
    // The least gain the shelves divide by: a modulator multiplying the gain by 0 stays finite.
    static constexpr float min_shelf_gain = 9.5367431640625e-7f; // 2^-20

    // One coefficient set: b0, b1, b2 and a (a1 of a first-order section, a2 of a biquad,
    // whose a1 is b1).
    struct coefficients {
        float b0;
        float b1;
        float b2;
        float a;
        bool operator==(const coefficients&) const = default;
    };

    dsp_eq_item(int32_t kind, uint32_t flags, float frequency, float gain_db, float bandwidth, float sample_rate);
    // From a 32-byte band record; every field is clamped as by the constructor above.
    dsp_eq_item(const uint8_t* record, float sample_rate);
    // Settings and ramps; the copy has no modifiers and a clear history.
    dsp_eq_item(const dsp_eq_item& other);
    // Settings and ramps of other; modifiers and history stay. Allocates nothing.
    dsp_eq_item& operator=(const dsp_eq_item& other) noexcept;
    virtual ~dsp_eq_item();

    // 32 bytes, zeroed first.
    void write_record(uint8_t* destination) const noexcept;

    // Control values 0..1 from the editor or automation; each also sets its ramp's target.
    void set_frequency_normalized(float x) noexcept;
    // Nothing happens when x is the current value.
    void set_gain_normalized(float x) noexcept;
    void set_bandwidth_normalized(float x) noexcept;
    // The gain in dB (held to -24..24), for owners that drive a band from a control of their
    // own; nothing happens when it is the current gain.
    void set_gain_db(float db) noexcept;
    float get_frequency_normalized() const noexcept { return frequency_.get_normalized(); }
    float get_gain_normalized() const noexcept { return gain_.get_normalized(); }
    float get_bandwidth_normalized() const noexcept { return bandwidth_.get_normalized(); }
    // What the EQ views' bandwidth displays show of the control value x: 0.2 + 4.8 x.
    static constexpr double shown_bandwidth_scale = 4.8;
    static constexpr double shown_bandwidth_offset = 0.2;

    // The list takes the modifier over.
    void add_frequency_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier);
    void add_gain_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier);
    void add_bandwidth_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier);
    void clear_modifiers() noexcept;

    void clear_state() noexcept;

    // Filters the first channel_count channels of a block in place. The render context gives
    // seven curves of the effect-curves set; a block longer than they are is filtered in pieces.
    void process(float* const* channels, uint32_t frames, uint32_t channel_count, render_buffers& ctx);
    void process_bypassed() noexcept {}
    void modulation_hook() noexcept {}

    // The coefficient sets for frequency f in Hz, linear gain g, and (peaks) the bandwidth
    // position p, at sample rate fs.
    static coefficients low_shelf_coefficients(float f, float g, float fs) noexcept;
    static coefficients high_shelf_coefficients(float f, float g, float fs) noexcept;
    static coefficients peak_coefficients(float f, float g, float p, float fs) noexcept;
    // The filter of a kind at ramp positions (frequency position, gain factor, bandwidth
    // position); the identity for kinds outside 0..5.
    static coefficients coefficients_of(int32_t kind, float frequency_position, float gain, float bandwidth_position,
                                        float fs) noexcept;

    // Frequency in Hz and its ramp position (the cube root of the normalised frequency).
    static float frequency_position(float hz) noexcept;
    static float frequency_of_position(float position) noexcept;
    // Q of the peak sections at a bandwidth position: 0.2 x 25^p.
    static double q_of_position(float position) noexcept;

    int32_t get_kind() const noexcept { return kind_; }
    void set_kind(int32_t kind) noexcept { kind_ = kind; }
    uint32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    bool is_on() const noexcept { return flags_.has_bits(flag_on); }
    // Bit 0 alone, in one atomic step: the other flags stay as they are.
    void set_on(bool on) noexcept { flags_.set_bits(flag_on, on); }
    float get_sample_rate() const noexcept { return sample_rate_; }
    void set_sample_rate(float rate) noexcept { sample_rate_ = rate; }
    // Every ramp's length in frames.
    void set_ramp_length(uint64_t frames) noexcept;
    // Not while a block runs: takes another band's settings and state, keeping this band's rate
    // and glide lengths (the other may run at another rate).
    void assign_keeping_rate(const dsp_eq_item& other) noexcept;

    float get_frequency() const noexcept { return frequency_.get(); }
    float get_gain_db() const noexcept { return gain_.get(); }
    float get_gain() const noexcept { return gain_.get_gain(); }
    float get_bandwidth() const noexcept { return bandwidth_.get(); }
    const value_ramp& get_frequency_ramp() const noexcept { return frequency_ramp_; }
    const value_ramp& get_gain_ramp() const noexcept { return gain_ramp_; }
    const value_ramp& get_bandwidth_ramp() const noexcept { return bandwidth_ramp_; }
    const float* get_history(uint32_t channel) const noexcept { return history_[channel]; }

private:
    void process_piece(float* const* channels, uint32_t n, uint32_t channel_count, render_buffers& ctx);
    void settle_history() noexcept;

    int32_t kind_;
    values::straight_float<20, 20000, 1> frequency_;
    values::volume<-24, 24, 10> gain_;
    values::straight_float<0, 5, 10> bandwidth_;
    shared_field<uint32_t> flags_;
    float sample_rate_;
    float history_[max_channels][history_size] = {};
    value_ramp frequency_ramp_;
    value_ramp gain_ramp_;
    value_ramp bandwidth_ramp_;
    dsp::modifier::value_modifier_list frequency_modifiers_;
    dsp::modifier::value_modifier_list gain_modifiers_;
    dsp::modifier::value_modifier_list bandwidth_modifiers_;
};

} // namespace dsp::sampler
