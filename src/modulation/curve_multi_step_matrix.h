#pragma once
// A custom curve drawn as a row of steps: n steps s[0..n-1], each a fraction 0..1 of the way
// from an assignment's lower to its upper value. It is evaluated as a polyline through the
// steps, as plain steps, or (in a voice's modulator) as steps joined by smooth transitions.
// It is a storage module of its own (chunk 'cmsm') so that it can be saved as a preset; its
// name is the interface's preset-name slot.
//
// Chunk 'cmsm', big-endian, zero-filled:
//    0 "cmsm"   4 size - 8   8 version 1000   12 step count   16 the 128 step values (floats)
//  528 'strn' (leading word 0) with the name
#include <array>
#include <cstdint>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"

namespace dsp::modifier {

class curve_multi_step_matrix : public dsp::sampler::module_interface {
public:
    static constexpr int32_t max_steps = 128;
    static constexpr int32_t min_steps = 2;
    static constexpr int32_t default_steps = 16;
    static constexpr uint32_t chunk_version = 1000;
    static constexpr uint32_t fixed_size = 528; // up to the name's 'strn'

    // n steps rising evenly from 0 to 1; the entries from n on are 1.
    explicit curve_multi_step_matrix(int32_t steps = default_steps);
    curve_multi_step_matrix(const curve_multi_step_matrix&) = default;
    curve_multi_step_matrix& operator=(const curve_multi_step_matrix&) = default;
    ~curve_multi_step_matrix() override;

    const std::string& get_preset_url() const override { return name_; }
    void set_preset_url(const std::string& name) override { name_ = name; }
    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // Versions up to 1000; a newer or truncated chunk leaves the curve as it was.
    void load_chunk(const chunks::chunk& chunk) override;

    // Counts outside 2..128 are clamped: the evaluations need two steps and have 128 values.
    void set_step_count(int32_t steps) noexcept;
    int32_t get_step_count() const noexcept { return steps_; }
    // The editor's control value: (n - 2) / 62 for the 2..64 steps it offers.
    float get_step_count_normalized() const noexcept;
    void set_step_count_normalized(float x) noexcept;

    float get_step(int32_t index) const noexcept { return values_[std::size_t(index)]; }
    // The editor paints steps while the render reads them: each value is one relaxed store.
    void set_step(int32_t index, float value) noexcept { values_[std::size_t(index)] = value; }

    // The three evaluations at position x (taken in 0..1), from lower to upper.
    float polyline(float x, float lower, float upper) const noexcept;
    float steps(float x, float lower, float upper) const noexcept;
    // amount 0..1: how much of each transition is smoothed; bend -1..1 shapes it.
    float smoothed_steps(float x, float lower, float upper, float amount, float bend) const noexcept;
    // What a modulator follows: smoothed steps in the smooth-steps mode, else the polyline.
    float evaluate(float x, bool smooth, float lower, float upper, float bend, float amount) const noexcept {
        return smooth ? smoothed_steps(x, lower, upper, amount, bend) : polyline(x, lower, upper);
    }

    // Step count, values and name traded with another curve.
    void exchange(curve_multi_step_matrix& other) noexcept;

private:
    dsp::shared_field<int32_t> steps_;
    std::string name_;
    std::array<dsp::shared_field<float>, max_steps> values_;
};

} // namespace dsp::modifier
