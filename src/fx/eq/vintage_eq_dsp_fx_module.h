#pragma once
// The vintage EQ (type 6): three broad peaks, each two identical sections in series so a band's
// boost or cut is twice its gain in dB, then the output gain. Parameters run gain, frequency per
// band, then the output gain; the bandwidth is fixed at 1 unless a stored record brings another.
#include <array>
#include <memory>

#include "fx/eq/eq_dsp_fx_module.h"

namespace dsp::sampler {

class vintage_eq_dsp_fx_module : public eq_dsp_fx_module {
public:
    static constexpr int32_t type_id = 6;
    static constexpr uint32_t record_size = 256;
    static constexpr std::size_t band_count = 3;
    static constexpr std::array<int32_t, band_count> kinds = {3, 3, 3};
    static constexpr float bandwidth = 1.0f;

    // Gain in dB and frequency in Hz of each band. The editor inserts 60, 4500 and 12000 Hz at 0 dB.
    struct band_setting {
        float gain_db;
        float frequency;
    };
    static constexpr std::array<band_setting, band_count> default_settings = {{{0, 60}, {0, 4500}, {0, 12000}}};

    vintage_eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                             const std::array<band_setting, band_count>& bands = default_settings,
                             float output_gain_db = 0.0f);

    // Null for a chunk that is not whole or of a newer state version.
    static std::unique_ptr<vintage_eq_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return read_module<vintage_eq_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "vintage eq"; }
    const char* get_short_name() const override { return "vin. eq"; }

private:
    std::array<dsp_eq_item, band_count> bands_;
};

} // namespace dsp::sampler
