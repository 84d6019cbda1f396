#pragma once
// The frame of the amplifier models (types 66 to 70): nine channel records of anti-alias
// biquads and one-poles, the oversampling factor by rate, the oversampled core (its extra
// steps fed zeros), the start-up ramp shared by all channels, and the 'dfxm' chunk, copy and
// load pattern with the parameters stored as floats from offset 96.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "fx/amp/amp_filters.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

// One one-pole of a model's table: its frequency and whether it runs at the oversampled rate.
struct amp_pole_spec {
    double frequency;
    bool oversampled;
};

// What a model gives the frame: the anti-alias frequencies and q, and its one-pole table.
struct amp_frame_table {
    double anti_alias_first;
    double anti_alias_second;
    double anti_alias_q;
    std::initializer_list<amp_pole_spec> poles;
};

class amp_model_dsp_fx_module : public dsp_fx_module_ex {
public:
    static constexpr int32_t channel_limit = 9; // channels past these pass unchanged
    static constexpr int32_t pole_limit = 6;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t ramp_samples = 2000; // samples over all channels to full level
    static constexpr double offset = 1e-10;       // against denormal values

    // Oversampling factor by base rate: 1 from 176.4 kHz, 2 from 88.2 kHz, else 4.
    static int32_t factor_for(float sample_rate) noexcept;

    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    int32_t get_factor() const noexcept { return factor_; }
    double get_oversampled_rate() const noexcept { return oversampled_rate_; }
    float get_ramp() const noexcept { return float(ramp_count_) / float(ramp_samples); }
    // Read access for the views and the tests; index checked by the caller.
    const amp_biquad& get_anti_alias(int32_t channel, int32_t i) const noexcept {
        return i < 2 ? channels_[channel].up[i] : channels_[channel].down[i - 2];
    }
    const amp_one_pole& get_pole(int32_t channel, int32_t j) const noexcept { return channels_[channel].poles[j]; }

protected:
    struct channel_state {
        std::array<amp_biquad, 2> up;   // up-sampling pair
        std::array<amp_biquad, 2> down; // down-sampling pair
        std::array<amp_one_pole, pole_limit> poles;
        double extra = 0.0; // one state of the model's own (an envelope, the previous input)
    };

    amp_model_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const amp_frame_table& table);
    amp_model_dsp_fx_module(const amp_model_dsp_fx_module&) = delete;
    // The base copy and the parameter values; each model then copies its derived values,
    // redesigns at its own rate and resets.
    amp_model_dsp_fx_module& operator=(const amp_model_dsp_fx_module& other);

    // The parameter table, in index order; every entry is stored as a float from offset 96.
    void set_amp_parameters(std::initializer_list<values::dsp_parameter_container::entry> entries);

    // The frame's part of set_sample_rate: stores the rate, the factor, and designs the
    // anti-alias groups and the table's one-poles of all nine channels.
    void set_frame_rate(float sample_rate);
    // The rate one-poles and input filters at the base rate are designed at: a rate that is
    // not a positive finite number counts as 0 (and lands on the filters' clamps).
    double base_rate() const noexcept;
    // Clears every anti-alias and one-pole state and the extra states, and restarts the ramp.
    void clear_frame() noexcept;
    // Flushes near-denormal and non-finite states of one channel, at the end of a block.
    static void tidy(channel_state& c) noexcept;
    // Channels of the layout that have a record.
    int32_t active_channels() const noexcept;

    double ramp_gain() const noexcept {
        const double r = double(ramp_count_) * (1.0 / ramp_samples);
        return r * r;
    }
    void advance_ramp() noexcept {
        if (ramp_count_ < ramp_samples) ++ramp_count_;
    }

    // The oversampled core: the step runs factor times, first on x, then on 0; the first
    // output is kept. The step passes its input through the up-sampling pair, the model's
    // stages (shape) and the down-sampling pair.
    template <class Shape>
    double run_core(channel_state& c, double x, Shape&& shape) noexcept {
        const double first = core_step(c, x, shape);
        for (int32_t i = 1; i < factor_; ++i) core_step(c, 0.0, shape);
        return first;
    }

    // A finite input sample, else 0: non-finite input must not poison the filter states.
    static double input(float x) noexcept { return amp::finite_input(x); }

    // An output sample; values on their way to denormal floats become 0.
    static float output(double v) noexcept { return float((v < 0 ? -v : v) < 1e-30 ? 0.0 : v); }

    // Reads a chunk of Model's type with its value_count parameter floats and builds the model.
    template <class Model>
    static std::unique_ptr<Model> create_model(const chunks::chunk& chunk) {
        std::optional<fx_chunk_reader> r;
        if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
        if (r->get_type_id() != Model::type_id) return nullptr;
        std::array<float, Model::value_count> v{};
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = r->float_at(uint32_t(dfxm::parameters_offset + 4 * i));
        std::unique_ptr<Model> m = std::apply(
            [&](auto... x) { return std::make_unique<Model>(r->get_name(), r->get_id(), r->get_flags(), x...); }, v);
        m->set_preset_url(r->get_preset_url());
        return m;
    }

    std::array<channel_state, channel_limit> channels_;

private:
    template <class Shape>
    static double core_step(channel_state& c, double u, Shape& shape) noexcept {
        u = c.up[1].process(c.up[0].process(u));
        return c.down[1].process(c.down[0].process(shape(c, u)));
    }

    std::array<amp_pole_spec, pole_limit> poles_{};
    int32_t pole_count_ = 0;
    double anti_alias_first_, anti_alias_second_, anti_alias_q_;
    std::array<values::dsp_parameter_ex*, 8> stored_{};
    std::size_t stored_count_ = 0;
    int32_t factor_ = 4;
    double oversampled_rate_ = 4 * 44100.0;
    uint32_t ramp_count_ = 0;
};

} // namespace dsp::sampler
