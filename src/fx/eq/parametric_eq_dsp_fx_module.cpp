#include "fx/eq/parametric_eq_dsp_fx_module.h"

#include <utility>

namespace dsp::sampler {

namespace {

using parameter = eq_dsp_fx_module::parameter;
using setting = eq_dsp_fx_module::setting;

constexpr parameter k_six_band[] = {
    {0, setting::frequency, 63, "band 1 frequency", "b. 1 freq."},
    {0, setting::gain, 64, "band 1 gain", "b. 1 gain"},
    {0, setting::bandwidth, 65, "band 1 bandwidth", "b. 1 bw"},
    {1, setting::frequency, 66, "band 2 frequency", "b. 2 freq."},
    {1, setting::gain, 67, "band 2 gain", "b. 2 gain"},
    {1, setting::bandwidth, 68, "band 2 bandwidth", "b. 2 bw"},
    {2, setting::frequency, 69, "band 3 frequency", "b. 3 freq."},
    {2, setting::gain, 70, "band 3 gain", "b. 3 gain"},
    {2, setting::bandwidth, 71, "band 3 bandwidth", "b. 3 bw"},
    {3, setting::frequency, 72, "band 4 frequency", "b. 4 freq."},
    {3, setting::gain, 73, "band 4 gain", "b. 4 gain"},
    {3, setting::bandwidth, 74, "band 4 bandwidth", "b. 4 bw"},
    {4, setting::frequency, 75, "low shelf frequency", "l. s. freq."},
    {4, setting::gain, 76, "low shelf gain", "l. s. gain"},
    {4, setting::bandwidth, 0, "low shelf bandwidth", "l. s. bw"},
    {5, setting::frequency, 77, "hi shelf frequency", "h. s. freq."},
    {5, setting::gain, 78, "hi shelf gain", "h. s. gain"},
    {5, setting::bandwidth, 0, "hi shelf bandwidth", "h. s. bw"},
    {-1, setting::output, 0, "output gain", "out gain"},
};

constexpr parameter k_four_band[] = {
    {0, setting::frequency, 53, "band 1 frequency", "b. 1 freq."},
    {0, setting::gain, 54, "band 1 gain", "b. 1 gain"},
    {0, setting::bandwidth, 55, "band 1 bandwidth", "b. 1 bw"},
    {1, setting::frequency, 56, "band 2 frequency", "b. 2 freq."},
    {1, setting::gain, 57, "band 2 gain", "b. 2 gain"},
    {1, setting::bandwidth, 58, "band 2 bandwidth", "b. 2 bw"},
    {2, setting::frequency, 59, "low shelf frequency", "low s. freq."},
    {2, setting::gain, 60, "low shelf gain", "l. s. gain"},
    {2, setting::bandwidth, 0, "low shelf bandwidth", "l. s. bw"},
    {3, setting::frequency, 61, "hi shelf frequency", "h. s. freq."},
    {3, setting::gain, 62, "hi shelf gain", "h. s. gain"},
    {3, setting::bandwidth, 0, "hi shelf bandwidth", "h. s. bw"},
    {-1, setting::output, 0, "output gain", "out gain"},
};

template <std::size_t N>
std::array<dsp_eq_item, N> make_bands(const std::array<eq_band_setting, N>& settings,
                                      const std::array<int32_t, N>& kinds) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<dsp_eq_item, N>{dsp_eq_item(kinds[I], dsp_eq_item::flag_on, settings[I].frequency,
                                                      settings[I].gain_db, settings[I].bandwidth,
                                                      dsp_fx_module::default_sample_rate)...};
    }(std::make_index_sequence<N>{});
}

} // namespace

six_band_parametric_eq_dsp_fx_module::six_band_parametric_eq_dsp_fx_module(
    const std::string& instance_name, int32_t id, uint32_t flags, const std::array<eq_band_setting, band_count>& bands,
    float output_gain_db)
    : eq_dsp_fx_module(instance_name, id, flags, k_six_band, record_size, output_gain_db),
      bands_(make_bands(bands, kinds)) {
    attach_bands(bands_);
    reset();
}


four_band_parametric_eq_dsp_fx_module::four_band_parametric_eq_dsp_fx_module(
    const std::string& instance_name, int32_t id, uint32_t flags, const std::array<eq_band_setting, band_count>& bands,
    float output_gain_db)
    : eq_dsp_fx_module(instance_name, id, flags, k_four_band, record_size, output_gain_db),
      bands_(make_bands(bands, kinds)) {
    attach_bands(bands_);
    reset();
}


} // namespace dsp::sampler
