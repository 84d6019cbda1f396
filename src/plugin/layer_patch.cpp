#include "plugin/layer_patch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "base/log/logbook.h"
#include "engine/script/lua_performance.h"
#include "engine/mixer/mixer_channel.h"
#include "fx/core/fx_chunk.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "plugin/global_data.h"
#include "plugin/patch_chunk_format.h"
#include "plugin/patch_chunk_io.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace patch_files {

using dsp::sampler::alternate;
using dsp::sampler::alternate_slot;
using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

namespace {

constexpr uint32_t zone_tag = dsp::sampler::zone::chunk_tag;
// The writer puts the values first in every payload: the Saro form is told by them.
static_assert(layer_values_tag == layer_audio::fields_tag);
constexpr uint32_t section_fixed = 224;
constexpr uint32_t sends_at = 96;
constexpr uint32_t alternate_fixed = 128;
constexpr uint32_t slot_size = 8;

// ---- writers ------------------------------------------------------------------------------------

void append_module_chunk(std::string& out, const dsp::sampler::module_interface& m, const char* what) {
    m.refresh_saved_state();
    append_written(out, m.get_chunk_size(), what, [&](uint8_t* p, std::size_t n) { return m.save_chunk(p, uint32_t(n)); });
}

void write_section(std::string& out, keygroup& s) {
    open_chunk c(out, section_tag, section_version);
    std::string fixed(section_fixed - 12, '\0');
    auto* f = reinterpret_cast<uint8_t*>(fixed.data()) - 12; // offsets of the whole chunk
    auto word = [f](uint32_t at, uint32_t v) { chunks::write_be32(f + at, v); };
    auto real = [&](uint32_t at, float v) { word(at, std::bit_cast<uint32_t>(v)); };
    word(12, uint32_t(s.get_id()));
    word(16, uint32_t(s.get_owner_alternate()));
    word(20, s.get_flags());
    word(24, uint32_t(s.polyphony.get()));
    word(28, uint32_t(s.voices_per_key.get()));
    real(32, s.polyphony_fade.get());
    real(36, s.voices_per_key_fade.get());
    real(40, s.start_delay.get());
    real(44, s.random_start_delay.get());
    real(48, s.volume().get_value().get());
    real(52, s.pan().get_value().get());
    real(56, s.transpose.get());
    real(60, s.output_delay.get());
    word(64, uint32_t(s.get_filter_type()));
    real(68, s.get_cutoff());
    real(72, s.get_resonance());
    word(76, uint32_t(s.output_channel));
    word(80, uint32_t(s.keyswitch_key));
    word(84, uint32_t(s.keyswitch_mode));
    for (int i = 0; i < 4; ++i) {
        dsp::sampler::smoothed_volume send;
        dsp::sampler::smoothed_volume_init(send, s.sends[i].channel_id, s.sends[i].flags, s.sends[i].level.get_db());
        dsp::sampler::smoothed_volume_write(send, f + sends_at + 32 * uint32_t(i));
    }
    out += fixed;
    out.resize(out.size() + chunks::string_chunk::framed_size(s.get_name()));
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + out.size() - chunks::string_chunk::framed_size(s.get_name()), 0, s.get_name());
    out.resize(out.size() + chunks::string_chunk::framed_size(s.second_text));
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + out.size() - chunks::string_chunk::framed_size(s.second_text), 1, s.second_text);
    append_module_chunk(out, s.envelope(), "the section's envelope");
    append_written(out, s.modifiers().chunk_size(), "the section's modulation",
                   [&](uint8_t* p, std::size_t n) { return s.modifiers().write_chunk(p, uint32_t(n)); });
    append_written(out, s.effects().get_chunk_size(), "the section's effects",
                   [&](uint8_t* p, std::size_t n) { return s.effects().save_chunk(p, uint32_t(n)); });
    c.close();
}

void write_alternate(std::string& out, const alternate& a) {
    open_chunk c(out, alternate_tag, alternate_version);
    const std::size_t main_count = std::min(a.main_slots.size(), alternate::slot_count);
    const std::size_t counter_count = std::min(a.counter_slots.size(), alternate::slot_count);
    std::string fixed(alternate_fixed - 12 + (main_count + counter_count) * slot_size, '\0');
    auto* f = reinterpret_cast<uint8_t*>(fixed.data()) - 12;
    auto word = [f](uint32_t at, uint32_t v) { chunks::write_be32(f + at, v); };
    auto integer = [&](uint32_t at, int32_t v) { word(at, uint32_t(v)); };
    auto real = [&](uint32_t at, float v) { word(at, std::bit_cast<uint32_t>(v)); };
    integer(12, a.get_id());
    integer(16, a.own_section_id);
    integer(20, a.flags);
    integer(24, a.reset_key);
    integer(28, a.main_start_slot.get());
    real(32, a.main_chance.get());
    real(36, a.sequence_time.get());
    real(40, a.counter_window_start.get());
    real(44, a.counter_window_end.get());
    integer(48, a.counter_start_slot.get());
    real(52, a.counter_chance.get());
    real(56, a.counter_time.get());
    integer(60, a.edited_main_step);
    integer(64, a.edited_counter_step);
    integer(68, a.main_keys.lowest);
    integer(72, a.main_keys.highest);
    integer(76, a.main_transpose.get());
    integer(80, a.counter_keys.lowest);
    integer(84, a.counter_keys.highest);
    integer(88, a.counter_transpose.get());
    real(92, a.repeat_window.get());
    real(96, a.counter_repeat_window.get());
    integer(100, int32_t(main_count));
    integer(104, int32_t(counter_count));
    uint32_t at = alternate_fixed;
    auto slot = [&](const alternate_slot& s) {
        integer(at, s.section_id);
        word(at + 4, s.flags);
        at += slot_size;
    };
    for (std::size_t i = 0; i < main_count; ++i) slot(a.main_slots[i]);
    for (std::size_t i = 0; i < counter_count; ++i) slot(a.counter_slots[i]);
    out += fixed;
    const std::size_t name_size = chunks::string_chunk::framed_size(a.get_name());
    out.resize(out.size() + name_size);
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + out.size() - name_size, 0, a.get_name());
    c.close();
}

void write_zones(std::string& out, const layer_audio& layer, const std::vector<int32_t>* sections) {
    for (const auto& z : layer.get_zones())
        if (sections == nullptr || std::find(sections->begin(), sections->end(), z->get_section_id()) != sections->end())
            z->write_raw(out);
}

void append_text(std::string& out, uint32_t index, const std::string& text) {
    const std::size_t at = out.size();
    out.resize(at + chunks::string_chunk::framed_size(text));
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + at, index, text);
}

// Only a layer of a library product has one, so the files of other layers stay as they were.
void write_product(std::string& out, const layer_audio& layer) {
    if (layer.get_product_tag().empty() && layer.get_update_version().empty()) return;
    open_chunk c(out, layer_product_tag, layer_product_version);
    append_text(out, 0, layer.get_product_tag());
    append_text(out, 1, layer.get_update_version());
    c.close();
}

// The panel script's saved state and the layer's view options and data source; a layer with
// neither a state nor settings of its own writes none, so its file stays as it was.
void write_info(std::string& out, const layer_audio& layer) {
    const std::string ui_state = layer.get_ui_state();
    const std::string& panel = layer.get_custom_panel_name();
    const bool own_view = layer.get_view_options() != layer_audio::default_view_options ||
                          layer.get_data_source() != layer_audio::read_from_disk ||
                          layer.get_picture() != layer_audio::no_picture || layer.get_custom_control_page() != 0;
    if (ui_state.empty() && panel.empty() && !own_view) return;
    open_chunk c(out, layer_info_tag, layer_info_version);
    if (!ui_state.empty()) append_text(out, 1, ui_state);
    // A converted Saro layer keeps its panel, which also keeps it from being converted again.
    if (!panel.empty()) append_text(out, 2, panel);
    if (own_view) {
        open_chunk view(out, layer_view_tag, layer_view_version);
        append_word(out, layer.get_view_options());
        append_word(out, uint32_t(layer.get_data_source()));
        append_word(out, uint32_t(layer.get_picture()));
        append_word(out, uint32_t(layer.get_custom_control_page()));
        view.close();
    }
    c.close();
}

void write_layer_payload(std::string& out, layer_audio& layer) {
    layer.write_fields(out);
    write_info(out, layer);
    patch_info info = layer.get_info();
    info.set_name(layer.get_name());
    info.save(out);
    write_product(out, layer);
    for (keygroup& s : layer.get_sections()) write_section(out, s);
    write_zones(out, layer, nullptr);
    for (const alternate& a : layer.get_alternates()) write_alternate(out, a);
    append_written(out, layer.get_legatos().raw_size(), "the legato definitions",
                   [&](uint8_t* p, std::size_t n) { return layer.get_legatos().write_raw(p, n); });
    append_written(out, layer.get_modules().chunk_size(), "the modules",
                   [&](uint8_t* p, std::size_t n) { return layer.get_modules().write_chunk(p, uint32_t(n)); });
    append_module_chunk(out, layer.get_filter(), "the layer filter");
    append_module_chunk(out, layer.get_convolution(), "the layer's convolution reverb");
    append_module_chunk(out, *layer.get_plugin_slot(), "the layer's plug-in slot");
    append_written(out, layer.get_tuning().chunk_size(), "the tuning",
                   [&](uint8_t* p, std::size_t n) { return layer.get_tuning().write_chunk(p, uint32_t(n)); });
    append_written(out, layer.get_quick_edit_chunk_size(), "the quick-edit page",
                   [&](uint8_t* p, std::size_t n) { return layer.write_quick_edit_chunk(p, n); });
    layer.get_automation().write_chunk(out);
    append_written(out, layer_audio::ladc_size, "the controller values",
                   [&](uint8_t* p, std::size_t n) { return layer.write_controller_values(p, n); });
    if (dsp::sampler::lua_performance* script = layer.get_script()) script->save_chunk(out);
}

// The modules the sections' assignments use, in rack order, as one list chunk.
void write_used_modules(std::string& out, layer_audio& layer, const std::vector<keygroup*>& sections) {
    dsp::sampler::dsp_modifier_list all;
    for (keygroup* s : sections)
        for (const auto& m : s->modifiers()) all.push_back(std::make_unique<dsp::sampler::dsp_modifier>(m));
    append_written(out, layer.get_modules().chunk_size_for_used(all), "the modules",
                   [&](uint8_t* p, std::size_t n) { return layer.get_modules().write_chunk_for_used(all, p, uint32_t(n)); });
}

std::size_t write_section_file(std::string& out, layer_audio& layer, const std::vector<keygroup*>& sections) {
    std::string body;
    open_chunk c(body, section_file_tag, section_file_version);
    std::vector<int32_t> ids;
    for (keygroup* s : sections) {
        write_section(body, *s);
        ids.push_back(s->get_id());
    }
    write_zones(body, layer, &ids);
    write_used_modules(body, layer, sections);
    std::vector<int32_t> module_ids;
    for (const auto& m : layer.get_modules()) module_ids.push_back(m.get_module_id());
    layer.get_automation().write_chunk(body, [&](const automation_item& item) {
        if (std::find(ids.begin(), ids.end(), item.section_id) != ids.end() && item.target_type != automation_item::target_layer_value &&
            item.target_type != automation_item::target_custom_control && item.target_type != automation_item::target_layer_module)
            return true;
        return false;
    });
    c.close();
    out += body;
    return body.size();
}

// ---- readers ------------------------------------------------------------------------------------

struct fixed_reader {
    const uint8_t* payload;
    uint32_t word(uint32_t at) const noexcept { return chunks::read_be32(payload + at - 8); }
    int32_t integer(uint32_t at) const noexcept { return int32_t(word(at)); }
    float real(uint32_t at, float fallback) const noexcept {
        const float f = std::bit_cast<float>(word(at));
        return std::isfinite(f) ? f : fallback;
    }
};

std::unique_ptr<keygroup> read_section(const chunks::chunk& stored, const dsp::sampler::fx_load_context& fx) {
    if (stored.get_size() < 4) throw err::runtime_error("section chunk size is corrupt!");
    if (chunks::read_be32(stored.get_bytes()) > section_version) throw err::runtime_error("section chunk! newer version needed!");
    if (stored.get_size() < section_fixed - 8) throw err::runtime_error("section chunk size is corrupt!");
    const fixed_reader r{stored.get_bytes()};
    dsp::sampler::keygroup_settings s;
    s.id = r.integer(12);
    s.owner_alternate = r.integer(16);
    s.flags = r.word(20);
    s.polyphony = r.integer(24);
    s.voices_per_key = r.integer(28);
    s.polyphony_fade_ms = r.real(32, 50.0f);
    s.voices_per_key_fade_ms = r.real(36, 50.0f);
    s.start_delay_ms = r.real(40, 0.0f);
    s.random_start_delay_ms = r.real(44, 0.0f);
    s.volume_db = r.real(48, 0.0f);
    s.pan = r.real(52, 0.0f);
    s.transpose = r.real(56, 0.0f);
    s.output_delay_ms = r.real(60, 0.0f);
    s.filter_type = r.integer(64);
    s.cutoff_hz = r.real(68, 20000.0f);
    s.resonance = r.real(72, 0.0f);
    s.output_channel = r.integer(76);
    s.keyswitch_key = r.integer(80);
    s.keyswitch_mode = r.integer(84);
    for (int i = 0; i < 4; ++i) {
        dsp::sampler::smoothed_volume send;
        dsp::sampler::smoothed_volume_load(send, stored.get_bytes() + sends_at - 8 + 32 * i);
        s.sends[i] = {send.target_id, send.level.get_db(), uint8_t(send.flags)};
    }
    auto section = std::make_unique<keygroup>(s);
    chunks::chunk_input_stream subs(stored);
    subs.skip(section_fixed - 8);
    while (!subs.at_end()) {
        const chunks::chunk sub = subs.next_chunk();
        if (sub.get_tag() == chunks::string_chunk::tag) {
            const chunks::string_chunk text(sub);
            if (text.get_leading_word() == 0) section->set_name(text.get_text());
            else if (text.get_leading_word() == 1) section->second_text = text.get_text();
        } else if (sub.get_tag() == dsp::sampler::volume_ahdsr::chunk_tag) {
            section->envelope().load_chunk(sub);
        } else if (sub.get_tag() == chunks::make_tag("dpms")) {
            section->modifiers().read_chunk(sub);
        } else if (sub.get_tag() == chunks::make_tag("mfxc")) {
            section->effects().load_chunk(sub, fx);
        }
    }
    return section;
}

std::unique_ptr<alternate> read_alternate(const chunks::chunk& stored) {
    if (stored.get_size() < 4) throw err::runtime_error("alternate chunk size is corrupt!");
    if (chunks::read_be32(stored.get_bytes()) > alternate_version) throw err::runtime_error("alternate chunk! newer version needed!");
    if (stored.get_size() < alternate_fixed - 8) throw err::runtime_error("alternate chunk size is corrupt!");
    const fixed_reader r{stored.get_bytes()};
    const uint32_t main_count = r.word(100), counter_count = r.word(104);
    if (main_count > alternate::slot_count || counter_count > alternate::slot_count ||
        stored.get_size() < alternate_fixed - 8 + (main_count + counter_count) * slot_size)
        throw err::runtime_error("alternate chunk size is corrupt!");
    auto a = std::make_unique<alternate>(alternate::default_name, r.integer(12), r.integer(16));
    a->flags = r.integer(20);
    a->reset_key = std::clamp(r.integer(24), alternate::reset_learn, 127);
    a->main_start_slot.set(r.integer(28));
    a->main_chance.set(r.real(32, 0.0f));
    a->sequence_time.set(r.real(36, 30000.0f));
    a->counter_window_start.set(r.real(40, 0.0f));
    a->counter_window_end.set(r.real(44, 300.0f));
    a->counter_start_slot.set(r.integer(48));
    a->counter_chance.set(r.real(52, 0.0f));
    a->counter_time.set(r.real(56, 0.0f));
    a->edited_main_step = r.integer(60);
    a->edited_counter_step = r.integer(64);
    a->main_keys = {std::clamp(r.integer(68), 0, 127), std::clamp(r.integer(72), 0, 127)};
    a->main_transpose.set(r.integer(76));
    a->counter_keys = {std::clamp(r.integer(80), 0, 127), std::clamp(r.integer(84), 0, 127)};
    a->counter_transpose.set(r.integer(88));
    a->repeat_window.set(r.real(92, 30.0f));
    a->counter_repeat_window.set(r.real(96, 30.0f));
    uint32_t at = alternate_fixed;
    auto slot = [&] {
        alternate_slot s{r.integer(at), uint8_t(r.word(at + 4))};
        at += slot_size;
        return s;
    };
    a->main_slots.clear();
    a->counter_slots.clear();
    for (uint32_t i = 0; i < main_count; ++i) a->main_slots.push_back(slot());
    for (uint32_t i = 0; i < counter_count; ++i) a->counter_slots.push_back(slot());
    chunks::chunk_input_stream subs(stored);
    subs.skip(at - 8);
    while (!subs.at_end()) {
        const chunks::chunk sub = subs.next_chunk();
        if (sub.get_tag() == chunks::string_chunk::tag) {
            const chunks::string_chunk text(sub);
            if (text.get_leading_word() == 0) a->set_name(text.get_text_view());
        }
    }
    return a;
}

// A copy of the chunk with its payload unscrambled.
chunks::chunk unscramble(const chunks::chunk& stored) {
    const std::size_t size = std::size_t(stored.get_size());
    auto* data = new memory::heap_data(size, stored.get_bytes(), size);
    scramble_layer_bytes(data->get_mutable_data(), size);
    return chunks::chunk(stored.get_tag(), data);
}

} // namespace

// ---- public writers ---------------------------------------------------------------------------------

std::size_t create_layer_chunk(std::string& out, layer_audio& layer, layer_form form) {
    std::string body;
    open_chunk c(body, layer_tag, layer_version);
    write_layer_payload(body, layer);
    c.close();
    if (form == layer_form::scrambled) scramble_layer_bytes(reinterpret_cast<uint8_t*>(body.data()) + 8, body.size() - 8);
    out += body;
    return body.size();
}

std::size_t create_section_file_chunk(std::string& out, layer_audio& layer, int32_t section_id) {
    keygroup* s = layer.find_section(section_id);
    if (s == nullptr) throw err::runtime_error("create_section_file_chunk() no section with id " + std::to_string(section_id) + "!");
    return write_section_file(out, layer, {s});
}

std::size_t create_section_file_chunk_mapping_selected(std::string& out, layer_audio& layer) {
    std::vector<keygroup*> chosen;
    for (keygroup& s : layer.get_sections())
        if (!s.is_layer_section() && s.get_owner_alternate() == 0 && s.has_flag(keygroup::flag_shown)) chosen.push_back(&s);
    return write_section_file(out, layer, chosen);
}

int32_t import_sections(layer_audio& target, layer_audio& from, const dsp::sampler::fx_load_context& context,
                        bool unique_names) {
    int32_t last_id = 0;
    std::unordered_map<int32_t, int32_t> section_ids, module_ids;
    for (const auto& m : from.get_modules()) module_ids[m.get_module_id()] = target.next_id();
    for (keygroup& s : from.get_sections())
        if (!s.is_layer_section()) section_ids[s.get_id()] = target.next_id();
    for (keygroup& s : from.get_sections()) {
        if (s.is_layer_section()) continue;
        auto copy = std::make_unique<keygroup>(s, context);
        copy->set_id(section_ids[s.get_id()]);
        copy->set_owner_alternate(0);
        if (unique_names) copy->set_name(target.make_unique_name(s.get_name()));
        last_id = copy->get_id();
        // Added sections are shown, never edit-selected; what they bring comes selected.
        copy->set_flag(keygroup::flag_edit_selected, false);
        copy->set_flag(keygroup::flag_shown, true);
        std::vector<std::unique_ptr<dsp::sampler::dsp_modifier>> added;
        for (auto& m : copy->modifiers()) {
            m.set_flags(m.get_flags() | dsp::sampler::modifier_selected);
            // A locked assignment keeps the file's module ids.
            if (!m.has_flag(dsp::sampler::modifier_locked)) {
                if (auto found = module_ids.find(m.get_source_module_id());
                    m.is_module_source() && found != module_ids.end())
                    m.set_source_module_id(found->second);
                if (auto found = module_ids.find(m.get_destination_object_id());
                    m.is_continuous_destination() && found != module_ids.end())
                    m.set_destination_object_id(found->second);
            }
            if (!m.has_flag(dsp::sampler::modifier_permanent)) added.push_back(std::make_unique<dsp::sampler::dsp_modifier>(m));
        }
        // The copy keeps only the assignments a list keeps when it is replaced, with ids of the
        // target; the others are added as the section's own adding takes them: ids of the
        // target, and none that only the layer section may have.
        copy->keep_flagged_modifiers();
        for (auto& kept : copy->modifiers()) kept.set_id(target.next_id());
        target.get_sections().push_back(std::move(copy));
        for (auto& a : added) target.add_section_modifier_unlocked(section_ids[s.get_id()], std::move(a));
    }
    for (auto& m : from.get_modules()) {
        std::string framed(m.get_chunk_size(), '\0');
        if (!m.save_chunk(framed.data(), uint32_t(framed.size()))) continue;
        // The module comes back through its type's factory, then takes its new id.
        dsp::sampler::module_factory factory = dsp::sampler::find_module_factory(m.get_type_id());
        if (factory == nullptr) continue;
        auto made = factory(chunk_of_framed(reinterpret_cast<const uint8_t*>(framed.data()), framed.size()), nullptr);
        if (!made) continue;
        made->set_module_id(module_ids[m.get_module_id()]);
        made->set_flag(dsp::sampler::module_selected, true);
        target.get_modules().add(std::move(made));
    }
    for (const auto& z : from.get_zones()) {
        dsp::sampler::zone copy(*z);
        if (auto found = section_ids.find(copy.get_section_id()); found != section_ids.end()) copy.set_section(found->second);
        else copy.set_section(0);
        copy.set_flag(dsp::sampler::zone::flag_selected, true);
        target.add_zone(copy);
    }
    automation_container items = target.get_automation();
    const automation_container imported = from.get_automation();
    for (automation_item item : imported.items()) {
        if (auto found = section_ids.find(item.section_id); found != section_ids.end()) item.section_id = found->second;
        if (item.target_type == automation_item::target_section_modulation || item.target_type == automation_item::target_section_insert ||
            item.target_type == automation_item::target_section_parameter || item.target_type == automation_item::target_zone)
            items.add(item);
    }
    target.set_automation(items);
    target.set_modified(true);
    return last_id;
}

} // namespace patch_files

// ---- the reader --------------------------------------------------------------------------------------

using namespace patch_files;

layer_patch_reader::layer_patch_reader(std::string_view bytes, const dsp::sampler::multi_host_objects& host,
                                       int32_t read_mode, bool skip_missing, quendel::filez::audio_load_context* context)
    : host_(host), context_(context), skip_missing_(skip_missing) {
    err::log("load layer data", err::log_level_debug, err::log_file_and_console);
    layer_ = read_aside<layer_audio>([&] { return read(bytes, read_mode); }, error_, "layer", context);
    if (layer_ != nullptr) err::log("loading layer done", err::log_level_debug, err::log_file_and_console);
}

std::unique_ptr<layer_audio> layer_patch_reader::read(std::string_view bytes, int32_t read_mode) {
    if (read_mode == section_file_chunk) {
        const chunks::chunk payload =
            take_framed(bytes, section_file_tag, "not a valid section file chunk!", "section file size is corrupt! cannot import section!");
        read_section_file(payload);
    } else {
        const chunks::chunk stored =
            take_framed(bytes, layer_tag, "not a valid layer chunk!", "layer file size is corrupt! cannot load layer!");
        saro_form_ = patch_files::is_saro_form(stored.get_bytes(), std::size_t(stored.get_size()));
        if (saro_form_) err::log("layer_patch_reader: the layer is in the Saro form and is converted", err::log_level_debug,
                                 err::log_file_and_console);
        read_layer(saro_form_ ? stored : unscramble(stored));
    }
    return std::move(layer_);
}

bool layer_patch_reader::read_part(const chunks::chunk& sub) {
    layer_audio& layer = *layer_;
    const uint32_t tag = sub.get_tag();
    if (tag == zone_tag) {
        try {
            // The layer's data source comes before its zones ("lyri").
            dsp::sampler::zone_ptr z = context_ ? dsp::sampler::zone::load(*context_, sub, layer.reads_whole_samples(),
                                                                           false, skip_missing_)
                                                : dsp::sampler::zone::load(sub, nullptr);
            layer.take_loaded_zone(std::move(z));
        } catch (const err::exception& e) {
            // A zone that cannot be read is left out; the rest of the layer loads.
            incomplete_ = true;
            err::log(std::string("layer_patch_reader: zone skipped, layer loaded incompletely: ") + e.what(), err::log_level_error, err::log_file_and_console);
        }
    } else if (tag == section_tag) {
        std::unique_ptr<keygroup> s = read_section(sub, make_fx_context(host_, context_));
        if (s->is_layer_section()) {
            // The stored layer section takes the place of the new layer's own.
            for (auto it = layer.get_sections().begin(); it != layer.get_sections().end(); ++it)
                if (it->is_layer_section()) {
                    layer.get_sections().erase(it);
                    break;
                }
            layer.get_sections().push_front(std::move(s));
        } else {
            if (layer.find_section(s->get_id()) != nullptr) throw err::runtime_error("section chunk id is used twice!");
            layer.get_sections().push_back(std::move(s));
        }
    } else if (tag == dsp::sampler::legato_list::block_tag) {
        layer.get_legatos().append_raw(sub);
    } else if (tag == chunks::make_tag("mdlc")) {
        layer.get_modules().read_chunk(sub, host_.clock);
    } else if (tag == automation_container::chunk_tag) {
        automation_container items;
        items.read_chunk(sub);
        layer.set_automation(items);
    } else {
        return false;
    }
    return true;
}

void layer_patch_reader::read_product(const chunks::chunk& sub) {
    chunks::chunk_input_stream stream(sub);
    read_version(stream, layer_product_version, "layer product chunk! newer version needed!");
    while (!stream.at_end()) {
        const chunks::chunk part = stream.next_chunk();
        if (part.get_tag() != chunks::string_chunk::tag) continue;
        const chunks::string_chunk text(part);
        if (text.get_leading_word() == 0) layer_->set_product_tag(text.get_text());
        else if (text.get_leading_word() == 1) layer_->set_update_version(text.get_text());
    }
}

void layer_patch_reader::read_info(const chunks::chunk& sub) {
    chunks::chunk_input_stream stream(sub);
    read_version(stream, layer_info_version, "layer info chunk! newer version needed!");
    while (!stream.at_end()) {
        const chunks::chunk part = stream.next_chunk();
        if (part.get_tag() == layer_view_tag) {
            read_view(part);
            continue;
        }
        if (part.get_tag() != chunks::string_chunk::tag) continue;
        const chunks::string_chunk text(part);
        if (text.get_leading_word() == 1) layer_->set_ui_state(text.get_text());
        else if (text.get_leading_word() == 2) layer_->set_custom_panel_name(text.get_text());
    }
}

// A newer record or a short one is passed over: the layer keeps its defaults.
void layer_patch_reader::read_view(const chunks::chunk& sub) {
    if (sub.get_size() < 12) return;
    const uint8_t* p = sub.get_bytes();
    if (chunks::read_be32(p) > layer_view_version) return;
    layer_->set_view_options(chunks::read_be32(p + 4));
    layer_->set_data_source(int8_t(chunks::read_be32(p + 8) == 1 ? layer_audio::read_from_ram : layer_audio::read_from_disk));
    // Written from the picture's coming on; older records leave the layer without one.
    if (sub.get_size() >= 16) layer_->set_picture(int32_t(chunks::read_be32(p + 12)));
    // Likewise the custom-control page, held to the eight pages.
    if (sub.get_size() >= 20) layer_->set_custom_control_page(std::clamp(int32_t(chunks::read_be32(p + 16)), 0, 7));
}

// The built-in inserts come back whole, their bypass switches included: a temporary read from
// the chunk is assigned, identity and all.
void layer_patch_reader::read_builtin_effect(const chunks::chunk& sub) {
    layer_audio& layer = *layer_;
    const int32_t type = dsp::sampler::peek_fx_chunk(sub).type_id;
    if (type == dsp::sampler::filter2_dsp_fx_module::type_id) {
        if (auto loaded = dsp::sampler::filter2_dsp_fx_module::create_from_chunk(sub)) layer.set_filter_module(*loaded);
    } else if (type == dsp::sampler::pleatra_pro_dsp_fx_module::type_id) {
        // The temporary carries values only; the layer's reverb loads the impulse.
        auto loaded = dsp::sampler::pleatra_pro_dsp_fx_module::create_from_chunk(sub, nullptr, false, false, host_.clock,
                                                                                 nullptr);
        if (!loaded) return;
        layer.set_pleatra_module(*loaded);
        // An impulse the pools did not find at once is looked for as the layer's samples are.
        dsp::sampler::pleatra_pro_dsp_fx_module& reverb = layer.get_convolution();
        if (context_ != nullptr && !skip_missing_ && !reverb.has_impulse() && !reverb.get_impulse_url().empty()) reverb.reload_data(context_);
    } else if (type == dsp::sampler::vst_dsp_fx_module::type_id) {
        layer.get_plugin_slot()->load_chunk(sub);
    }
}

void layer_patch_reader::read_layer(const chunks::chunk& payload) {
    chunks::chunk_input_stream stream(payload);
    version_ = read_version(stream, layer_version, "layer chunk! newer version needed!");
    layer_ = std::make_unique<layer_audio>("new layer", 0, host_, context_);
    layer_audio& layer = *layer_;
    chunks::chunk controller_values;
    bool named = false;
    while (!stream.at_end()) {
        const chunks::chunk sub = stream.next_chunk();
        const uint32_t tag = sub.get_tag();
        if (read_part(sub)) continue;
        if (tag == layer_audio::fields_tag) {
            layer.read_fields(sub);
        } else if (tag == patch_info::tag) {
            layer.get_info() = patch_info(sub);
            layer.set_name(layer.get_info().get_name());
            named = true;
        } else if (tag == alternate_tag) {
            std::unique_ptr<alternate> a = read_alternate(sub);
            a->set_sample_rate(layer.get_sample_rate());
            layer.get_alternates().push_back(std::move(a));
        } else if (tag == dsp::sampler::dfxm_tag) {
            read_builtin_effect(sub);
        } else if (tag == layer_product_tag) {
            read_product(sub);
        } else if (tag == layer_info_tag) {
            read_info(sub);
        } else if (tag == ::tuning::chunk_tag) {
            layer.get_tuning() = ::tuning(sub);
        } else if (tag == layer_audio::quick_edit_tag) {
            layer.read_quick_edit_chunk(sub, true);
        } else if (tag == layer_audio::ladc_tag) {
            controller_values = sub;
        } else if (tag == dsp::sampler::lua_performance::chunk_tag) {
            dsp::sampler::script_folders folders;
            if (host_.global_data != nullptr)
                folders = {&host_.global_data->get_file_access(), &host_.global_data->get_libraries()};
            layer.set_script(std::make_unique<dsp::sampler::lua_performance>(sub, &layer, folders));
        }
        // Chunks this program does not know are passed over.
    }
    if (!named) layer.get_info().set_name(layer.get_name());
    if (controller_values.get_tag() == layer_audio::ladc_tag) layer.read_controller_values(controller_values);
    convert_layer();
    // The layout came with the values, before the sections and inserts that follow it (and
    // the inserts a conversion added).
    layer.fit_channel_layout();
    layer.reset_editing_state();
}

void layer_patch_reader::convert_layer() {
    layer_audio& layer = *layer_;
    if (has_old_effect_items(version_)) {
        automation_container items = layer.get_automation();
        layer.convert_old_effect_items(items);
        layer.set_automation(items);
    }
    if (saro_form_) layer.import_saro_layer_settings();
    layer.import_saro_distortion_settings();
}

void layer_patch_reader::read_section_file(const chunks::chunk& payload) {
    chunks::chunk_input_stream stream(payload);
    version_ = read_version(stream, section_file_version, "section file chunk! newer version needed!");
    layer_ = std::make_unique<layer_audio>("new layer", 0, host_, context_);
    while (!stream.at_end()) read_part(stream.next_chunk());
    layer_->reset_editing_state();
}

std::unique_ptr<layer_audio> layer_patch_reader::release_layer() {
    if (layer_ == nullptr) return nullptr;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer_->get_layer_lock());
        layer_->rebuild_structure();
        layer_->rebuild_modulation();
    }
    layer_->rebuild_remember_list();
    layer_->publish_keyboard_state();
    return std::move(layer_);
}
