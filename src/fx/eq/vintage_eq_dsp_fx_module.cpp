#include "fx/eq/vintage_eq_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

using parameter = eq_dsp_fx_module::parameter;
using setting = eq_dsp_fx_module::setting;

constexpr parameter k_parameters[] = {
    {0, setting::gain, 47, "band 1 gain", "b. 1 gain"},
    {0, setting::frequency, 48, "band 1 frequency", "b. 1 freq."},
    {1, setting::gain, 49, "band 2 gain", "b. 2 gain"},
    {1, setting::frequency, 50, "band 2 frequency", "b. 2 freq."},
    {2, setting::gain, 51, "band 3 gain", "b. 3 gain"},
    {2, setting::frequency, 52, "band 3 frequency", "b. 3 freq."},
    {-1, setting::output, 0, "output gain", "out gain"},
};

dsp_eq_item vintage_band(const vintage_eq_dsp_fx_module::band_setting& s) {
    return dsp_eq_item(dsp_eq_item::peak_2, dsp_eq_item::flag_on, s.frequency, s.gain_db,
                       vintage_eq_dsp_fx_module::bandwidth, dsp_fx_module::default_sample_rate);
}

} // namespace

vintage_eq_dsp_fx_module::vintage_eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   const std::array<band_setting, band_count>& bands,
                                                   float output_gain_db)
    : eq_dsp_fx_module(instance_name, id, flags, k_parameters, record_size, output_gain_db),
      bands_{vintage_band(bands[0]), vintage_band(bands[1]), vintage_band(bands[2])} {
    attach_bands(bands_);
    reset();
}


} // namespace dsp::sampler
