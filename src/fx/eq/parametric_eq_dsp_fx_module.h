#pragma once
// The six-band (type 5) and four-band (type 34) parametric EQs: peak bands, a low shelf and a
// high shelf in that order, then the output gain. Parameters run frequency, gain, bandwidth
// per band, then the output gain.
#include <array>
#include <memory>

#include "fx/eq/eq_dsp_fx_module.h"

namespace dsp::sampler {

class six_band_parametric_eq_dsp_fx_module : public eq_dsp_fx_module {
public:
    static constexpr int32_t type_id = 5;
    static constexpr uint32_t record_size = 384;
    static constexpr std::size_t band_count = 6;
    static constexpr std::array<int32_t, band_count> kinds = {2, 2, 2, 2, 0, 4};
    // What the editor inserts.
    static constexpr std::array<eq_band_setting, band_count> default_settings = {
        {{200, 0, 0.8f}, {500, 0, 0.8f}, {1200, 0, 0.8f}, {4500, 0, 0.8f}, {60, 0, 1}, {12000, 0, 1}}};

    six_band_parametric_eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                         const std::array<eq_band_setting, band_count>& bands = default_settings,
                                         float output_gain_db = 0.0f);

    // Null for a chunk that is not whole or of a newer state version.
    static std::unique_ptr<six_band_parametric_eq_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return read_module<six_band_parametric_eq_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "6 band parametric eq"; }
    const char* get_short_name() const override { return "6 b. eq"; }

private:
    std::array<dsp_eq_item, band_count> bands_;
};

class four_band_parametric_eq_dsp_fx_module : public eq_dsp_fx_module {
public:
    static constexpr int32_t type_id = 34;
    static constexpr uint32_t record_size = 256;
    static constexpr std::size_t band_count = 4;
    static constexpr std::array<int32_t, band_count> kinds = {2, 2, 0, 4};
    static constexpr std::array<eq_band_setting, band_count> default_settings = {
        {{500, 0, 0.8f}, {4500, 0, 0.8f}, {60, 0, 1}, {12000, 0, 1}}};

    four_band_parametric_eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                          const std::array<eq_band_setting, band_count>& bands = default_settings,
                                          float output_gain_db = 0.0f);

    static std::unique_ptr<four_band_parametric_eq_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return read_module<four_band_parametric_eq_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "4 band parametric eq"; }
    const char* get_short_name() const override { return "4 b. eq"; }

private:
    std::array<dsp_eq_item, band_count> bands_;
};

} // namespace dsp::sampler
