#include "modulation/step_sequenzer_pro_midi_module.h"

#include "base/chunks/byte_order.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t at_group_size = 430;
} // namespace

step_sequenzer_pro_midi_module::step_sequenzer_pro_midi_module(const std::string& display_name, int32_t module_id,
                                                               uint32_t flags, media_synchronization* clock,
                                                               int32_t start_mode,
                                                               const arranger_settings& settings, int32_t mode,
                                                               int32_t key, int32_t options, int32_t group_size)
    : arranger_dsp_module(display_name, module_id, flags, clock, start_mode, settings, mode, key, options),
      group_size_(group_size) {
    set_edit_slot(pattern_key);
}

step_sequenzer_pro_midi_module&
step_sequenzer_pro_midi_module::operator=(const step_sequenzer_pro_midi_module& other) {
    if (this == &other) return *this;
    arranger_dsp_module::operator=(other);
    step_count_.set(other.step_count_.get());
    group_size_.set(other.group_size_.get());
    grid_ = other.grid_;
    return *this;
}

std::unique_ptr<step_sequenzer_pro_midi_module>
step_sequenzer_pro_midi_module::create_for_rack(int32_t number, media_synchronization* clock,
                                                const arranger_settings& layer_settings) {
    auto m = std::make_unique<step_sequenzer_pro_midi_module>("STEP SEQ PRO #" + std::to_string(number), 0,
                                                              module_open | module_restart_per_note, clock,
                                                              start_at_once, layer_settings, mode_single, 0, 0, 16);
    // The text its view shows in the info field, as a new arranger's.
    m->set_bank_source("enter step sequenzer pro info here...");
    return m;
}

std::unique_ptr<dsp_module> step_sequenzer_pro_midi_module::create(const chunks::chunk& chunk,
                                                                   media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, fixed_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    // Read byte by byte: the word is not aligned.
    const int32_t group = int32_t(chunks::read_be32(chunk.get_bytes() + (at_group_size - chunk_view::header)));
    auto m = std::make_unique<step_sequenzer_pro_midi_module>(
        r->get_name(), r->get_id(), r->get_flags(), clock, r->int_at(104), settings_of(*r), r->int_at(96),
        r->int_at(108), r->int_at(100), group);
    read_arranger_chunk(*r, chunk, *m);
    m->set_edit_slot(pattern_key); // the pro's own construction comes after the reading
    return m;
}

std::unique_ptr<dsp_module> step_sequenzer_pro_midi_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void step_sequenzer_pro_midi_module::take_settings(dsp_module& other) {
    *this = static_cast<step_sequenzer_pro_midi_module&>(other);
}

} // namespace dsp::sampler
