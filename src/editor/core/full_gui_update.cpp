// The full update: every control of the editor set from the engine's state, in a fixed order,
// after the controls are built and whenever so much may have changed that nothing less will do
// (another layer set, a loaded project or layer, an installed program change).
#include "base/err/exception.h"
#include "controls/bitmap_cache.h"
#include "controls/option_menu_control.h"
#include "editor/core/control_values.h"
#include "editor/core/main_view.h"
#include "editor/core/update_controls.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/playback_mode_menu.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/zone_editor.h"
#include "editor/mixer/channel_edit_view.h"
#include "controls/keyboard_display.h"
#include "editor/browser/global_obl_browser_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/control.h"
#include "gui/frame.h"
#include "gui/view_container.h"

using namespace VST::quendel::update;

namespace {

constexpr int32_t tag_page_switch = -302;
// The page switch's positions 0 to 8 stand for the pages 0 to 8.
constexpr float page_switch_steps = 8.0f;
constexpr int32_t tag_zone_editor = -28;
constexpr int32_t tag_zone_keyboard = -284;

// The two window layouts: the channel strip view's frame and drawing origin, the lower
// container's frame and mouse area, the top bar's background.
struct window_layout {
    platform::gui::CRect strip;
    platform::gui::CPoint strip_origin;
    platform::gui::CRect lower;
    uint32_t top_bar_bitmap;
};
constexpr window_layout narrow_layout{{1, 0, 572, 418}, {321, 221}, {320, 221, 893, 646}, 1};
constexpr window_layout wide_layout{{6, 0, 892, 418}, {6, 221}, {0, 221, 893, 646}, 31};
constexpr uint32_t layer_flag_wide = 0x20;

// The mixer's lists, by their entries: the channels, the groups and the selected channels.
constexpr int32_t mixer_list_entries[] = {260, 261, 328};

platform::gui::CView* update_entry(const table& t, int32_t entry) {
    return entry < int32_t(t.controls.size()) ? t.controls[std::size_t(entry)] : nullptr;
}

void bind_layer_menu(const table& t, int32_t tag, dsp::sampler::layer_audio* layer) {
    if (auto* menu = menu_binding<VST::quendel::layer_menu_binding>(t, tag)) menu->set_layer(layer);
}

} // namespace

void CVSTEffectEditor::apply_window_layout(const update_selection& s) {
    const window_layout& layout = s.layer && (s.layer->get_flags() & layer_flag_wide) == 0 ? narrow_layout : wide_layout;
    if (channel_strips) {
        channel_strips->setViewSize(layout.strip);
        channel_strips->set_background_origin(layout.strip_origin);
    }
    if (channel_panel) {
        channel_panel->setViewSize(layout.lower);
        channel_panel->setMouseableArea(layout.lower);
        channel_panel->setBackgroundOffset(platform::gui::CPoint(layout.lower.left, layout.lower.top));
        channel_panel->setDirty(true);
    }
    if (top_bar) top_bar->setBackground(get_bitmaps().get(layout.top_bar_bitmap));
}

void CVSTEffectEditor::restore_page() {
    // The project remembers its page (or the selected layer's, when each layer keeps its own).
    const int32_t page = in_engine_section(engine, [this] { return engine.get_project().get_edit_page(); });
    if (main_view) main_view->set_page(page);
    if (auto* page_switch = control_as<platform::gui::CControl>(tag_page_switch))
        page_switch->setValue(float(page) / page_switch_steps);
}

void CVSTEffectEditor::full_gui_update() {
    // No text field keeps editing a value about to be replaced.
    if (frame_) frame_->setFocusView(nullptr);
    err::log("full gui update", err::log_level_debug, err::log_file_and_console);
    update_selection s;
    s.current = &engine.get_project();
    // A selected layer set the project does not have ends the update here, every control as
    // it was.
    s.set = in_engine_section(engine, [this] { return &engine.get_project().get_selected_multi(); });
    s.layer = lookup_selected_layer(engine);
    s.plugin = s.layer && s.layer->is_plugin_layer();
    const bool sample_layer = s.layer && !s.plugin;

    update_tempo_controls();
    apply_window_layout(s);
    update_option_buttons(s);
    update_set_and_project(s);
    update_layer_page();
    update_layer_strip(s);
    update_controller_assignment_buttons();
    update_patch_texts(s);

    auto* zones = control_as<VST::quendel::zone_editor>(tag_zone_editor);
    if (zones) {
        zones->bind_layer(s.layer);
        if (auto* keyboard = control_as<VST::quendel::keyboard_display>(tag_zone_keyboard))
            keyboard->set_view(zones->get_key_scroll(), zones->get_horizontal_zoom());
    }
    if (auto* field = control_as<VST::quendel::section_text_edit>(-51)) {
        field->layer = s.layer;
        field->mode = 0;
        field->editing = false;
        field->setDirty(true);
    }
    if (auto* field = control_as<VST::quendel::alternate_text_edit>(-83)) {
        field->layer = s.layer;
        field->mode = 0;
        field->editing = false;
        field->setDirty(true);
    }
    bind_layer_menu(*this, -82, s.layer);
    bind_layer_menu(*this, -105, s.layer);
    update_alternate_and_legato();
    set_shown(*this, -165, sample_layer);
    update_remaining_controls(s, 17);
    update_browser_controls();
    if (auto* menu = control_as<VST::Controls::dynamic_option_menu_ex>(-57))
        if (auto* modes = dynamic_cast<VST::quendel::playback_mode*>(menu->get_menu()); modes && modes->layer != s.layer)
            modes->layer = s.layer;
    set_enabled(*this, -80, sample_layer);
    set_enabled(*this, -497, sample_layer);
    update_remaining_controls(s, 20);

    restore_page();
    update_remaining_controls(s, 22);

    dsp::mixer::mixer* mixer = &s.current->get_mixer();
    if (auto* strips = dynamic_cast<VST::quendel::mixer_view_binding*>(static_cast<platform::gui::CView*>(channel_strips)))
        strips->set_mixer(mixer);
    for (int32_t entry : mixer_list_entries)
        if (auto* list = dynamic_cast<VST::quendel::mixer_view_binding*>(update_entry(*this, entry))) list->set_mixer(mixer);
    update_remaining_controls(s, 24);
    update_mapping_browser_controls();
    update_surround_output_controls();
    editor_event(0x10000, nullptr);

    update_section_page();
    update_tuning_area();
    if (no_layer_overlay) no_layer_overlay->setDirty(true);
    if (several_layers_overlay) several_layers_overlay->setDirty(true);
    // A plug-in layer has no samples to browse for.
    for (int32_t tag : {-535, -536, -537}) set_shown(*this, tag, !s.plugin);
    // A browser left on one of those types goes back to the layers, and its page with it.
    if (s.plugin && global_browser_info && global_browser_info->browser_type >= 3) {
        global_browser_info->browser_type = 0;
        update_browser_controls();
    }
    update_remaining_controls(s, 29);
    rebuild_custom_panel();
}
