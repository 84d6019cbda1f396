#pragma once
// The chromatic tuner (type 61): no settings, no parameters, no processing. It can be inserted,
// stored, bypassed, folded and given presets; the signal passes unchanged.
//
// Chunk: 'dfxm' with a 128-byte record (the identity and 32 zero bytes); then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class chromatic_tuner_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 61;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 128;

    chromatic_tuner_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags);
    // The insert menu's: "chromatic tuner", flags 2.
    static std::unique_ptr<chromatic_tuner_dsp_fx_module> create_default();

    static std::unique_ptr<chromatic_tuner_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Only the preset URL comes.
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "chromatic tuner"; }
    const char* get_short_name() const override { return "chrom. tuner"; }

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    // No parameters: every index reads -1, and a set changes nothing, not even the changed flag.
    float get_parameter(int32_t) const override { return -1.0f; }
    void set_parameter(int32_t, float) override {}
};

} // namespace dsp::sampler
