// The library tab's rows: rescan the installed libraries, add the libraries of chosen folders
// (each folder walked upward to the library it lies in), and remove the libraries chosen in the
// list after a question. After a rescan or an addition the content configuration is read anew.
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/platform/dialogs.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/oberlune_libraries.h"

namespace VST::quendel::dispatch {

namespace {

constexpr const char* library_alert_title = "Alert!";
constexpr const char* library_user_folder_alert = "you cannot add your user folder as library!";
constexpr const char* library_none_alert = "the selected folder contains no valid library!";

oberlune::global_data& library_global(CVSTEffectEditor& editor) {
    oberlune::global_data* global = editor.engine.get_services().host.global_data;
    if (!global) throw err::logic_error("library management: the engine has no global data!");
    return *global;
}

void library_list_changed(CVSTEffectEditor& editor) {
    if (editor.library_list) editor.library_list->setDirty(true);
}

// The folder's parent; the empty path above a volume's root or when it cannot be had.
files::filepath library_parent(const files::filepath& folder) {
    try {
        return folder.parent();
    } catch (const err::exception&) {
        return files::filepath();
    }
}

} // namespace

void rescan_libraries(dispatch_call& call) {
    if (!call.pressed()) return;
    oberlune::global_data& global = library_global(call.editor);
    global.get_libraries().rescan();
    global.rebuild_products();
    library_list_changed(call.editor);
}

void add_libraries(dispatch_call& call) {
    if (!call.pressed()) return;
    CVSTEffectEditor& e = call.editor;
    oberlune::global_data& global = library_global(e);
    std::vector<files::filepath> chosen;
    platform::choose_folders_dialog(chosen, "add library...", files::filepath(), {});
    bool added = false;
    bool any = false;
    for (const files::filepath& path : chosen) {
        if (!path.is_valid() || !path.is_folder()) continue;
        any = true;
        if (path == global.get_user_folder()) {
            e.alerts.show_later(library_user_folder_alert, library_alert_title);
            continue;
        }
        // Up to the folder that is a library, or past the volume's root; never up into the
        // user folder, whose own sub-folders make it look like one.
        for (files::filepath folder = path; folder.is_valid() && folder.exists(); folder = library_parent(folder)) {
            if (folder == global.get_user_folder()) break;
            if (!::quendel::settings::is_library_folder(folder)) continue;
            global.get_libraries().add_library(folder);
            global.rebuild_products();
            library_list_changed(e);
            added = true;
            break;
        }
    }
    if (!added && any) e.alerts.show_later(library_none_alert, library_alert_title);
}

bool asks_remove_libraries(CVSTEffectEditor& editor, float value) {
    if (value != 1.0f) return false;
    oberlune::global_data* global = editor.engine.get_services().host.global_data;
    return global && global->get_libraries().has_selected();
}

void remove_libraries(dispatch_call& call) {
    if (!call.pressed() || !call.confirmed) return;
    library_global(call.editor).get_libraries().remove_selected();
    library_list_changed(call.editor);
}

} // namespace VST::quendel::dispatch
