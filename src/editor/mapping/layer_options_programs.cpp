// The layer menu's "save to my favorites..." and "save as midi program...": the layer written
// into the favourites folder, or into a "Bank NNN" folder of the MIDI-programs folder as
// "PPP name.qwil", where a bank select and program change find it again. A program name that
// would place the file outside its bank folder is refused like an empty one. The new program
// is written first (renamed into place once whole); the older files of the same number go
// only after that, so a failing write loses nothing. Both commands rebuild the menu so that
// the new file is listed at once.
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"
#include "editor/mapping/layer_options.h"
#include "editor/mapping/layer_options_reports.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "plugin/hd_access.h"
#include "plugin/modal_dialogs.h"
#include "plugin/program_change_layer_loader.h"

namespace VST::quendel {

namespace {

constexpr const char* layer_programs_file_type = "qwil";
constexpr const char* layer_programs_library_favorites = "layers/my favorites";
// A dialog that confirms wrong values for ever still lets the GUI thread go in the end.
constexpr int layer_programs_max_attempts = 100;

// Names that would leave the bank folder, or end the file name early.
bool layer_programs_name_escapes(const std::string& name) {
    return name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
}

} // namespace

void layer_options_ex::took_file(int32_t layer, const std::string& path, const std::string& name) {
    std::string url;
    try {
        if (sources.files) url = sources.files->get_url_for_file(files::filepath(path));
    } catch (const err::exception&) {
        // Outside every root: the layer keeps no URL to save to again.
    }
    if (dsp::sampler::layer_audio* saved = engine.get_layer(layer)) {
        saved->set_name(name);
        saved->set_file_url(url);
        saved->set_modified(false);
    }
}

void layer_options_ex::save_to_favorites(platform::option_menu::native_view* view, int32_t layer) {
    dsp::sampler::layer_audio* current = engine.get_layer(layer);
    if (!current) return;
    const save_place place = choose_save_place(view, current->get_name(), layer_programs_library_favorites, true);
    if (place.path.empty()) return;
    try {
        if (!write_layer(layer, place.path, place.base_name)) return;
    } catch (...) {
        layer_menu_reports::report_save(view);
        return;
    }
    took_file(layer, place.path, place.base_name);
    rebuild();
}

bool layer_options_ex::ask_program(save_program_info& info, const void* parent) const {
    for (int attempt = 0; attempt < layer_programs_max_attempts; ++attempt) {
        if (program_dialog)
            program_dialog(info);
        else
            platform::run_save_midi_program_dialog(info);
        if (!info.confirmed) return false;
        // The name first; negative numbers fail the unsigned tests.
        const char* problem = nullptr;
        if (info.name.empty())
            problem = no_program_name_text;
        else if (layer_programs_name_escapes(info.name))
            problem = bad_program_name_text;
        else if (uint32_t(info.bank) > uint32_t(highest_bank))
            problem = bank_range_text;
        else if (uint32_t(info.program) > uint32_t(highest_program))
            problem = program_range_text;
        if (!problem) return true;
        layer_menu_reports::alert(problem, parent);
    }
    return false;
}

files::filepath layer_options_ex::programs_folder(const filter_library& filter) const {
    using loader = oberlune::program_change_layer_loader;
    std::string spelled;
    if (!filter.own_folders()) {
        files::filepath found = files::find_folder_ignoring_case(filter.user_folder, loader::library_programs_path, spelled);
        return found.is_valid() ? found : files::get_or_create_folder_path(filter.user_folder, loader::library_programs_path);
    }
    if (!sources.hd) return {};
    // The menu's URLs say "midi programs", the user folder makes "Midi Programs": one folder.
    const files::filepath user = sources.hd->get_settings().get_user_folder();
    files::filepath found = files::find_folder_ignoring_case(user, loader::library_programs_path, spelled);
    return found.is_valid() ? found : sources.hd->get_user_folder(hd_access::midi_programs_folder);
}

void layer_options_ex::save_as_program(platform::option_menu::native_view* view, int32_t layer) {
    using loader = oberlune::program_change_layer_loader;
    dsp::sampler::layer_audio* current = engine.get_layer(layer);
    if (!current) return;
    save_program_info info;
    info.name = current->get_name();
    info.parent_window = view;
    try {
        if (!ask_program(info, view)) return;
    } catch (...) {
        layer_menu_reports::report_load(view);
        return;
    }
    const std::string prefix = loader::program_prefix(info.program);
    files::file_name file(prefix + " " + info.name);
    file.ensure_extension(layer_programs_file_type);
    std::string path;
    std::vector<files::filepath> older;
    try {
        const files::filepath programs = programs_folder(find_filter_library());
        if (!programs.is_valid()) throw err::runtime_error("cannot save the midi program! no folder for midi programs");
        const std::string bank_name = loader::bank_folder_name(info.bank);
        const files::filepath bank = files::get_or_create_folder_path(programs, bank_name);
        if (!bank.is_valid()) {
            std::string message("cannot save the midi program! the folder cannot be made:\n");
            message += programs.get_path();
            message += '/';
            message += bank_name;
            throw err::runtime_error(message);
        }
        for (files::directory_iterator entry(bank), end; entry != end; ++entry) {
            // A folder is never a program: removing one would take everything in it.
            if (!entry.current.is_folder() && loader::matches(entry.current.get_name(), prefix))
                older.push_back(entry.current);
        }
        if (!older.empty() &&
            !platform::message_box_ok_cancel(replace_program_question, platform::alert_title, view))
            return;
        path = bank.get_path() + "/" + file.get_file_name();
        if (!write_layer(layer, path, info.name)) return;
    } catch (...) {
        layer_menu_reports::report_save(view);
        return;
    }
    // The new program is whole: only now the older ones of its number go. The file of the
    // same name was replaced by the rename.
    for (const files::filepath& old : older)
        if (old.get_name() != file.get_file_name()) files::remove_file(old);
    took_file(layer, path, info.name);
    rebuild();
}

} // namespace VST::quendel
