#include "modulation/dsp_module.h"

#include <algorithm>
#include <cstring>

#include "modulation/ahdsr_dsp_module.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/module_chunk.h"
#include "modulation/note_off_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "modulation/step_sequenzer_pro_midi_module.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_type_names[module_type_count] = {
    "LFO",          "AHDSR",       "GLIDE",    "FLEXIBLE AHDSR", "step modulator",
    "step sequencer", "arpeggiator", "arranger", "note off",       "Step Sequenzer Pro",
};
} // namespace

const char* module_type_name(int32_t type_id) noexcept {
    return type_id >= 0 && type_id < module_type_count ? k_type_names[type_id] : nullptr;
}

dsp_module::dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                       media_synchronization* clock, const std::string& preset_name)
    : display_name_(display_name), module_id_(module_id), flags_(flags), preset_name_(preset_name), clock_(clock) {
    held_notes_.reserve(reserved_held_notes);
}

dsp_module::dsp_module(const dsp_module& other)
    : module_interface(other), display_name_(other.display_name_), module_id_(other.module_id_),
      flags_(other.flags_), sample_rate_(other.sample_rate_), preset_name_(other.preset_name_),
      clock_(other.clock_) {
    held_notes_.reserve(reserved_held_notes);
}

dsp_module& dsp_module::operator=(const dsp_module& other) {
    copy_identity(other);
    preset_name_ = other.preset_name_;
    return *this;
}

dsp_module::~dsp_module() = default;

void dsp_module::copy_identity(const dsp_module& other) {
    display_name_ = other.display_name_;
    module_id_ = other.module_id_;
    flags_ = other.flags_;
    sample_rate_ = other.sample_rate_;
}

void dsp_module::note_on(const midi::midi_message&) {}
void dsp_module::note_off(const midi::midi_message&) {}
void dsp_module::all_notes_off(int32_t) {}
std::string dsp_module::get_info_text() const { return std::string(); }

std::string dsp_module::get_info_text(const std::string&) const { return get_info_text(); }
tagged_value dsp_module::get_parameter(int32_t) const { return tagged_value{}; }
void dsp_module::set_parameter(int32_t, float) {}

void dsp_module::load_chunk(const chunks::chunk& chunk) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != dsmd_tag || !view.holds(dfxm::type_id_offset + 4)) return;
    if (view.int_at(dfxm::type_id_offset) != get_type_id()) return;
    std::unique_ptr<dsp_module> preset = create_from_chunk(chunk);
    if (!preset) return;
    const uint32_t restart = preset->get_flags() & module_restart_per_note;
    preset->copy_identity(*this);
    preset->set_flags((get_flags() & ~uint32_t(module_restart_per_note)) | restart);
    take_settings(*preset);
}

int64_t dsp_module::elapsed_since_first_held_note(int32_t note, int64_t time) {
    if (has_flag(module_restart_per_note)) return 0;
    if (held_notes_.empty()) phrase_start_ = time;
    if (std::find(held_notes_.begin(), held_notes_.end(), note) == held_notes_.end()) {
        if (held_notes_.size() == held_notes_.capacity()) held_notes_.reserve(2 * held_notes_.size() + 1);
        held_notes_.push_back(note);
    }
    return time - phrase_start_;
}

void dsp_module::release_held_note(int32_t note) noexcept {
    auto it = std::find(held_notes_.begin(), held_notes_.end(), note);
    if (it == held_notes_.end()) return;
    *it = held_notes_.back();
    held_notes_.pop_back();
}

uint32_t dsp_module::module_chunk_size(uint32_t payload_end) const noexcept {
    return payload_end + uint32_t(chunks::string_chunk::framed_size(preset_name_));
}

uint8_t* dsp_module::begin_module_chunk(void* buffer, uint32_t capacity, uint32_t payload_end,
                                        int32_t data_version) const {
    if (payload_end < dsmd::payload_offset) return nullptr;
    if (!begin_chunk(buffer, capacity, dsmd_tag, module_chunk_size(payload_end))) return nullptr;
    auto* chunk = static_cast<uint8_t*>(buffer);
    dfxm::put_word(chunk, dfxm::container_version_offset, dsmd::container_version);
    dfxm::put_int(chunk, dfxm::type_id_offset, get_type_id());
    dfxm::put_int(chunk, dfxm::state_version_offset, data_version);
    dfxm::put_int(chunk, dfxm::id_offset, module_id_);
    const uint32_t length = std::min<uint32_t>(uint32_t(display_name_.size()), dsmd::name_limit);
    dfxm::put_word(chunk, dfxm::name_length_offset, length);
    std::memcpy(chunk + dfxm::name_offset, display_name_.data(), length);
    dfxm::put_word(chunk, dfxm::flags_offset, get_flags());
    put_string_chunk(chunk, payload_end, 0, preset_name_);
    return chunk;
}

std::optional<module_chunk_reader> read_module_chunk(const chunks::chunk& chunk, uint32_t payload_end,
                                                     int32_t highest_data_version) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != dsmd_tag || !view.holds(dsmd::payload_offset)) return std::nullopt;
    if (view.word(dfxm::container_version_offset) != dsmd::container_version) return std::nullopt;
    std::optional<module_chunk_reader> reader;
    fx_chunk_reader::read(chunk, payload_end, highest_data_version, reader, dsmd_tag);
    return reader;
}

module_factory find_module_factory(int32_t type_id) noexcept {
    // Each module type adds its case here when it is built: 0 LFO, 1 AHDSR, 2 glide,
    // 3 flexible envelope, 4 step modulator, 5 step sequencer, 6 arpeggiator, 7 arranger,
    // 8 note-off, 9 step sequencer pro.
    switch (type_id) {
    case module_lfo: return &lfo_dsp_module::create;
    case module_ahdsr: return &ahdsr_dsp_module::create;
    case module_glide: return &glide_dsp_module::create;
    case module_step_modulator: return &step_sequenzer_modifier_module::create;
    case module_step_sequencer: return &step_sequenzer_midi_module::create;
    case module_flexible_ahdsr: return &flexible_ahdsr_dsp_module::create;
    case module_note_off: return &note_off_dsp_module::create;
    case module_arpeggiator: return &arpeggiator_dsp_module::create;
    case module_arranger: return &arranger_dsp_module::create;
    case module_step_sequencer_pro: return &step_sequenzer_pro_midi_module::create;
    default: return nullptr;
    }
}

} // namespace dsp::sampler
