// The layer-level rows of the mapping page's audio browser (folder up, root, refresh, its
// option and display menus), the mapping-model menu with its key menu, and the import of the
// files selected there into the selected layer under the busy cover.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/url/sample_url.h"
#include "controls/option_menu_control.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_import_menu.h"
#include "engine/import/import_audio_files.h"
#include "engine/import/import_info.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"
#include "plugin/global_settings.h"

namespace VST::quendel::dispatch {

namespace {

constexpr int32_t mapping_rows_model_menu = -401;
constexpr int32_t mapping_rows_key_menu = -402;
constexpr int32_t mapping_rows_list_entry = 398;
// The mapping browser view's message: the browser's controls follow its state.
constexpr int32_t mapping_rows_browser_changed = 0x1002C;
constexpr int32_t mapping_rows_cover_on = 0x10023;
constexpr int32_t mapping_rows_cover_off = 0x10024;
constexpr int32_t mapping_rows_full_update = 0x1000F;
constexpr int32_t mapping_rows_layer_list = 0x10019;

::quendel::audio_browser_info& mapping_rows_browser(dispatch_call& call) {
    return *call.editor.mapping_browser_info;
}

// The controls around the browser follow it, and the page is drawn again.
void mapping_rows_after_change(dispatch_call& call) {
    call.editor.message(mapping_rows_browser_changed, nullptr);
    if (call.editor.main_view) call.editor.main_view->setDirty(true);
}

int32_t mapping_rows_model(dispatch_call& call) {
    auto* control = call.editor.control_as<VST::Controls::dynamic_option_menu_ex>(mapping_rows_model_menu);
    auto* menu = control ? dynamic_cast<VST::quendel::browser_import_menu*>(control->get_menu()) : nullptr;
    return menu ? menu->value : 0;
}

// The chromatic and one-key models place the files from a key.
bool mapping_rows_model_takes_key(int32_t model) {
    const int32_t kind = model & 0xFF00;
    return kind == 0x300 || kind == 0x400;
}

// Whatever way the import ends, the cover goes, the pages follow the layer and the layer
// list is bound anew.
class mapping_rows_closing {
public:
    explicit mapping_rows_closing(CVSTEffectEditor& editor) : editor_(editor) {}
    ~mapping_rows_closing() {
        for (int32_t id : {mapping_rows_cover_off, mapping_rows_full_update, mapping_rows_layer_list}) {
            try {
                editor_.message(id, nullptr);
            } catch (...) {
                // The events after a failed import must not hide its error.
            }
        }
        if (platform::gui::CFrame* frame = editor_.getFrame()) frame->setDirty(true);
    }
    mapping_rows_closing(const mapping_rows_closing&) = delete;
    mapping_rows_closing& operator=(const mapping_rows_closing&) = delete;

private:
    CVSTEffectEditor& editor_;
};

} // namespace

mapping_folder_up_step mapping_folder_up(const std::string& path, std::string& folder) {
    if (path.empty()) return mapping_folder_up_step::nothing;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return mapping_folder_up_step::root;
    if (slash + 1 == path.size()) return mapping_folder_up_step::nothing;
    folder = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
    return mapping_folder_up_step::folder;
}

void mapping_folder_up(dispatch_call& call) {
    if (!call.pressed()) return;
    ::quendel::audio_browser_info& browser = mapping_rows_browser(call);
    std::string folder;
    switch (mapping_folder_up(browser.current_path, folder)) {
    case mapping_folder_up_step::nothing:
        break;
    case mapping_folder_up_step::root:
        browser.go_to_root();
        break;
    case mapping_folder_up_step::folder:
        browser.open_path(folder);
        break;
    }
    mapping_rows_after_change(call);
}

void mapping_go_to_root(dispatch_call& call) {
    if (!call.pressed()) return;
    mapping_rows_browser(call).go_to_root();
    mapping_rows_after_change(call);
}

void mapping_refresh(dispatch_call& call) {
    if (!call.pressed()) return;
    // The visible tree rescanned at the current path, then the rows rebuilt.
    mapping_rows_browser(call).refresh();
    mapping_rows_after_change(call);
}

void mapping_browser_changed(dispatch_call& call) {
    mapping_rows_after_change(call);
}

void mapping_set_option(dispatch_call& call) {
    mapping_rows_browser(call).show_details = call.value == 1.0f;
    // The Info column comes or goes at once.
    redraw(call.editor, -mapping_rows_list_entry);
}

void mapping_choose_model(dispatch_call& call) {
    set_shown(call.editor, mapping_rows_key_menu, mapping_rows_model_takes_key(mapping_rows_model(call)));
}

void mapping_import(dispatch_call& call) {
    if (!call.pressed()) return;
    CVSTEffectEditor& editor = call.editor;
    const int32_t model = mapping_rows_model(call);
    if (model == 0) return;
    // The key of the mapping page's own key menu, whichever type the browser page shows.
    const int32_t key = editor.global_browser_info->get_audio_browser_key();
    const int32_t root_key = std::clamp<int32_t>(editor.settings.default_root_key, 0, 127);
    ::import_info context(call.layer, &editor.engine, 60 - root_key);
    std::vector<::quendel::filez::sample_url> files;
    ::quendel::tell_if_stopped_short(mapping_rows_browser(call).collect_selected_urls(files), editor.getFrame());
    if (files.empty()) return;
    // A running audition stops before the files load.
    in_engine_section(editor.engine, [&] { editor.engine.get_project().stop_preview(); });
    mapping_rows_closing closing(editor);
    editor.message(mapping_rows_cover_on, nullptr);
    // The cover is drawn before the files load.
    editor.AEffGUIEditor::idle();
    dsp::sampler::import_audio_files(context, editor.audio_pools, files, model, key, editor.getFrame());
}

} // namespace VST::quendel::dispatch
