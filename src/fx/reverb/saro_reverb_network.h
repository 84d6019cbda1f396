#pragma once
// The algorithmic reverb network that the reverb one, the reverb and the reverb two run: the
// input summed to mono and optionally low-passed feeds 16 damped combs; two fixed rows of
// signed weights sum the combs into a left and a right tail; every output channel then runs
// its tail through its own pre-delay, three allpasses and an output low-pass and mixes it with
// the dry signal. Nine room models give the damping and the input low-pass.
//
// Every line is sized for the sample rate in set_sample_rate (outside processing), so no rate
// writes a line past its end; nothing is allocated while a block runs.
#include <array>
#include <cstdint>
#include <vector>

#include "fx/core/parameter_reading.h"

namespace dsp::sampler {

class saro_reverb_network {
public:
    static constexpr int32_t comb_count = 16;
    static constexpr int32_t row_count = 9;   // output channels with a row; others pass unchanged
    static constexpr int32_t model_count = 9; // room models 0..8
    static constexpr int32_t stage_count = 3; // allpasses per row
    static constexpr uint32_t pre_delay_limit = 30000;
    // Offsets that keep the recirculating lines away from subnormal numbers; part of the sound.
    static constexpr float offset = 1e-20f;
    static constexpr float flush_below = 1e-9f;
    // The model menus' items by model, and the same in the eight characters a host shows.
    static constexpr const char* model_labels[model_count] = {"hall 1", "hall 2", "hall 3", "cathedral 1", "cathedral 2",
                                                              "room 1", "room 2", "room 3", "plate"};
    static constexpr const char* model_host_texts[model_count] = {"hall 1", "hall 2", "hall 3", "cathed.1", "cathed.2",
                                                                  "room 1", "room 2", "room 3", "plate"};

    struct room_model {
        float decay_ms;
        float pre_delay_ms;
        float input_cutoff_hz; // 20000: no input low-pass
        float damping_cutoff_hz;
        float damping_db;
    };

    // A stored model outside 0..8 is taken at the nearer end.
    static int32_t clamp_model(int32_t model) noexcept;
    // The model menus' control value x = model / last: round(x last), x clamped to 0..1.
    static int32_t model_of_control(float x, int32_t last) noexcept;
    // Parameters 0 to 4 of every reverb that runs the network (level, size, spread, hf cut and
    // pre delay) as their views show them; the control value x for any other index.
    static parameter_reading read_common_value(int32_t index, float level_db, float size_ms, float spread, float hf_cut,
                                               float pre_delay_ms, float x) noexcept;
    // A stored model (taken at the nearer end) as the model menus name it.
    static parameter_reading read_model(int32_t model) noexcept;
    static const room_model& model(int32_t index) noexcept;
    // floor(rate / 44100 x base + 0.001), at least 1 frame.
    static uint32_t comb_length_at(int32_t comb, double rate) noexcept;
    // exp(-186.5093925325177 / size): the comb feedback of a decay time.
    static float comb_feedback(float size_ms) noexcept;
    // 2^(dB / 6) of a model's damping amount.
    static float damping_amount(int32_t model) noexcept;
    static const std::array<float, comb_count>& left_weights() noexcept;
    static const std::array<float, comb_count>& right_weights() noexcept;

    saro_reverb_network(); // sized for 44100 Hz and cleared
    saro_reverb_network(const saro_reverb_network&) = delete;
    saro_reverb_network& operator=(const saro_reverb_network&) = delete;

    // Sizes every line for the rate (allocates) and clears the network.
    void set_sample_rate(float rate);
    // Every memory, position and filter state to 0.
    void clear() noexcept;
    // The damping filter of a room model and the output low-pass of an hf cut.
    void recalculate(int32_t model, float hf_cut_hz) noexcept;

    // Comb section: the mono sum of in0 and in1 (the same pointer for a mono chain) into the
    // left and right tails, with the model's input low-pass and damping and the feedback of a
    // decay time.
    void run_combs(const float* in0, const float* in1, uint32_t n, float* left, float* right, int32_t model,
                   float size_ms) noexcept;
    // Mixes the two tails: left = E left + F right, right = E right + F left with the
    // equal-power gains 0.7 sqrt(1 + s), 0.7 sqrt(1 - s), s = spread / 100.
    static void spread(float* left, float* right, uint32_t n, float spread_percent) noexcept;

    // The dry and wet gains of a block, stepping per frame; the wet gain is also multiplied by
    // scale[i x scale_step] (a modulation curve, or one constant 1).
    struct mix {
        float dry;
        float dry_step;
        float wet;
        float wet_step;
        const float* scale;
        uint32_t scale_step;
    };
    // Output section of one channel: tail through the row's pre-delay (pre_delay frames, at
    // most 30000), allpasses and low-pass, then x = x dry + 1e-20 + v wet.
    void run_row(int32_t row, float* x, const float* tail, uint32_t n, uint64_t pre_delay, const mix& m) noexcept;

    // After a block: filter outputs below 1e-9 become 0. False (with the network cleared) when
    // a state or the block's input was not finite, so one bad sample does not ring for ever.
    bool finish_block() noexcept;

    // ---- inspection ----
    float sample_rate() const noexcept { return rate_; }
    uint32_t comb_length(int32_t comb) const noexcept { return combs_[std::size_t(comb)].length; }
    uint32_t allpass_length(int32_t row, int32_t stage) const noexcept {
        return rows_[std::size_t(row)].stages[std::size_t(stage)].length;
    }
    // Floats held by every comb and by every row (allpasses and pre-delay).
    std::size_t comb_memory_size() const noexcept { return comb_memory_.size(); }
    std::size_t row_memory_size() const noexcept { return row_memory_.size(); }
    float damping_b0() const noexcept { return damping_b0_; }
    float damping_a1() const noexcept { return damping_a1_; }
    float output_b0() const noexcept { return output_b0_; }
    float output_a1() const noexcept { return output_a1_; }
    static uint64_t pre_delay_frames(uint64_t frames) noexcept { return frames < pre_delay_limit ? frames : pre_delay_limit; }

private:
    struct comb_state {
        uint32_t start = 0; // offset in comb_memory_
        uint32_t length = 1;
        uint32_t position = 0;
        float previous = 0.0f; // the previous sample read
        float damped = 0.0f;   // the damping filter's previous output
    };
    struct allpass_state {
        uint32_t start = 0; // offset in row_memory_
        uint32_t length = 1;
        uint32_t position = 0;
    };
    struct row_state {
        std::array<allpass_state, stage_count> stages;
        uint32_t pre_start = 0;
        uint32_t pre_position = 0;
        float low_pass_in = 0.0f;
        float low_pass_out = 0.0f;
    };

    float rate_ = 44100.0f;
    std::array<comb_state, comb_count> combs_{};
    std::array<row_state, row_count> rows_{};
    std::vector<float> comb_memory_;
    std::vector<float> row_memory_;
    // Input low-pass: two sections, each (previous input, previous output).
    float in_x1_ = 0.0f, in_y1_ = 0.0f, in_x2_ = 0.0f, in_y2_ = 0.0f;
    float damping_b0_ = 1.0f, damping_a1_ = 0.0f;
    float output_b0_ = 1.0f, output_a1_ = 0.0f;
    float input_sum_ = 0.0f; // the block's input, summed to find values that are not finite
};

} // namespace dsp::sampler
