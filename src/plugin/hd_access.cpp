#include "plugin/hd_access.h"

#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"

using lock_holder = platform::sys::scoped_lock<platform::sys::spin_lock>;

hd_access::hd_access(quendel::settings::global_settings& settings) : settings_(settings) {}

files::filepath hd_access::get_user_folder(const std::string& relative) const {
    const files::filepath user = settings_.get_user_folder();
    if (!user.is_valid()) return files::filepath();
    return files::get_or_create_folder_path(user, relative);
}

std::string hd_access::get_section_clipboard() const {
    lock_holder hold(lock_);
    return section_clipboard_;
}

void hd_access::set_section_clipboard(std::string chunk) {
    lock_holder hold(lock_);
    section_clipboard_.swap(chunk);
}

files::filepath hd_access::open_one(const char* start_folder, const void* parent_window, const std::string& title) {
    return platform::open_file_dialog(title, get_user_folder(start_folder), {}, nullptr, parent_window);
}

files::filepath hd_access::choose_layer_file(const void* parent_window) {
    files::filepath chosen = open_one(layers_folder, parent_window);
    if (chosen.is_valid()) add_recent_layer(chosen);
    return chosen;
}

files::filepath hd_access::choose_layer_set_file(const void* parent_window) {
    return open_one(layer_sets_folder, parent_window);
}

files::filepath hd_access::choose_project_file(const void* parent_window) {
    return open_one(projects_folder, parent_window, open_project_title);
}

files::filepath hd_access::open_section_file(const void* parent_window) {
    files::filepath start;
    {
        lock_holder hold(lock_);
        start = section_folder_;
    }
    if (!start.is_valid() || !start.exists()) start = get_user_folder(sections_folder);
    files::filepath chosen_folder;
    files::filepath chosen = platform::open_file_dialog(std::string(), start, {}, &chosen_folder, parent_window);
    if (chosen.is_valid()) {
        lock_holder hold(lock_);
        section_folder_ = chosen_folder;
    }
    return chosen;
}

void hd_access::open_section_files(std::vector<files::filepath>& chosen, const void* parent_window) {
    open_many(section_folder_, sections_folder, chosen, parent_window);
}

void hd_access::choose_audio_files(std::vector<files::filepath>& chosen, const void* parent_window) {
    open_many(audio_import_folder_, audio_files_folder, chosen, parent_window, import_audio_title,
              {audio_files_filter, {"wav", "wave", "aif", "aiff", "aifc", "ogg"}});
}

void hd_access::choose_midi_files(std::vector<files::filepath>& chosen, const void* parent_window) {
    open_many(midi_import_folder_, midi_files_folder, chosen, parent_window, import_midi_title,
              {midi_files_filter, {"mid", "midi", "smf"}});
}

void hd_access::open_many(files::filepath& remembered, const char* first_folder,
                          std::vector<files::filepath>& chosen, const void* parent_window) {
    open_many(remembered, first_folder, chosen, parent_window, std::string(), {});
}

void hd_access::open_many(files::filepath& remembered, const char* first_folder,
                          std::vector<files::filepath>& chosen, const void* parent_window, const std::string& title,
                          const platform::file_type_group& types) {
    files::filepath start;
    {
        lock_holder hold(lock_);
        start = remembered;
    }
    if (!start.is_valid() || !start.exists()) start = get_user_folder(first_folder);
    files::filepath chosen_folder;
    platform::open_files_of_types(chosen, title, start, types, &chosen_folder, parent_window);
    if (!chosen.empty()) {
        lock_holder hold(lock_);
        remembered = chosen_folder;
    }
}

bool hd_access::save_in(const char* start_folder, files::filepath& folder, std::string& file_name,
                        const std::string& file_type, const void* parent_window) {
    files::filepath chosen = get_user_folder(start_folder);
    std::string name = file_name;
    if (!platform::save_file_dialog(std::string(), chosen, name, file_type, parent_window)) return false;
    folder = chosen;
    file_name = name;
    return true;
}

bool hd_access::choose_layer_save_location(files::filepath& folder, std::string& file_name,
                                           const void* parent_window, const std::string& file_type) {
    return save_in(layers_folder, folder, file_name, file_type, parent_window);
}

bool hd_access::choose_favorite_save_location(files::filepath& folder, std::string& file_name,
                                              const void* parent_window, const std::string& file_type) {
    return save_in(favorites_folder, folder, file_name, file_type, parent_window);
}

bool hd_access::choose_layer_set_save_location(files::filepath& folder, std::string& file_name,
                                               const void* parent_window) {
    return save_in(layer_sets_folder, folder, file_name, "qwis", parent_window);
}

bool hd_access::choose_project_save_location(files::filepath& folder, std::string& file_name,
                                             const void* parent_window) {
    return save_in(projects_folder, folder, file_name, "qwip", parent_window);
}

bool hd_access::save_section_file_dialog(files::filepath& folder, std::string& file_name,
                                         const void* parent_window) {
    return save_in(sections_folder, folder, file_name, "qwis", parent_window);
}
