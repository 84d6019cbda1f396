#pragma once
// What the EQ effects share: a row of EQ bands processed in order, then an output gain that
// glides. Each effect holds its bands and describes its parameters as a table of which band
// and which setting each index drives; this base does the rest of the module pattern.
#include <cstdint>
#include <memory>
#include <span>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/gain_smoother.h"
#include "fx/eq/dsp_eq_item.h"

namespace dsp::sampler {

// Frequency, gain and bandwidth of a band built from values.
struct eq_band_setting {
    float frequency;
    float gain_db;
    float bandwidth;
};

class eq_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t state_version = 1001;

    // The setting of a band a parameter index drives.
    enum class setting : uint8_t { frequency, gain, bandwidth, output };
    struct parameter {
        int32_t band; // -1 for the output gain
        setting what;
        int32_t destination; // modulation destination, 0 for none
        const char* name;
        const char* short_name;
    };

    ~eq_dsp_fx_module() override;

    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size_); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;
    void process_bypassed(uint32_t frames, render_buffers& ctx) override;
    void modulation_hook() override;
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_parameter_count() const override { return int32_t(parameters_.size()); }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override;
    int32_t get_modulation_target(int32_t index) const override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    // As the EQ views show them: whole hertz, tenths of a dB, the bandwidth in tenths as the
    // views' displays show it.
    parameter_reading read_parameter(int32_t index) const override;

    std::span<dsp_eq_item> get_bands() noexcept { return bands_; }
    std::span<const dsp_eq_item> get_bands() const noexcept { return bands_; }
    float get_output_gain_db() const noexcept { return output_gain_.get(); }
    float get_output_gain_normalized() const noexcept { return output_gain_.get_normalized(); }
    // The output gain from a control value, for the views and the parameter interface alike: in
    // tenths of a dB from -24 to 24 (below 0 and NaN give -24), its gain the target the output's
    // ramp glides to. No changed flag.
    void set_output_gain_normalized(float x) noexcept;
    const gain_smoother& get_output_ramp() const noexcept { return output_ramp_; }

    // Ramp length for a sample rate: a tenth of a second.
    static uint64_t ramp_length(float rate) noexcept;

protected:
    eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                     std::span<const parameter> parameters, uint32_t record_size, float output_gain_db);
    // The derived object's bands, once built: called from its constructor's body.
    void attach_bands(std::span<dsp_eq_item> bands) noexcept { bands_ = bands; }
    eq_dsp_fx_module(const eq_dsp_fx_module&) = delete;
    eq_dsp_fx_module& operator=(const eq_dsp_fx_module&) = delete;

    // Reads a chunk of this layout into module (built from default values): bands from their
    // records with the kinds given (or the stored ones where kinds is empty), output gain,
    // preset URL; then reset. False for a chunk that is not whole or of a newer version.
    static bool read_chunk(const chunks::chunk& chunk, eq_dsp_fx_module& module, std::span<const int32_t> kinds);
    // The create_from_chunk of an EQ type: its kinds are forced whatever the records hold.
    template <class Module>
    static std::unique_ptr<Module> read_module(const chunks::chunk& chunk) {
        auto m = std::make_unique<Module>("", 0, 0);
        if (!read_chunk(chunk, *m, Module::kinds)) return nullptr;
        return m;
    }

private:
    std::span<dsp_eq_item> bands_;
    std::span<const parameter> parameters_;
    uint32_t record_size_;
    values::volume<-24, 24, 10> output_gain_;
    gain_smoother output_ramp_;
};

} // namespace dsp::sampler
