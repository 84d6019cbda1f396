// The controls the full update sets itself from the layer, the layer set and the project: the
// option buttons, the layer-set and project mix, the layer strip, the patch texts and a few
// single controls; with the tempo controls and the controller-assignment buttons, which also
// run on their own.
#include <algorithm>
#include <array>

#include "controls/caption_and_selector_controls.h"
#include "editor/core/update_controls.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/zone_editor.h"
#include "controls/slider.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

using namespace VST::quendel::update;
using VST::quendel::clamp_unit;
using VST::quendel::no_value;

namespace {

constexpr int32_t layer_controls_follow_host = -332;
constexpr int32_t layer_controls_tempo = -333;
constexpr int32_t layer_controls_volume_assignment = -415;
constexpr int32_t layer_controls_pan_assignment = -416;

// Patch texts by string id (7 and 10 are not shown): the layer's, the set's and the project's.
struct patch_text_row {
    std::size_t string_id;
    std::array<int32_t, 3> tags;
};
constexpr patch_text_row patch_text_rows[] = {
    {0, {-267, -269, -271}}, {1, {-382, -385, -388}}, {2, {-383, -386, -389}},
    {3, {-384, -387, -390}}, {4, {-589, -592, -595}}, {5, {-590, -593, -596}},
    {6, {-591, -594, -597}}, {8, {-819, -820, -821}}, {9, {-822, -823, -824}},
};

float layer_bit(const dsp::sampler::layer_audio* layer, uint32_t bit) {
    return layer ? bit_value(layer->get_flags(), bit) : no_value;
}

} // namespace

void CVSTEffectEditor::update_tempo_controls() {
    // The engine always holds a project; the tempo is a value of the project, never of a layer.
    const project& current = engine.get_project();
    const bool follows_host = (current.get_flags() & project::flag_host_tempo_seen) != 0;
    set_value(*this, layer_controls_follow_host, follows_host ? 1.0f : 0.0f);
    set_value(*this, layer_controls_tempo, normalized(current.get_tempo(), 1.0f, 999.0f));
    set_shown(*this, layer_controls_tempo, !follows_host);
    set_shown(*this, tag_host_tempo, follows_host);
}

bool CVSTEffectEditor::has_controller_assignment(int32_t parameter) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return false;
    using dsp::sampler::automation_item;
    automation_item query = make_address(automation_item::target_layer_value, 0, 0, 0, 0, parameter);
    query.kind = automation_item::kind_midi;
    return layer->has_automation_assignment(automation_item::kind_midi, query);
}

bool CVSTEffectEditor::has_volume_controller_assignment() { return has_controller_assignment(0); }
bool CVSTEffectEditor::has_pan_controller_assignment() { return has_controller_assignment(1); }

void CVSTEffectEditor::update_controller_assignment_buttons() {
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer || layer->is_plugin_layer()) {
        set_value(*this, layer_controls_volume_assignment, no_value);
        set_value(*this, layer_controls_pan_assignment, no_value);
        return;
    }
    set_value(*this, layer_controls_volume_assignment, has_volume_controller_assignment() ? 1.0f : 0.0f);
    set_value(*this, layer_controls_pan_assignment, has_pan_controller_assignment() ? 1.0f : 0.0f);
}

void CVSTEffectEditor::update_option_buttons(const update_selection& s) {
    const dsp::sampler::layer_audio* layer = s.layer;
    for (platform::gui::CView* view : {sample_editor, midi_edit_view})
        if (auto* buttons = dynamic_cast<VST::quendel::zone_view_option_buttons*>(view)) {
            buttons->set_first_option(layer_bit(layer, 0x1000));
            buttons->set_second_option(layer_bit(layer, 0x80000));
        }
    set_value(*this, -312, layer_bit(layer, 0x2000));
    const bool sample_layer = layer && !s.plugin;
    for (int32_t tag : {-312, -313, -609}) set_shown(*this, tag, sample_layer);
    set_value(*this, -313, layer_bit(layer, 0x4000));
    set_value(*this, -315, layer_bit(layer, 0x20));
    set_value(*this, -368, layer_bit(layer, 0x40000));
    set_value(*this, -417, layer_bit(layer, 0x800000));
}

void CVSTEffectEditor::update_set_and_project(const update_selection& s) {
    const dsp::sampler::multi* set = s.set;
    const project* current = s.current;
    const bool sample_layer = s.layer && !s.plugin;
    set_enabled(*this, -74, sample_layer);
    set_value(*this, -298, set ? normalized(set->get_volume(), -120.0f, 12.0f) : no_value);
    set_value(*this, -299, set ? normalized(set->get_transpose(), -60.0f, 60.0f) : no_value);
    set_value(*this, -324, set ? normalized(set->get_reference_pitch(), 380.0f, 500.0f) : no_value);
    if (auto* chooser = dynamic_cast<VST::quendel::layer_set_chooser*>(control_by_tag(-297)); chooser && current)
        chooser->set_selected_index(current->get_selected_multi_position());
    redraw(*this, -297);
    set_enabled(*this, -323, set != nullptr);
    if (set) {
        const bool by_reference = (set->get_flags() & dsp::sampler::multi::flag_tune_by_reference_pitch) != 0;
        set_shown(*this, -299, !by_reference);
        set_shown(*this, -324, by_reference);
    }
    set_enabled(*this, -338, sample_layer);
    set_enabled(*this, -420, s.layer != nullptr);
    set_value(*this, -447, s.layer ? normalized(float(s.layer->get_velocity_offset()), -127.0f, 127.0f) : no_value);
    set_value(*this, -289, current ? normalized(current->get_volume(), -120.0f, 12.0f) : no_value);
    set_value(*this, -290, current ? normalized(current->get_transpose(), -60.0f, 60.0f) : no_value);
    set_value(*this, -322, current ? normalized(current->get_reference_pitch(), 380.0f, 500.0f) : no_value);
    set_enabled(*this, -321, current != nullptr);
    if (current) {
        const bool by_reference = (current->get_flags() & project::flag_tune_by_reference_pitch) != 0;
        set_shown(*this, -290, !by_reference);
        set_shown(*this, -322, by_reference);
    }
    redraw(*this, -296);
    redraw(*this, -297);
    for (int32_t tag : {-50, -398, -607, -608}) set_enabled(*this, tag, sample_layer);
}

void CVSTEffectEditor::update_layer_strip(const update_selection& s) {
    const dsp::sampler::layer_audio* layer = s.layer;
    for (int32_t tag : {-6, -7, -5}) set_enabled(*this, tag, layer != nullptr);
    const auto row = [&](int32_t tag, auto&& value) { set_value(*this, tag, layer ? float(value()) : no_value); };
    row(-22, [&] { return normalized(float(layer->get_transpose()), -60.0f, 60.0f); });
    row(-15, [&] { return normalized(float(layer->get_velocity_low()), 0.0f, 127.0f); });
    row(-16, [&] { return normalized(float(layer->get_velocity_high()), 0.0f, 127.0f); });
    row(-23, [&] { return normalized(float(layer->get_velocity_out_low()), 0.0f, 127.0f); });
    row(-24, [&] { return normalized(float(layer->get_velocity_out_high()), 0.0f, 127.0f); });
    row(-17, [&] {
        const auto& time = layer->get_midi_delay();
        return normalized(time.get_ms(), time.get_minimum(), time.get_maximum());
    });
    row(-18, [&] { return s.plugin ? no_value : normalized(layer->get_level_db(), -60.0f, 0.0f); });
    if (layer) {
        using dsp::sampler::automation_item;
        const int32_t set_index = s.set ? s.set->get_index() : 0;
        set_address(*this, -18,
                    make_address(automation_item::target_layer_value, set_index, layer->get_id(), 0, 0, 4));
    }
    row(-19, [&] { return s.plugin ? no_value : clamp_unit((layer->get_balance() + 100.0f) * 0.005f); });
    row(-20, [&] { return clamp_unit((layer->get_velocity_curve() + 100.0f) * 0.005f); });
    row(-262, [&] { return normalized(float(layer->get_layer_number()), -1.0f, 127.0f); });
    set_value(*this, -412, layer_bit(layer, 0x100000));
}

void CVSTEffectEditor::update_patch_texts(const update_selection& s) {
    static const std::string empty;
    for (const patch_text_row& r : patch_text_rows) {
        set_text(*this, r.tags[0], s.layer ? s.layer->get_info().get(r.string_id) : empty);
        set_enabled(*this, r.tags[0], s.layer != nullptr);
    }
    for (const patch_text_row& r : patch_text_rows)
        set_text(*this, r.tags[1], s.set ? s.set->get_info().get(r.string_id) : empty);
    for (const patch_text_row& r : patch_text_rows)
        set_text(*this, r.tags[2], s.current ? s.current->get_info().get(r.string_id) : empty);
}

void CVSTEffectEditor::update_zone_scroll_bars(const update_selection& s) {
    const auto* zones = control_as<VST::quendel::zone_editor>(-28);
    const auto* remembered = s.layer ? &s.layer->get_zone_editor_state() : nullptr;
    // The bar counts a change only when the window or the position moves.
    const auto place = [](VST::Controls::dynamic_slider* bar, int64_t window, int64_t position) {
        if (!bar) return;
        bar->info.set_page_size(window);
        bar->info.set_position(position);
    };
    const int64_t keys = s.layer && zones ? zones->get_visible_keys() : VST::quendel::zone_editor::keys;
    place(control_as<VST::Controls::dynamic_slider>(-52), keys, remembered ? remembered->key_scroll : 0);
    const int64_t rows = zones ? zones->get_visible_rows() : VST::quendel::zone_editor::velocity_rows;
    place(control_as<VST::Controls::dynamic_slider>(-53), rows, remembered ? remembered->velocity_scroll : 0);
}

void CVSTEffectEditor::update_remaining_controls(const update_selection& s, int32_t step) {
    const uint32_t project_flags = s.current ? s.current->get_flags() : 0;
    switch (step) {
    case 17: set_value(*this, -327, s.set ? bit_value(s.set->get_flags(), 0x2) : 0.0f); break;
    case 20: update_zone_scroll_bars(s); break;
    case 22:
        set_value(*this, -54, s.layer ? bit_value(s.layer->get_flags(), 0x4) : 0.0f);
        set_enabled(*this, -54, s.layer != nullptr);
        break;
    case 24:
        set_value(*this, -409, bit_value(project_flags, 0x4));
        set_text(*this, -329, engine.get_search_text());
        break;
    case 29: set_value(*this, -444, bit_value(project_flags, 0x40)); break;
    default: break;
    }
}
