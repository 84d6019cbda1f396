// The section page: the common values of the sections selected for editing, the automation
// addresses of the one section being edited, its modules or its insert effects, and what a
// plug-in layer leaves usable. With the pan controls and the section option controls, which
// also run on their own.
#include "controls/mapping_lists.h"
#include "editor/core/main_view.h"
#include "editor/core/update_controls.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"

using namespace VST::quendel::update;
using VST::quendel::fourth_root;
using VST::quendel::no_value;

namespace {

using section_layer = dsp::sampler::layer_audio;
using section_getter = float (section_layer::*)() const;

struct section_value_row {
    int32_t tag;
    section_getter get;
};
// Step 5's rows, in their order.
constexpr section_value_row section_values[] = {
    {-172, &section_layer::get_selected_sections_voice_limit},
    {-173, &section_layer::get_selected_sections_voice_limit_fade_time},
    {-183, &section_layer::get_selected_sections_voices_per_key},
    {-184, &section_layer::get_selected_sections_per_key_fade_time},
    {-193, &section_layer::get_selected_sections_start_offset},
    {-287, &section_layer::get_selected_sections_switch_20},
    {-224, &section_layer::get_selected_sections_volume},
    {-225, &section_layer::get_selected_sections_pan},
    {-226, &section_layer::get_selected_sections_tune},
};

// The section's automation parameters, in the order they are assigned.
struct section_address_row {
    int32_t tag;
    int32_t parameter;
};
constexpr section_address_row section_addresses[] = {
    {-187, 0},  {-285, 1},  {-172, 2},  {-193, 13}, {-173, 17}, {-183, 18}, {-184, 19},
    {-224, 14}, {-225, 16}, {-226, 15}, {-228, 20}, {-166, 23}, {-185, 22}, {-189, 24},
};
constexpr int32_t tag_section_options_menu = -189;
constexpr int32_t tag_filter_frequency = -187;
constexpr int32_t tag_effect_switch = -368;
constexpr int32_t effect_list_tags[] = {-369, -370, -371, -372, -373};
constexpr int32_t module_stack_entry = 234;
constexpr int32_t modifier_list_entry = 235;
constexpr int32_t mapping_list_entries[] = {310, 316, 317, 318, 319};
// The effect switch's picture: the empty chain's look, or the look of a chain with effects.
constexpr float empty_chain_offset = 20.0f;
constexpr float effects_offset = 74.0f;

platform::gui::CView* section_entry(const table& t, int32_t entry) {
    return entry < int32_t(t.controls.size()) ? t.controls[std::size_t(entry)] : nullptr;
}

// The section being edited: a plug-in layer's own section, else the one section selected for
// editing.
dsp::sampler::keygroup* edited_section(section_layer* layer) {
    if (!layer) return nullptr;
    if (layer->is_plugin_layer()) return layer->get_sections().find_by_id(dsp::sampler::keygroup::layer_section_id);
    return layer->get_single_edit_selected_section();
}

} // namespace

void CVSTEffectEditor::update_section_page() {
    if (frame_) frame_->setFocusView(nullptr);
    update_section_envelope();
    // A bad selected layer set ends the update here, as the lookup raises it.
    const int32_t set_index = in_engine_section(engine, [this] { return engine.get_project().get_selected_multi_index(); });
    section_layer* layer = lookup_selected_layer(engine);
    const bool plugin = layer && layer->is_plugin_layer();
    dsp::sampler::keygroup* section = edited_section(layer);
    const auto value = [&](section_getter get) { return layer ? (layer->*get)() : no_value; };

    const float own_filter = value(&section_layer::get_selected_sections_switch_8);
    set_value(*this, -248, own_filter);
    set_shown(*this, -248, !plugin && own_filter != no_value);
    const float editor_switch = value(&section_layer::get_selected_sections_switch_10);
    set_value(*this, -249, editor_switch);
    set_shown(*this, -249, !plugin && editor_switch != no_value);

    const bool synthesis_mode = layer && layer->get_data_mode() == 1;
    set_value(*this, -791, value(&section_layer::get_module_page_sections_flag_10000));
    set_shown(*this, -791, synthesis_mode);
    set_value(*this, -793, value(&section_layer::get_module_page_sections_flag_20000));
    set_shown(*this, -793, synthesis_mode);

    for (const section_value_row& r : section_values) {
        set_value(*this, r.tag, value(r.get));
        set_enabled(*this, r.tag, !plugin);
    }
    const int32_t output = layer ? layer->get_selected_sections_output() : -2;
    set_shown(*this, -325, output != -2 && !plugin);
    update_pan_controls();
    set_value(*this, -228, value(&section_layer::get_selected_sections_section_delay_time));
    set_enabled(*this, -228, !plugin);
    set_value(*this, -250, value(&section_layer::get_selected_sections_envelope_switch_4));
    set_enabled(*this, -250, !plugin);

    auto* module_stack = section_entry(*this, module_stack_entry);
    const bool effects_shown = layer && !plugin && (layer->get_flags() & 0x40000) != 0;
    if (module_stack) module_stack->setVisible(!effects_shown);
    for (int32_t tag : effect_list_tags) set_shown(*this, tag, effects_shown && section);

    auto* modifiers = dynamic_cast<VST::quendel::modifier_list_binding*>(section_entry(*this, modifier_list_entry));
    using dsp::sampler::automation_item;
    if (section) {
        set_value(*this, -373, bit_value(section->get_flags(), 0x4000));
        if (auto* menu = menu_binding<VST::quendel::section_menu_binding>(*this, -372)) menu->set_section_id(section->get_id());
        if (auto* menu = menu_binding<VST::quendel::envelope_menu_binding>(*this, -326)) menu->set_envelope(&section->envelope());
        if (section_effects)
            section_effects->set_modules(&section->effects(),
                                         make_address(automation_item::target_section_insert, set_index, layer->get_id(),
                                                      section->get_id(), 0, 0),
                                         1);
        if (module_rack) module_rack->set_modules(&section->modifiers(), &layer->get_modules());
        if (modifiers) modifiers->set_modifiers(&section->modifiers(), &layer->get_modules(), section->get_id());
        set_enabled(*this, -26, true);
        set_enabled(*this, -277, true);
        set_shown(*this, -365, false);
        set_shown(*this, -417, true);
        if (main_view) main_view->redraw_first_page();
        set_shown(*this, tag_effect_switch, !plugin);
        if (auto* button = control_as<VST::Controls::CVSTControl>(tag_effect_switch)) {
            button->bitmap_offsets[0] = platform::gui::CPoint(section->effects().size() == 0 ? empty_chain_offset : effects_offset, 0);
            button->setDirty(true);
        }
        for (const section_address_row& r : section_addresses) {
            // The option menu's address names no layer set and no layer.
            const bool menu = r.tag == tag_section_options_menu;
            set_address(*this, r.tag,
                        make_address(automation_item::target_section_parameter, menu ? 0 : set_index,
                                     menu ? 0 : layer->get_id(), section->get_id(), 0, r.parameter,
                                     r.tag == tag_filter_frequency ? -3.0f : 0.0f));
        }
    } else {
        if (auto* menu = menu_binding<VST::quendel::section_menu_binding>(*this, -372)) menu->set_section_id(0);
        if (auto* menu = menu_binding<VST::quendel::envelope_menu_binding>(*this, -326)) menu->set_envelope(nullptr);
        if (section_effects) section_effects->clear_modules();
        if (module_rack) module_rack->clear();
        if (modifiers) modifiers->clear();
        set_enabled(*this, -26, false);
        set_enabled(*this, -277, false);
        set_shown(*this, -365, true);
        set_shown(*this, -417, false);
        if (main_view) main_view->redraw_first_page();
        set_shown(*this, tag_effect_switch, false);
    }
    for (const section_address_row& r : section_addresses) set_automation_on(*this, r.tag, section != nullptr);

    for (int32_t entry : mapping_list_entries)
        if (auto* list = dynamic_cast<VST::quendel::mapping_sections_display_edit*>(section_entry(*this, entry)))
            list->set_layer(layer);

    set_value(*this, -185, value(&section_layer::get_selected_sections_switch_40));
    set_enabled(*this, -185, !plugin);
    set_value(*this, -285, value(&section_layer::get_selected_sections_filter_resonance));
    const float frequency = value(&section_layer::get_selected_sections_filter_frequency);
    set_value(*this, tag_filter_frequency, frequency);
    // The knob's fourth-root law passes the markers on: -1 differing, -2 none.
    set_value(*this, -336, fourth_root(frequency));
    update_section_option_controls();
    redraw(*this, -364);
    set_shown(*this, -364, !plugin);

    const int32_t direction = layer ? layer->get_selected_sections_play_direction() : -2;
    set_shown(*this, -341, direction != -2 && !plugin);
    const int32_t key = layer ? layer->get_selected_sections_keyswitch_key() : -3;
    set_enabled(*this, -342, key != -2 && !plugin);
    set_shown(*this, -343, key != -1 && !plugin);
    set_value(*this, -343, value(&section_layer::get_selected_sections_keyswitch_active));

    set_value(*this, -607, layer ? bit_value(layer->get_flags(), 0x10000000) : 0.0f);
    set_value(*this, -608, layer ? bit_value(layer->get_second_flags(), 0x8) : 0.0f);
    set_enabled(*this, -326, !plugin);
    for (int32_t tag : {-651, -652, -653}) set_shown(*this, tag, plugin);
    set_shown(*this, -74, !plugin);
}

void CVSTEffectEditor::update_pan_controls() {
    const section_layer* layer = lookup_selected_layer(engine);
    // Surround layouts (2 and above) have no pan.
    const bool pan = !layer || layer->get_output_configuration().get_layout_id() < 2;
    set_enabled(*this, -3, pan);
    set_enabled(*this, -40, pan);
    set_enabled(*this, -225, pan && !(layer && layer->is_plugin_layer()));
}

void CVSTEffectEditor::update_section_option_controls() {
    section_layer* layer = lookup_selected_layer(engine);
    bool plugin_section = false;
    float filter = no_value;
    float own_filter = no_value;
    if (layer) {
        const dsp::sampler::keygroup* single = layer->get_single_edit_selected_section();
        plugin_section = single && single->is_layer_section();
        filter = layer->get_selected_sections_switch_40();
        own_filter = layer->get_selected_sections_switch_8();
    }
    for (int32_t tag : {-335, -285, -187, -336}) set_enabled(*this, tag, filter == 1.0f);
    set_enabled(*this, -248, !plugin_section);
    set_shown(*this, tag_section_options_menu,
              layer != nullptr && (plugin_section || own_filter == 1.0f) && filter != 0.0f);
}
