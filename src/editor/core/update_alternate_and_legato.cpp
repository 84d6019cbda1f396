// The alternates and legato page: the values of the layer's selected alternate and selected
// legato entry, their automation addresses, and which controls can be used while each exists.
#include "editor/core/update_controls.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_step_tables.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

using namespace VST::quendel::update;
using VST::quendel::clamp_unit;
using VST::quendel::no_value;

namespace {

constexpr int32_t tag_legato_name = -275;
constexpr int32_t tag_alternate_name = -83;
// Enabled and disabled together, in this order.
constexpr int32_t legato_controls[] = {-107, -108, -118, -106, -167, -825, -168, -169, -274, -120};
constexpr int32_t legato_value_tags[] = {-110, -111, -112, -113, -114, -115, -116, -117, -119, -826, -120};
constexpr int32_t alternate_controls[] = {-83,  -86,  -87,  -88,  -89,  -91,  -92,  -93,  -94,  -95,  -96,  -97,
                                          -99,  -100, -101, -102, -103, -170, -171, -222, -223, -421, -422, -424};

float alternate_legato_time(const dsp::values::time_frames_base& t) {
    return normalized(t.get_ms(), t.get_minimum(), t.get_maximum());
}
float alternate_legato_curve(float value) { return clamp_unit((value + 100.0f) * 0.005f); }
float alternate_legato_percent(float value) { return clamp_unit(value * 0.01f); }

void bind_step_list(const table& t, int32_t tag, dsp::sampler::layer_audio* layer) {
    if (auto* list = t.control_as<VST::quendel::step_edit>(tag)) list->set_layer(layer);
}

void bind_position(const table& t, int32_t entry, dsp::sampler::layer_audio* layer) {
    auto* marker = dynamic_cast<VST::quendel::alternate_position*>(entry < int32_t(t.controls.size()) ? t.controls[std::size_t(entry)] : nullptr);
    if (!marker) return;
    marker->layer = layer;
    marker->setDirty(true);
}

} // namespace

void CVSTEffectEditor::detach_alternate_page() {
    if (auto* field = control_as<VST::quendel::alternate_text_edit>(tag_alternate_name)) field->detach();
    if (auto* field = control_as<VST::quendel::legato_text_edit>(tag_legato_name)) field->detach();
    for (int32_t tag : {-86, -87}) bind_step_list(*this, tag, nullptr);
    for (int32_t entry : {102, 103}) bind_position(*this, entry, nullptr);
    for (int32_t tag : {-82, -105})
        if (auto* menu = menu_binding<VST::quendel::layer_menu_binding>(*this, tag)) menu->set_layer(nullptr);
}

void CVSTEffectEditor::update_alternate_and_legato() {
    redraw(*this, -317);
    redraw(*this, -318);
    dsp::sampler::multi* set = in_engine_section(engine, [this] { return &engine.get_project().get_selected_multi(); });
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);

    set_value(*this, -441, layer ? bit_value(layer->get_flags(), 0x8) : 0.0f);
    set_value(*this, -442, layer && layer->is_legato_bypassed() ? 1.0f : 0.0f);

    if (auto* field = control_as<VST::quendel::legato_text_edit>(tag_legato_name)) {
        field->layer = layer;
        field->mode = 0;
        field->editing = false;
        field->setDirty(true);
    }
    const dsp::sampler::alternate* alternate = layer ? layer->find_alternate(layer->get_selected_alternate()) : nullptr;
    redraw(*this, tag_alternate_name);
    const dsp::sampler::legato* legato = layer ? layer->find_legato_entry(layer->get_selected_legato()) : nullptr;

    const bool sample_layer = layer && !layer->is_plugin_layer();
    set_enabled(*this, -82, sample_layer);
    set_enabled(*this, -105, sample_layer);

    using dsp::sampler::automation_item;
    const int32_t set_index = set ? set->get_index() : 0;
    if (legato) {
        set_value(*this, -110, alternate_legato_time(legato->start_offset));
        set_value(*this, -111, alternate_legato_time(legato->random_start_range));
        set_value(*this, -112, alternate_legato_time(legato->fade_in_time));
        set_value(*this, -113, alternate_legato_curve(legato->fade_in_curve.get()));
        set_value(*this, -114, alternate_legato_time(legato->fade_time));
        set_value(*this, -115, alternate_legato_time(legato->delay));
        set_value(*this, -116, alternate_legato_time(legato->fade_out_time));
        set_value(*this, -117, alternate_legato_curve(legato->fade_level.get()));
        set_value(*this, -119, alternate_legato_percent(legato->chance.get()));
        set_value(*this, -826, alternate_legato_percent(legato->chance_2.get()));
        set_value(*this, -120, bit_value(uint32_t(legato->flags), 0x1));
        set_address(*this, -120,
                    make_address(automation_item::target_legato, set_index, layer->get_id(), 0, legato->get_id(), 0));
        for (int32_t tag : legato_controls) set_enabled(*this, tag, true);
        set_enabled(*this, tag_legato_name, true);
    } else {
        for (int32_t tag : legato_controls) set_enabled(*this, tag, false);
        // The name field names a new entry even while none is selected.
        set_enabled(*this, tag_legato_name, true);
        for (int32_t tag : legato_value_tags) set_value(*this, tag, no_value);
    }

    set_value(*this, -609, layer ? bit_value(layer->get_second_flags(), 0x200) : no_value);

    if (alternate) {
        set_value(*this, -91, clamp_unit(float(alternate->main_start_slot.get()) / 15.0f));
        set_value(*this, -92, alternate_legato_percent(alternate->main_chance.get()));
        set_value(*this, -93, alternate_legato_time(alternate->sequence_time));
        set_value(*this, -94, alternate_legato_time(alternate->counter_window_start));
        set_value(*this, -95, alternate_legato_time(alternate->counter_window_end));
        set_value(*this, -99, clamp_unit(float(alternate->counter_start_slot.get()) / 15.0f));
        set_value(*this, -100, alternate_legato_percent(alternate->counter_chance.get()));
        set_value(*this, -101, alternate_legato_time(alternate->counter_time));
        set_value(*this, -170, alternate_legato_time(alternate->repeat_window));
        set_value(*this, -171, alternate_legato_time(alternate->counter_repeat_window));
        set_value(*this, -222, bit_value(uint32_t(alternate->flags), 0x1));
        set_value(*this, -424, bit_value(uint32_t(alternate->flags), 0x4));
        const int32_t id = alternate->get_id();
        set_address(*this, -222, make_address(automation_item::target_alternate, set_index, layer->get_id(), 0, id, 0));
        set_address(*this, -223, make_address(automation_item::target_alternate, set_index, layer->get_id(), 0, id, 1));
        set_address(*this, -424, make_address(automation_item::target_alternate, set_index, layer->get_id(), 0, id, 2));
        bind_step_list(*this, -86, layer);
        bind_step_list(*this, -87, layer);
        bind_position(*this, 102, layer);
        bind_position(*this, 103, layer);
        for (int32_t tag : alternate_controls) set_enabled(*this, tag, true);
        set_value(*this, -421, bit_value(uint32_t(alternate->flags), 0x2));
    } else {
        // The last values stay, greyed, so that a deleted alternate does not look reset.
        for (int32_t tag : alternate_controls) set_enabled(*this, tag, false);
        bind_step_list(*this, -86, nullptr);
        bind_step_list(*this, -87, nullptr);
        bind_position(*this, 102, nullptr);
        bind_position(*this, 103, nullptr);
    }
}
