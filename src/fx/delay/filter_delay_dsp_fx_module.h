#pragma once
// The filter delay (type 24, "filter delay", "f. delay"): the multi-channel delay with one band
// filter, a first-order low cut and hi cut (10..20000 Hz, low never above hi), in every
// feedback path. Its record adds 284 low cut and 288 hi cut (floats) to the delay's.
#include <complex>
#include <memory>

#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/delay/delay_dsp_fx_module.h"

namespace dsp::sampler {

class filter_delay_dsp_fx_module : public delay_dsp_fx_module {
public:
    static constexpr int32_t type_id = 24;
    static constexpr int32_t state_version = 1101;
    static constexpr uint32_t record_size = 296;
    static constexpr int32_t real_count = 37;
    static constexpr int32_t first_destination = 125;

    // The delay's integers; its reals with the low cut and the hi cut after the first eight.
    // A low cut above the hi cut is lowered to it.
    filter_delay_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                               std::span<const int32_t, integer_count> integers,
                               std::span<const float, real_count> reals, const media_synchronization* host_time);
    static std::unique_ptr<filter_delay_dsp_fx_module> create_default(bool surround,
                                                                      const media_synchronization* host_time);

    static std::unique_ptr<filter_delay_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                         const media_synchronization* host_time);
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    const char* get_name() const override { return "filter delay"; }
    const char* get_short_name() const override { return "f. delay"; }

    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Control values 0..1 over 10..20000 Hz in 0.1 Hz steps; each stops at the other.
    void set_low_cut(float x) noexcept;
    void set_hi_cut(float x) noexcept;
    float get_low_cut() const noexcept { return low_cut_.get(); }
    float get_hi_cut() const noexcept { return hi_cut_.get(); }

    // The band filter's analytic response at a frequency and the module's rate.
    std::complex<double> band_response(double hz) const noexcept;

protected:
    bool has_band_filter() const noexcept override { return true; }
    void update_band(float rate) noexcept override;

private:
    static std::array<float, delay_dsp_fx_module::real_count> delay_reals(std::span<const float, real_count> reals);

    values::straight_float<10, 20000, 10> low_cut_;
    values::straight_float<10, 20000, 10> hi_cut_;
    shared_field<uint8_t> band_changed_{1};
    float band_rate_ = 0.0f;
};

} // namespace dsp::sampler
