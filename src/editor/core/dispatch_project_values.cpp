// The dispatcher's rows of the project's and the selected layer set's values (volume, tune,
// reference pitch, tempo, preview volume, options) and the search field above the layer list.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/core/dispatch_bindings.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/control.h"
#include "gui/frame.h"

namespace VST::quendel::dispatch {

namespace {

constexpr int32_t values_tag_project_tune = -290;
constexpr int32_t values_tag_project_reference = -322;
constexpr int32_t values_tag_set_tune = -299;
constexpr int32_t values_tag_set_reference = -324;
constexpr int32_t values_tag_follow_host = -332;
constexpr int32_t values_tag_tempo = -333;
constexpr int32_t values_tag_host_tempo = -334;
constexpr int32_t values_tag_search = -329;
constexpr int32_t values_tag_clear_search = -330;
constexpr int32_t values_tag_open_search = -331;
constexpr int32_t values_tag_layer_list = -304;

// Of each display pair one is seen at a time.
void values_show_pair(CVSTEffectEditor& editor, int32_t shown, int32_t hidden) {
    set_shown(editor, hidden, false);
    set_shown(editor, shown, true);
}

// The layer options menu filters its items by the engine's search text.
void values_rebuild_layer_options(CVSTEffectEditor& editor) {
    if (auto* menu = dynamic_cast<layer_search_binding*>(editor.shared_menus.get_layer_options())) {
        menu->set_search_text(editor.engine.get_search_text());
        menu->rebuild();
    }
}

} // namespace

float tempo_of(float v) {
    const float w = std::clamp(v, 0.0f, 1.0f);
    return float(int32_t(w * 998000.0f + 0.5f)) * 0.001f + 1.0f;
}

void set_project_volume(dispatch_call& call) { call.current.set_volume_normalized(call.value); }

void set_project_tune(dispatch_call& call) { project_set_master_tune(call.current, call.value); }

void set_project_reference_pitch(dispatch_call& call) { project_set_reference_pitch(call.current, call.value); }

void show_project_tuning_mode(dispatch_call& call) {
    if ((call.current.get_flags() & project::flag_tune_by_reference_pitch) != 0)
        values_show_pair(call.editor, values_tag_project_reference, values_tag_project_tune);
    else
        values_show_pair(call.editor, values_tag_project_tune, values_tag_project_reference);
}

void set_set_volume(dispatch_call& call) { call.set.set_volume_normalized(call.value); }

void set_set_tune(dispatch_call& call) { dsp::sampler::multi_set_master_tune(call.set, call.value); }

void set_set_reference_pitch(dispatch_call& call) { dsp::sampler::multi_set_reference_pitch(call.set, call.value); }

void show_set_tuning_mode(dispatch_call& call) {
    if ((call.set.get_flags() & dsp::sampler::multi::flag_tune_by_reference_pitch) != 0)
        values_show_pair(call.editor, values_tag_set_reference, values_tag_set_tune);
    else
        values_show_pair(call.editor, values_tag_set_tune, values_tag_set_reference);
}

void switch_selected_only(dispatch_call& call) {
    dsp::sampler::multi& set = call.set;
    const uint32_t bit = dsp::sampler::multi::flag_selected_only;
    set.set_flags(call.pressed() ? set.get_flags() | bit : set.get_flags() & ~bit);
    set.set_modified();
    redraw(call.editor, values_tag_layer_list);
}

void switch_follow_host_tempo(dispatch_call& call) {
    const bool following = call.current.set_follow_host_tempo(call.pressed());
    if (following)
        values_show_pair(call.editor, values_tag_host_tempo, values_tag_tempo);
    else
        values_show_pair(call.editor, values_tag_tempo, values_tag_host_tempo);
    set_value_and_redraw(call.editor, values_tag_follow_host, following ? 1.0f : 0.0f);
}

void set_project_tempo(dispatch_call& call) { call.current.set_tempo(tempo_of(call.value)); }

void set_preview_volume(dispatch_call& call) { call.current.set_preview_volume_normalized(call.value); }

void search_layers(dispatch_call& call) {
    call.editor.engine.set_search_text(text_of(call.control));
    values_rebuild_layer_options(call.editor);
}

void choose_recent_search(dispatch_call& call) {
    values_rebuild_layer_options(call.editor);
    set_text(call.editor, values_tag_search, call.editor.engine.get_search_text());
}

void clear_search(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    if (!call.pressed() || !control_of(e, values_tag_search)) return;
    set_text(e, values_tag_search, std::string());
    e.engine.set_search_text(std::string());
    values_rebuild_layer_options(e);
    // The search's results show in the layer list.
    if (e.layer_edit_view) e.layer_edit_view->setDirty(true);
}

void open_search(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    if (!call.pressed()) return;
    set_shown(e, values_tag_search, true);
    set_shown(e, values_tag_clear_search, true);
    set_shown(e, values_tag_open_search, false);
    if (platform::gui::CView* field = e.control_by_tag(values_tag_search); field && e.getFrame())
        e.getFrame()->setFocusView(field);
}

} // namespace VST::quendel::dispatch
