#pragma once
// The MIDI-file browser's model: Standard MIDI Files found in the factory content's, the
// installed libraries' and the user's "midi files" folders, each read whole once by the scan
// that lists it, so that its length in bars, its meter and tempo are shown and a preview plays
// without touching the disk; searches by name, date text, bars, meter, tempo or folder; a sort
// order for each of those columns. The import settings the editor writes live here too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser/obl_browser_info.h"
#include "modulation/midi_region_ex.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace quendel::settings {
class oberlune_libraries;
}

namespace quendel {

class browser_midi_files_item : public files::basic_browser_item {
public:
    // A larger file stays unread: the scan of a folder is never held by one file.
    static constexpr int64_t largest_read = 16 * 1024 * 1024;

    // Reads the file's MIDI information at once (read_midi_info).
    browser_midi_files_item(std::string item_path, std::string item_name, files::filepath item_file,
                            uint32_t item_flags);
    browser_midi_files_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                            uint32_t item_flags);
    browser_midi_files_item(const browser_midi_files_item&) = default;
    ~browser_midi_files_item() override;

    // A new item, read again, when the file's date changed in any part down to the millisecond.
    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override;
    // A file that begins with "MThd" read whole into the region; any failure leaves info_read
    // false, silently. The size when known, else -1.
    void read_midi_info(int64_t known_size = -1);

    midi::midi_region_ex midi_region;
    // The bars the file spans in its own time signatures, a started bar counted.
    int32_t bars = 0;
    bool info_read = false;
};

class browser_midi_files_item_info
    : public files::browser_source_item<Container::tree_node<browser_midi_files_item>> {};

// The texts of one file: "1 bar", "3 bars"; the region's meter (its last time signature, empty
// for a zero field) and tempo.
std::string midi_bars_text(const browser_midi_files_item& item);
std::string midi_meter_text(const midi::midi_region& region);
std::string midi_meter_search_text(const midi::midi_region& region);
std::string midi_tempo_text(const midi::midi_region& region);
// "4 bars, 4 / 4 , 120.0 bpm".
std::string midi_info_text(const browser_midi_files_item& item);

class midi_files_browser_info
    : public obl_browser_info<browser_midi_files_item, browser_midi_files_item_info> {
public:
    // Bits 4 to 7 of the import layout: the keys the files take.
    enum key_mode : int32_t { every_key = 0, white_keys = 1, black_keys = 2 };

    // Ends by queueing the first scan. The references must outlive the information.
    midi_files_browser_info(const files::filepath& root_folder, files::file_access& access,
                            settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~midi_files_browser_info() override;

    bool accept_item(browser_midi_files_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    void fill_scan_context(files::browser_scan_context& context) override;

    // Worker: factory, each library's content, the user's "midi files".
    std::vector<files::filepath> get_roots(const files::browser_scan_context& context) const;
    // One search word against the item under the search type.
    bool match_search_word(const browser_midi_files_item& item, const std::string& word, int32_t search_type) const;

    int32_t import_layout = 769;
    int32_t import_key = 36;
    bool auto_preview = false;
    bool preview_at_file_tempo = true;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;
};

// The sort order of a column (-1 to 20): whether a sorts before b.
midi_files_browser_info::compare_function midi_files_comparator(int32_t sort_column);

} // namespace quendel
