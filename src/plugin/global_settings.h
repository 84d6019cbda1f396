#pragma once
// The user's settings of the whole process: "settings.cfg" in the preferences folder, one
// section "Setup" of "key = value" lines. Reading never fails: a missing, unreadable or
// outdated file gives the defaults, and every value is brought into its range. Only write()
// touches the file, replacing it whole.
//
// The editor's dispatcher sets the fields directly; normalize() applies the reader's rules
// again before they are used or written.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "engine/engine_settings.h"
#include "sys/spin_lock.h"

namespace quendel::settings {

inline constexpr const char* settings_file_name = "settings.cfg";
// What a failed write says first, before the error that names the file.
inline constexpr const char* settings_not_saved = "The settings were not saved: ";
inline constexpr const char* settings_section = "Setup";
// Files written before this version hold values of another meaning: they are not read.
inline constexpr const char* settings_version = "1.0.3";

// Most recent first; an equal entry moves to the front; cut to the maximum. Shared by the
// GUI threads of every plug-in instance, hence the lock.
class recent_file_list {
public:
    explicit recent_file_list(std::size_t maximum) : maximum_(maximum) {}

    void add(const std::string& path);
    std::vector<std::string> get() const;
    void clear();
    std::size_t get_maximum() const noexcept { return maximum_; }

private:
    mutable platform::sys::spin_lock lock_;
    std::vector<std::string> items_;
    std::size_t maximum_;
};

// The user folder's place in the documents folder unless the settings name another.
inline constexpr const char* user_folder_in_documents = "HOLVO/Oberlune";

// Dotted version text as four numbers; missing or unreadable pieces are 0.
struct version_number {
    int32_t major = 0, minor = 0, patch = 0, build = 0;
    friend auto operator<=>(const version_number&, const version_number&) = default;
};
version_number parse_version(const std::string& text) noexcept;

class global_settings {
public:
    static constexpr int32_t max_outputs = 64;
    static constexpr int32_t min_preload = 100, max_preload = 3000;
    static constexpr int32_t page_granule = 4096, min_block_size = 4096, max_block_size = 65536;
    static constexpr int32_t max_cache_time_ms = 20000;
    static constexpr int32_t max_minimum_mb_ram = 512;
    static constexpr int32_t first_import_channels = 3, last_import_channels = 9;
    static constexpr std::size_t max_recent_layers = 10, max_recent_audio_files = 10;

    // The defaults; folder is where write() puts the file (the empty path: nowhere).
    explicit global_settings(const files::filepath& folder = files::filepath());
    global_settings(const global_settings&) = delete;
    global_settings& operator=(const global_settings&) = delete;

    // Reads "settings.cfg" of the folder. Whatever goes wrong is logged and leaves the
    // defaults (a file of an older version among them): the plug-in always starts. A file
    // that cannot be read, or is no settings file at all, is kept as it is: write() leaves it
    // alone from then on, which is logged once.
    void read();
    // The same for a text already in memory (the whole file).
    void read_text(const std::string& text);
    // The text that write() stores.
    std::string write_text() const;
    // Replaces the file through a temporary one; throws when it cannot (the old file stays).
    // Does nothing while the file is kept.
    void write() const;
    bool keeps_file() const noexcept { return kept_; }

    // Back to the defaults, the folder kept.
    void reset();
    // The reader's rules: ranges, rounding, both output counts 0, surround channel without
    // surround mode, processors online, import layouts of the wrong channel count.
    void normalize();

    // Below 1: every processor (-1); above the processors online: that number.
    void set_cpu_cores_to_use(int32_t cores) noexcept;
    // Stores the layout when it has n channels (3..9); false otherwise.
    bool set_import_layout(int32_t channels, int32_t layout_id) noexcept;
    // The layout for files of n channels; -1 for none.
    int32_t get_import_layout(int32_t channels) const noexcept;

    // What a new engine takes over.
    sampler_engine_settings get_engine_settings() const noexcept;

    const files::filepath& get_folder() const noexcept { return folder_; }
    // The folder of "user folder" when it exists, else the default user folder (made when
    // missing); the empty path when neither can be had.
    files::filepath get_user_folder() const;
    // "HOLVO/Oberlune" in the user's documents, made when missing; empty when there is none.
    static files::filepath default_user_folder();
    // The quick link folder 1..3 when it exists; the empty path otherwise.
    files::filepath get_quick_link(int index) const;

    // File dialogs that remember their folder by dialog name; a chosen file also goes to the
    // recent list of its kind where it has one. All give the empty path (or nothing) when
    // cancelled.
    files::filepath choose_open_file(const std::string& name, const void* parent_window = nullptr);
    files::filepath choose_import_file(const std::string& name, const void* parent_window = nullptr);
    std::vector<files::filepath> choose_import_files(const std::string& name, const void* parent_window = nullptr);
    files::filepath choose_audio_file(const void* parent_window = nullptr);
    // Save dialog for a ".mid" file: true with folder and name when confirmed.
    bool choose_midi_export_file(files::filepath& folder, std::string& file_name,
                                 const void* parent_window = nullptr);

    // The folder a dialog of that name starts in: the one remembered, else the user folder.
    files::filepath get_remembered_folder(const std::string& dialog) const;
    void remember_folder(const std::string& dialog, const files::filepath& folder);

    void add_recent_layer(const files::filepath& file) { recent_layers.add(file.get_path()); }
    // Regular files only: a pipe or device named like an audio file is never offered again.
    void add_recent_audio_file(const files::filepath& file);

    // "stereo outputs", "mono outputs": 0..64 each; both 0 gives one stereo output. A fresh
    // store has one stereo output: the hosts of this platform read only the output count and
    // spread more channels unpredictably. A stored file keeps its counts.
    int32_t stereo_outputs = 1;
    int32_t mono_outputs = 0;
    bool surround_mode = false;
    // "standard output channel": 0 "stereo", 1..3 "surround 1".."surround 3".
    int32_t standard_output_channel = 0;
    // "rf-hdd preload": 100..3000.
    int32_t rf_hdd_preload = 200;
    // "rf-hdd blocksize": frames per streaming page, a multiple of 4096 in 4096..65536.
    int32_t rf_hdd_blocksize = 24576;
    // "rf-hdd cache time": ms, 0..20000.
    int32_t rf_hdd_cache_time = 0;
    // "minimum mb ram to use": 0..512.
    int32_t minimum_mb_ram_to_use = 300;
    // "memory 32 bit mode": on unless the stored value is "no".
    bool memory_32_bit_mode = false;
    // "cpu cores to use": -1 for all, else 1..processors online.
    int32_t cpu_cores_to_use = 1;
    bool midi_program_change = false;
    bool use_midi_cc_defaults = true;
    bool sample_auto_find = true;
    bool debug_mode = false;
    std::string default_author_name;
    std::string default_author_weblink;
    // "default root key": stored as a note name, held as the note number. The import's key
    // offset is 60 minus it, so at C3 (60) keys read from file names are taken as they are.
    static constexpr int32_t initial_root_key = 60;
    int32_t default_root_key = initial_root_key;
    // "import type for 3 channels" .. "for 9 channels": layout ids, -1 none.
    int32_t import_layouts[last_import_channels - first_import_channels + 1] = {-1, -1, -1, -1, -1, -1, -1};
    // "user folder", "quick link 1".."quick link 3": absolute paths, empty for none.
    std::string user_folder;
    std::string quick_links[3];
    // The help page's web pages: the fallbacks of the four documents (manual, handbuch, tips
    // and tricks, shortcuts), then the four help links. Any text is kept as stored; only http
    // and https addresses are ever opened.
    static constexpr std::size_t help_address_count = 8;
    static const char* const help_address_keys[help_address_count];
    static const char* const default_help_addresses[help_address_count];
    std::string help_addresses[help_address_count];

    recent_file_list recent_layers{max_recent_layers};
    recent_file_list recent_audio_files{max_recent_audio_files};

private:
    void keep_file();

    files::filepath folder_;
    // The last text read was no settings file (not merely an old or empty one).
    bool foreign_text_ = false;
    bool kept_ = false;
    mutable platform::sys::spin_lock folders_lock_;
    std::map<std::string, std::string> remembered_folders_;
};

} // namespace quendel::settings
