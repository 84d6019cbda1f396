#pragma once
// The file dialogs of the whole process over the user's standard folders: where layers,
// layer sets, projects, section files and imports are opened from and saved to. It also
// keeps what every plug-in instance shares there: the section clipboard and the remembered
// section, audio and MIDI folders. The recent layers are the settings' list.
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "base/platform/dialogs.h"
#include "plugin/global_settings.h"
#include "sys/spin_lock.h"

class hd_access {
public:
    // The user's standard folders, below the user folder.
    static constexpr const char* layer_sets_folder = "layer sets";
    static constexpr const char* layers_folder = "layers";
    static constexpr const char* audio_files_folder = "audio files";
    static constexpr const char* projects_folder = "projects";
    static constexpr const char* midi_files_folder = "midi files";
    static constexpr const char* sections_folder = "Sections";
    static constexpr const char* favorites_folder = "layers/my favorites";
    static constexpr const char* midi_programs_folder = "layers/Midi Programs";
    // The import dialogs say what they open and offer those files first.
    static constexpr const char* import_audio_title = "Import Audio Files";
    static constexpr const char* import_midi_title = "Import MIDI Files";
    // The project chooser says what it opens, as the settings' open dialogs do ("Open " and
    // what they open).
    static constexpr const char* open_project_title = "Open Project";
    static constexpr const char* audio_files_filter = "audio files";
    static constexpr const char* midi_files_filter = "midi files";

    // settings must outlive this object.
    explicit hd_access(quendel::settings::global_settings& settings);
    hd_access(const hd_access&) = delete;
    hd_access& operator=(const hd_access&) = delete;

    quendel::settings::global_settings& get_settings() const noexcept { return settings_; }
    // The standard folder below the user folder, made when missing; empty when it cannot be.
    files::filepath get_user_folder(const std::string& relative) const;

    std::vector<std::string> get_recent_layers() const { return settings_.recent_layers.get(); }
    void add_recent_layer(const files::filepath& file) { settings_.add_recent_layer(file); }

    // One section-file chunk, shared by every instance; empty at start.
    std::string get_section_clipboard() const;
    void set_section_clipboard(std::string chunk);

    // Open dialogs: the chosen path, the empty path when cancelled.
    files::filepath choose_layer_file(const void* parent_window = nullptr);
    files::filepath choose_layer_set_file(const void* parent_window = nullptr);
    files::filepath choose_project_file(const void* parent_window = nullptr);
    files::filepath open_section_file(const void* parent_window = nullptr);
    void open_section_files(std::vector<files::filepath>& chosen, const void* parent_window = nullptr);
    // Several files, starting in the remembered import folder; the first one's folder is
    // remembered.
    void choose_audio_files(std::vector<files::filepath>& chosen, const void* parent_window = nullptr);
    void choose_midi_files(std::vector<files::filepath>& chosen, const void* parent_window = nullptr);

    // Save dialogs: true with folder and name when confirmed; nothing changes otherwise.
    bool choose_layer_save_location(files::filepath& folder, std::string& file_name, const void* parent_window,
                                    const std::string& file_type);
    bool choose_favorite_save_location(files::filepath& folder, std::string& file_name, const void* parent_window,
                                       const std::string& file_type);
    bool choose_layer_set_save_location(files::filepath& folder, std::string& file_name,
                                        const void* parent_window = nullptr);
    bool choose_project_save_location(files::filepath& folder, std::string& file_name,
                                      const void* parent_window = nullptr);
    bool save_section_file_dialog(files::filepath& folder, std::string& file_name,
                                  const void* parent_window = nullptr);

private:
    files::filepath open_one(const char* start_folder, const void* parent_window, const std::string& title = {});
    bool save_in(const char* start_folder, files::filepath& folder, std::string& file_name,
                 const std::string& file_type, const void* parent_window);
    // Multi-file open starting in (and updating) a remembered folder: untitled over all files,
    // or under the title with the named types offered first.
    void open_many(files::filepath& remembered, const char* first_folder, std::vector<files::filepath>& chosen,
                   const void* parent_window);
    void open_many(files::filepath& remembered, const char* first_folder, std::vector<files::filepath>& chosen,
                   const void* parent_window, const std::string& title, const platform::file_type_group& types);

    quendel::settings::global_settings& settings_;
    mutable platform::sys::spin_lock lock_;
    std::string section_clipboard_;
    files::filepath section_folder_;
    files::filepath audio_import_folder_;
    files::filepath midi_import_folder_;
};
