#pragma once
// Layers, layer sets and projects for the patch file tests, built here: sections with
// modulation and effects, MIDI-file and audio zones, an alternate, a legato definition, a
// module, custom controls, automation and descriptive texts.
#include <memory>
#include <string>

#include "engine/layer_audio.h"
#include "engine/layer_fixtures.h"
#include "engine/multi.h"
#include "engine/project.h"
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
