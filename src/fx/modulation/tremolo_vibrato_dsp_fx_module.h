#pragma once
// The tremolo (type 63) and the vibrato (type 64): the same five parameters, "intensity",
// "frequency", "spread", "sync" and "speed" (a note value when synchronised to the tempo),
// kept, stored and published. Neither renders anything: the signal passes unchanged. The
// vibrato also keeps an LFO phase record, set up at construction and copied with its
// settings, and used nowhere else.
//
// Chunk: 'dfxm' with a 160-byte record: 96 intensity %, 100 frequency Hz (floats), 104 speed
// (tempo index), 108 a reserved word, 112 spread % (float), 116 sync flags; then the preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/lfo_phase.h"
#include "fx/core/shared_field.h"

namespace dsp::sampler {

// The settings both types keep, their parameters and their words in the chunk.
class tremolo_vibrato_settings {
public:
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t sync_tempo = 1; // bit 0 of the sync flags
    static constexpr int32_t parameter_count = 5;

    // Intensity and spread held to 0..100, frequency to 0..10; the rest kept as given.
    tremolo_vibrato_settings(int32_t speed, int32_t reserved, float intensity, float frequency, float spread,
                             uint32_t sync_flags) noexcept;
    // The words of a chunk's record, as the constructor takes them.
    explicit tremolo_vibrato_settings(const fx_chunk_reader& r) noexcept;

    void write(uint8_t* chunk) const noexcept;

    float get_parameter(int32_t index) const noexcept;
    // The changed flag is the module's.
    void set_parameter(int32_t index, float value) noexcept;
    static const char* parameter_name(int32_t index) noexcept;
    static const char* parameter_short_name(int32_t index) noexcept;
    parameter_reading read_parameter(int32_t index) const noexcept;

    // The views write these directly, from the editor thread.
    values::straight_float<0, 100, 10> intensity;
    values::straight_float<0, 10, 100> frequency;
    shared_field<int32_t> speed;    // tempo index; one from a chunk may lie outside 0..38
    shared_field<int32_t> reserved; // stored and copied, never read
    values::straight_float<0, 100, 10> spread;
    shared_field<uint32_t> sync_flags;
};

// What both modules share: the settings as parameters and in the chunk, and no processing.
class tremolo_vibrato_dsp_fx_module : public dsp_fx_module {
public:
    uint32_t get_chunk_size() const override { return fx_chunk_size(tremolo_vibrato_settings::record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    int32_t get_parameter_count() const override { return tremolo_vibrato_settings::parameter_count; }
    float get_parameter(int32_t index) const override { return settings_.get_parameter(index); }
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override {
        return tremolo_vibrato_settings::parameter_name(index);
    }
    const char* get_parameter_short_name(int32_t index) const override {
        return tremolo_vibrato_settings::parameter_short_name(index);
    }
    parameter_reading read_parameter(int32_t index) const override {
        return index >= 0 && index < get_parameter_count() ? settings_.read_parameter(index)
                                                            : dsp_fx_module::read_parameter(index);
    }

    tremolo_vibrato_settings& settings() noexcept { return settings_; }
    const tremolo_vibrato_settings& settings() const noexcept { return settings_; }

protected:
    tremolo_vibrato_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                  const tremolo_vibrato_settings& settings);
    // The settings and preset URL of a source of the same type; false for another type.
    template <class Module>
    static bool take_settings_of(Module& module, dsp_fx_module& source) noexcept {
        auto* other = dynamic_cast<Module*>(&source);
        if (other == nullptr) return false;
        module.settings_ = other->settings_;
        module.take_extra(*other);
        module.take_preset_url(*other);
        module.reset();
        return true;
    }

    tremolo_vibrato_settings settings_;
};

class tremolo_dsp_fx_module : public tremolo_vibrato_dsp_fx_module {
public:
    static constexpr int32_t type_id = 63;

    tremolo_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                          const tremolo_vibrato_settings& settings)
        : tremolo_vibrato_dsp_fx_module(instance_name, id, flags, settings) {}
    // The insert menu's: "tremolo", flags 2, speed 16, intensity 0, 10 Hz, spread 100, no sync.
    static std::unique_ptr<tremolo_dsp_fx_module> create_default();

    static std::unique_ptr<tremolo_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override { return take_settings_of(*this, source); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "tremolo"; }
    const char* get_short_name() const override { return "tremolo"; }

private:
    friend class tremolo_vibrato_dsp_fx_module;
    void take_extra(const tremolo_dsp_fx_module&) noexcept {}
};

class vibrato_dsp_fx_module : public tremolo_vibrato_dsp_fx_module {
public:
    static constexpr int32_t type_id = 64;

    // The LFO phase starts at 0 at the frequency and the default rate.
    vibrato_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                          const tremolo_vibrato_settings& settings);
    // The insert menu's: "vibrato", flags 2, speed 16, intensity 0, 10 Hz, spread 100, no sync.
    static std::unique_ptr<vibrato_dsp_fx_module> create_default();

    static std::unique_ptr<vibrato_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // The settings and the LFO phase record.
    bool take_settings(dsp_fx_module& source) noexcept override { return take_settings_of(*this, source); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "vibrato"; }
    const char* get_short_name() const override { return "vibrato"; }

    const dsp::lfo_phase& get_lfo() const noexcept { return lfo_; }

private:
    friend class tremolo_vibrato_dsp_fx_module;
    void take_extra(const vibrato_dsp_fx_module& other) noexcept { lfo_ = other.lfo_; }

    dsp::lfo_phase lfo_;
};

} // namespace dsp::sampler
