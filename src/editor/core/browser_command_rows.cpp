// The dispatcher's rows of the browser page: the type tabs, the navigation and option buttons
// and the import-layout menu among the whole plug-in's rows, and the load, add, import, play
// and stop buttons of the browser command list, each acting on the type the page shows.
#include <cstdint>

#include "controls/option_menu_control.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/layer_set_browser_display.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/project_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_import_menu.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/control.h"
#include "gui/frame.h"

namespace VST::quendel::dispatch {

namespace {

using commands_info = ::quendel::global_obl_browser_info;

// The type each tab stands for.
struct commands_tab {
    int32_t tag;
    int32_t type;
};
constexpr commands_tab commands_tabs[] = {
    {-532, commands_info::type_projects},   {-533, commands_info::type_layer_sets},
    {-534, commands_info::type_layers},     {-535, commands_info::type_sections},
    {-536, commands_info::type_midi_files}, {-537, commands_info::type_audio_files},
};

// The lists, one per type, at their entries.
constexpr int32_t commands_audio_list = -548;
constexpr int32_t commands_layer_list = -550;
constexpr int32_t commands_layer_set_list = -552;
constexpr int32_t commands_project_list = -554;
constexpr int32_t commands_section_list = -556;
constexpr int32_t commands_midi_list = -558;
constexpr int32_t commands_import_menu = -560;

commands_info& commands_browser(dispatch_call& call) {
    return *call.editor.global_browser_info;
}

bool commands_switch(const dispatch_call& call) {
    return call.value >= 0.5f;
}

void commands_redraw_frame(dispatch_call& call) {
    if (platform::gui::CFrame* frame = call.editor.getFrame()) frame->setDirty(true);
}

template <class Display> Display* commands_list(dispatch_call& call, int32_t tag) {
    return call.editor.control_as<Display>(tag);
}

// The audition plays through the selected layer, or the project without one: it stops.
void commands_stop_preview(dispatch_call& call) {
    sampler_engine& engine = call.editor.engine;
    in_engine_section(engine, [&] { engine.get_project().stop_preview(); });
}

} // namespace

void update_browser(dispatch_call& call) {
    call.editor.update_browser_controls();
}

void choose_browser_type(dispatch_call& call) {
    if (call.pressed())
        for (const commands_tab& tab : commands_tabs)
            if (tab.tag == call.tag) {
                commands_browser(call).browser_type = tab.type;
                commands_redraw_frame(call);
            }
    update_browser(call);
}

void browser_go_home(dispatch_call& call) {
    if (!call.pressed()) return;
    commands_browser(call).go_home();
    update_browser(call);
}

void browser_refresh(dispatch_call& call) {
    if (!call.pressed()) return;
    commands_browser(call).refresh();
    update_browser(call);
}

void browser_go_back(dispatch_call& call) {
    if (!call.pressed()) return;
    commands_browser(call).go_back();
    update_browser(call);
}

void browser_go_forward(dispatch_call& call) {
    if (!call.pressed()) return;
    commands_browser(call).go_forward();
    update_browser(call);
}

void browser_set_view_option(dispatch_call& call) {
    commands_browser(call).set_view_option(commands_switch(call));
    update_browser(call);
}

void browser_set_media_option(dispatch_call& call) {
    commands_browser(call).set_media_option(commands_switch(call));
    update_browser(call);
}

void browser_clear_search(dispatch_call& call) {
    if (!call.pressed()) return;
    commands_browser(call).clear_search();
    update_browser(call);
}

void browser_set_import_mode(dispatch_call& call) {
    auto* control = call.editor.control_as<VST::Controls::dynamic_option_menu_ex>(commands_import_menu);
    if (auto* menu =
            control ? dynamic_cast<VST::quendel::browser_import_menu*>(control->get_menu()) : nullptr)
        commands_browser(call).set_import_mode(menu->value);
    update_browser(call);
    commands_redraw_frame(call);
}

void browser_set_midi_option(dispatch_call& call) {
    commands_browser(call).set_midi_option(commands_switch(call));
    update_browser(call);
}

// ---- the browser command list ---------------------------------------------------------------------

void browser_import_selected(dispatch_call& call) {
    if (!call.pressed()) return;
    switch (commands_browser(call).browser_type) {
    case commands_info::type_audio_files:
        if (auto* list = commands_list<::quendel::audio_browser_display>(call, commands_audio_list))
            list->import_selected(true);
        return;
    case commands_info::type_midi_files:
        if (auto* list = commands_list<::quendel::midi_browser_display>(call, commands_midi_list))
            list->import_selected(true);
        return;
    default:
        return;
    }
}

void browser_load_selected(dispatch_call& call) {
    if (!call.pressed()) return;
    switch (commands_browser(call).browser_type) {
    case commands_info::type_layers:
        if (auto* list = commands_list<::quendel::layer_browser_display>(call, commands_layer_list))
            list->load_selected();
        return;
    case commands_info::type_layer_sets:
        if (auto* list = commands_list<::quendel::layer_set_browser_display>(call, commands_layer_set_list))
            list->load_selected();
        return;
    case commands_info::type_projects:
        if (auto* list = commands_list<::quendel::project_browser_display>(call, commands_project_list))
            list->load_selected();
        return;
    case commands_info::type_sections:
        if (auto* list = commands_list<::quendel::section_browser_display>(call, commands_section_list))
            list->load_selected();
        return;
    default:
        return;
    }
}

void browser_add_selected(dispatch_call& call) {
    if (!call.pressed()) return;
    switch (commands_browser(call).browser_type) {
    case commands_info::type_layers:
        if (auto* list = commands_list<::quendel::layer_browser_display>(call, commands_layer_list))
            list->append_selected();
        return;
    case commands_info::type_layer_sets:
        if (auto* list = commands_list<::quendel::layer_set_browser_display>(call, commands_layer_set_list))
            list->append_selected();
        return;
    default:
        return;
    }
}

void browser_play_selected(dispatch_call& call) {
    if (!call.pressed()) return;
    switch (commands_browser(call).browser_type) {
    case commands_info::type_audio_files:
        commands_stop_preview(call);
        if (auto* list = commands_list<::quendel::audio_browser_display>(call, commands_audio_list))
            list->audition_selected();
        return;
    case commands_info::type_midi_files:
        if (auto* list = commands_list<::quendel::midi_browser_display>(call, commands_midi_list))
            list->preview_selected_file();
        return;
    default:
        return;
    }
}

void browser_stop(dispatch_call& call) {
    if (!call.pressed()) return;
    switch (commands_browser(call).browser_type) {
    case commands_info::type_audio_files:
        commands_stop_preview(call);
        return;
    case commands_info::type_midi_files:
        // Only a single selected layer plays a MIDI file's preview.
        if (dsp::sampler::layer_audio* layer =
                in_engine_section(call.editor.engine, [&] { return call.set.get_selected_layer(); }))
            layer->reset_arranger();
        return;
    default:
        return;
    }
}

} // namespace VST::quendel::dispatch
