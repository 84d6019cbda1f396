#pragma once
// Layers, layer sets and projects for the patch file tests, built here: sections with
// modulation and effects, MIDI-file and audio zones, an alternate, a legato definition, a
// module, custom controls, automation and descriptive texts.
#include <memory>
#include <string>

#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"
#include "voice/legato.h"
#include "voice/voice_test_sources.h"

namespace patch_testing {

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

// The id base keeps the layers of one project apart in their ids.
inline std::unique_ptr<layer_audio> rich_layer(const std::string& name, int32_t base = 100) {
    static testing_support::paged_test_source sample(4096, 1, 1024);
    auto layer = std::make_unique<layer_audio>(name, base + 50);
    layer->set_transpose_semitones(3);
    layer->set_key_range_low(12);
    layer->set_midi_delay_ms(7.5f);
    layer->set_custom_control_note(5, 64);
    layer->get_info().set(3, "strings;soft");

    for (int32_t i = 0; i < 3; ++i) {
        auto s = test_support::section(base + i, "section " + std::to_string(i));
        s->set_volume_db(-3.0f * float(i));
        s->set_pan(10.0f * float(i));
        s->second_text = "second " + std::to_string(i);
        s->sends[1] = dsp::sampler::section_send({7, -6.0f, 1});
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(base + 20 + i);
        m->set_source_kind(dsp::sampler::source_lfo);
        m->set_source_module_id(base + 40);
        m->set_destination(1);
        m->set_lower(0.25f);
        s->modifiers().add(std::move(m));
        // Through a chain, as the editor adds effects: the module takes the chain's name for it.
        dsp::sampler::dsp_fx_chain added;
        added.append_module(std::make_unique<dsp::sampler::tube_distortion_dsp_fx_module>("tube", base + 30 + i));
        s->effects().append_chain(added);
        if (i == 2) s->set_owner_alternate(base + 10);
        layer->get_sections().push_back(std::move(s));
    }
    auto alternate = std::make_unique<dsp::sampler::alternate>("round robin", base + 10, base + 2);
    alternate->main_slots = {{base + 0, 0}, {base + 1, dsp::sampler::alternate_slot::flag_off}};
    alternate->counter_slots = {{base + 1, 0}};
    alternate->main_chance.set(25.0f);
    layer->get_alternates().push_back(std::move(alternate));
    auto legato = std::make_unique<dsp::sampler::legato>("glide", base + 11);
    legato->attached_id = base;
    legato->up_id = base + 1;
    layer->get_legatos().add(std::move(legato));
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    lfo->set_module_id(base + 40);
    layer->get_modules().add(std::move(lfo));

    layer->add_zone(test_support::audio_zone(&sample, base, 60, 64));
    layer->add_zone(test_support::audio_zone(&sample, base + 1, 65, 70));
    layer->add_zone(test_support::midi_zone(30, 40));

    dsp::sampler::automation_container items;
    automation_item a;
    a.kind = automation_item::kind_midi;
    a.source_number = 11;
    a.target_type = automation_item::target_section_parameter;
    a.section_id = base;
    a.parameter = 2;
    a.curve = 1.5f;
    items.add(a);
    automation_item b;
    b.kind = automation_item::kind_custom;
    b.source_number = 5;
    b.target_type = automation_item::target_layer_value;
    b.parameter = 0;
    b.maximum = 0.5f;
    items.add(b);
    items.store_source_value(automation_item::kind_midi, 11, 0.75f);
    layer->set_automation(items);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->rebuild_structure();
        layer->rebuild_modulation();
    }
    return layer;
}

// An item of an effect parameter (target type 5 of a section, 6 of a mixer channel) as a file
// stores it: range 0.5..1, last value 0.8, no curve.
inline automation_item effect_item(int32_t type, int32_t address, int32_t section, int32_t effect, int32_t parameter) {
    automation_item i;
    i.kind = automation_item::kind_host;
    i.source_number = 40 + parameter;
    i.target_type = type;
    i.address = address;
    i.section_id = section;
    i.group_id = effect;
    i.parameter = parameter;
    i.minimum = 0.5f;
    i.maximum = 1.0f;
    i.value = 0.8f;
    return i;
}

// The id of the last insert effect of a section (rich layers' sections hold a tube distortion).
inline int32_t last_effect_id(layer_audio& layer, int32_t section_id) {
    int32_t id = 0;
    layer.find_section(section_id)->effects().for_each_module([&](dsp::sampler::dsp_fx_module& m) { id = m.get_id(); });
    return id;
}

// The offset of the first byte two saves differ in, -1 when they are equal; a message that
// shows the bytes around it instead of both whole buffers.
inline std::string first_difference(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n && a.size() == b.size()) return "equal";
    return "first difference at offset " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + " bytes";
}

} // namespace patch_testing

#include <cstring>
#include <functional>
#include <vector>

#include "base/chunks/byte_order.h"
#include "plugin/layer_set_patch.h"
#include "plugin/patch_chunk_format.h"
#include "plugin/project_patch.h"

namespace patch_testing {

// A set of `count` layers, the first of them selected.
inline std::unique_ptr<dsp::sampler::multi> rich_set(const std::string& name, int32_t count, int32_t base) {
    auto set = std::make_unique<dsp::sampler::multi>(name, "set text", 3, -2.0f, 1.0f, 442.0f, 0, dsp::sampler::multi_host_objects{});
    set->get_info().set(2, "ensemble");
    for (int32_t i = 0; i < count; ++i) {
        auto layer = rich_layer(name + " layer " + std::to_string(i), base + 100 * i);
        layer->set_id(base + i + 1);
        layer->set_selected(i == 0);
        set->append_layer(std::move(layer));
    }
    return set;
}

// A project of two layer sets with two and three layers.
inline std::unique_ptr<project> named_project(const std::string& name) {
    project::values start;
    start.name = name;
    start.tempo = 96.0f;
    return std::make_unique<project>(start, sampler_engine_settings{}, dsp::sampler::multi_host_objects{});
}

inline std::unique_ptr<project> rich_project() {
    auto p = named_project("concert");
    p->append_multi(rich_set("strings", 2, 1000));
    p->append_multi(rich_set("brass", 3, 2000));
    p->get_info().set(4, "an author");
    p->set_library_filter("Strings");
    dsp::sampler::automation_container items;
    automation_item a;
    a.kind = automation_item::kind_host;
    a.source_number = 3;
    a.target_type = automation_item::target_mixer_parameter;
    items.add(a);
    p->get_automation() = items;
    return p;
}

// Where every chunk of a patch file begins and ends, walking the tree of chunks whose payload
// holds sub-chunks behind a version word. A layer's payload is unscrambled first (the offsets
// are the same). offsets lists (position, what) with what one of "start", "end".
struct chunk_place {
    std::size_t offset;
    std::size_t size_word; // the position of the chunk's size word
    uint32_t tag;
};

inline void walk_chunks(const std::string& plain, std::size_t at, std::size_t end, std::vector<chunk_place>& out) {
    static const uint32_t containers[] = {patch_files::project_tag, patch_files::layer_set_tag, patch_files::layer_tag,
                                          patch_files::section_file_tag, patch_files::layer_set_info_tag,
                                          patch_files::project_info_tag};
    while (at + 8 <= end) {
        const auto* p = reinterpret_cast<const uint8_t*>(plain.data()) + at;
        const uint32_t tag = chunks::load_tag(p);
        const std::size_t size = chunks::read_be32(p + 4);
        if (size > end - at - 8) return;
        out.push_back({at, at + 4, tag});
        for (uint32_t c : containers)
            if (c == tag && tag != patch_files::layer_set_info_tag && tag != patch_files::project_info_tag) {
                if (tag == patch_files::layer_tag) {
                    std::string inner = plain.substr(at, size + 8);
                    patch_files::scramble_layer_bytes(reinterpret_cast<uint8_t*>(inner.data()) + 8, inner.size() - 8);
                    std::vector<chunk_place> nested;
                    walk_chunks(inner, 12, inner.size(), nested);
                    for (chunk_place n : nested) out.push_back({at + n.offset, at + n.size_word, n.tag});
                } else {
                    walk_chunks(plain, at + 12, at + 8 + size, out);
                }
            }
        at += 8 + size;
    }
}

inline std::vector<chunk_place> chunk_places(const std::string& file) {
    std::vector<chunk_place> out;
    walk_chunks(file, 0, file.size(), out);
    return out;
}

// The start of the layer chunk that holds the offset, npos when none does: its bytes are
// scrambled there.
inline std::size_t enclosing_layer(const std::string& file, std::size_t offset, const std::vector<chunk_place>& places) {
    std::size_t start = std::string::npos;
    for (const chunk_place& c : places)
        if (c.tag == patch_files::layer_tag && c.offset < offset &&
            offset < c.offset + 8 + chunks::read_be32(reinterpret_cast<const uint8_t*>(file.data()) + c.offset + 4))
            start = c.offset;
    return start;
}

// The word at an offset of a file, and a new value for it, through the scrambling when it lies
// inside a layer.
inline uint32_t peek_word(const std::string& file, std::size_t offset, const std::vector<chunk_place>& places) {
    uint8_t word[4];
    std::memcpy(word, file.data() + offset, 4);
    if (const std::size_t layer = enclosing_layer(file, offset, places); layer != std::string::npos)
        patch_files::scramble_layer_bytes(word, 4, offset - layer - 8);
    return chunks::read_be32(word);
}

inline void poke_word(std::string& file, std::size_t offset, uint32_t value, const std::vector<chunk_place>& places) {
    uint8_t word[4];
    chunks::write_be32(word, value);
    if (const std::size_t layer = enclosing_layer(file, offset, places); layer != std::string::npos)
        patch_files::scramble_layer_bytes(word, 4, offset - layer - 8);
    std::memcpy(file.data() + offset, word, 4);
}

// The file as a build that did not store the layer's channel layout wrote it: every layer
// values record ends at its EQ bands, and every chunk around it is four bytes shorter.
inline std::string without_layout_words(std::string file) {
    constexpr std::size_t cut_at = dsp::sampler::layer_audio::fields_size_without_layout;
    const std::vector<chunk_place> places = chunk_places(file);
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        if (it->tag != dsp::sampler::layer_audio::fields_tag) continue;
        const std::size_t layer = enclosing_layer(file, it->offset, places);
        std::string inner =
            file.substr(layer, 8 + std::size_t(chunks::read_be32(reinterpret_cast<const uint8_t*>(file.data()) + layer + 4)));
        auto* bytes = reinterpret_cast<uint8_t*>(inner.data());
        patch_files::scramble_layer_bytes(bytes + 8, inner.size() - 8);
        const std::size_t record = it->offset - layer;
        chunks::write_be32(bytes + record + 4, uint32_t(cut_at - 8));
        inner.erase(record + cut_at, 4);
        bytes = reinterpret_cast<uint8_t*>(inner.data());
        chunks::write_be32(bytes + 4, uint32_t(inner.size() - 8));
        patch_files::scramble_layer_bytes(bytes + 8, inner.size() - 8);
        const std::size_t old_end = layer + inner.size() + 4;
        file.replace(layer, inner.size() + 4, inner);
        // The containers around the layer (layer sets, projects) lie outside any scrambling.
        for (const chunk_place& c : places) {
            if (c.offset >= layer || enclosing_layer(file, c.offset, places) != std::string::npos) continue;
            const std::size_t size = chunks::read_be32(reinterpret_cast<const uint8_t*>(file.data()) + c.size_word);
            if (c.offset + 8 + size >= old_end)
                chunks::write_be32(reinterpret_cast<uint8_t*>(file.data()) + c.size_word, uint32_t(size - 4));
        }
    }
    return file;
}

} // namespace patch_testing
