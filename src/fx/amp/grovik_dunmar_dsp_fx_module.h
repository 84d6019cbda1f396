#pragma once
// The Dunmar Preamp Overdrive (type 68): two input high-passes blended by the drive, a large
// direct gain into an oversampled clipping core with a band-limited mix and a low cut, and a
// low-pass-coloured output.
#include "fx/amp/amp_model_dsp_fx_module.h"

namespace dsp::sampler {

class grovik_dunmar_dsp_fx_module : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 68;
    static constexpr std::size_t value_count = 2;

    struct derived {
        float drive = 3; // a linear gain of 3 to 600
        float l = 0;     // level / 100
        float dn = 0;    // the drive normalised to 0..1
        float k = 0.3f;  // share of the second high-pass
        float out_gain = 0; // 0.5 l
    };
    static derived derive(float drive, float level) noexcept;

    grovik_dunmar_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float drive, float level);
    static std::unique_ptr<grovik_dunmar_dsp_fx_module> create_default();
    grovik_dunmar_dsp_fx_module& operator=(const grovik_dunmar_dsp_fx_module& other);

    static std::unique_ptr<grovik_dunmar_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk) {
        return create_model<grovik_dunmar_dsp_fx_module>(chunk);
    }
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Dunmar Preamp Overdrive"; }
    const char* get_short_name() const override { return "dunmar"; }

    void set_sample_rate(float sample_rate) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    float get_drive() const noexcept { return drive_.get(); }
    float get_level() const noexcept { return level_.get(); }

private:
    values::straight_float<3, 600, 10> drive_;
    values::straight_float<0, 100, 10> level_;
    derived derived_;
};

} // namespace dsp::sampler
