// The layer-level step of the dispatcher: the selected layer's objects found once, the five
// lists in their order, each with its guard, and what their handlers share: the reports of a
// changed value to the layer's automation, the twin controls and the rule of several selected
// zones.
#include <algorithm>
#include <vector>

#include "editor/core/alternate_legato_rows.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/layer_value_rows.h"
#include "editor/core/section_rows.h"
#include "editor/core/text_tuning_rows.h"
#include "editor/core/zone_page_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "controls/caption_and_selector_controls.h"
#include "editor/mapping/layer_image_menu.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "engine/project/zone_clipboard.h"
#include "gui/control.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace VST::quendel::dispatch {

namespace {

constexpr int32_t layer_level_zone_editor = -28;

// The layer picture's step buttons (layer_image_menu): through the menu of the picture control.
layer_image_menu* layer_picture_menu(dispatch_call& call) {
    auto* control = call.editor.control_as<layer_image_menu_control>(-420);
    return control ? dynamic_cast<layer_image_menu*>(control->get_menu()) : nullptr;
}
void layer_picture_back(dispatch_call& call) {
    if (layer_image_menu* menu = call.pressed() ? layer_picture_menu(call) : nullptr) menu->select_previous_picture();
}
void layer_picture_on(dispatch_call& call) {
    if (layer_image_menu* menu = call.pressed() ? layer_picture_menu(call) : nullptr) menu->select_next_picture();
}

// List 1: the layer strip, the velocity window and output range, the zone editor's zoom and the
// root key; and the tags that stand in the lists only to end there (their controls act
// through their own menus, or nowhere).
const dispatch_row layer_list_1[] = {
    {-5},   {-6},   {-7},   {-26},  {-80},  {-88},  {-89},  {-96},  {-97},  {-107},
    {-108}, {-118}, {-189}, {-276}, {-308}, {-309}, {-325}, {-370}, {-376}, {-378},
    {-379}, {-418}, {-422}, {-497}, {-509}, {-510}, {-511}, {-516}, {-602},
    // layer values
    {-2, set_layer_volume_display},
    {-498, set_layer_volume_knob},
    {-3, set_layer_pan_display},
    {-499, set_layer_pan_knob},
    {-4, set_layer_tune_display},
    {-500, set_layer_tune_knob},
    {-15, set_velocity_window_low},
    {-16, set_velocity_window_high},
    {-23, set_velocity_output_low},
    {-24, set_velocity_output_high},
    {-17, set_layer_time_value},
    {-18, set_velocity_level_range},
    {-19, set_velocity_level_curve},
    {-20, set_layer_velocity_curve},
    {-22, set_layer_transpose},
    // zone page controls
    {-29, zoom_zone_rows_in},
    {-30, zoom_zone_rows_out},
    {-31, reset_zone_zoom},
    {-32, zoom_zone_keys_in},
    {-33, zoom_zone_keys_out},
    {-34, move_zone_root_keys},
};
// List 2: the zone controls and the sample view's mode menu, two layer switches, the section
// envelope, the alternate and legato values.
const dispatch_row layer_list_2[] = {
    // zone page controls
    {-52, scroll_zone_keys},
    {-53, scroll_zone_rows},
    {-35, move_zone_low_keys},
    {-36, move_zone_high_keys},
    {-37, set_zone_velocity_low},
    {-38, set_zone_velocity_high},
    {-39, set_zone_volume},
    {-40, set_zone_pan},
    {-41, set_zone_tune},
    {-792, set_zone_tempo},
    {-42, set_zone_fade_high},
    {-44, set_zone_fade_low},
    {-43, set_zone_fade_high_curve},
    {-45, set_zone_fade_low_curve},
    {-794, analyse_zone_tempo},
    {-57, show_zone_playback_mode},
    {-58, switch_zone_mute},
    {-59, switch_zone_solo},
    {-60, switch_zone_mark},
    // layer values
    {-54, switch_velocity_range_mode},
    {-104, switch_layer_flag_8},
    // section controls
    {-62, section_attack_time},
    {-63, section_attack_curve},
    {-64, section_hold_level},
    {-65, section_hold_time},
    {-66, section_decay_time},
    {-67, section_decay_curve},
    {-68, section_sustain_time},
    {-69, section_sustain_level},
    {-70, section_release_time},
    {-71, section_release_curve},
    // alternates and legato
    {-91, alternate_first_integer},
    {-92, alternate_first_percentage},
    {-93, alternate_first_time},
    {-94, alternate_second_time},
    {-95, alternate_third_time},
    {-99, alternate_second_integer},
    {-100, alternate_second_percentage},
    {-101, alternate_fourth_time},
    {-424, alternate_hold_switch},
    {-110, legato_first_time},
    {-111, legato_second_time},
    {-112, legato_third_time},
    {-113, legato_first_curve},
    {-114, legato_fourth_time},
    {-115, legato_fifth_time},
    {-116, legato_sixth_time},
    {-117, legato_second_curve},
    {-119, legato_first_percentage},
    {-826, legato_second_percentage},
    {-120, legato_on},
    {-609, legato_page_switch},
};
// List 3: section parameters and commands, alternate commands, layer modes and page flags,
// texts and tuning, browser and import.
const dispatch_row layer_list_3[] = {
    // layer values
    {-415, switch_volume_controller},
    {-416, switch_pan_controller},
    {-412, switch_layer_flag_100000},
    {-368, switch_layer_flag_40000},
    {-444, flip_project_option_40},
    {-441, flip_layer_flag_8},
    {-262, set_layer_program_number},
    // zone page controls
    {-288, switch_zone_bit_20},
    {-282, select_all_zones},
    {-283, delete_zones},
    {-311, switch_sample_view_mode},
    {-397, switch_sample_view_second_mode},
    {-312, switch_layer_page_2000},
    {-313, switch_layer_page_4000},
    {-314, switch_layer_page_8000},
    {-315, switch_layer_page_20},
    // The mapping page's audio browser, its mapping model and the import of its selected files.
    {-399, mapping_folder_up},
    {-400, mapping_go_to_root},
    {-425, mapping_refresh},
    {-443, mapping_browser_changed},
    {-410, mapping_set_option},
    {-401, mapping_choose_model},
    {-403, mapping_import},
    // The layer picture's step buttons (layer_image_menu).
    {-445, layer_picture_back},
    {-446, layer_picture_on},
    // End of the mapping page's rows.
    // section controls
    {-281, section_envelope_page},
    {-341, section_module_list},
    {-166, section_envelope_on},
    {-242, section_envelope_switch_2},
    {-250, section_envelope_switch_4},
    {-172, section_count_1},
    {-173, section_time_1},
    {-183, section_count_2},
    {-184, section_time_2},
    {-185, section_filter_on},
    {-187, section_filter_frequency},
    {-336, section_filter_knob},
    {-285, section_filter_resonance},
    {-193, section_offset},
    {-224, section_volume},
    {-225, section_pan},
    {-226, section_tune},
    {-228, section_delay},
    {-248, section_switch_8},
    {-249, section_switch_10},
    {-287, section_switch_20},
    {-373, section_no_effects},
    {-277, section_remove_modifiers, nullptr, question_remove_modifiers, asks_remove_section_modifiers},
    {-371, section_remove_effects, nullptr, question_remove_effects, asks_remove_section_effects},
    {-417, section_module_filter},
    {-423, section_module_edit},
    {-342, section_keyswitch_mode},
    {-343, section_keyswitch_hold},
    // alternates and legato
    {-170, alternate_fifth_time},
    {-171, alternate_sixth_time},
    {-222, alternate_on},
    {-421, alternate_counter_switch},
    {-223, alternate_reset},
    {-442, legato_bypass},
    // texts, tuning and names
    {-267, patch_text}, {-382, patch_text}, {-383, patch_text}, {-384, patch_text}, {-589, patch_text},
    {-590, patch_text}, {-591, patch_text}, {-819, patch_text}, {-822, patch_text},
    {-269, patch_text}, {-385, patch_text}, {-386, patch_text}, {-387, patch_text}, {-592, patch_text},
    {-593, patch_text}, {-594, patch_text}, {-820, patch_text}, {-823, patch_text},
    {-271, patch_text}, {-388, patch_text}, {-389, patch_text}, {-390, patch_text}, {-595, patch_text},
    {-596, patch_text}, {-597, patch_text}, {-821, patch_text}, {-824, patch_text},
    {-391, open_layer_web_link},
    {-392, open_set_web_link},
    {-393, open_project_web_link},
    {-340, tuning_reset},
    {-360, tuning_switch},
    {-377, tuning_steps},
    {-375, tuning_base_key},
};
// List 4: the names of custom knobs and buttons 1 to 56, the velocity offset and the layer's
// tone, filter and reverb controls.
const dispatch_row layer_list_4[] = {
    // layer values
    {-447, set_layer_velocity_offset},
    {-501, set_layer_tone_knob},
    {-505, set_layer_tone_display},
    {-502, set_layer_filter_knob},
    {-506, set_layer_filter_display},
    {-503, set_layer_resonance_knob},
    {-507, set_layer_resonance_display},
    {-504, set_layer_reverb_knob},
    {-508, set_layer_reverb_display},
    // texts, tuning and names
    {-610, custom_control_name}, {-611, custom_control_name}, {-612, custom_control_name}, {-613, custom_control_name},
    {-614, custom_control_name}, {-615, custom_control_name}, {-616, custom_control_name}, {-617, custom_control_name},
    {-626, custom_control_name}, {-627, custom_control_name}, {-628, custom_control_name}, {-629, custom_control_name},
    {-630, custom_control_name}, {-631, custom_control_name}, {-632, custom_control_name}, {-633, custom_control_name},
    {-670, custom_control_name}, {-671, custom_control_name}, {-672, custom_control_name}, {-673, custom_control_name},
    {-674, custom_control_name}, {-675, custom_control_name}, {-676, custom_control_name}, {-677, custom_control_name},
    {-694, custom_control_name}, {-695, custom_control_name}, {-696, custom_control_name}, {-697, custom_control_name},
    {-698, custom_control_name}, {-699, custom_control_name}, {-700, custom_control_name}, {-701, custom_control_name},
    {-710, custom_control_name}, {-711, custom_control_name}, {-712, custom_control_name}, {-713, custom_control_name},
    {-714, custom_control_name}, {-715, custom_control_name}, {-716, custom_control_name}, {-717, custom_control_name},
    {-734, custom_control_name}, {-735, custom_control_name}, {-736, custom_control_name}, {-737, custom_control_name},
    {-738, custom_control_name}, {-739, custom_control_name}, {-740, custom_control_name}, {-741, custom_control_name},
    {-750, custom_control_name}, {-751, custom_control_name}, {-752, custom_control_name}, {-753, custom_control_name},
    {-754, custom_control_name}, {-755, custom_control_name}, {-756, custom_control_name}, {-757, custom_control_name},
    {-774, custom_control_name}, {-775, custom_control_name}, {-776, custom_control_name}, {-777, custom_control_name},
    {-778, custom_control_name}, {-779, custom_control_name}, {-780, custom_control_name}, {-781, custom_control_name},
    {-830, custom_control_name}, {-831, custom_control_name}, {-832, custom_control_name}, {-833, custom_control_name},
    {-834, custom_control_name}, {-835, custom_control_name}, {-836, custom_control_name}, {-837, custom_control_name},
    {-854, custom_control_name}, {-855, custom_control_name}, {-856, custom_control_name}, {-857, custom_control_name},
    {-858, custom_control_name}, {-859, custom_control_name}, {-860, custom_control_name}, {-861, custom_control_name},
    {-870, custom_control_name}, {-871, custom_control_name}, {-872, custom_control_name}, {-873, custom_control_name},
    {-874, custom_control_name}, {-875, custom_control_name}, {-876, custom_control_name}, {-877, custom_control_name},
    {-894, custom_control_name}, {-895, custom_control_name}, {-896, custom_control_name}, {-897, custom_control_name},
    {-898, custom_control_name}, {-899, custom_control_name}, {-900, custom_control_name}, {-901, custom_control_name},
    {-910, custom_control_name}, {-911, custom_control_name}, {-912, custom_control_name}, {-913, custom_control_name},
    {-914, custom_control_name}, {-915, custom_control_name}, {-916, custom_control_name}, {-917, custom_control_name},
    {-934, custom_control_name}, {-935, custom_control_name}, {-936, custom_control_name}, {-937, custom_control_name},
    {-938, custom_control_name}, {-939, custom_control_name}, {-940, custom_control_name}, {-941, custom_control_name},
};
// List 5: the names of custom knobs and buttons 57 to 64 and their page menu, the remaining
// layer flags, the wheels and the module page's section marks. -951 is custom knob 58's name
// field here; the push button of that tag is the library list's, a row of the whole plug-in.
const dispatch_row layer_list_5[] = {
    // layer values
    {-661, play_pitch_wheel},
    {-662, play_modulation_wheel},
    {-607, switch_layer_flag_10000000},
    {-608, switch_layer_second_flag_8},
    // section controls
    {-791, section_module_page_flag_10000},
    {-793, section_module_page_flag_20000},
    // texts, tuning and names
    {-950, custom_control_name}, {-951, custom_control_name, is_text_field}, {-952, custom_control_name},
    {-953, custom_control_name}, {-954, custom_control_name}, {-955, custom_control_name},
    {-956, custom_control_name}, {-957, custom_control_name},
    {-974, custom_control_name}, {-975, custom_control_name}, {-976, custom_control_name}, {-977, custom_control_name},
    {-978, custom_control_name}, {-979, custom_control_name}, {-980, custom_control_name}, {-981, custom_control_name},
    {-790, custom_names_page},
};

float layer_level_held(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

std::span<const dispatch_row> layer_rows(int32_t list) {
    switch (list) {
    case 1: return layer_list_1;
    case 2: return layer_list_2;
    case 3: return layer_list_3;
    case 4: return layer_list_4;
    case 5: return layer_list_5;
    default: return {};
    }
}

void run_layer_level(dispatch_call& call) {
    dsp::sampler::layer_audio& layer = *call.layer;
    call.current_alternate_id = layer.get_selected_alternate();
    call.current_legato_id = layer.get_selected_legato();
    const dsp::sampler::keygroup* section = layer.get_single_edit_selected_section();
    call.current_section_id = section ? section->get_id() : 0;
    call.current_alternate = layer.find_alternate(call.current_alternate_id);
    call.current_legato = layer.find_legato_entry(call.current_legato_id);
    // Always all five lists in order, at most one row each; a failing row ends the call.
    for (std::span<const dispatch_row> rows : call.editor.value_changed_rows.layer)
        if (!run_guarded(call, rows)) return;
}

dsp::sampler::automation_item report_item(int32_t target_type, int32_t set_index, int32_t layer_id,
                                          int32_t section_id, int32_t address_1, int32_t address_2, float value) {
    dsp::sampler::automation_item item;
    item.target_type = target_type;
    item.set_index = set_index;
    item.layer_id = layer_id;
    item.section_id = section_id;
    item.group_id = address_1;
    item.parameter = address_2;
    item.maximum = 1.0f;
    item.value = value;
    return item;
}

int32_t multi_zone_offset_127(float v) {
    if (v < 0.0f) return -127;
    if (v > 1.0f) return 127;
    return int32_t(v * 254.0f + 0.5f) - 127;
}

void update_twin(CVSTEffectEditor& editor, int32_t twin_tag, float value) {
    set_value_and_redraw(editor, twin_tag, layer_level_held(value));
}

int32_t apply_to_selected_zones(dispatch_call& call, bool agreed, const zone_absolute& absolute,
                                const zone_relative& relative) {
    if (!call.layer) return 0;
    // Counted references: no zone goes while the handler works on it.
    const dsp::sampler::zone_vector zones = call.layer->get_zones();
    std::vector<dsp::sampler::zone*> selected;
    for (const dsp::sampler::zone_ptr& z : zones)
        if (z && z->is_selected()) selected.push_back(z.get());
    if (selected.empty()) return 0;
    if (selected.size() == 1) {
        absolute(*selected.front());
        return 1;
    }
    int32_t changed = 0;
    const dsp::sampler::zone_clipboard* clipboard = call.editor.zone_clipboard.get();
    // The copies were taken in list order: each is found where the last one ended.
    std::size_t next_copy = 0;
    for (dsp::sampler::zone* z : selected) {
        const dsp::sampler::zone* copy = clipboard ? clipboard->find_drag_zone(z->get_id(), next_copy) : nullptr;
        if (!copy) continue;
        if (agreed)
            absolute(*z);
        else
            relative(*z, *copy);
        ++changed;
    }
    redraw(call.editor, layer_level_zone_editor);
    return changed;
}

} // namespace VST::quendel::dispatch

void CVSTEffectEditor::editor_report_layer_parameter(int32_t group, int32_t number, float value) {
    editor_report_parameter(dsp::sampler::automation_item::target_layer_value, group, number, value);
}

void CVSTEffectEditor::editor_report_parameter(int32_t target_type, int32_t address_1, int32_t address_2,
                                               float value) {
    project& current = engine.get_project();
    int32_t set_index = 0;
    dsp::sampler::layer_audio* layer = in_engine_section(engine, [&] {
        set_index = current.get_selected_multi_position();
        return current.get_selected_layer();
    });
    if (!layer) return;
    layer->set_automation_value(
        VST::quendel::dispatch::report_item(target_type, set_index, layer->get_id(), 0, address_1, address_2, value),
        value);
}

void CVSTEffectEditor::editor_report_section_parameter(dsp::sampler::layer_audio& layer, int32_t number, float value) {
    const dsp::sampler::keygroup* section = layer.get_single_edit_selected_section();
    if (!section) return;
    layer.set_automation_value(VST::quendel::dispatch::report_item(dsp::sampler::automation_item::target_section_parameter,
                                                                   0, 0, section->get_id(), 0, number, 0.0f),
                               value);
}
