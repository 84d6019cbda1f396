#pragma once
// The convolution reverb, LE edition (type 36, "pleatra le"): at most nine impulse channels,
// each convolved on its own, pre delay from -300 to 300 ms, no matrix, pitch, tempo or
// reverse. An insert effect only, always with its own preparation thread; it keeps playing its
// installed state until the next one arrives.
#include <memory>

#include "fx/convolution/pleatra_dsp_fx_module_base.h"

namespace dsp::sampler {

struct fx_load_context;

class pleatra_dsp_fx_module : public pleatra_dsp_fx_module_base {
public:
    static constexpr int32_t type_id = 36;
    static constexpr int32_t state_version = 1012;
    static constexpr uint32_t parameter_count = 18;
    static constexpr float pre_delay_minimum = -300.0f;

    pleatra_dsp_fx_module(const std::string& name, int32_t id, uint32_t flags, const pleatra_settings& s,
                          quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context,
                          bool load = true);
    ~pleatra_dsp_fx_module() override;

    // The insert menu's module: base flags 2, dry -120 dB.
    static std::unique_ptr<pleatra_dsp_fx_module> create_insert(quendel::filez::audio_pools* pools);
    // Null for a chunk of another kind, one not whole, or of a state version above 1012.
    static std::unique_ptr<pleatra_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                    quendel::filez::audio_pools* pools, bool load,
                                                                    quendel::filez::audio_load_context* context);
    static std::unique_ptr<dsp_fx_module> create_from_chunk(const chunks::chunk& chunk, const fx_load_context& context);

    pleatra_dsp_fx_module& operator=(const pleatra_dsp_fx_module& source);

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "pleatra le"; }
    const char* get_short_name() const override { return "pleatra le"; }

    int32_t get_parameter_count() const override { return int32_t(parameter_count); }
    int32_t get_modulation_target(int32_t index) const override { return index == 5 ? 94 : index == 6 ? 95 : 0; }

    pleatra_prepare_values make_prepare_values() const override;

protected:
    int32_t parameter_limit() const noexcept override { return int32_t(parameter_count); }
    bool supports_matrix() const noexcept override { return false; }
};

} // namespace dsp::sampler
