#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"

#include <optional>

#include "fx/core/tempo_sync.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"intensity", "frequency", "spread", "sync", "speed"};
constexpr const char* k_short_names[] = {"intens.", "freq.", "spread", "sync", "speed"};

// The insert menu's: speed 16, reserved 0, intensity 0, frequency 1000 (held to 10 Hz),
// spread 100, no sync.
tremolo_vibrato_settings insert_menu_settings() noexcept { return {16, 0, 0.0f, 1000.0f, 100.0f, 0}; }

// A chunk of the settings' layout for a type, or null: Module::create_from_chunk.
template <class Module>
std::unique_ptr<Module> module_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, tremolo_vibrato_settings::record_size, tremolo_vibrato_settings::state_version,
                              r) != fx_chunk_reader::result::ok)
        return nullptr;
    auto m = std::make_unique<Module>(r->get_name(), r->get_id(), r->get_flags(), tremolo_vibrato_settings(*r));
    m->set_preset_url(r->get_preset_url());
    return m;
}

} // namespace

// ---- settings ----

tremolo_vibrato_settings::tremolo_vibrato_settings(int32_t speed_index, int32_t reserved_word, float intensity_percent,
                                                   float frequency_hz, float spread_percent,
                                                   uint32_t flags) noexcept
    : intensity(intensity_percent), frequency(frequency_hz), speed(speed_index), reserved(reserved_word),
      spread(spread_percent), sync_flags(flags) {}

tremolo_vibrato_settings::tremolo_vibrato_settings(const fx_chunk_reader& r) noexcept
    : tremolo_vibrato_settings(r.int_at(104), r.int_at(108), r.float_at(96), r.float_at(100), r.float_at(112),
                               r.word(116)) {}

void tremolo_vibrato_settings::write(uint8_t* chunk) const noexcept {
    dfxm::put_float(chunk, 96, intensity.get());
    dfxm::put_float(chunk, 100, frequency.get());
    dfxm::put_int(chunk, 104, speed.load());
    dfxm::put_int(chunk, 108, reserved.load());
    dfxm::put_float(chunk, 112, spread.get());
    dfxm::put_word(chunk, 116, sync_flags.load());
}

float tremolo_vibrato_settings::get_parameter(int32_t index) const noexcept {
    switch (index) {
    case 0: return intensity.get_normalized();
    case 1: return frequency.get_normalized();
    case 2: return spread.get_normalized();
    case 3: return (sync_flags.load() & sync_tempo) != 0 ? 1.0f : 0.0f;
    // A speed outside the table (only a chunk holds one) reads as the nearest end.
    case 4: return tempo_control_of_index(speed.load());
    default: return -1.0f;
    }
}

void tremolo_vibrato_settings::set_parameter(int32_t index, float value) noexcept {
    switch (index) {
    case 0: intensity.set_normalized(value); break;
    case 1: frequency.set_normalized(value); break;
    case 2: spread.set_normalized(value); break;
    case 3: sync_flags.set_bits(sync_tempo, value == 1.0f); break;
    // A control value outside 0..1 is held to it, so the place stays in the table.
    case 4: speed = tempo_index_of_control(value); break;
    default: break;
    }
}

const char* tremolo_vibrato_settings::parameter_name(int32_t index) noexcept {
    return dsp_fx_module::name_at(k_names, index);
}

const char* tremolo_vibrato_settings::parameter_short_name(int32_t index) noexcept {
    return dsp_fx_module::name_at(k_short_names, index);
}

parameter_reading tremolo_vibrato_settings::read_parameter(int32_t index) const noexcept {
    switch (index) {
    case 0: return parameter_reading::of(intensity.get(), 1, "%");
    case 1: return parameter_reading::of(frequency.get(), 2, "Hz");
    case 2: return parameter_reading::of(spread.get(), 1, "%");
    case 3: return parameter_reading::of_switch((sync_flags.load() & sync_tempo) != 0);
    default: return parameter_reading::of_note(speed.load());
    }
}

// ---- the shared base ----

tremolo_vibrato_dsp_fx_module::tremolo_vibrato_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, const tremolo_vibrato_settings& settings)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), settings_(settings) {}

bool tremolo_vibrato_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk =
        begin_fx_chunk(buffer, capacity, tremolo_vibrato_settings::record_size, tremolo_vibrato_settings::state_version);
    if (!chunk) return false;
    settings_.write(chunk);
    return true;
}

void tremolo_vibrato_dsp_fx_module::set_parameter(int32_t index, float value) {
    settings_.set_parameter(index, value);
    set_changed();
}

// ---- tremolo ----

std::unique_ptr<tremolo_dsp_fx_module> tremolo_dsp_fx_module::create_default() {
    return std::make_unique<tremolo_dsp_fx_module>("tremolo", 0, fx_open, insert_menu_settings());
}

std::unique_ptr<tremolo_dsp_fx_module> tremolo_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    return module_from_chunk<tremolo_dsp_fx_module>(chunk);
}

// ---- vibrato ----

vibrato_dsp_fx_module::vibrato_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             const tremolo_vibrato_settings& settings)
    : tremolo_vibrato_dsp_fx_module(instance_name, id, flags, settings) {
    lfo_.init(settings_.frequency.get(), default_sample_rate, 0.0);
}

std::unique_ptr<vibrato_dsp_fx_module> vibrato_dsp_fx_module::create_default() {
    return std::make_unique<vibrato_dsp_fx_module>("vibrato", 0, fx_open, insert_menu_settings());
}

std::unique_ptr<vibrato_dsp_fx_module> vibrato_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    return module_from_chunk<vibrato_dsp_fx_module>(chunk);
}

} // namespace dsp::sampler
